/*
 * Evaluates keyframe curves of floats, vectors and quaternions by finding the segment around a
 * time, turning it into a cubic per component and caching that cubic with the time range it holds
 * for. Later times in the range need only the cubic. Wrapped and clamped evaluation keep separate
 * caches, because the same time can mean different segments to them. The shared templates do the
 * work for the three curve classes. Evaluation writes to the caches, so one curve must not be
 * evaluated on two threads at once.
 */
#include "core/math/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using velto::math::kInfinity;

namespace
{
template <typename T>
constexpr int kComponents = sizeof(T) / sizeof(float);

template <typename T>
inline float* Components(T& v)
{
    if constexpr (std::is_same_v<T, float>)
        return &v;
    else
        return v.GetPtr();
}

template <typename T>
inline const float* Components(const T& v)
{
    if constexpr (std::is_same_v<T, float>)
        return &v;
    else
        return v.GetPtr();
}

template <typename T>
inline T ZeroValue()
{
    T v;
    float* c = Components(v);
    for (int k = 0; k < kComponents<T>; ++k)
        c[k] = 0.0f;
    return v;
}

template <typename T>
T EvaluateCubic(const CurveCache<T>& cache, float t)
{
    const float u = t - cache.time;
    T r;
    float* out = Components(r);
    const float *a = Components(cache.a), *b = Components(cache.b), *c = Components(cache.c), *d = Components(cache.d);
    for (int k = 0; k < kComponents<T>; ++k)
        out[k] = ((a[k] * u + b[k]) * u + c[k]) * u + d[k];
    return r;
}

// The cache holds a constant from `time` up to (excluding) `timeEnd`.
template <typename T>
const T& MakeConstant(CurveCache<T>& cache, float time, float timeEnd, const T& value)
{
    cache.time = time;
    cache.timeEnd = timeEnd;
    cache.a = cache.b = cache.c = ZeroValue<T>();
    cache.d = value;
    return cache.d;
}

// Up to three keys ahead of or behind the cached index, then bisection.
template <typename Key>
void FindSegmentIn(const dynamic_array<Key>& keys, int cacheIndex, float t, int& lhs, int& rhs)
{
    // Keys must be sorted by time and not empty. cacheIndex is only a hint: it is range-checked
    // and each guess is tested against the key times, so a stale one costs no more than the
    // bisection.
    const int n = static_cast<int>(keys.size());
    const int i = cacheIndex;
    if (i >= 0 && i < n)
    {
        if (keys[i].time < t)
        {
            // Earlier tests have ruled out t below keys[i + j].time, so the first later key above
            // t closes the segment. Index 4 tries segments 4, 5 and 6 here, and 4, 3 and 2 in the
            // other branch.
            for (int j = 0; j < 3; ++j)
                if (i + 1 + j < n && t < keys[i + 1 + j].time)
                {
                    lhs = i + j;
                    rhs = std::min(i + j + 1, n - 1);
                    return;
                }
        }
        else
        {
            for (int j = 0; j < 3; ++j)
                if (i - j >= 0 && keys[i - j].time <= t)
                {
                    lhs = i - j;
                    rhs = std::min(i - j + 1, n - 1);
                    return;
                }
        }
    }
    const auto it =
        std::upper_bound(keys.begin(), keys.end(), t, [](float time, const Key& key) { return time < key.time; });
    // p is the first key later than t, so a key's own time belongs to the segment it starts. With
    // keys at 0, 1 and 2, t = 1 gives the segment from 1 to 2; t = 2 gives p = 3 and the last key
    // for both ends.
    const int p = static_cast<int>(it - keys.begin());
    // A time before the first key (only reachable through rounding) uses
    // the first segment rather than an index of -1.
    lhs = std::max(p - 1, 0);
    rhs = std::min(p, n - 1);
}

// wholeStep: a +infinity slope in any component makes every component
// constant (quaternions); otherwise each component steps on its own.
template <typename Key, typename T>
void FillCache(const dynamic_array<Key>& keys, CurveCache<T>& cache, int lhs, int rhs, float offset, bool wholeStep)
{
    const Key& l = keys[lhs];
    const Key& r = keys[rhs];
    cache.index = lhs;
    cache.time = l.time + offset;
    cache.timeEnd = r.time + offset;
    // Keeps the divisions finite when both ends are the same key or lie very close; time and
    // timeEnd above keep the true key times.
    float dx = r.time - l.time;
    if (dx < 0.0001f)
        dx = 0.0001f;
    const float invDx2 = 1.0f / (dx * dx);
    const float *v0 = Components(l.value), *v1 = Components(r.value);
    const float *out = Components(l.outSlope), *in = Components(r.inSlope);
    bool step = false;
    if (wholeStep)
        for (int k = 0; k < kComponents<T>; ++k)
            step = step || out[k] == kInfinity || in[k] == kInfinity;
    float *a = Components(cache.a), *b = Components(cache.b), *c = Components(cache.c), *d = Components(cache.d);
    for (int k = 0; k < kComponents<T>; ++k)
    {
        const float dy = v1[k] - v0[k];
        const float m1 = out[k];
        const float m2 = in[k];
        if (step || m1 == kInfinity || m2 == kInfinity)
        {
            a[k] = b[k] = c[k] = 0.0f;
            d[k] = v0[k];
            continue;
        }
        // The Hermite segment as a cubic in u = t - cache.time. From (0, 0) to (2, 4) with flat
        // slopes, a = -1, b = 3 and c = d = 0, so u = 1 gives 2 and u = 2 gives 4.
        a[k] = (dx * m1 + dx * m2 - 2.0f * dy) * invDx2 / dx;
        b[k] = (3.0f * dy - 2.0f * dx * m1 - dx * m2) * invDx2;
        c[k] = m1;
        d[k] = v0[k];
    }
}

template <typename Key, typename T>
T EvaluateClampIn(const dynamic_array<Key>& keys, CurveCache<T>& cache, float t, bool wholeStep)
{
    const int n = static_cast<int>(keys.size());
    if (n == 1)
        return keys[0].value;
    if (cache.time <= t && t < cache.timeEnd)
        return EvaluateCubic(cache, t);
    if (n == 0)
        return ZeroValue<T>();
    const float first = keys[0].time;
    const float last = keys[n - 1].time;
    // A time equal to last takes the segment branch instead, where both ends are the last key and
    // u = 0 returns its value.
    if (t > last)
        return MakeConstant(cache, last, kInfinity, keys[n - 1].value);
    if (t >= first)
    {
        int lhs, rhs;
        FindSegmentIn(keys, cache.index, t, lhs, rhs);
        FillCache(keys, cache, lhs, rhs, 0.0f, wholeStep);
        return EvaluateCubic(cache, t);
    }
    // The start is finite because -infinity would make u infinite and 0 * u NaN. With first = 2, t
    // = -1 caches the range from -1001 up to 2.
    return MakeConstant(cache, t - 1000.0f, first, keys[0].value);
}

template <typename Key>
std::pair<float, float> RangeOf(const dynamic_array<Key>& keys)
{
    if (keys.empty())
        return {kInfinity, -kInfinity};
    return {keys.front().time, keys.back().time};
}

inline float Repeat(float t, float first, float length)
{
    // floor rounds down for negative d too, so times before first also land inside: first 0,
    // length 2, t = -0.5 gives 1.5.
    const float d = t - first;
    return first + (d - length * std::floor(d / length));
}

inline float PingPong(float t, float first, float length)
{
    // The period is two lengths, the second mirrored: first 0, length 2, t = 3 gives 2 - |3 - 2| =
    // 1.
    const float d = t - first;
    return first + (length - std::fabs(d - 2.0f * length * std::floor(d / (2.0f * length)) - length));
}
}

