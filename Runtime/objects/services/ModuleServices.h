#pragma once
// The module operations the object model calls: physics sets a capsule
// collider's height, audio follows the player's pause state. Each module
// implements its interface and stores it in its module slot.
#include <cstdint>

#include "Runtime/core/math/Vector3.h"
#include "Runtime/core/utility/ModuleInterfaces.h"

class Object;
struct BehaviourListNode;
struct ScriptingMethod;

// The immediate-mode GUI module (Runtime/IMGUI): runs a script's OnGUI for the
// current GUI event and keeps the list of scripts that have one. Each script's
// control-ID list is the module's record, made and freed through it. Main
// thread.
class ObjectGUIState;
class IIMGUI
{
public:
    virtual ~IIMGUI() = default;
    // True when the event ended up used.
    virtual bool DoGUI(ObjectGUIState& state, int layoutType, int skinMode, ScriptingMethod* method, int methodFlag,
                       int instanceID) = 0;
    // Appends the script's node (moving it to the end when already linked).
    virtual void RegisterGUIScript(BehaviourListNode& node) = 0;
    virtual void ReservedOperation2() {}
    virtual void ReservedOperation3() {}
    virtual bool ReservedOperation4() { return false; }
    // The deleter outlives the module: a script destroyed after the module's
    // clean-up still frees its list.
    using ObjectGUIStateDeleter = void (*)(ObjectGUIState*);
    virtual ObjectGUIState* CreateObjectGUIState(ObjectGUIStateDeleter& deleter) = 0;
};

class IPhysics
{
public:
    virtual ~IPhysics() = default;
    virtual void SetCapsuleHeight(Object& collider, float height) = 0;
    // The world's gravity, in world space.
    virtual Vector3f GetGravity() const { return Vector3f(0.0f, -9.81f, 0.0f); }
};

// The 3D physics world's batched segment query. Particle jobs call it from
// the job workers, several at once.
struct CollisionRay
{
    int32_t index; // the caller's own tag, not read by the query
    Vector3f start;
    Vector3f end;
};
static_assert(sizeof(CollisionRay) == 28, "a segment is 28 bytes");

struct CollisionRayHit
{
    int32_t index; // of the segment in the input array
    Vector3f point;
    Vector3f normal;
    int32_t colliderInstanceID;
    int32_t rigidbodyOrColliderInstanceID; // the collider's own when it has no rigid body
};
static_assert(sizeof(CollisionRayHit) == 36, "a hit is 36 bytes");

class IRaycast
{
public:
    virtual ~IRaycast() = default;
    // The closest hit of each segment that hits, at most one per segment,
    // into hits (room for count); returns how many were written. Segments of
    // length 1e-6 or less never hit. triggerMode 0 leaves trigger colliders
    // to the physics settings.
    virtual int BatchSegmentCast(const CollisionRay* segments, int count, CollisionRayHit* hits, uint32_t layerMask,
                                 bool staticOnly, int triggerMode) = 0;
};

// The audio module (Runtime/Audio): the player loop's fixed and frame steps,
// the pause states, and the script components' audio filters. Main thread.
class AudioCustomFilter;
class MonoBehaviour;
namespace FMOD
{
class DSP;
}

class IAudio
{
public:
    virtual ~IAudio() = default;
    // The listener pause: sources that ignore it keep playing.
    virtual void SetPause(bool paused) { (void)paused; }
    // The player's pause state: every source pauses.
    virtual void SetPlayerPause(bool paused) = 0;
    virtual void OnPlayerCleanup() {}
    virtual void OnUnloadUnusedAssets() {}
    virtual void ReservedOperation8() {}
    virtual void ReservedOperation9() {}
    virtual Object* CreateAudioClipFromStream() { return nullptr; }
    virtual bool IsFormatSupported(const char* extension) { (void)extension; return false; }
    virtual FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter) { (void)filter; return nullptr; }
    virtual AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) { (void)behaviour; return nullptr; }
    virtual void DestroyAudioCustomFilter(AudioCustomFilter* filter) { (void)filter; }
    virtual FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) { (void)filter; return nullptr; }
    virtual void SetBypassOnDSP(FMOD::DSP* dsp, bool bypass) { (void)dsp; (void)bypass; }
    // The audio manager's post-load step with the mode.
    virtual void AudioManagerPostLoad(int mode) { (void)mode; }
    // A single scene load is about to destroy the previous scene.
    virtual void BeforeLevelUnload() {}
};

// The particle module: finishes the frame's pending particle update, so that
// what reads its systems (their renderers' bounds among them) sees it whole.
class IParticleSystem
{
public:
    virtual ~IParticleSystem() = default;
    virtual void SyncAndUpdateAll() = 0;
};

// The 2D physics module (Runtime/physics): the player loop's fixed step and
// interpolation, the managed collision of a collision message, and the 2D
// part of the camera's mouse ray test. Main thread only.
struct ContactRecord2D;
struct ScriptingObjectHeader;
typedef ScriptingObjectHeader* ScriptingObjectPtr;
struct RaycastHit2D;
struct Ray;
namespace Velto
{
class GameObject;
}

class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
    virtual void FixedUpdate() = 0;
    virtual void Interpolate() = 0;
    // The managed Collision2D of a collision message's record, oriented
    // toward the side the message is being sent to.
    virtual ScriptingObjectPtr CreateCollision2D(const ContactRecord2D& record) = 0;
    // 0 or 1 hit, written to hit.
    virtual int GetRayIntersection(const Ray& ray, int layerMask, RaycastHit2D* hit, float distance) = 0;
    virtual Velto::GameObject* GetCollisionGameObject(const RaycastHit2D& hit) = 0;
};
