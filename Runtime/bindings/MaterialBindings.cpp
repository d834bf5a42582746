// VeltoEngine.Material and VeltoEngine.SortingLayer: the native side of their
// internal calls, registered in this order.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/camera/PerObjectSetup.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "core/math/Color.h"
#include "core/math/Vector2.h"
#include "core/utility/StringUtility.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/shaders/ComputeBuffer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderRuntime.h"

namespace
{
// Lets scripts read, change, apply and create native materials. Calls on an existing material
// resolve the managed wrapper to its native object and forward to it, with property names arriving
// either as integer ids or as strings that are turned into ids here. Setting a pass also fills a
// shared record that later immediate drawing reads, so it has to come before the draw. The create
// calls run the other way, making a native material first and then connecting it to the wrapper.
ScriptingObjectPtr Material_Get_Custom_PropShader(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingObject(ResolveSelf<Material>(self)->GetShader());
}

void Material_CUSTOM_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, int32_t name, const ColorRGBA* color)
{
    // Colours come in by pointer but go out by value in GetColor, so the two entries have
    // different signatures on the managed side too.
    ResolveSelf<Material>(self)->SetColor(name, *color);
}

ColorRGBA Material_CUSTOM_GetColor(ScriptingObjectPtr self, int32_t name)
{
    return ResolveSelf<Material>(self)->GetColor(name);
}

void Material_CUSTOM_SetTexture(ScriptingObjectPtr self, int32_t name, ScriptingObjectPtr texture)
{
    Material* material = ResolveSelf<Material>(self);
    // A null or destroyed texture clears the property.
    Object* native = texture ? GetCachedPtrOfScriptingObject(texture) : nullptr;
    // The cast is unchecked and relies on the managed signature letting nothing but textures
    // through.
    material->SetTexture(name, static_cast<Texture*>(native));
}

ScriptingObjectPtr Material_CUSTOM_GetTexture(ScriptingObjectPtr self, int32_t name)
{
    return GetOrCreateScriptingObject(ResolveSelf<Material>(self)->GetTexture(name));
}

void Material_CUSTOM_INTERNAL_CALL_SetTextureScale(ScriptingObjectPtr self, ICallString name, const Vector2f* scale)
{
    Material* material = ResolveSelf<Material>(self);
    // The scale is addressed by the texture property's name; the id lookup happens on every call,
    // unlike in the setters that take an id.
    material->SetTextureScale(PropertyNameToID(name), *scale);
}

void Material_CUSTOM_INTERNAL_CALL_SetMatrix(ScriptingObjectPtr self, int32_t name, const float* matrix)
{
    Material* material = ResolveSelf<Material>(self);
    // Passed on as a bare float pointer, so the element order is whatever the managed matrix has
    // in memory.
    material->SetMatrix(name, matrix);
}

void Material_CUSTOM_SetFloat(ScriptingObjectPtr self, int32_t name, float value)
{
    ResolveSelf<Material>(self)->SetFloat(name, value);
}

// The managed ComputeBuffer keeps its native buffer in its first field.
void Material_CUSTOM_SetBuffer(ScriptingObjectPtr self, ICallString name, ScriptingObjectPtr buffer)
{
    Material* material = ResolveSelf<Material>(self);
    // The first field starts 16 bytes into the managed object. The wrapper is tested before that
    // read, and the pointer found there is tested again below, since it can be null by itself.
    const ComputeBuffer* native =
        buffer ? *reinterpret_cast<ComputeBuffer* const*>(reinterpret_cast<const char*>(buffer) + 16) : nullptr;
    // Id 0 stands for no buffer, so a null wrapper or one without a native buffer unbinds the
    // property.
    material->SetBuffer(PropertyNameToID(name), native ? native->GetBufferID() : 0);
}

ScriptingBool Material_CUSTOM_HasProperty(ScriptingObjectPtr self, int32_t name)
{
    return ResolveSelf<Material>(self)->HasProperty(name) ? 1 : 0;
}

int32_t Material_Get_Custom_PropPassCount(ScriptingObjectPtr self)
{
    return ResolveSelf<Material>(self)->GetPassCount();
}

