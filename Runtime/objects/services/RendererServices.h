#pragma once
// What the object model uses of materials and sprites, and the functions
// through which it reaches mesh filters and renderers (the meshes subsystem
// owns those classes and fills the functions).
#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Rect.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/services/ShaderPropertyNames.h"

#include <vector>

// Materials and property names live in Runtime/shaders; the object model
// reaches them through this slot, which the shader subsystem fills at
// registration. An unset function means the subsystem is absent.
struct ShaderQueries
{
    // The default material's ID; 0 when there is none.
    InstanceID (*getDefaultMaterialID)() = nullptr;
    // A shader property name interned to its index.
    int (*internPropertyName)(const char* name) = nullptr;
};
ShaderQueries& GetShaderQueries();

// The sprite asset lives with the textures (Runtime/textures/Sprite.h); the
// object model reads its rectangle through this slot, which the texture
// subsystem fills at registration.
class Sprite;
struct SpriteQueries
{
    // False for no sprite (null, missing or another class).
    bool (*getGeometry)(InstanceID sprite, Rectf& rect, float& pixelsToUnits, AABB& bounds) = nullptr;
    // The same for a sprite the caller already holds (false for null).
    bool (*getGeometryOf)(const Sprite* sprite, Rectf& rect, float& pixelsToUnits, AABB& bounds) = nullptr;
};
SpriteQueries& GetSpriteQueries();

// What the object model asks of mesh filters, renderers and sprite renderers.
// The meshes subsystem fills the functions when it registers; an unset
// function means the subsystem is absent.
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
RendererServiceFunctions& GetRendererServices();
