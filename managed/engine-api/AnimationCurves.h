#pragma once
// VeltoEngine.Keyframe and VeltoEngine.AnimationCurve: scripts' editable
// value curves. The curve owns a native curve through its pointer field and
// asks it everything; the finalizer (on the runtime's finalizer thread)
// frees it.
#include "Platform/ambrel/ClassBuilder.h"

#include <cstdint>

namespace VeltoEngine
{
// The native key's layout.
struct Keyframe
{
    float m_Time;
    float m_Value;
    float m_InSlope;
    float m_OutSlope;

    void Ctor(float time, float value);
    void Ctor(float time, float value, float inSlope, float outSlope);
    float get_time() { return m_Time; }
};
static_assert(sizeof(Keyframe) == 16, "key layout");

struct AnimationCurve : ambrel::Object
{
    void* m_Ptr;

    void Ctor(ambrel::ArrayOf<Keyframe>* keys);
    void Ctor();
    void Init(ambrel::ArrayOf<Keyframe>* keys);
    void Cleanup();
    float Evaluate(float time);
    ambrel::ArrayOf<Keyframe>* get_keys();
    Keyframe get_Item(int32_t index);
    int32_t get_length();
    // From (timeStart, valueStart) to (timeEnd, valueEnd) along one slope.
    static AnimationCurve* Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::Keyframe, "VeltoEngine", "Keyframe")
AMBREL_MANAGED_NAME(VeltoEngine::AnimationCurve, "VeltoEngine", "AnimationCurve")