AnimationCurve::AnimationCurve() : m_PreInfinity(kCurveWrapClamp), m_PostInfinity(kCurveWrapClamp) {}

float AnimationCurve::EvaluateMiss(float t)
{
    const int n = GetKeyCount();
    if (n == 1)
        return m_Curve[0].value;
    if (m_Cache.time <= t && t < m_Cache.timeEnd)
        return EvaluateCache(m_Cache, t);
    if (n == 0)
        return 0.0f;
    const float first = m_Curve[0].time;
    const float last = m_Curve[n - 1].time;
    int lhs, rhs;
    if (t >= last)
    {
        if (m_PostInfinity == kCurveWrapRepeat)
        {
            // The cached range is moved to the repetition t lies in, so later times there hit it
            // without wrapping. Keys at 0, 1 and 2 with t = 5.5 give w = 1.5, offset 4 and the
            // range from 5 to 6. The clamp catches rounding past either end.
            const float w = velto::math::Clamp(Repeat(t, first, last - first), first, last);
            FindSegment(m_Cache, w, lhs, rhs);
            CalculateCacheData(m_Cache, lhs, rhs, t - w);
            return EvaluateCache(m_Cache, t);
        }
        if (m_PostInfinity == kCurveWrapClamp)
            return MakeConstant(m_Cache, last, kInfinity, m_Curve[n - 1].value);
        // Ping-pong is not cached: in a mirrored pass the curve runs backwards, which a cubic
        // merely shifted in time cannot express.
        return EvaluateUncached(t);
    }
    if (t >= first)
    {
        FindSegment(m_Cache, t, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, 0.0f);
        return EvaluateCache(m_Cache, t);
    }
    if (m_PreInfinity == kCurveWrapRepeat)
    {
        const float w = Repeat(t, first, last - first);
        FindSegment(m_Cache, w, lhs, rhs);
        CalculateCacheData(m_Cache, lhs, rhs, t - w);
        return EvaluateCache(m_Cache, t);
    }
    if (m_PreInfinity == kCurveWrapClamp)
        return MakeConstant(m_Cache, t - 1000.0f, first, m_Curve[0].value);
    return EvaluateUncached(t);
}

