// SystemInfo, ScriptableObject and UnhandledExceptionHandler.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/core/threads/CurrentThread.h"
#include "Runtime/gfx/GraphicsCaps.h"
#include "Runtime/ios/DeviceInfo.h"
#include "Runtime/player/AssetBundleLoading.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// ---- SystemInfo ----
ScriptingStringPtr SystemInfo_Get_Custom_PropOperatingSystem()
{
    // c_str() borrows the buffer of the string the getter hands back. Even if that is a temporary,
    // it lives to the end of the full expression, so the pointer stays valid while the managed
    // string is made.
    return NewScriptingString(GetOperatingSystemString().c_str());
}
// The function has internal linkage, so this entry is what makes it reachable from managed code.
// The text has to match the managed namespace, class and method name exactly; a mismatch still
// compiles.
VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::get_operatingSystem", SystemInfo_Get_Custom_PropOperatingSystem)

ScriptingStringPtr SystemInfo_Get_Custom_PropProcessorType()
{
    return NewScriptingString(GetProcessorTypeString().c_str());
}
VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::get_processorType", SystemInfo_Get_Custom_PropProcessorType)

int32_t SystemInfo_Get_Custom_PropSystemMemorySize()
{
    return GetPhysicalMemoryMB();
}
VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::get_systemMemorySize", SystemInfo_Get_Custom_PropSystemMemorySize)

int32_t SystemInfo_Get_Custom_PropGraphicsShaderLevel()
{
    return GetGraphicsCaps().shaderLevel;
}
VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::get_graphicsShaderLevel", SystemInfo_Get_Custom_PropGraphicsShaderLevel)

ScriptingBool SystemInfo_Get_Custom_PropSupportsRenderTextures()
{
    return GetGraphicsCaps().renderTexturesEnabled ? 1 : 0;
}
VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::get_supportsRenderTextures",
                    SystemInfo_Get_Custom_PropSupportsRenderTextures)

ScriptingBool SystemInfo_Get_Custom_PropSupportsImageEffects()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Both conditions must hold. With render textures switched off the answer is 0 whatever the
    // non-power-of-two level is, and with them on the level must still lie above
    // kNPOTRenderTextureNone.
    return caps.renderTexturesEnabled && caps.npotRenderTextures > kNPOTRenderTextureNone ? 1 : 0;
}
VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::get_supportsImageEffects", SystemInfo_Get_Custom_PropSupportsImageEffects)

ScriptingBool SystemInfo_Get_Custom_PropSupports3DTextures()
{
    return GetGraphicsCaps().has3DTexture ? 1 : 0;
}
VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::get_supports3DTextures", SystemInfo_Get_Custom_PropSupports3DTextures)

ScriptingBool SystemInfo_Get_Custom_PropSupportsComputeShaders()
{
    return GetGraphicsCaps().hasComputeShaders ? 1 : 0;
}
VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::get_supportsComputeShaders",
                    SystemInfo_Get_Custom_PropSupportsComputeShaders)

ScriptingBool SystemInfo_CUSTOM_SupportsRenderTextureFormat(int32_t format)
{
    // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295, which is as
    // far out of range as a format equal to the count. The array index further down has no other
    // guard, so it depends on the raise leaving this function.
    if (static_cast<uint32_t>(format) >= static_cast<uint32_t>(GraphicsCaps::kRenderTextureFormatCount))
        RaiseArgumentException("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The global switch comes before the table, so while render textures are disabled a format
    // marked as supported still reports 0.
    return caps.renderTexturesEnabled && caps.supportsRenderTextureFormat[format] ? 1 : 0;
}
VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::SupportsRenderTextureFormat",
                    SystemInfo_CUSTOM_SupportsRenderTextureFormat)

ScriptingStringPtr SystemInfo_Get_Custom_PropDeviceModel()
{
    return NewScriptingString(ShellGetDeviceModel());
}
VELTO_INTERNAL_CALL("VeltoEngine.SystemInfo::get_deviceModel", SystemInfo_Get_Custom_PropDeviceModel)

// ---- ScriptableObject ----
void ScriptableObject_CUSTOM_Internal_CreateScriptableObject(ScriptingObjectPtr self)
{
    // The managed instance already exists and is passed in, unlike the two calls below, which
    // return an instance.
    CreateScriptableObjectForManagedInstance(self);
}
VELTO_INTERNAL_CALL("VeltoEngine.ScriptableObject::Internal_CreateScriptableObject",
                    ScriptableObject_CUSTOM_Internal_CreateScriptableObject)

ScriptingObjectPtr ScriptableObject_CUSTOM_CreateInstance(ICallString className)
{
    // The UTF-8 temporary lives until the call returns. Keeping its c_str() in a variable for a
    // later statement would leave a dangling pointer.
    return CreateScriptableObjectByName(className.ToUTF8().c_str());
}
VELTO_INTERNAL_CALL("VeltoEngine.ScriptableObject::CreateInstance", ScriptableObject_CUSTOM_CreateInstance)

