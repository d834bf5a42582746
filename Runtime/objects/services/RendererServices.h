#pragma once
// What the object model uses of meshes, renderers, materials and sprites: the
// references a primitive and a rect transform set or read. The rendering
// subsystems fill these classes in.
#include "Runtime/core/math/AABB.h"
#include "Runtime/core/math/Rect.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/PPtr.h"

#include <vector>

class Mesh : public NamedObject
{
    VELTO_OBJECT_CLASS(Mesh, NamedObject, kClassMesh, "Mesh", false)
public:
    Mesh(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~Mesh() override;
};

class Material : public NamedObject
{
    VELTO_OBJECT_CLASS(Material, NamedObject, kClassMaterial, "Material", false)
public:
    Material(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~Material() override;

    // The process-wide default material, created on first use; null when it
    // cannot be made.
    static Material* GetDefaultMaterial();
    static void CleanupDefaultMaterial();
};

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

class Renderer : public Velto::Component
{
    VELTO_OBJECT_CLASS(Renderer, Velto::Component, kClassRenderer, "Renderer", true)
public:
    Renderer(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode) {}
    ~Renderer() override;

    // One material slot.
    void ContextReset() override;
    // The caller keeps the slot inside the material array.
    void SetMaterial(InstanceID material, int slot);
    int GetMaterialCount() const { return static_cast<int>(m_Materials.size()); }
    InstanceID GetMaterial(int slot) const { return m_Materials[slot]; }

private:
    std::vector<InstanceID> m_Materials;
};

class MeshRenderer : public Renderer
{
    VELTO_OBJECT_CLASS(MeshRenderer, Renderer, kClassMeshRenderer, "MeshRenderer", false)
public:
    MeshRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode) {}
    ~MeshRenderer() override;
    void SetSharedMesh(InstanceID mesh) { m_Mesh = mesh; }
    InstanceID GetSharedMesh() const { return m_Mesh; }

private:
    InstanceID m_Mesh = 0;
};

class SpriteRenderer : public Renderer
{
    VELTO_OBJECT_CLASS(SpriteRenderer, Renderer, kClassSpriteRenderer, "SpriteRenderer", false)
public:
    SpriteRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(label, mode) {}
    ~SpriteRenderer() override;
    const PPtr<Sprite>& GetSprite() const { return m_Sprite; }
    void SetSprite(const PPtr<Sprite>& sprite) { m_Sprite = sprite; }

private:
    PPtr<Sprite> m_Sprite;
};

class MeshFilter : public Velto::Component
{
    VELTO_OBJECT_CLASS(MeshFilter, Velto::Component, kClassMeshFilter, "MeshFilter", false)
public:
    MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Velto::Component(label, mode) {}
    ~MeshFilter() override;
    // Stores the mesh and hands it to the game object's mesh renderer.
    void SetSharedMesh(InstanceID mesh);
    InstanceID GetSharedMesh() const { return m_Mesh; }

private:
    InstanceID m_Mesh = 0;
};

// Shader property names interned to 32-bit indices.
struct FastPropertyName
{
    int index = -1;
    void Init(const char* name);
};
