#include "Runtime/objects/services/RendererServices.h"


VELTO_IMPLEMENT_OBJECT_CLASS(Mesh)
VELTO_IMPLEMENT_OBJECT_CLASS(Sprite)
VELTO_IMPLEMENT_OBJECT_CLASS(Renderer)
VELTO_IMPLEMENT_OBJECT_CLASS(MeshRenderer)
VELTO_IMPLEMENT_OBJECT_CLASS(SpriteRenderer)
VELTO_IMPLEMENT_OBJECT_CLASS(MeshFilter)

Mesh::~Mesh() {}

Sprite::Sprite(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Rect(0.0f, 0.0f, 0.0f, 0.0f), m_PixelsToUnits(100.0f),
      m_Bounds(Vector3f::zero(), Vector3f::zero())
{
}

Sprite::~Sprite() {}

Renderer::~Renderer() {}

void Renderer::ContextReset()
{
    Super::ContextReset();
    m_Materials.resize(1, 0);
}

void Renderer::SetMaterial(InstanceID material, int slot)
{
    m_Materials[slot] = material;
}

MeshRenderer::~MeshRenderer() {}

SpriteRenderer::~SpriteRenderer() {}

MeshFilter::~MeshFilter() {}

void MeshFilter::SetSharedMesh(InstanceID mesh)
{
    m_Mesh = mesh;
    if (Velto::GameObject* go = GetGameObjectPtr())
    {
        if (MeshRenderer* renderer = static_cast<MeshRenderer*>(go->FindComponentExact(kClassMeshRenderer)))
            renderer->SetSharedMesh(mesh);
    }
}

