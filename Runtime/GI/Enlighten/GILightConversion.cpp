/*
 * Selects the scene's lights for GI, hashes what matters about them and converts them to the
 * solver's input records. CollectGILights filters by state and lightmapping mode, ComputeLightHash
 * gives a value to compare for changes, and ConvertLightToInputLight fills a record, taking its
 * direction from GetLightDirectionForGI.
 */
#include "Runtime/GI/Enlighten/GILightConversion.h"

#include "Platform/enlighten/Enlighten.h"
#include "Runtime/GI/Enlighten/GIParameterHashing.h"
#include "Runtime/GI/Light.h"
#include "core/math/ColorSpace.h"
#include "core/math/Quaternion.h"
#include "core/utility/HashFunctions.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"

#include <cmath>

// Appends without clearing the vector and returns only the number added by this call.
int CollectGILights(std::vector<Light*>& lights, int mask)
{
    int added = 0;
    for (Light* light = GetLightManager().First(); light != nullptr; light = LightManager::Next(*light))
    {
        if (light->IsPersistent() || !light->GetEnabled() || !light->IsActive())
            continue;
        // With mask 4, a light of mode 2 leaves bit 2 and is skipped, while mode 4 leaves nothing
        // and passes. Mode 0 passes any mask.
        if ((light->GetLightmappingMode() & ~mask) != 0)
            continue;
        lights.push_back(light);
        ++added;
    }
    return added;
}

Hash128 ComputeLightHash(const Light& light)
{
    uint64_t a = 0, b = 0;
    auto add = [&](const void* data, size_t size) { SpookyHash::Hash128(data, size, &a, &b); };
    const int32_t type = light.GetType();
    add(&type, sizeof(type));
    // A directional light lights the same wherever it stands.
    Matrix4x4f worldToLight = light.GetWorldToLocalMatrix();
    if (type == kLightDirectional)
    {
        // Clears the translation column, so moving the light keeps its hash and turning it still
        // changes it.
        worldToLight.Get(0, 3) = 0.0f;
        worldToLight.Get(1, 3) = 0.0f;
        worldToLight.Get(2, 3) = 0.0f;
        worldToLight.Get(3, 3) = 1.0f;
    }
    const Hash128 transform = HashMatrixRounded(worldToLight.GetPtr());
    add(&transform, sizeof(transform));
    const float range = light.GetRange(), spotAngle = light.GetSpotAngle();
    add(&range, sizeof(range));
    add(&spotAngle, sizeof(spotAngle));
    const ColorRGBA colour = light.GetColor();
    add(&colour, sizeof(colour));
    const float intensity = light.GetIntensity(), bounce = light.GetBounceIntensity();
    add(&intensity, sizeof(intensity));
    add(&bounce, sizeof(bounce));
    const int32_t shadows = light.GetShadowType();
    add(&shadows, sizeof(shadows));
    // Three steps of zero bytes. They carry no light data but still advance the chain, so dropping
    // or merging them would change each hash.
    const uint8_t reserved[16] = {};
    add(reserved, 4);
    add(reserved, 4);
    add(reserved, 8);
    return Hash128(a, b);
}

// Null both for an ID without an object and for an object that is not a light.
Light* FindLightForGI(InstanceID instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && object->Is<Light>() ? static_cast<Light*>(object) : nullptr;
}

Vector4f GetLightDirectionForGI(const Light& light)
{
    if (light.GetType() == kLightPoint)
        return Vector4f(0, 0, 0, 0);
    const Quaternionf q = light.GetGameObject().GetTransform().GetRotation();
    // The rotation matrix's third column, which is the light's local z axis in world space; an
    // unrotated light gives (0, 0, 1, 0).
    return Vector4f(2.0f * (q.x * q.z + q.w * q.y), 2.0f * (q.y * q.z - q.w * q.x), 1.0f - 2.0f * (q.x * q.x + q.y * q.y),
                    0.0f);
}

// On false the record is only partly written, at most its type, and must not be used. On success
// it keeps the falloff table's pointer without copying, so the table has to outlive the record.
bool ConvertLightToInputLight(const Light& light, Enlighten::InputLight& record, const float* falloffTable)
{
    // Engine spot, directional, point map to the kit's spot, directional, point.
    switch (light.GetType())
    {
    case kLightSpot: record.m_Type = Enlighten::kInputLightSpot; break;
    case kLightDirectional: record.m_Type = Enlighten::kInputLightDirectional; break;
    case kLightPoint: record.m_Type = Enlighten::kInputLightPoint; break;
    default: record.m_Type = -1; return false;
    }
    // Without bounce the light adds nothing indirect, so it is left out.
    if (light.GetBounceIntensity() == 0.0f)
        return false;
    const Vector3f& position = light.GetWorldPosition();
    record.m_Position = {position.x, position.y, position.z, 1.0f};
    const Vector4f direction = GetLightDirectionForGI(light);
    record.m_Direction = {direction.x, direction.y, direction.z, direction.w};
    const float k = light.GetIntensity() * light.GetBounceIntensity();
    const ColorRGBA& c = light.GetColor();
    // The factor is applied before the conversion to linear: a channel of 0.5 with k = 2 becomes
    // GammaToLinearSpace(1.0). Alpha is scaled but not converted.
    record.m_Colour = {GammaToLinearSpace(c.r * k), GammaToLinearSpace(c.g * k), GammaToLinearSpace(c.b * k), c.a * k};
    record.m_SourceRadius = 0.0f;
    record.m_Range = light.GetRange();
    if (light.GetType() == kLightSpot)
    {
        // Full angle in radians, so 60 degrees becomes about 1.047.
        record.m_ConeAngle = light.GetSpotAngle() / 360.0f * 2.0f * 3.1415927f;
        const float half = light.GetSpotAngle() * 0.5f / 360.0f * 2.0f * 3.1415927f;
        // Shrinks the tangent of the half angle, not the angle itself. For 60 degrees, tan 30 =
        // 0.577 times 0.71875 is 0.415, whose arctangent is about 22.5 degrees, giving an inner
        // cone of about 45.
        record.m_InnerConeAngle = static_cast<float>(std::atan(std::tan(double(half)) * 0.71875)) * 2.0f;
    }
    else
    {
        record.m_ConeAngle = 0.0f;
        record.m_InnerConeAngle = 0.0f;
    }
    record.m_FalloffTable = falloffTable;
    return true;
}