float AnimationCurve::EvaluateClamp(float t)
{
    return EvaluateClampIn(m_Curve, m_ClampCache, t, false);
}

float AnimationCurve::WrapTime(float t) const
{
    if (m_Curve.empty())
        return t;
    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    const float length = last - first;
    if (t < first)
    {
        if (m_PreInfinity == kCurveWrapClamp)
            return first;
        return m_PreInfinity == kCurveWrapPingPong ? PingPong(t, first, length) : Repeat(t, first, length);
    }
    if (t > last)
    {
        if (m_PostInfinity == kCurveWrapClamp)
            return last;
        return m_PostInfinity == kCurveWrapPingPong ? PingPong(t, first, length) : Repeat(t, first, length);
    }
    return t;
}

float AnimationCurve::EvaluateUncached(float t) const
{
    const int n = GetKeyCount();
    if (n == 0)
        return 0.0f;
    // Has to come before WrapTime, which would divide by a length of zero for a single repeating
    // key.
    if (n == 1)
        return m_Curve[0].value;
    const float w = WrapTime(t);
    int lhs, rhs;
    // Reads only the cached index, as a hint, and leaves the cache unwritten, which lets this
    // method be const.
    FindSegment(m_Cache, w, lhs, rhs);
    const Keyframe& l = m_Curve[lhs];
    const Keyframe& r = m_Curve[rhs];
    if (l.outSlope == kInfinity || r.inSlope == kInfinity)
        return l.value;
    const float dx = r.time - l.time;
    float s = 0.0f, m0 = 0.0f, m1 = 0.0f;
    // At the last key's own time both ends are the same key and dx is zero; s then stays 0 and the
    // formula yields l.value.
    if (dx != 0.0f)
    {
        s = (w - l.time) / dx;
        m0 = dx * l.outSlope;
        m1 = dx * r.inSlope;
    }
    const float s2 = s * s;
    const float s3 = s2 * s;
    return (2.0f * s3 - 3.0f * s2 + 1.0f) * l.value + (s3 - 2.0f * s2 + s) * m0 + (s3 - s2) * m1 +
           (3.0f * s2 - 2.0f * s3) * r.value;
}

void AnimationCurve::FindSegment(const Cache& cache, float t, int& lhs, int& rhs) const
{
    FindSegmentIn(m_Curve, cache.index, t, lhs, rhs);
}

void AnimationCurve::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    FillCache(m_Curve, cache, lhs, rhs, timeOffset, false);
}

