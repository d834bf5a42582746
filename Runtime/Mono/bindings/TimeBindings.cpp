// VeltoEngine.Time, VeltoEngine.Random and VeltoEngine.PlayerPrefs: the native
// side of their internal calls. The random arithmetic is done here, on the
// one process-wide generator.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/core/math/Quaternion.h"
#include "Runtime/core/math/Random.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/player/TimeManager.h"

#include <cmath>

namespace
{
// ---- VeltoEngine.Time ----
// Before the time manager exists every value reads as 0.
template <typename R, typename F> R FromTimeManager(F&& read)
{
    // The manager is fetched on every call and not cached, so real values appear as soon as it
    // exists. The reader is invoked only with a live manager, which lets the lambdas below skip
    // the null test. The cast converts whatever type a getter returns to the type the managed
    // signature expects.
    const TimeManager* time = GetTimeManagerPtr();
    return time ? static_cast<R>(read(*time)) : R(0);
}

float Time_Get_Custom_PropTime()
{
    return FromTimeManager<float>([](const TimeManager& t) { return t.GetCurTime(); });
}
VELTO_INTERNAL_CALL("VeltoEngine.Time::get_time", Time_Get_Custom_PropTime)

float Time_Get_Custom_PropDeltaTime()
{
    return FromTimeManager<float>([](const TimeManager& t) { return t.GetDeltaTime(); });
}
VELTO_INTERNAL_CALL("VeltoEngine.Time::get_deltaTime", Time_Get_Custom_PropDeltaTime)

float Time_Get_Custom_PropUnscaledTime()
{
    // This uses GetRealtime, while realtimeSinceStartup below uses GetRealtimeSinceStartup. They
    // are separate getters, so do not merge the two properties.
    return FromTimeManager<float>([](const TimeManager& t) { return t.GetRealtime(); });
}
VELTO_INTERNAL_CALL("VeltoEngine.Time::get_unscaledTime", Time_Get_Custom_PropUnscaledTime)

float Time_Get_Custom_PropUnscaledDeltaTime()
{
    return FromTimeManager<float>([](const TimeManager& t) { return t.GetRealtimeDelta(); });
}
VELTO_INTERNAL_CALL("VeltoEngine.Time::get_unscaledDeltaTime", Time_Get_Custom_PropUnscaledDeltaTime)

float Time_Get_Custom_PropFixedDeltaTime()
{
    return FromTimeManager<float>([](const TimeManager& t) { return t.GetFixedDeltaTime(); });
}
VELTO_INTERNAL_CALL("VeltoEngine.Time::get_fixedDeltaTime", Time_Get_Custom_PropFixedDeltaTime)

float Time_Get_Custom_PropTimeScale()
{
    // The shared fallback applies here too: with no manager the scale reads 0, not 1.
    return FromTimeManager<float>([](const TimeManager& t) { return t.GetTimeScale(); });
}
VELTO_INTERNAL_CALL("VeltoEngine.Time::get_timeScale", Time_Get_Custom_PropTimeScale)

int32_t Time_Get_Custom_PropFrameCount()
{
    return FromTimeManager<int32_t>([](const TimeManager& t) { return t.GetFrameCount(); });
}
VELTO_INTERNAL_CALL("VeltoEngine.Time::get_frameCount", Time_Get_Custom_PropFrameCount)

float Time_Get_Custom_PropRealtimeSinceStartup()
{
    return FromTimeManager<float>([](const TimeManager& t) { return t.GetRealtimeSinceStartup(); });
}
VELTO_INTERNAL_CALL("VeltoEngine.Time::get_realtimeSinceStartup", Time_Get_Custom_PropRealtimeSinceStartup)

// ---- VeltoEngine.Random ----
// t = 0 gives max, t = 1 gives min.
float Random_CUSTOM_Range(float min, float max)
{
    // One number is drawn even when min equals max, so unlike the integer version this call moves
    // the shared generator on.
    const float t = RandomNextFloat(*GetGlobalRandom());
    // With min 2, max 10 and t 0.25 this is 0.5 + 7.5 = 8. Nothing requires min to be the smaller
    // bound; swapped bounds cover the same interval.
    return t * min + (1.0f - t) * max;
}
VELTO_INTERNAL_CALL("VeltoEngine.Random::Range", Random_CUSTOM_Range)

// In [min, max) or (max, min]; equal bounds leave the state as it is. The
// span is taken in 64 bits: max - min of two int32 values overflows 32 bits
// for wide ranges, and the draw modulo a span that fits is unchanged.
int32_t Random_CUSTOM_RandomRangeInt(int32_t min, int32_t max)
{
    // Besides keeping the state, this early return prevents a modulo by zero below.
    if (min == max)
        return min;
    // The documented bounds need a draw that is not negative, since % takes the sign of its left
    // operand.
    const int64_t draw = RandomNext(*GetGlobalRandom());
    // With min 3, max 7 and a draw of 10 the span is 4, 10 % 4 is 2 and the result is 5. The
    // remainder is at most 3, so 7 is never returned.
    if (min < max)
        return static_cast<int32_t>(int64_t{min} + draw % (int64_t{max} - int64_t{min}));
    // The reversed case counts down from min: with min 7, max 3 and a draw of 10 the result is 7 -
    // 2 = 5. The lowest value is 4, so max stays excluded here as well.
    return static_cast<int32_t>(int64_t{min} - draw % (int64_t{min} - int64_t{max}));
}
VELTO_INTERNAL_CALL("VeltoEngine.Random::RandomRangeInt", Random_CUSTOM_RandomRangeInt)

float Random_Get_Custom_PropValue()
{
    return RandomNextFloat(*GetGlobalRandom());
}
VELTO_INTERNAL_CALL("VeltoEngine.Random::get_value", Random_Get_Custom_PropValue)

void Random_CUSTOM_INTERNAL_get_rotation(Quaternionf* value)
{
    // Each call takes four numbers from the shared generator, even when it ends in the identity,
    // so it shifts the sequence later Random calls see.
    RandomState& state = *GetGlobalRandom();
    float q[4];
    // Maps 0 to 1, 0.25 to 0.5 and 1 to -1, giving each component both signs.
    for (float& c : q)
        c = 1.0f - 2.0f * RandomNextFloat(state);
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Four components this close to zero have no usable direction, and dividing by their length
    // could give infinities or NaN. The identity rotation is returned instead.
    if (length < 1e-5f)
    {
        *value = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    // A quaternion and its negation describe the same rotation, so flipping all four signs keeps
    // the rotation while making the last component non-negative. For example (0.5, 0.5, 0.5, -0.5)
    // becomes (-0.5, -0.5, -0.5, 0.5).
    const float sign = q[3] < 0.0f ? -1.0f : 1.0f;
    *value = Quaternionf(sign * q[0] / length, sign * q[1] / length, sign * q[2] / length, sign * q[3] / length);
}
VELTO_INTERNAL_CALL("VeltoEngine.Random::INTERNAL_get_rotation", Random_CUSTOM_INTERNAL_get_rotation)

// ---- VeltoEngine.PlayerPrefs ----
// The store never refuses a write.
std::string Utf8(ICallString s)
{
    // Returns a string that owns its bytes, so it does not depend on the temporary. Readers and
    // writers both convert keys here, which keeps their encoding identical.
    return std::string(s.ToUTF8());
}

ScriptingBool PlayerPrefs_CUSTOM_TrySetInt(ICallString key, int32_t value)
{
    PlayerPrefs::SetInt(Utf8(key), value);
    return 1;
}
VELTO_INTERNAL_CALL("VeltoEngine.PlayerPrefs::TrySetInt", PlayerPrefs_CUSTOM_TrySetInt)

ScriptingBool PlayerPrefs_CUSTOM_TrySetFloat(ICallString key, float value)
{
    PlayerPrefs::SetFloat(Utf8(key), value);
    return 1;
}
VELTO_INTERNAL_CALL("VeltoEngine.PlayerPrefs::TrySetFloat", PlayerPrefs_CUSTOM_TrySetFloat)

ScriptingBool PlayerPrefs_CUSTOM_TrySetSetString(ICallString key, ICallString value)
{
    PlayerPrefs::SetString(Utf8(key), Utf8(value));
    return 1;
}
// The doubled Set belongs to the registered name. Tidying it on this side alone would break the
// match with the managed method.
VELTO_INTERNAL_CALL("VeltoEngine.PlayerPrefs::TrySetSetString", PlayerPrefs_CUSTOM_TrySetSetString)

int32_t PlayerPrefs_CUSTOM_GetInt(ICallString key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(Utf8(key), defaultValue);
}
VELTO_INTERNAL_CALL("VeltoEngine.PlayerPrefs::GetInt", PlayerPrefs_CUSTOM_GetInt)

float PlayerPrefs_CUSTOM_GetFloat(ICallString key, float defaultValue)
{
    return PlayerPrefs::GetFloat(Utf8(key), defaultValue);
}
VELTO_INTERNAL_CALL("VeltoEngine.PlayerPrefs::GetFloat", PlayerPrefs_CUSTOM_GetFloat)

ScriptingStringPtr PlayerPrefs_CUSTOM_GetString(ICallString key, ICallString defaultValue)
{
    const std::string value = PlayerPrefs::GetString(Utf8(key), Utf8(defaultValue));
    // Passing the length keeps any zero bytes inside the stored text, where a plain C string would
    // end at the first one.
    return NewScriptingStringWithLength(value.data(), value.size());
}
VELTO_INTERNAL_CALL("VeltoEngine.PlayerPrefs::GetString", PlayerPrefs_CUSTOM_GetString)

ScriptingBool PlayerPrefs_CUSTOM_HasKey(ICallString key)
{
    return PlayerPrefs::HasKey(Utf8(key)) ? 1 : 0;
}
VELTO_INTERNAL_CALL("VeltoEngine.PlayerPrefs::HasKey", PlayerPrefs_CUSTOM_HasKey)

void PlayerPrefs_CUSTOM_DeleteAll()
{
    PlayerPrefs::DeleteAll();
}
VELTO_INTERNAL_CALL("VeltoEngine.PlayerPrefs::DeleteAll", PlayerPrefs_CUSTOM_DeleteAll)

void PlayerPrefs_CUSTOM_Save()
{
    // The setters and DeleteAll above do not call Sync themselves; this is the binding that does.
    PlayerPrefs::Sync();
}
VELTO_INTERNAL_CALL("VeltoEngine.PlayerPrefs::Save", PlayerPrefs_CUSTOM_Save)
} // namespace