// Gives 1 only when the pass was applied and returned channel bindings. The early exits leave the
// shared record as the previous call left it, so a caller must look at the result before drawing.
ScriptingBool Material_CUSTOM_SetPass(ScriptingObjectPtr self, int32_t pass)
{
    Material* material = ResolveSelf<Material>(self);
    // Read once, because both the range check and its message use it. With 2 passes, 0 and 1 are
    // accepted, while -1 and 2 log an error against this material and return 0.
    const int passCount = material->GetPassCount();
    VELTO_FAIL_IF_MODE_V(
        pass < 0 || pass >= passCount,
        FormatString("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.", pass,
                     material->GetName(), passCount)
            .c_str(),
        kLogModeError, material->GetInstanceID(), 0);
    // Without a graphics device (a headless run) there is no pass to set.
    if (PeekGfxDevice() == nullptr)
        return 0;
    // Immediate drawing always takes its passes from the first subshader.
    Shader* shader = material->GetShader();
    // Null when the material has no shader or the shader has no runtime form; the quality check is
    // then skipped and the pass is still tried.
    const Prismel::CompiledShader* form = shader != nullptr ? shader->GetRuntime() : nullptr;
    // The order of these tests matters: each one guards the indexing after it. The pass is
    // measured again because the count above came from the material, not from this subshader's
    // list.
    if (form != nullptr && !form->subShaders.empty() && pass < int(form->subShaders[0]->passes.size()) &&
        !IsPassAllowedByQuality(*form->subShaders[0]->passes[size_t(pass)]))
        return 0;
    // Graphics.DrawMeshNow and GL.Begin draw with what this records.
    MaterialSetPassRecord& record = GetMaterialSetPassRecord();
    // The shader id and the bindings belong together and are written as a pair.
    record.shaderInstanceID = material->GetShaderInstanceID();
    // Stored even when null, so a failed SetPass replaces the earlier bindings instead of leaving
    // them for the next draw.
    record.channelBindings = material->SetPass(pass, GetSharedPassContext(), 0);
    return record.channelBindings != nullptr ? 1 : 0;
}

void Material_CUSTOM_Internal_CreateWithString(ScriptingObjectPtr mono, ICallString contents)
{
    Material* material = Material::CreateMaterialFromSource(contents.ToUTF8(), 0);
    // Until this call the new material has no managed side; it makes the wrapper under
    // construction stand for it.
    ConnectScriptingWrapper(mono, *material);
}

void Material_CUSTOM_Internal_CreateWithShader(ScriptingObjectPtr mono, ScriptingObjectPtr shader)
{
    // The shader is resolved before anything is created, so no unconnected material is left behind
    // if that step does not complete.
    Shader* native = ResolveSelf<Shader>(shader);
    ConnectScriptingWrapper(mono, *Material::CreateMaterial(native, 0));
}

void Material_CUSTOM_Internal_CreateWithMaterial(ScriptingObjectPtr mono, ScriptingObjectPtr source)
{
    // The source is likewise resolved first. The copy is a separate native object, and it is the
    // copy, not the source, that gets connected to the new wrapper.
    Material* native = ResolveSelf<Material>(source);
    ConnectScriptingWrapper(mono, *Material::CreateMaterialCopy(*native, 0));
}

int32_t SortingLayer_CUSTOM_GetLayerValueFromID(int32_t id)
{
    // Takes the tag manager by reference, with no fallback value, so it is meant to be called once
    // the global managers are loaded.
    return GetTagManager().GetSortingLayerValueFromUniqueID(id);
}
} // namespace

void RegisterMaterialBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Material::get_shader", &Material_Get_Custom_PropShader},
        {"VeltoEngine.Material::INTERNAL_CALL_SetColor", &Material_CUSTOM_INTERNAL_CALL_SetColor},
        {"VeltoEngine.Material::GetColor", &Material_CUSTOM_GetColor},
        {"VeltoEngine.Material::SetTexture", &Material_CUSTOM_SetTexture},
        {"VeltoEngine.Material::GetTexture", &Material_CUSTOM_GetTexture},
        {"VeltoEngine.Material::INTERNAL_CALL_SetTextureScale", &Material_CUSTOM_INTERNAL_CALL_SetTextureScale},
        {"VeltoEngine.Material::INTERNAL_CALL_SetMatrix", &Material_CUSTOM_INTERNAL_CALL_SetMatrix},
        {"VeltoEngine.Material::SetFloat", &Material_CUSTOM_SetFloat},
        {"VeltoEngine.Material::SetBuffer", &Material_CUSTOM_SetBuffer},
        {"VeltoEngine.Material::HasProperty", &Material_CUSTOM_HasProperty},
        {"VeltoEngine.Material::get_passCount", &Material_Get_Custom_PropPassCount},
        {"VeltoEngine.Material::SetPass", &Material_CUSTOM_SetPass},
        {"VeltoEngine.Material::Internal_CreateWithString", &Material_CUSTOM_Internal_CreateWithString},
        {"VeltoEngine.Material::Internal_CreateWithShader", &Material_CUSTOM_Internal_CreateWithShader},
        {"VeltoEngine.Material::Internal_CreateWithMaterial", &Material_CUSTOM_Internal_CreateWithMaterial},
        {"VeltoEngine.SortingLayer::GetLayerValueFromID", &SortingLayer_CUSTOM_GetLayerValueFromID},
    };
    // The element count follows the array, 16 entries now, the last of them for SortingLayer.
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
