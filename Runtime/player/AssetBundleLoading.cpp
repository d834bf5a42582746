#include "Runtime/player/AssetBundleLoading.h"

Object* AssetBundleLoadAsset(Object& bundle, const char* name, ScriptingClassPtr type)
{
    (void)bundle, (void)name, (void)type;
    return nullptr;
}

std::vector<Object*> AssetBundleLoadAssetWithSubAssets(Object& bundle, const char* name, ScriptingClassPtr type)
{
    (void)bundle, (void)name, (void)type;
    return {};
}
