#pragma once
// Assets by path from the build's resource folders, and the text of a text
// asset. The engine searches and loads; the managed side adds the default
// type of a plain load.
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Objects.h"

namespace VeltoEngine
{
struct Resources
{
    static EngineObject* Load(String* path, SystemType* systemTypeInstance);
    static EngineObject* Load(String* path) { return Load(path, TypeOf<EngineObject>()); }
    static ambrel::ArrayOf<EngineObject*>* LoadAll(String* path, SystemType* systemTypeInstance);
    // The generic form: the engine searches for T; the result is cast with a
    // type test (null stays null).
    template <typename T>
    static T* Load(String* path)
    {
        return CastTo<T>(Load(path, TypeOf<T>()));
    }
    static AsyncOperation* UnloadUnusedAssets();
};

struct TextAsset : EngineObject
{
    String* get_text();
    String* ToString() { return get_text(); }
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::TextAsset, "VeltoEngine", "TextAsset")
