#pragma once
// The playback record of one legacy clip inside one Animation component:
// local time and its wrap, weight and fading, layer, blend mode, the event
// cursor and the links from the owner's bound curves to this clip's curves.
// Owned by its Animation; never stored. Main thread.
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/animation/AnimationClip.h"
#include "Runtime/objects/ObjectDefines.h"
#include "Runtime/objects/ScriptingTypes.h"

class Transform;

enum AnimationWrapMode : uint32_t
{
    kWrapDefault = 0,
    kWrapOnce = 1,
    kWrapLoop = 2,
    kWrapPingPong = 4,
    kWrapClampForever = 8,
};

enum AnimationStateFlags : uint16_t
{
    kStateFading = 0x1,
    kStateEnabled = 0x2,
    kStateStopWhenFaded = 0x4,
    kStateAutoCleanup = 0x8,
    kStateOwnsCurves = 0x10,
    kStateFadeOutStarted = 0x20,
    kStatePendingRemoval = 0x40,
    kStateHasEvents = 0x80,
    kStateIsClone = 0x100,
    kStateCursorMask = 0x600,
    kStateCursorReposition = 0x200,
    kStateCursorNoneAhead = 0x400,
    kStateCursorHeld = 0x600,
};

// The owner's dirty bits a state hands over.
enum AnimationDirtyBits : uint32_t
{
    kDirtyBindings = 0x1,
    kDirtySort = 0x2,
};

class AnimationState
{
public:
    AnimationState();
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const std::string& name, AnimationClip* clip, uint32_t wrapMode, bool isClone, double globalTime);
    void SetWrapMode(uint32_t mode);
    void SetTime(double t);
    void SetEnabled(bool on);
    void FadeTo(bool stopWhenFaded, float target, float length);
    void SetWeightNow(bool stopWhenFaded, float weight);
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    void Stop();
    // 1 when a fade stopped the state during this call. eventTarget is the
    // owning component, handed to the event dispatch.
    int UpdateState(Object* eventTarget, double globalTime);
    bool ShouldMixTransform(Transform& transform) const;
    void AddMixingTransform(Transform& transform, bool recursive);
    void CopyCurvesFrom(const AnimationState& other);
    void AllocateCurves(size_t count);
    void ReleaseCurves();
    float WrapTime(float t) const;
    // Re-reads the clip's range and events (clip set) or forgets the clip.
    void OnClipChanged(AnimationClip* clip);

    // 1 when the window was completed, 0 when a handler changed the time.
    int FireEvents(Object* eventTarget, bool forward, bool reversed, float windowEnd, float base, float offset);

    bool IsEnabled() const { return (m_Flags & kStateEnabled) != 0; }
    bool HasFlag(uint16_t bit) const { return (m_Flags & bit) != 0; }
    void SetFlag(uint16_t bit, bool on) { m_Flags = on ? (m_Flags | bit) : (m_Flags & ~bit); }
    uint16_t GetFlags() const { return m_Flags; }

    const std::string& GetName() const { return m_Name; }
    const std::string& GetParentName() const { return m_ParentName; }
    void SetParentName(const std::string& name) { m_ParentName = name; }
    AnimationClip* GetClip() const { return m_Clip; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float w) { m_Weight = w; }
    float GetTargetWeight() const { return m_TargetWeight; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetWrappedTime(float t) { m_WrappedTime = t; }
    uint32_t GetWrapMode() const { return m_WrapMode; }
    uint32_t GetLayer() const { return m_Layer; }
    void SetLayer(uint32_t layer) { m_Layer = layer; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = m_SyncedSpeed = speed; }
    float GetSyncedSpeed() const { return m_SyncedSpeed; }
    void SetSyncedSpeed(float speed) { m_SyncedSpeed = speed; }
    uint32_t GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(uint32_t mode) { m_BlendMode = mode; }
    float GetStopTime() const { return m_StopTime; }
    float GetClipStart() const { return m_ClipStart; }
    float GetClipStop() const { return m_ClipStop; }
    float GetStoppedWrappedTime() const { return m_StoppedWrappedTime; }
    void SetStoppedWrappedTime(float t) { m_StoppedWrappedTime = t; }
    float GetStoppedWeight() const { return m_StoppedWeight; }
    void SetStoppedWeight(float w) { m_StoppedWeight = w; }
    int32_t GetEventIndex() const { return m_EventIndex; }
    uint32_t TakeDirtyMask()
    {
        const uint32_t mask = m_DirtyMask;
        m_DirtyMask = 0;
        return mask;
    }
    void ClearDirtyMask() { m_DirtyMask = 0; }
    // One entry per bound curve of the owner: the curve (a QuaternionCurve,
    // Vector3Curve or FloatCurve by the bound kind) or null.
    const void** GetCurves() const { return m_Curves; }
    // The handle of the managed wrapper, made when a script first needs it.
    ScriptingGCHandle& GetScriptingHandle() { return m_ScriptingHandle; }

private:
    int UpdateFading(float dt);
    int AdvanceFade(bool complete, float dt);
    void LinkClip(AnimationClip* clip);
    void UnlinkClip();

    ScriptingGCHandle m_ScriptingHandle = 0;
    const void** m_Curves = nullptr;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    uint32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_SyncedSpeed = 1.0f;
    float m_StopTime = 0.0f;
    float m_FadeOutLength = 0.0f;
    float m_TargetWeight = 0.0f;
    uint16_t m_Flags = 0;
    int32_t m_EventIndex = -1;
    uint32_t m_DirtyMask = kDirtyBindings | kDirtySort;
    uint32_t m_WrapMode = 0;
    uint32_t m_BlendMode = 0;
    float m_FadeSpeed = 0.0f;
    float m_StoppedWrappedTime = 0.0f;
    float m_StoppedWeight = 0.0f;
    float m_ClipStart = 0.0f;
    float m_ClipStop = 0.0f;
    AnimationClip* m_Clip = nullptr;
    AnimationClipStateNode m_ClipUserNode;
    std::string m_Name;
    std::string m_ParentName;
    std::map<InstanceID, bool> m_MixingTransforms;
};

// Hands one crossed event to the scripts of the target's game object
// (through the installed fire function, the script dispatch of
// AnimationEvents.h); false when that object is not active.
bool FireAnimationEvent(AnimationEvent& event, Object* target, AnimationState* state);

// The clip-change hook the legacy module installs.
void OnLegacyClipChanged(AnimationClip* clip, AnimationClipStateNode& states);
