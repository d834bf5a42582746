#pragma once
// What was built into the player: scenes in build order and the level files
// holding them, rendering switches, the data version, class and script hashes
// and the graphics APIs to try. Global manager slot 10.
#include "core/memory/EngineString.h"
#include "core/utility/Hash128.h"
#include "Runtime/objects/GameManager.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class BuildSettings : public GlobalGameManager
{
    VELTO_OBJECT_CLASS(BuildSettings, GlobalGameManager, kClassBuildSettings, "BuildSettings", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    BuildSettings(MemoryLabel label, ObjectCreationMode mode);
    ~BuildSettings() override;

    void PostLoad(int mode) override;

    // "" for an index outside the level file list.
    EngineString GetLevelFileName(int index) const;
    // First scene whose short name (file name without extension) matches,
    // ASCII case-insensitively; -1 when none does.
    int GetSceneIndex(const std::string& name) const;
    // Short name of the scene at index; "" when out of range.
    EngineString GetSceneName(int index) const;
    // The stored path of the scene at index; "" when out of range.
    EngineString GetScenePath(int index) const;
    int GetSceneCount() const { return static_cast<int>(scenes.size()); }
    uint32_t GetIntVersion() const { return m_IntVersion; }

    // Replaces the scene list and rebuilds the level files.
    void SetLevels(const std::vector<EngineString>& levels);

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(scenes, "scenes");
        transfer.Transfer(preloadedPlugins, "preloadedPlugins");
        transfer.Transfer(hasShadows, "hasShadows");
        transfer.Transfer(hasSoftShadows, "hasSoftShadows");
        transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
        transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
        transfer.Transfer(isDebugBuild, "isDebugBuild");
        transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
        transfer.Align();
        transfer.Transfer(m_Version, "m_Version");
        transfer.Transfer(m_AuthToken, "m_AuthToken");
        transfer.Transfer(runtimeClassHashes, "runtimeClassHashes");
        transfer.Transfer(scriptHashes, "scriptHashes");
        transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
    }

    std::vector<EngineString> scenes;
    std::vector<EngineString> preloadedPlugins;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool enableDynamicBatching = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    EngineString m_Version;
    EngineString m_AuthToken;
    std::vector<std::pair<int32_t, Hash128>> runtimeClassHashes;
    std::vector<std::pair<Hash128, Hash128>> scriptHashes;
    std::vector<int32_t> m_GraphicsAPIs;

private:
    void RebuildLevelFiles();

    std::vector<EngineString> m_LevelFiles;
    uint32_t m_IntVersion = 0;
};

BuildSettings* GetBuildSettingsPtr();
BuildSettings& GetBuildSettings();
