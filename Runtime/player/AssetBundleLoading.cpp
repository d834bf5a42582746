/*
 * Forwards asset loads to AssetBundle after checking that the object passed in really is a bundle;
 * an object of another class yields null or an empty list.
 */
#include "Runtime/player/AssetBundleLoading.h"

#include "Runtime/online/AssetBundle.h"

Object* AssetBundleLoadAsset(Object& bundle, const char* name, ScriptingClassPtr type)
{
    AssetBundle* assetBundle = dynamic_instanceid_cast<AssetBundle>(&bundle);
    return assetBundle != nullptr ? assetBundle->LoadAsset(name, type) : nullptr;
}

std::vector<Object*> AssetBundleLoadAssetWithSubAssets(Object& bundle, const char* name, ScriptingClassPtr type)
{
    std::vector<Object*> results;
    if (AssetBundle* assetBundle = dynamic_instanceid_cast<AssetBundle>(&bundle))
        assetBundle->LoadAssetWithSubAssets(name, type, results);
    return results;
}
