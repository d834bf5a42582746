/*
 * Models the managed bundle classes as C++ structs whose data members are the managed fields, so
 * the request getters can read them directly.
 */
#pragma once
// VeltoEngine.AssetBundle and the requests that create a bundle or load an
// asset from one.
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Objects.h"

namespace VeltoEngine
{
struct AssetBundle : EngineObject
{
    EngineObject* LoadAsset(String* name, SystemType* type);
    // Does not check name or type; LoadAsset does that first.
    EngineObject* LoadAsset_Internal(String* name, SystemType* type);
    ambrel::ArrayOf<EngineObject*>* LoadAssetWithSubAssets_Internal(String* name, SystemType* type);
};

struct AssetBundleCreateRequest : AsyncOperation
{
    AssetBundle* get_assetBundle();
    void DisableCompatibilityChecks();
};

struct AssetBundleRequest : AsyncOperation
{
    // What get_asset and get_allAssets load, read afresh on each call. The registration ties these
    // members to private managed fields of the same names.
    Ref<AssetBundle> m_AssetBundle;
    String* m_Path;
    SystemType* m_Type;

    EngineObject* get_asset();
    ambrel::ArrayOf<EngineObject*>* get_allAssets();
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::AssetBundle, "VeltoEngine", "AssetBundle")
AMBREL_MANAGED_NAME(VeltoEngine::AssetBundleCreateRequest, "VeltoEngine", "AssetBundleCreateRequest")
AMBREL_MANAGED_NAME(VeltoEngine::AssetBundleRequest, "VeltoEngine", "AssetBundleRequest")
