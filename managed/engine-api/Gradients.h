#pragma once
// VeltoEngine.Gradient and VeltoEngine.CullingGroup: managed classes owning a
// native object through a plain pointer, released from their finalizers
// (which run on the runtime's finalizer thread); the gradient key values.
#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/MathTypes.h"

#include <cstdint>

namespace VeltoEngine
{
struct GradientColorKey
{
    Color color;
    float time;
    void Ctor(Color c, float t)
    {
        color = c;
        time = t;
    }
};
static_assert(sizeof(GradientColorKey) == 20, "colour key layout");

struct GradientAlphaKey
{
    float alpha;
    float time;
    void Ctor(float a, float t)
    {
        alpha = a;
        time = t;
    }
};
static_assert(sizeof(GradientAlphaKey) == 8, "alpha key layout");

struct Gradient : Object
{
    void* m_Ptr;

    // Creates the native gradient.
    void Ctor();
    void Init();
    void Cleanup();
};

// Laid out by the engine; handed to the state-change handler.
struct CullingGroupEvent
{
    int32_t m_Index;
    uint8_t m_PrevState;
    uint8_t m_ThisState;
    uint8_t m_Padding[2];
};
static_assert(sizeof(CullingGroupEvent) == 8, "culling event layout");

struct CullingGroupStateChanged : ambrel::Delegate
{
};

struct CullingGroup : Object
{
    void* m_Ptr;
    CullingGroupStateChanged* m_OnStateChanged;

    void Dispose();
    void FinalizerFailure();
    // Called by the engine: each event to the handler, stopping once the
    // handler has unsubscribed itself.
    static void SendEvents(CullingGroup* cullingGroup, void* events, int32_t count);
};
} // namespace VeltoEngine

AMBREL_MANAGED_NAME(VeltoEngine::GradientColorKey, "VeltoEngine", "GradientColorKey")
AMBREL_MANAGED_NAME(VeltoEngine::GradientAlphaKey, "VeltoEngine", "GradientAlphaKey")
AMBREL_MANAGED_NAME(VeltoEngine::Gradient, "VeltoEngine", "Gradient")
AMBREL_MANAGED_NAME(VeltoEngine::CullingGroupEvent, "VeltoEngine", "CullingGroupEvent")
AMBREL_MANAGED_NAME(VeltoEngine::CullingGroupStateChanged, "VeltoEngine", "StateChanged")
AMBREL_MANAGED_NAME(VeltoEngine::CullingGroup, "VeltoEngine", "CullingGroup")
