#pragma once
// Culling groups: a script's bounding spheres whose visibility from one
// camera and distance band from a reference point are computed during that
// camera's culling on the job threads; every change of a sphere's state is
// reported back as events. Main thread, except the culling job, which writes
// only the state bytes of its own segments.
#include "core/math/Plane.h"
#include "core/math/Vector3.h"
#include "Runtime/objects/ObjectDefines.h"

#include <cstdint>
#include <vector>

class JobSyncPoint;

// Bit 7 visible; bits 0-6 the distance band (0 nearer than the first
// boundary, n beyond all n).
enum : uint8_t
{
    kCullingGroupVisibleBit = 0x80,
    kCullingGroupBandMask = 0x7F,
};

struct CullingGroupEvent
{
    int32_t index;
    uint8_t previousState;
    uint8_t currentState;
    uint8_t padding[2];
};
static_assert(sizeof(CullingGroupEvent) == 8, "culling events are handed to managed code as they are");

struct BoundingSphere
{
    float x, y, z, radius;
};

class CullingGroup
{
public:
    CullingGroup();
    // Leaves the registry when listed.
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    // The spheres stay owned by the caller and must outlive their use.
    void SetSpheres(const BoundingSphere* spheres, int count);
    void SetTargetCamera(InstanceID camera) { m_TargetCamera = camera; }
    InstanceID GetTargetCamera() const { return m_TargetCamera; }
    void SetReferencePoint(const Vector3f& point) { m_ReferencePoint = point; }
    // A Transform whose world position is the reference while it resolves.
    void SetReferenceTransform(InstanceID transform) { m_ReferenceTransform = transform; }
    // Boundaries in increasing order, as distances (stored squared).
    void SetBandDistances(const float* distances, int count);
    int GetBandCount() const { return static_cast<int>(m_Bands.size()); }
    void SetBeyondBandsVisible(bool visible) { m_BeyondBandsVisible = visible; }

    // 1 visibility only, 3 visibility and distance.
    int GetQueryMode() const { return m_Bands.empty() ? 1 : 3; }
    uint8_t GetState(int sphere) const { return m_States[sphere]; }
    int GetSphereCount() const { return m_SphereCount; }
    int GetRegistryIndex() const { return m_RegistryIndex; }

    // Where events go: the managed object and its static "SendEvents".
    typedef void (*SendEventsFunction)(void* target, const CullingGroupEvent* events, int count);
    void SetEventTarget(void* target, SendEventsFunction send)
    {
        m_EventTarget = target;
        m_Send = send;
    }
    void SendEvents(const CullingGroupEvent* events, int count) const;

private:
    friend class CullingGroupRegistry;
    struct JobSegment;
    Vector3f ResolveReferencePoint() const;
    void DeliverChanges(std::vector<CullingGroupEvent>& scratch);

    const BoundingSphere* m_Spheres = nullptr;
    int m_SphereCount = 0;
    std::vector<uint8_t> m_States;
    std::vector<uint8_t> m_PreviousStates;
    Vector3f m_ReferencePoint;
    InstanceID m_ReferenceTransform = 0;
    std::vector<float> m_Bands; // squared
    bool m_BeyondBandsVisible = true;
    InstanceID m_TargetCamera = 0;
    int m_RegistryIndex = -1;
    void* m_EventTarget = nullptr;
    SendEventsFunction m_Send = nullptr;
};

class CullingGroupRegistry
{
public:
    void Add(CullingGroup& group);
    // The last group takes the removed one's slot.
    void Remove(CullingGroup& group);
    int GetGroupCount() const { return static_cast<int>(m_Groups.size()); }

    // Culls every group for this camera (visibility only where the camera is
    // the group's target), waits, then sends the target groups' events: the
    // spheres that turned visible first, then every other change.
    void CullGroupsAndNotify(const Plane* planes, int planeCount, InstanceID camera, const JobSyncPoint* dependency);

private:
    std::vector<CullingGroup*> m_Groups;
};

// Null before start-up and after shutdown.
CullingGroupRegistry* GetCullingGroupRegistry();

// Any thread (a managed finalizer runs on its own): on the main thread the
// group is deleted at once, elsewhere it waits for the main thread, which
// deletes it at the next ProcessPendingCullingGroupDisposals (every frame).
void DisposeCullingGroupFromAnyThread(CullingGroup* group);
void ProcessPendingCullingGroupDisposals();
size_t GetPendingCullingGroupDisposalCount();
void AddCullingGroupRegistryStartupEntry();

// Sets bit in flags[i] for each sphere in [first, end) inside all planes;
// otherwise clears it when clearWhenCulled, else leaves the byte.
void SetSphereVisibilityFlags(const Plane* planes, int planeCount, const BoundingSphere* spheres, int first, int end,
                              uint8_t* flags, uint8_t bit, bool clearWhenCulled);
// Replaces each state in [first, end) by its band: the number of squared
// boundaries the sphere's squared distance minus its squared radius exceeds.
void ComputeSphereDistanceBands(const BoundingSphere* spheres, int first, int end, const Vector3f& reference,
                                const float* squaredBands, int bandCount, uint8_t* states);
