#pragma once
// Level-of-detail selection: the engine-wide table of LOD groups and, per
// camera, which levels of each group are drawn and how far a cross-fade has
// gone. Nothing in this engine adds groups yet, so the table holds only its
// reserved entry 0; cameras still ask for their selection every cull.
// Selection, pruning and removal run on the main thread; culling jobs read
// the returned arrays and call ComputeLodFade while the main thread waits.
#include "Runtime/objects/ObjectDefines.h"

#include <cstdint>
#include <vector>

enum : int
{
    kMaxLodLevels = 8
};

struct LodGroupRecord
{
    float referencePoint[3] = {0, 0, 0};
    float rangeStart = 0.0f;
    // Squared, in squared view-height units.
    float cullThreshold = 0.0f;
    int32_t levelCount = 0;
    float levelThreshold[kMaxLodLevels] = {};
    // Read by bit pattern: > 0 a fade zone width, -0 a blend by range,
    // 0x80000001 / 0x80000003 animated cross-fades, anything else no fade.
    float levelFade[kMaxLodLevels] = {};
    int32_t forcedMask = 0;
};

struct CameraLodParameters
{
    bool orthographic = false;
    float position[3] = {0, 0, 0};
    float fieldOfView = 60.0f; // vertical, degrees
    float orthographicSize = 5.0f;
};

struct LodSelection
{
    const uint8_t* masks = nullptr;
    const float* fades = nullptr;
    int groupCount = 0;
};

class LodGroupRegistry
{
public:
    LodGroupRegistry();
    ~LodGroupRegistry();
    LodGroupRegistry(const LodGroupRegistry&) = delete;
    LodGroupRegistry& operator=(const LodGroupRegistry&) = delete;

    int GetRegistryIndex() const { return 0; }
    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = level; }
    float GetFadeDuration() const { return m_FadeDuration; }

    // Appends a group; returns its index (1 and up). Camera states made
    // before grow to the new count at their next selection.
    int AddGroup(const LodGroupRecord& record);
    LodGroupRecord& GetGroup(int index) { return m_Groups[index]; }
    int GetGroupCount() const { return static_cast<int>(m_Groups.size()); }

    // The camera's arrays, recomputed when more than a millisecond has
    // passed since their last update.
    LodSelection SelectForCamera(const CameraLodParameters& parameters, InstanceID camera, float deltaTime);
    // Drops the states not updated for longer than the fade duration.
    void PruneStaleCameras();
    void RemoveCamera(InstanceID camera);
    int GetCameraStateCount() const { return static_cast<int>(m_CameraStates.size()); }

    // Seconds since start-up; tests replace it.
    typedef double (*TimeSource)();
    void SetTimeSource(TimeSource source) { m_Time = source; }

private:
    struct CameraLodState
    {
        InstanceID camera = 0;
        double lastUpdate = 0.0;
        std::vector<uint8_t> masks;
        std::vector<float> fades;
    };
    void Select(const CameraLodParameters& parameters, float deltaTime, CameraLodState& state) const;

    std::vector<LodGroupRecord> m_Groups;
    float m_LODBias;
    int m_MaximumLODLevel;
    float m_FadeDuration;
    std::vector<CameraLodState*> m_CameraStates;
    TimeSource m_Time;
};

// A LOD group object's membership: its group index in the built-in registry,
// the renderers each level lists and the group's renderer list. Renderers
// point at it (Renderer::SetLODGroup).
struct LodGroupMembership
{
    int groupIndex = 0;
    std::vector<InstanceID> levelRenderers[kMaxLodLevels];
    std::vector<InstanceID> renderers;
};

// The group index and level mask a renderer's scene node takes: bit i when
// level i lists the renderer (the index is the group's even when none does).
void ComputeRendererLodMask(const LodGroupMembership& group, InstanceID renderer, uint16_t& index, int32_t& mask);
// Takes the renderer out of the group's renderer list, the last entry moving
// into its place (a destroyed renderer).
void RemoveRendererFromGroup(LodGroupMembership& group, InstanceID renderer);
// Hands the two to the renderers (registration).
void InstallRendererLodHooks();

// Null before start-up and after shutdown.
LodGroupRegistry* GetLodGroupRegistry();
// The clock of registries made from now on: the player's time since start-up
// (Service<const LodTimeSource>), else a monotonic clock.
struct LodTimeSource
{
    LodGroupRegistry::TimeSource seconds;
};
// Start-up entry: makes the registry and hands the quality settings its LOD
// limits; shutdown destroys it.
void AddLodGroupRegistryStartupEntry();

// One slot per allocated registry, the built-in registry at 0. Bit 0 of
// flags keeps optional culling modules out (this engine has none).
void CollectLodRegistries(InstanceID camera, std::vector<LodGroupRegistry*>& out, unsigned flags);

// The fade a renderer in levels rendererMask of group draws with: 0 for no
// fade, a non-positive value for a single-level fade, else a value on the
// renderer's side of 0.5 in a cross-fade. Writes nothing (job threads).
float ComputeLodFade(int group, uint32_t rendererMask, const uint8_t* masks, const float* fades);
