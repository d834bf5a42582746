/*
 * Gives effect code a device state it can change and hand back, and materials built on demand from
 * shader names. ScopedDeviceMatrices copies the three matrices before a caller or
 * LoadFullScreenOrtho overwrites them, and its destructor writes them back. EffectMaterial finds
 * its shader through FindEffectShader and stores only an instance ID, so Get checks on each call
 * that the material still exists.
 */
#include "Runtime/camera/effects/EffectsDrawing.h"

#include "core/math/ColorSpace.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"

#include <cmath>
#include <string>

namespace
{
// Hidden, not saved, not unloaded.
const int kEffectMaterialHideFlags = 61;
} // namespace

ScopedDeviceMatrices::ScopedDeviceMatrices(GfxDevice& device)
    : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
      m_Projection(device.GetProjectionMatrix())
{
}

ScopedDeviceMatrices::~ScopedDeviceMatrices()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
}

void LoadFullScreenOrtho(GfxDevice& device, float nearPlane, float farPlane)
{
    Matrix4x4f projection;
    projection.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, nearPlane, farPlane);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
}

Shader* FindEffectShader(const char* name)
{
    ScriptMapper* mapper = GetScriptMapper();
    if (mapper == nullptr || name == nullptr)
        return nullptr;
    Shader* shader = mapper->FindShader(std::string(name));
    if (shader != nullptr)
        shader->EnsureParsed();
    return shader;
}

Material* EffectMaterial::Get()
{
    // A material destroyed elsewhere resolves to null here, so a new one is made below instead of
    // a dangling pointer being returned.
    if (m_Material != 0)
        if (Material* material = dynamic_instanceid_cast<Material>(Object::IDToPointer(m_Material)))
            return material;
    m_Material = 0;
    Shader* shader = FindEffectShader(m_ShaderName);
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kEffectMaterialHideFlags);
    m_Material = material->GetInstanceID();
    return material;
}

void EffectMaterial::Forget()
{
    // An ID whose object is already gone resolves to null, so nothing is destroyed twice; clearing
    // it lets a later Get start afresh.
    if (m_Material != 0)
        if (Object* material = Object::IDToPointer(m_Material))
            DestroySingleObject(material);
    m_Material = 0;
}

bool EffectsUseLinearColorSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}
