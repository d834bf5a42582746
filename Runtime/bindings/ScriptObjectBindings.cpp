// SystemInfo, ScriptableObject and UnhandledExceptionHandler.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/base/CurrentThread.h"
#include "Runtime/gfx/GfxCaps.h"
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
    return NewScriptingString(GetOperatingSystemString().c_str());
}

ScriptingStringPtr SystemInfo_Get_Custom_PropProcessorType()
{
    return NewScriptingString(GetProcessorTypeString().c_str());
}

int32_t SystemInfo_Get_Custom_PropSystemMemorySize()
{
    return GetPhysicalMemoryMB();
}

int32_t SystemInfo_Get_Custom_PropGraphicsShaderLevel()
{
    return GetGfxCaps().shaderCapsLevel;
}

ScriptingBool SystemInfo_Get_Custom_PropSupportsRenderTextures()
{
    return GetGfxCaps().hasRenderTextures ? 1 : 0;
}

ScriptingBool SystemInfo_Get_Custom_PropSupportsImageEffects()
{
    const GfxCaps& caps = GetGfxCaps();
    // Image effects draw into targets of screen size, such as 1920 by 1080, which are seldom
    // powers of two. Render textures alone are therefore not enough: the non-power-of-two support
    // must be at some level above none.
    return caps.hasRenderTextures && caps.npotRenderTextureSupport > kNPOTRenderTextureNone ? 1 : 0;
}

ScriptingBool SystemInfo_Get_Custom_PropSupports3DTextures()
{
    return GetGfxCaps().has3DTextures ? 1 : 0;
}

ScriptingBool SystemInfo_Get_Custom_PropSupportsComputeShaders()
{
    return GetGfxCaps().hasComputeShaders ? 1 : 0;
}

ScriptingBool SystemInfo_CUSTOM_SupportsRenderTextureFormat(int32_t format)
{
    // Comparing as unsigned covers both ends in one test, since -1 becomes 4294967295 and fails
    // like any value that is too large. The format indexes an array below, so the raise must not
    // return.
    if (static_cast<uint32_t>(format) >= static_cast<uint32_t>(GfxCaps::kRenderTextureFormatCount))
        RaiseArgumentException("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
    // Without render textures the answer is 0 for every valid format, whatever the per-format
    // table says.
    return GetGfxCaps().hasRenderTextures && GetGfxCaps().supportsRenderTextureFormat[format] ? 1 : 0;
}

ScriptingStringPtr SystemInfo_Get_Custom_PropDeviceModel()
{
    return NewScriptingString(ShellGetDeviceModel());
}

// ---- ScriptableObject ----
void ScriptableObject_CUSTOM_Internal_CreateScriptableObject(ScriptingObjectPtr self)
{
    // Here the managed instance already exists and is handed over for its native side to be made.
    // The two calls below start from a class name or a type instead and return the object.
    CreateScriptableObjectForManagedInstance(self);
}

ScriptingObjectPtr ScriptableObject_CUSTOM_CreateInstance(ICallString className)
{
    // The converted text is a temporary that lives until the end of this statement, which covers
    // the call. Keeping only its c_str() in a variable would leave a dangling pointer.
    return CreateScriptableObjectByName(className.ToUTF8().c_str());
}

ScriptingObjectPtr ScriptableObject_CUSTOM_CreateInstanceFromType(ScriptingObjectPtr type)
{
    // A null type gives a null object and raises no exception.
    return type ? CreateScriptableObjectFromType(type) : nullptr;
}

// ---- UnhandledExceptionHandler ----
// The managed handler has logged the exception: on the main thread the game
// ends here; other threads carry on.
void UnhandledExceptionHandler_CUSTOM_NativeUnhandledExceptionHandler()
{
    // On any other thread the call simply returns to the managed handler, and the process keeps
    // running.
    if (!IsMainThread())
        return;
    // A null argument flushes every open output stream. It has to come first, because abort need
    // not flush stdio buffers and the last log lines, the exception among them, could be lost.
    std::fflush(nullptr);
    // Ends the process through SIGABRT, without running atexit handlers or static destructors.
    std::abort();
}
} // namespace

