#pragma once
// What the object model uses of materials and sprites, and the functions
// through which it reaches mesh filters and renderers (the meshes subsystem
// owns those classes). Each table is stored with Service<...>::Set by the
// subsystem's registration; an unset table or function means the subsystem
// is absent.
#include "core/math/AABB.h"
#include "core/math/Rect.h"
#include "core/base/Service.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/ShaderPropertyNames.h"

#include <vector>

// Materials and property names live in Runtime/shaders, whose registration
// stores the table.
struct ShaderQueries
{
    // The default material's ID; 0 when there is none.
    InstanceID (*getDefaultMaterialID)() = nullptr;
    // A shader property name interned to its index.
    int (*internPropertyName)(const char* name) = nullptr;
};

// The sprite asset lives with the textures (Runtime/textures/Sprite.h), whose
// registration stores the table the object model reads its rectangle through.
class Sprite;
struct SpriteQueries
{
    // False for no sprite (null).
    bool (*getGeometryOf)(const Sprite* sprite, Rectf& rect, float& pixelsToUnits, AABB& bounds) = nullptr;
};

// What the object model asks of mesh filters, renderers and sprite renderers,
// stored by the meshes subsystem's registration.
struct RendererServiceFunctions
{
    // Stores the mesh in a MeshFilter and hands it to its game object's renderer.
    void (*setMeshFilterMesh)(Velto::Component& filter, InstanceID mesh) = nullptr;
    int (*getMaterialCount)(Velto::Component& renderer) = nullptr;
    // The caller keeps the slot inside the material array.
    void (*setMaterial)(Velto::Component& renderer, InstanceID material, int slot) = nullptr;
    // The sprite a SpriteRenderer draws, or null.
    Sprite* (*getSpriteRendererSprite)(Velto::Component& spriteRenderer) = nullptr;
};
