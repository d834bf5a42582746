#pragma once
// The materials an effect made from its shaders are its own: its OnDisable
// destroys them at once (a new frame makes them again from the shaders).
#include "managed/engine-api/Materials.h"

#include <initializer_list>

namespace ImageEffects
{
inline void DestroyOwnedMaterials(std::initializer_list<VeltoEngine::Ref<VeltoEngine::Material>*> materials)
{
    for (VeltoEngine::Ref<VeltoEngine::Material>* material : materials)
    {
        if (*material)
            VeltoEngine::EngineObject::DestroyImmediate(material->Get(), false);
        *material = nullptr;
    }
}
} // namespace ImageEffects
