// Resources and text assets: forward to the engine's internal calls.
#include "managed/engine-api/Resources.h"

namespace VeltoEngine
{
// The one-argument and generic forms in the header both end here, having filled in the type
// themselves.
EngineObject* Resources::Load(String* path, SystemType* systemTypeInstance)
{
    return AMBREL_ICALL("VeltoEngine.Resources::Load(System.String,System.Type)",
                        EngineObject * (*)(String*, SystemType*))(path, systemTypeInstance);
}

// The array's element type is EngineObject whatever type was asked for, so callers cast the
// elements.
ambrel::ArrayOf<EngineObject*>* Resources::LoadAll(String* path, SystemType* systemTypeInstance)
{
    return AMBREL_ICALL("VeltoEngine.Resources::LoadAll(System.String,System.Type)",
                        ambrel::ArrayOf<EngineObject*> * (*)(String*, SystemType*))(path, systemTypeInstance);
}

// Returns an operation object and not a result, so a return from this call does not say that the
// unloading is over.
AsyncOperation* Resources::UnloadUnusedAssets()
{
    return AMBREL_ICALL("VeltoEngine.Resources::UnloadUnusedAssets()", AsyncOperation * (*)())();
}

String* TextAsset::get_text()
{
    return AMBREL_ICALL("VeltoEngine.TextAsset::get_text()", String * (*)(TextAsset*))(this);
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineResources)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    using LoadTyped = EngineObject* (*)(String*, SystemType*);
    using LoadAny = EngineObject* (*)(String*);
    // Both Load overloads share a managed name and differ by signature; the casts pick one for
    // each line. The template form is not registered.
    DefineClass(kEngineAssembly, "VeltoEngine", "Resources", sizeof(ambrel::Object))
        .Flags(kTypePublic | kTypeSealed)
        .Method<static_cast<LoadTyped>(&Resources::Load)>("Load")
        .Method<static_cast<LoadAny>(&Resources::Load)>("Load")
        .Method<&Resources::LoadAll>("LoadAll")
        .Method<&Resources::UnloadUnusedAssets>("UnloadUnusedAssets");
    // ToString is registered as virtual, get_text is not; both give the same string.
    DefineClass<TextAsset>(kEngineAssembly, "VeltoEngine", "TextAsset")
        .Parent("VeltoEngine", "Object")
        .Method<&TextAsset::get_text>("get_text")
        .Method<&TextAsset::ToString>("ToString", kMethodPublic | kMethodVirtual);
}
