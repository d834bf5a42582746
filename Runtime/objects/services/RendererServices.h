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

// Materials live in Runtime/shaders (Material.h); the object model reaches
// the default material's ID through this.
InstanceID GetDefaultMaterialInstanceID();

class Sprite : public NamedObject
{
    VELTO_OBJECT_CLASS(Sprite, NamedObject, kClassSprite, "Sprite", false)
public:
    Sprite(MemoryLabel label, ObjectCreationMode mode);
    ~Sprite() override;

    const Rectf& GetRect() const { return m_Rect; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    // Bounds of the sprite's geometry, in units.
    AABB GetBounds(float, float) const { return m_Bounds; }
    void SetGeometry(const Rectf& rect, float pixelsToUnits, const AABB& bounds)
    {
        m_Rect = rect;
        m_PixelsToUnits = pixelsToUnits;
        m_Bounds = bounds;
    }

private:
    Rectf m_Rect;
    float m_PixelsToUnits;
    AABB m_Bounds;
};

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

// Shader property names interned to 32-bit indices (Runtime/shaders).
int InternShaderPropertyName(const char* name);