ScriptingObjectPtr ScriptableObject_CUSTOM_CreateInstanceFromType(ScriptingObjectPtr type)
{
    // A null type yields a null result here and never reaches the creation function.
    return type ? CreateScriptableObjectFromType(type) : nullptr;
}
VELTO_INTERNAL_CALL("VeltoEngine.ScriptableObject::CreateInstanceFromType",
                    ScriptableObject_CUSTOM_CreateInstanceFromType)

// ---- UnhandledExceptionHandler ----
// The managed handler has logged the exception: on the main thread the game
// ends here; other threads carry on.
void UnhandledExceptionHandler_CUSTOM_NativeUnhandledExceptionHandler()
{
    // A failure on a worker thread returns to the caller, so only the main thread reaches the
    // abort.
    if (!IsMainThread())
        return;
    // A null argument flushes every open output stream. This must come first, because abort() need
    // not write out buffered stdio data and the last log lines could be lost. It also runs no
    // destructors or atexit handlers.
    std::fflush(nullptr);
    std::abort();
}
VELTO_INTERNAL_CALL("VeltoEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
                    UnhandledExceptionHandler_CUSTOM_NativeUnhandledExceptionHandler)
} // namespace

// ---- AssetBundleCreateRequest and AssetBundle ----
namespace
{
// Reads the native pointer straight out of the managed object, 16 bytes from its start. That
// offset is a layout contract with the managed class: moving the field would compile and then read
// the wrong bytes. The result is null for a null object and also when the stored pointer is null,
// so callers need a single check.
AssetBundleCreateRequest* NativeRequest(ScriptingObjectPtr self)
{
    return self ? *reinterpret_cast<AssetBundleCreateRequest**>(reinterpret_cast<char*>(self) + 16) : nullptr;
}

ScriptingObjectPtr AssetBundleCreateRequest_Get_Custom_PropAssetBundle(ScriptingObjectPtr self)
{
    AssetBundleCreateRequest* request = NativeRequest(self);
    if (request == nullptr)
        return nullptr;
    // The bundle is looked up by instance ID, so the request hands over an identifier here and not
    // an object pointer.
    return InstanceIDToScriptingObject(request->GetAssetBundleID());
}
VELTO_INTERNAL_CALL("VeltoEngine.AssetBundleCreateRequest::get_assetBundle",
                    AssetBundleCreateRequest_Get_Custom_PropAssetBundle)

void AssetBundleCreateRequest_CUSTOM_DisableCompatibilityChecks(ScriptingObjectPtr self)
{
    // Without a native request the call does nothing and raises no error.
    if (AssetBundleCreateRequest* request = NativeRequest(self))
        request->DisableCompatibilityChecks();
}
VELTO_INTERNAL_CALL("VeltoEngine.AssetBundleCreateRequest::DisableCompatibilityChecks",
                    AssetBundleCreateRequest_CUSTOM_DisableCompatibilityChecks)

ScriptingObjectPtr AssetBundle_CUSTOM_LoadAsset_Internal(ScriptingObjectPtr self, ICallString name,
                                                         ScriptingObjectPtr type)
{
    // The pointer is dereferenced below without a check, so this relies on ResolveSelf giving back
    // a live object or not returning at all.
    Object* bundle = ResolveSelf<Object>(self);
    return GetOrCreateScriptingObject(
        AssetBundleLoadAsset(*bundle, name.ToUTF8().c_str(), ScriptingClassFromSystemType(type)));
}
VELTO_INTERNAL_CALL("VeltoEngine.AssetBundle::LoadAsset_Internal", AssetBundle_CUSTOM_LoadAsset_Internal)

ScriptingArrayPtr AssetBundle_CUSTOM_LoadAssetWithSubAssets_Internal(ScriptingObjectPtr self, ICallString name,
                                                                     ScriptingObjectPtr type)
{
    Object* bundle = ResolveSelf<Object>(self);
    // The named vector keeps the pointers alive while the managed array is filled from data() and
    // size(). No assets means a length of 0.
    const std::vector<Object*> assets =
        AssetBundleLoadAssetWithSubAssets(*bundle, name.ToUTF8().c_str(), ScriptingClassFromSystemType(type));
    // The element class is kClassObject whatever type was asked for, so the managed caller gets an
    // array of the base class and not of the requested one.
    return CreateScriptingArrayOfObjects(kClassObject, assets.data(), static_cast<int>(assets.size()));
}
VELTO_INTERNAL_CALL("VeltoEngine.AssetBundle::LoadAssetWithSubAssets_Internal",
                    AssetBundle_CUSTOM_LoadAssetWithSubAssets_Internal)
} // namespace