void AnimationCurve::ResetCache()
{
    // Any change to the keys has to be paired with this call: both caches hold coefficients worked
    // out from the old keys and would go on answering times in their ranges.
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

std::pair<float, float> AnimationCurve::GetRange() const
{
    return RangeOf(m_Curve);
}

int AnimationCurve::AddKey(const Keyframe& key)
{
    ResetCache();
    const auto it = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time,
                                     [](const Keyframe& k, float time) { return k.time < time; });
    if (it != m_Curve.end() && it->time == key.time)
        return -1;
    // Index and tail are taken before the resize, which may move the storage and invalidate the
    // iterator. Adding time 2 to keys at 0, 1 and 3 gives index 2 and a tail of one key.
    const size_t index = static_cast<size_t>(it - m_Curve.begin());
    const size_t tail = m_Curve.size() - index;
    m_Curve.resize_uninitialized(m_Curve.size() + 1);
    Keyframe* slot = m_Curve.data() + index;
    std::memmove(static_cast<void*>(slot + 1), slot, tail * sizeof(Keyframe));
    *slot = key;
    return static_cast<int>(index);
}

void AnimationCurve::RemoveKeys(int first, int last)
{
    // The range excludes last and is cut to the existing keys: -1 to 2 removes keys 0 and 1, and
    // an empty or reversed range removes none.
    first = std::max(first, 0);
    last = std::min(last, GetKeyCount());
    if (first < last)
        m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
    ResetCache();
}

void AnimationCurve::ScaleTime(float factor)
{
    for (Keyframe& k : m_Curve)
    {
        // Slopes are value per time, so they shrink as times grow: factor 2 turns time 3 with
        // slope 4 into 6 and 2. The factor must be positive, since a negative one would reverse
        // the key order the searches rely on.
        k.time *= factor;
        k.inSlope /= factor;
        k.outSlope /= factor;
    }
    ResetCache();
}

void AnimationCurve::Assign(const Keyframe* begin, const Keyframe* end)
{
    // Keys are taken in the order given, without sorting or dropping equal times, so they must
    // already ascend in time.
    m_Curve.assign(begin, end);
    ResetCache();
}

AnimationCurveVec3::AnimationCurveVec3() : m_PreInfinity(kCurveWrapClamp), m_PostInfinity(kCurveWrapClamp) {}

Vector3f AnimationCurveVec3::EvaluateClamp(float t)
{
    return EvaluateClampIn(m_Curve, m_ClampCache, t, false);
}

void AnimationCurveVec3::FindSegment(const Cache& cache, float t, int& lhs, int& rhs) const
{
    FindSegmentIn(m_Curve, cache.index, t, lhs, rhs);
}

void AnimationCurveVec3::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    // An infinite slope in x holds x alone; y and z keep interpolating.
    FillCache(m_Curve, cache, lhs, rhs, timeOffset, false);
}

void AnimationCurveVec3::ResetCache()
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

std::pair<float, float> AnimationCurveVec3::GetRange() const
{
    return RangeOf(m_Curve);
}

void AnimationCurveVec3::Assign(const KeyframeVec3* begin, const KeyframeVec3* end)
{
    m_Curve.assign(begin, end);
    ResetCache();
}

AnimationCurveQuaternion::AnimationCurveQuaternion()
    : m_PreInfinity(kCurveWrapClamp), m_PostInfinity(kCurveWrapClamp)
{
}

Quaternionf AnimationCurveQuaternion::EvaluateClamp(float t)
{
    // Components are interpolated separately and the result is not normalized here: midway between
    // (0, 0, 0, 1) and (1, 0, 0, 0) with flat slopes it is (0.5, 0, 0, 0.5).
    return EvaluateClampIn(m_Curve, m_ClampCache, t, true);
}

void AnimationCurveQuaternion::FindSegment(const Cache& cache, float t, int& lhs, int& rhs) const
{
    FindSegmentIn(m_Curve, cache.index, t, lhs, rhs);
}

void AnimationCurveQuaternion::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    // Has to agree with the flag in EvaluateClamp, or the two would treat a step in a single
    // component differently.
    FillCache(m_Curve, cache, lhs, rhs, timeOffset, true);
}

void AnimationCurveQuaternion::ResetCache()
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

std::pair<float, float> AnimationCurveQuaternion::GetRange() const
{
    return RangeOf(m_Curve);
}

void AnimationCurveQuaternion::Assign(const KeyframeQuaternion* begin, const KeyframeQuaternion* end)
{
    m_Curve.assign(begin, end);
    ResetCache();
}
