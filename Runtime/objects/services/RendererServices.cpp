#include "Runtime/objects/services/RendererServices.h"

#include <map>
#include <string>

VELTO_IMPLEMENT_OBJECT_CLASS(Material)

namespace
{
InstanceID gDefaultMaterial = 0;
} // namespace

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

RendererServiceFunctions& GetRendererServices()
{
    static RendererServiceFunctions functions;
    return functions;
}

void FastPropertyName::Init(const char* name)
{
    static std::map<std::string, int> names;
    auto it = names.find(name);
    if (it == names.end())
        it = names.emplace(name, static_cast<int>(names.size())).first;
    index = it->second;
}
