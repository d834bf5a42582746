/*
 * Lets scripts load assets from bundles: thin wrappers forward to the engine through internal
 * calls, and the registration at the end exposes them to managed code by name. LoadAsset checks
 * its arguments before it forwards them. An AssetBundleRequest holds the bundle, path and type,
 * and asks the bundle for the asset when a getter is called.
 */
#include "managed/engine-api/AssetBundles.h"

namespace VeltoEngine
{
namespace
{
// Because this never returns, LoadAsset can go on to use name and type as non-null after its
// tests.
[[noreturn]] void RaiseNullReferenceWith(const char* message)
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "NullReferenceException", message));
}
} // namespace

// Passes name and type on unchecked; LoadAsset is the checked way in.
EngineObject* AssetBundle::LoadAsset_Internal(String* name, SystemType* type)
{
    return AMBREL_ICALL("VeltoEngine.AssetBundle::LoadAsset_Internal(System.String,System.Type)",
                        EngineObject * (*)(AssetBundle*, String*, SystemType*))(this, name, type);
}

ambrel::ArrayOf<EngineObject*>* AssetBundle::LoadAssetWithSubAssets_Internal(String* name, SystemType* type)
{
    return AMBREL_ICALL("VeltoEngine.AssetBundle::LoadAssetWithSubAssets_Internal(System.String,System.Type)",
                        ambrel::ArrayOf<EngineObject*> * (*)(AssetBundle*, String*, SystemType*))(this, name, type);
}

EngineObject* AssetBundle::LoadAsset(String* name, SystemType* type)
{
    // The null test has to come before the length is read. The engine call below is reached only
    // with a non-null type and a name of at least one character.
    if (name == nullptr)
        RaiseNullReferenceWith("The input asset name cannot be null.");
    if (name->length == 0)
        RaiseArgument("The input asset name cannot be empty.");
    if (type == nullptr)
        RaiseNullReferenceWith("The input type cannot be null.");
    return LoadAsset_Internal(name, type);
}

AssetBundle* AssetBundleCreateRequest::get_assetBundle()
{
    return AMBREL_ICALL("VeltoEngine.AssetBundleCreateRequest::get_assetBundle()",
                        AssetBundle * (*)(AssetBundleCreateRequest*))(this);
}

void AssetBundleCreateRequest::DisableCompatibilityChecks()
{
    AMBREL_ICALL("VeltoEngine.AssetBundleCreateRequest::DisableCompatibilityChecks()",
                 void (*)(AssetBundleCreateRequest*))
    (this);
}

// Loads through the checked LoadAsset on each call and keeps no result, so a null or empty m_Path
// raises when the property is read.
EngineObject* AssetBundleRequest::get_asset()
{
    return m_AssetBundle->LoadAsset(m_Path, m_Type);
}

// Goes straight to the internal call, so LoadAsset's tests of name and type do not apply here.
ambrel::ArrayOf<EngineObject*>* AssetBundleRequest::get_allAssets()
{
    return m_AssetBundle->LoadAssetWithSubAssets_Internal(m_Path, m_Type);
}
} // namespace VeltoEngine

AMBREL_CLASSES(VeltoEngineAssetBundles)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    // The two _Internal loaders are private to managed code, while the C++ struct leaves them open
    // so that AssetBundleRequest can call one.
    DefineClass<VeltoEngine::AssetBundle>(kEngineAssembly, "VeltoEngine", "AssetBundle")
        .Parent("VeltoEngine", "Object")
        .Method<&VeltoEngine::AssetBundle::LoadAsset>("LoadAsset")
        .Method<&VeltoEngine::AssetBundle::LoadAsset_Internal>("LoadAsset_Internal", kMethodPrivate)
        .Method<&VeltoEngine::AssetBundle::LoadAssetWithSubAssets_Internal>("LoadAssetWithSubAssets_Internal",
                                                                            kMethodPrivate);
    DefineClass<AssetBundleCreateRequest>(kEngineAssembly, "VeltoEngine", "AssetBundleCreateRequest")
        .Parent("VeltoEngine", "AsyncOperation")
        .Method<&AssetBundleCreateRequest::get_assetBundle>("get_assetBundle")
        .Method<&AssetBundleCreateRequest::DisableCompatibilityChecks>("DisableCompatibilityChecks");
    DefineClass<AssetBundleRequest>(kEngineAssembly, "VeltoEngine", "AssetBundleRequest")
        .Parent("VeltoEngine", "AsyncOperation")
        .Field("m_AssetBundle", &AssetBundleRequest::m_AssetBundle, kFieldPrivate)
        .Field("m_Path", &AssetBundleRequest::m_Path, kFieldPrivate)
        .Field("m_Type", &AssetBundleRequest::m_Type, kFieldPrivate)
        .Method<&AssetBundleRequest::get_asset>("get_asset")
        .Method<&AssetBundleRequest::get_allAssets>("get_allAssets");
}
