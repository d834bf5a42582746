#pragma once
// What scripts reach of asset bundles: the request that creates a bundle and
// the loads of assets stored in one (Runtime/online/AssetBundle.h answers).
#include "Runtime/objects/AsyncOperation.h"
#include "Runtime/objects/ObjectDefines.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <vector>

class Object;

class AssetBundleCreateRequest : public AsyncOperation
{
public:
    bool IsDone() override { return m_Done; }
    float GetProgress() override { return m_Done ? 1.0f : 0.0f; }

    InstanceID GetAssetBundleID() const { return m_AssetBundle; }
    void SetAssetBundleID(InstanceID id) { m_AssetBundle = id; }
    bool GetEnableCompatibilityChecks() const { return m_EnableCompatibilityChecks; }
    void DisableCompatibilityChecks() { m_EnableCompatibilityChecks = false; }
    void SetDone() { m_Done = true; }

private:
    InstanceID m_AssetBundle = 0;
    bool m_EnableCompatibilityChecks = true;
    bool m_Done = false;
};

// The first asset stored under the name whose managed class derives from the
// type; null when there is none.
Object* AssetBundleLoadAsset(Object& bundle, const char* name, ScriptingClassPtr type);
// Every asset under the name (every asset for an empty name) whose managed
// class derives from the type, in the bundle's order.
std::vector<Object*> AssetBundleLoadAssetWithSubAssets(Object& bundle, const char* name, ScriptingClassPtr type);
