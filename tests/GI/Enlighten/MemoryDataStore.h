#pragma once
// GI data held in memory for the runtime manager's tests.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Platform/enlighten/internal/EnlightenBlocks.h"

#include <cstdint>
#include <map>
#include <vector>

namespace gi_test
{
// Precomputed data of a few systems held in memory: each a core and 2 x 2
// albedo and emission texels of one byte value.
class MemoryDataStore final : public EnlightenRuntimeManager::IDataStore
{
public:
    struct System
    {
        Enlighten::RadSystemCore core;
        std::vector<uint8_t> albedo, emissive;
        std::vector<uint32_t> normals;
        int32_t normalWidth = 0, normalHeight = 0;
        // Handed out only when asked for; it holds no points.
        bool withWorkspace = false;
        Enlighten::InputWorkspace workspace;
        std::vector<uint32_t> charts;
        int32_t chartWidth = 0, chartHeight = 0;
    };
    void Add(const Hash128& hash, uint8_t value)
    {
        System& s = systems[hash];
        s.core.m_OutputWidth = s.core.m_OutputHeight = 4;
        s.albedo.assign(2 * 2 * 4, value);
        s.emissive.assign(2 * 2 * 4, uint8_t(value + 100));
    }
    bool LoadSystemData(const Hash128&, const EngineString&) override { return false; }
    bool LoadProbeSetData(const Hash128&, const EngineString&) override { return false; }
    bool FindSystemData(const Hash128& hash, EnlightenRuntimeManager::SystemData& out) override
    {
        auto it = systems.find(hash);
        if (it == systems.end())
            return false;
        out.core = &it->second.core;
        // An emptied buffer is one the data lacks.
        out.albedo = it->second.albedo.empty() ? nullptr : it->second.albedo.data();
        out.emissive = it->second.emissive.empty() ? nullptr : it->second.emissive.data();
        out.albedoWidth = out.albedoHeight = 2;
        out.normalTexels = it->second.normals.empty() ? nullptr : it->second.normals.data();
        out.normalWidth = it->second.normalWidth;
        out.normalHeight = it->second.normalHeight;
        out.inputWorkspace = it->second.withWorkspace ? &it->second.workspace : nullptr;
        out.chartMap = it->second.charts.empty() ? nullptr : it->second.charts.data();
        out.chartWidth = it->second.chartWidth;
        out.chartHeight = it->second.chartHeight;
        return true;
    }
    const Enlighten::RadProbeSetCore* FindProbeSetData(const Hash128&) override { return nullptr; }
    void CommitAddedData() override {}
    const HashedSortedSet<Hash128>& GetLoadedSystems() const override { return none; }
    const HashedSortedSet<Hash128>& GetLoadedProbeSets() const override { return none; }
    void RemoveSystemData(const Hash128&) override {}
    void RemoveProbeSetData(const Hash128&) override {}

    std::map<Hash128, System> systems;
    HashedSortedSet<Hash128> none;
};
} // namespace gi_test
