#include "Runtime/objects/services/RendererServices.h"

#include <map>
#include <string>

VELTO_IMPLEMENT_OBJECT_CLASS(Mesh)
VELTO_IMPLEMENT_OBJECT_CLASS(Material)
VELTO_IMPLEMENT_OBJECT_CLASS(Renderer)
VELTO_IMPLEMENT_OBJECT_CLASS(MeshRenderer)
VELTO_IMPLEMENT_OBJECT_CLASS(SpriteRenderer)
VELTO_IMPLEMENT_OBJECT_CLASS(MeshFilter)

namespace
{
InstanceID gDefaultMaterial = 0;
}

Mesh::~Mesh() {}

Material::~Material() {}

Material* Material::GetDefaultMaterial()
{
    if (Material* existing = dynamic_instanceid_cast<Material>(Object::IDToPointer(gDefaultMaterial)))
        return existing;
    Material* material = NewObject<Material>();
    if (material == nullptr)
        return nullptr;
    material->Reset();
    material->SetName("Default-Material");
    material->PostLoad(kPostLoadCreatedByCode);
    gDefaultMaterial = material->GetInstanceID();
    return material;
}

void Material::CleanupDefaultMaterial()
{
    DeleteObject(Object::IDToPointer(gDefaultMaterial));
    gDefaultMaterial = 0;
}

SpriteQueries& GetSpriteQueries()
{
    static SpriteQueries queries;
    return queries;
}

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

void FastPropertyName::Init(const char* name)
{
    static std::map<std::string, int> names;
    auto it = names.find(name);
    if (it == names.end())
        it = names.emplace(name, static_cast<int>(names.size())).first;
    index = it->second;
}
