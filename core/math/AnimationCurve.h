#pragma once
// Keyframed curves with cached cubic segments. A curve is evaluated on one
// thread at a time: evaluation writes its caches without a lock.
#include <cstdint>
#include <utility>

#include "core/memory/dynamic_array.h"

#include "core/math/FloatMath.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"

// A slope of +infinity marks a step.
struct Keyframe
{
    float time;
    float value;
    float inSlope;
    float outSlope;

    Keyframe() = default;
    constexpr Keyframe(float t, float v) : time(t), value(v), inSlope(0.0f), outSlope(0.0f) {}
    constexpr Keyframe(float t, float v, float in, float out) : time(t), value(v), inSlope(in), outSlope(out) {}
};
static_assert(sizeof(Keyframe) == 16, "keys are 16-byte records");

struct KeyframeVec3
{
    float time;
    Vector3f value;
    Vector3f inSlope;
    Vector3f outSlope;
};
static_assert(sizeof(KeyframeVec3) == 40, "vector keys are 40 bytes");

struct KeyframeQuaternion
{
    float time;
    Quaternionf value;
    Quaternionf inSlope;
    Quaternionf outSlope;
};
static_assert(sizeof(KeyframeQuaternion) == 52, "quaternion keys are 52 bytes");

// Wrap modes before the first and after the last key.
enum CurveWrapMode : int32_t
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
};

// One cached segment: value(u) = ((a u + b) u + c) u + d, u = t - time,
// valid for time <= t < timeEnd. Invalid while time is +infinity.
template <typename T>
struct CurveCache
{
    int32_t index = 0;
    float time = velto::math::kInfinity;
    float timeEnd = velto::math::kInfinity;
    T a, b, c, d;

    void Invalidate()
    {
        index = 0;
        time = velto::math::kInfinity;
    }
};

class AnimationCurve
{
public:
    typedef CurveCache<float> Cache;

    AnimationCurve();

    float Evaluate(float t);
    // Ignores the wrap modes: holds the end keys' values.
    float EvaluateClamp(float t);
    float EvaluateUncached(float t) const;
    float WrapTime(float t) const;

    void FindSegment(const Cache& cache, float t, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;
    void ResetCache();

    // (first key time, last key time); (+inf, -inf) without keys.
    std::pair<float, float> GetRange() const;
    // Index of the new key, or -1 when a key has exactly that time.
    int AddKey(const Keyframe& key);
    // Erases [first, last).
    void RemoveKeys(int first, int last);
    void ScaleTime(float factor);
    void Assign(const Keyframe* begin, const Keyframe* end);

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const Keyframe& GetKey(int i) const { return m_Curve[i]; }
    // Changing a key in place requires ResetCache afterwards.
    Keyframe& GetKey(int i) { return m_Curve[i]; }

    int32_t GetPreInfinity() const { return m_PreInfinity; }
    int32_t GetPostInfinity() const { return m_PostInfinity; }
    void SetPreInfinity(int32_t mode)
    {
        m_PreInfinity = mode;
        ResetCache();
    }
    void SetPostInfinity(int32_t mode)
    {
        m_PostInfinity = mode;
        ResetCache();
    }

    const Cache& GetEvaluationCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

private:
    float EvaluateMiss(float t);
    static float EvaluateCache(const Cache& c, float t)
    {
        const float u = t - c.time;
        return ((c.a * u + c.b) * u + c.c) * u + c.d;
    }

    Cache m_Cache;
    Cache m_ClampCache;
    dynamic_array<Keyframe> m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
};

// A query inside the cached segment costs one cubic.
inline float AnimationCurve::Evaluate(float t)
{
    if (m_Curve.size() != 1 && m_Cache.time <= t && t < m_Cache.timeEnd)
        return EvaluateCache(m_Cache, t);
    return EvaluateMiss(t);
}

class AnimationCurveVec3
{
public:
    typedef CurveCache<Vector3f> Cache;

    AnimationCurveVec3();
    Vector3f EvaluateClamp(float t);
    void FindSegment(const Cache& cache, float t, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;
    void ResetCache();
    std::pair<float, float> GetRange() const;
    void Assign(const KeyframeVec3* begin, const KeyframeVec3* end);
    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const KeyframeVec3& GetKey(int i) const { return m_Curve[i]; }
    const Cache& GetClampCache() const { return m_ClampCache; }
    int32_t GetPreInfinity() const { return m_PreInfinity; }
    int32_t GetPostInfinity() const { return m_PostInfinity; }

private:
    Cache m_Cache;
    Cache m_ClampCache;
    dynamic_array<KeyframeVec3> m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
};

class AnimationCurveQuaternion
{
public:
    typedef CurveCache<Quaternionf> Cache;

    AnimationCurveQuaternion();
    // The four components as evaluated, not normalised.
    Quaternionf EvaluateClamp(float t);
    void FindSegment(const Cache& cache, float t, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;
    void ResetCache();
    std::pair<float, float> GetRange() const;
    void Assign(const KeyframeQuaternion* begin, const KeyframeQuaternion* end);
    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const KeyframeQuaternion& GetKey(int i) const { return m_Curve[i]; }
    const Cache& GetClampCache() const { return m_ClampCache; }
    int32_t GetPreInfinity() const { return m_PreInfinity; }
    int32_t GetPostInfinity() const { return m_PostInfinity; }

private:
    Cache m_Cache;
    Cache m_ClampCache;
    dynamic_array<KeyframeQuaternion> m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
};