// ---- AssetBundleCreateRequest and AssetBundle ----
namespace
{
// Reads the native pointer straight out of the managed object, 16 bytes in, just past Mono's
// object header of two 8-byte pointers. The managed class must keep that pointer as its first
// field: a field placed before it would be read as the request. The result is null for a null
// object and also when the field itself is null, so callers test it before use.
AssetBundleCreateRequest* NativeRequest(ScriptingObjectPtr self)
{
    return self ? *reinterpret_cast<AssetBundleCreateRequest**>(reinterpret_cast<char*>(self) + 16) : nullptr;
}

ScriptingObjectPtr AssetBundleCreateRequest_Get_Custom_PropAssetBundle(ScriptingObjectPtr self)
{
    AssetBundleCreateRequest* request = NativeRequest(self);
    if (request == nullptr)
        return nullptr;
    // The request hands out the bundle's instance ID, not a pointer, and the ID is turned into a
    // scripting object anew on each read.
    return InstanceIDToScriptingObject(request->GetAssetBundleID());
}

void AssetBundleCreateRequest_CUSTOM_DisableCompatibilityChecks(ScriptingObjectPtr self)
{
    // Without a native request there is nothing to configure, so the call is dropped silently.
    if (AssetBundleCreateRequest* request = NativeRequest(self))
        request->DisableCompatibilityChecks();
}

ScriptingObjectPtr AssetBundle_CUSTOM_LoadAsset_Internal(ScriptingObjectPtr self, ICallString name,
                                                         ScriptingObjectPtr type)
{
    Object* bundle = ResolveSelf<Object>(self);
    // The managed type is converted to a scripting class first, since the loader works with the
    // class and not with the System.Type object.
    return GetOrCreateScriptingObject(
        AssetBundleLoadAsset(*bundle, name.ToUTF8().c_str(), ScriptingClassFromSystemType(type)));
}

ScriptingArrayPtr AssetBundle_CUSTOM_LoadAssetWithSubAssets_Internal(ScriptingObjectPtr self, ICallString name,
                                                                     ScriptingObjectPtr type)
{
    Object* bundle = ResolveSelf<Object>(self);
    // The vector owns only the list of pointers, not the assets, and has to outlive the array
    // creation below, which reads from its storage.
    const std::vector<Object*> assets =
        AssetBundleLoadAssetWithSubAssets(*bundle, name.ToUTF8().c_str(), ScriptingClassFromSystemType(type));
    // The array's element class is the base Object whatever type was requested, so managed code
    // has to convert it if it wants a typed array. If nothing was found, the length passed is 0.
    return CreateScriptingArrayOfObjects(kClassObject, assets.data(), static_cast<int>(assets.size()));
}
} // namespace

// The functions come from two unnamed namespace blocks, which within one source file are the same
// namespace, so all of them can be named here. None is visible outside this file, which makes this
// table the only way to reach them.
void RegisterScriptObjectBindings()
{
    // Each row pairs a managed method's full name with its function. Renaming or moving the
    // managed method means changing the string here too, which the C++ compiler cannot check.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.SystemInfo::get_operatingSystem", &SystemInfo_Get_Custom_PropOperatingSystem},
        {"VeltoEngine.SystemInfo::get_processorType", &SystemInfo_Get_Custom_PropProcessorType},
        {"VeltoEngine.SystemInfo::get_systemMemorySize", &SystemInfo_Get_Custom_PropSystemMemorySize},
        {"VeltoEngine.SystemInfo::get_graphicsShaderLevel", &SystemInfo_Get_Custom_PropGraphicsShaderLevel},
        {"VeltoEngine.SystemInfo::get_supportsRenderTextures", &SystemInfo_Get_Custom_PropSupportsRenderTextures},
        {"VeltoEngine.SystemInfo::get_supportsImageEffects", &SystemInfo_Get_Custom_PropSupportsImageEffects},
        {"VeltoEngine.SystemInfo::get_supports3DTextures", &SystemInfo_Get_Custom_PropSupports3DTextures},
        {"VeltoEngine.SystemInfo::get_supportsComputeShaders", &SystemInfo_Get_Custom_PropSupportsComputeShaders},
        {"VeltoEngine.SystemInfo::SupportsRenderTextureFormat", &SystemInfo_CUSTOM_SupportsRenderTextureFormat},
        {"VeltoEngine.SystemInfo::get_deviceModel", &SystemInfo_Get_Custom_PropDeviceModel},
        {"VeltoEngine.ScriptableObject::Internal_CreateScriptableObject",
         &ScriptableObject_CUSTOM_Internal_CreateScriptableObject},
        {"VeltoEngine.ScriptableObject::CreateInstance", &ScriptableObject_CUSTOM_CreateInstance},
        {"VeltoEngine.ScriptableObject::CreateInstanceFromType", &ScriptableObject_CUSTOM_CreateInstanceFromType},
        {"VeltoEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
         &UnhandledExceptionHandler_CUSTOM_NativeUnhandledExceptionHandler},
        {"VeltoEngine.AssetBundleCreateRequest::get_assetBundle", &AssetBundleCreateRequest_Get_Custom_PropAssetBundle},
        {"VeltoEngine.AssetBundleCreateRequest::DisableCompatibilityChecks",
         &AssetBundleCreateRequest_CUSTOM_DisableCompatibilityChecks},
        {"VeltoEngine.AssetBundle::LoadAsset_Internal", &AssetBundle_CUSTOM_LoadAsset_Internal},
        {"VeltoEngine.AssetBundle::LoadAssetWithSubAssets_Internal",
         &AssetBundle_CUSTOM_LoadAssetWithSubAssets_Internal},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
