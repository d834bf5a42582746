#pragma once
// The managed animation API: the clip's length, the legacy Animation
// component (play by name, its states one by one), the Animator (parameters
// and triggers by name, the clips of its current state, its controller), the
// records the animation system hands to scripts and the two avatar
// description records. The components and assets ask everything of their
// native objects through internal calls; the records answer from their own
// fields.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Objects.h"
#include "managed/engine-api/TrackedReference.h"

#include <cstdint>

namespace VeltoEngine
{
// m_Ptr is the native state; the handle lives as long as its state does.
struct AnimationState : TrackedReference
{
};

enum class PlayMode : int32_t
{
    StopSameLayer = 0,
    StopAll = 4,
};

struct AnimationClip : EngineObject
{
    float get_length();
};

struct AnimationEnumerator;

struct Animation : Behaviour
{
    bool Play(String* animation, PlayMode mode);
    bool Play(String* animation) { return Play(animation, PlayMode::StopSameLayer); }
    Object* GetEnumerator();
    AnimationState* GetStateAtIndex(int32_t index);
    int32_t GetStateCount();
};

// Reads the state count at every step: states added or removed meanwhile
// change where it stops.
struct AnimationEnumerator : Object
{
    Ref<Animation> m_Outer;
    int32_t m_CurrentIndex;

    void Ctor(Animation* outer);
    bool MoveNext();
    Object* get_Current();
    void Reset() { m_CurrentIndex = -1; }
};

// The hashes are those of Animator::StringToHash.
struct AnimatorStateInfo
{
    int32_t m_Name;
    int32_t m_Path;
    int32_t m_FullPath;
    float m_NormalizedTime;
    float m_Length;
    float m_Speed;
    float m_SpeedMultiplier;
    int32_t m_Tag;
    int32_t m_Loop;

    bool MatchesName(String* name);
    bool MatchesTag(String* tag);
    int32_t get_fullPathHash() { return m_FullPath; }
    int32_t get_pathHash() { return m_Path; }
    int32_t get_shortNameHash() { return m_Name; }
    float get_normalizedTime() { return m_NormalizedTime; }
    float get_length() { return m_Length; }
    float get_speed() { return m_Speed; }
    float get_speedMultiplier() { return m_SpeedMultiplier; }
    int32_t get_tagHash() { return m_Tag; }
    bool get_loop() { return m_Loop != 0; }
};
static_assert(sizeof(AnimatorStateInfo) == 36, "state info layout");

struct AnimatorTransitionInfo
{
    int32_t m_FullPath;
    int32_t m_UserName;
    int32_t m_Name;
    float m_NormalizedTime;
    bool m_AnyState; // four bytes in the managed layout
    int32_t m_TransitionType;

    static constexpr int32_t kEntryTransition = 2;
    static constexpr int32_t kExitTransition = 4;

    bool MatchesName(String* name);
    bool MatchesUserName(String* name);
    int32_t get_fullPathHash() { return m_FullPath; }
    int32_t get_nameHash() { return m_Name; }
    int32_t get_userNameHash() { return m_UserName; }
    float get_normalizedTime() { return m_NormalizedTime; }
    bool get_anyState() { return m_AnyState; }
    bool get_entry() { return (m_TransitionType & kEntryTransition) != 0; }
    bool get_exit() { return (m_TransitionType & kExitTransition) != 0; }
};
static_assert(sizeof(AnimatorTransitionInfo) == 24, "transition info layout");

struct AnimatorClipInfo
{
    int32_t m_ClipInstanceID; // 0: no clip
    float m_Weight;

    AnimationClip* get_clip();
    float get_weight() { return m_Weight; }
    static AnimationClip* ClipInstanceToScriptingObject(int32_t instanceID);
};
static_assert(sizeof(AnimatorClipInfo) == 8, "clip info layout");

struct RuntimeAnimatorController : EngineObject
{
};

// Parameters are addressed by name only; the native side hashes the name.
// A parameter that is missing, of another type or driven by a curve is left
// as it is, silently.
struct Animator : Behaviour
{
    static int32_t StringToHash(String* name);
    void SetFloat(String* name, float value) { SetFloatString(name, value); }
    bool GetBool(String* name) { return GetBoolString(name); }
    void SetBool(String* name, bool value) { SetBoolString(name, value); }
    void SetInteger(String* name, int32_t value) { SetIntegerString(name, value); }
    void SetTrigger(String* name) { SetTriggerString(name); }
    void ResetTrigger(String* name) { ResetTriggerString(name); }
    ambrel::ArrayOf<AnimatorClipInfo>* GetCurrentAnimatorClipInfo(int32_t layerIndex);
    RuntimeAnimatorController* get_runtimeAnimatorController();

    void SetFloatString(String* name, float value);
    bool GetBoolString(String* name);
    void SetBoolString(String* name, bool value);
    void SetIntegerString(String* name, int32_t value);
    void SetTriggerString(String* name);
    void ResetTriggerString(String* name);
};

struct SkeletonBone
{
    String* name;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    int32_t transformModified;
};

struct HumanBoneLimit
{
    Vector3 min;
    Vector3 max;
    Vector3 center;
    float axisLength;
    int32_t useDefaultValues;
};
static_assert(sizeof(HumanBoneLimit) == 44, "bone limit layout");

struct HumanBone
{
    String* m_BoneName;
    String* m_HumanName;
    HumanBoneLimit limit;

    String* get_boneName() { return m_BoneName; }
    void set_boneName(String* value) { m_BoneName = value; }
    String* get_humanName() { return m_HumanName; }
    void set_humanName(String* value) { m_HumanName = value; }
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::AnimationState, "VeltoEngine", "AnimationState")
AMBREL_MANAGED_NAME(VeltoEngine::PlayMode, "VeltoEngine", "PlayMode")
AMBREL_MANAGED_NAME(VeltoEngine::AnimationClip, "VeltoEngine", "AnimationClip")
AMBREL_MANAGED_NAME(VeltoEngine::Animation, "VeltoEngine", "Animation")
AMBREL_MANAGED_NAME(VeltoEngine::AnimationEnumerator, "VeltoEngine", "AnimationEnumerator")
AMBREL_MANAGED_NAME(VeltoEngine::AnimatorStateInfo, "VeltoEngine", "AnimatorStateInfo")
AMBREL_MANAGED_NAME(VeltoEngine::AnimatorTransitionInfo, "VeltoEngine", "AnimatorTransitionInfo")
AMBREL_MANAGED_NAME(VeltoEngine::AnimatorClipInfo, "VeltoEngine", "AnimatorClipInfo")
AMBREL_MANAGED_NAME(VeltoEngine::RuntimeAnimatorController, "VeltoEngine", "RuntimeAnimatorController")
AMBREL_MANAGED_NAME(VeltoEngine::Animator, "VeltoEngine", "Animator")
AMBREL_MANAGED_NAME(VeltoEngine::SkeletonBone, "VeltoEngine", "SkeletonBone")
AMBREL_MANAGED_NAME(VeltoEngine::HumanBoneLimit, "VeltoEngine", "HumanBoneLimit")
AMBREL_MANAGED_NAME(VeltoEngine::HumanBone, "VeltoEngine", "HumanBone")
