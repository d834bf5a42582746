// VeltoEngine.Time, VeltoEngine.Random and VeltoEngine.PlayerPrefs: the native
// side of their internal calls. The random arithmetic is done here, on the
// one process-wide generator.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/math/Quaternion.h"
#include "core/math/Random.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/player/TimeManager.h"

#include <cmath>

namespace
{
// ---- VeltoEngine.Time ----
// Before the time manager exists every value reads as 0.
template <typename R, typename F> R FromTimeManager(F&& read)
{
    // Fetched again on each read, so values become live as soon as the manager exists.
    const TimeManager* time = GetTimeManagerPtr();
    // The getter runs only when there is a manager. Its result is cast to the type the script
    // expects, which may narrow it.
    return time ? static_cast<R>(read(*time)) : R(0);
}

float Time_Get_Custom_PropTime()
{
    return FromTimeManager<float>([](const TimeManager& t) { return t.GetCurTime(); });
}

float Time_Get_Custom_PropDeltaTime()
{
    return FromTimeManager<float>([](const TimeManager& t) { return t.GetDeltaTime(); });
}

// Reads GetRealtime, while realtimeSinceStartup below reads a separate getter; the two are not
// interchangeable here.
float Time_Get_Custom_PropUnscaledTime()
{
    return FromTimeManager<float>([](const TimeManager& t) { return t.GetRealtime(); });
}

float Time_Get_Custom_PropUnscaledDeltaTime()
{
    return FromTimeManager<float>([](const TimeManager& t) { return t.GetRealtimeDelta(); });
}

float Time_Get_Custom_PropFixedDeltaTime()
{
    return FromTimeManager<float>([](const TimeManager& t) { return t.GetFixedDeltaTime(); });
}

float Time_Get_Custom_PropTimeScale()
{
    return FromTimeManager<float>([](const TimeManager& t) { return t.GetTimeScale(); });
}

// The one integer among the time values: R is int32_t, so the count does not pass through a float.
int32_t Time_Get_Custom_PropFrameCount()
{
    return FromTimeManager<int32_t>([](const TimeManager& t) { return t.GetFrameCount(); });
}

float Time_Get_Custom_PropRealtimeSinceStartup()
{
    return FromTimeManager<float>([](const TimeManager& t) { return t.GetRealtimeSinceStartup(); });
}

// ---- VeltoEngine.Random ----
// t = 0 gives max, t = 1 gives min.
float Random_CUSTOM_Range(float min, float max)
{
    // One draw blends the bounds, so they may come in either order. With min 0, max 10 and t =
    // 0.25 the result is 0.25 * 0 + 0.75 * 10 = 7.5. Equal bounds still use up a draw, unlike the
    // integer version.
    const float t = RandomNextFloat(*GetGlobalRandom());
    return t * min + (1.0f - t) * max;
}

// In [min, max) or (max, min]; equal bounds leave the state as it is. The
// span is taken in 64 bits: max - min of two int32 values overflows 32 bits
// for wide ranges, and the draw modulo a span that fits is unchanged.
int32_t Random_CUSTOM_RandomRangeInt(int32_t min, int32_t max)
{
    // Also keeps the modulo below from dividing by zero.
    if (min == max)
        return min;
    // Widened to 64 bits to match the span. The stated ranges rely on the draw not being negative,
    // since a C++ remainder takes the sign of its left operand.
    const int64_t draw = RandomNext(*GetGlobalRandom());
    // With min 3, max 10 and a draw of 23, the span is 7, 23 % 7 is 2 and the result is 5. The
    // remainder is at most 6, so max is never reached.
    if (min < max)
        return static_cast<int32_t>(int64_t{min} + draw % (int64_t{max} - int64_t{min}));
    // Reversed bounds count down from min: min 10, max 3 and a draw of 23 give 10 - 2 = 8. Here
    // too the max argument is the excluded end.
    return static_cast<int32_t>(int64_t{min} - draw % (int64_t{min} - int64_t{max}));
}

// Advances the same generator as the other random calls, so an extra read changes what they return
// next.
float Random_Get_Custom_PropValue()
{
    return RandomNextFloat(*GetGlobalRandom());
}

// Draws four components, scales them to unit length and fixes the sign. It takes four draws on
// every call, even when it falls back to identity.
void Random_CUSTOM_INTERNAL_get_rotation(Quaternionf* value)
{
    RandomState& state = *GetGlobalRandom();
    float q[4];
    // Maps a draw from 0..1 onto 1..-1: 0 gives 1, 0.25 gives 0.5 and 1 gives -1.
    for (float& c : q)
        c = 1.0f - 2.0f * RandomNextFloat(state);
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Dividing by a length near zero would give huge or non-finite components, so identity is
    // returned instead.
    if (length < 1e-5f)
    {
        *value = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    // q and -q are the same rotation, so flipping all four signs keeps the turn and makes w
    // non-negative: (0.5, -0.5, 0.5, -0.5) becomes (-0.5, 0.5, -0.5, 0.5).
    const float sign = q[3] < 0.0f ? -1.0f : 1.0f;
    *value = Quaternionf(sign * q[0] / length, sign * q[1] / length, sign * q[2] / length, sign * q[3] / length);
}

// ---- VeltoEngine.PlayerPrefs ----
// The store never refuses a write.
std::string Utf8(ICallString s)
{
    // Returns an owning copy, so the bytes outlive the temporary conversion result. Keys for reads
    // and writes all pass through here and so match byte for byte.
    return std::string(s.ToUTF8());
}

ScriptingBool PlayerPrefs_CUSTOM_TrySetInt(ICallString key, int32_t value)
{
    PlayerPrefs::SetInt(Utf8(key), value);
    return 1;
}

ScriptingBool PlayerPrefs_CUSTOM_TrySetFloat(ICallString key, float value)
{
    PlayerPrefs::SetFloat(Utf8(key), value);
    return 1;
}

// The doubled "Set" is also in the registered name in kCalls; the two strings there and in managed
// code have to agree.
ScriptingBool PlayerPrefs_CUSTOM_TrySetSetString(ICallString key, ICallString value)
{
    PlayerPrefs::SetString(Utf8(key), Utf8(value));
    return 1;
}

int32_t PlayerPrefs_CUSTOM_GetInt(ICallString key, int32_t defaultValue)
{
    return PlayerPrefs::GetInt(Utf8(key), defaultValue);
}

float PlayerPrefs_CUSTOM_GetFloat(ICallString key, float defaultValue)
{
    return PlayerPrefs::GetFloat(Utf8(key), defaultValue);
}

// The default is converted on every call, even when the key turns out to exist.
ScriptingStringPtr PlayerPrefs_CUSTOM_GetString(ICallString key, ICallString defaultValue)
{
    const std::string value = PlayerPrefs::GetString(Utf8(key), Utf8(defaultValue));
    // The length is passed explicitly, so a zero byte inside the value does not cut the string
    // short.
    return NewScriptingStringWithLength(value.data(), value.size());
}

ScriptingBool PlayerPrefs_CUSTOM_HasKey(ICallString key)
{
    return PlayerPrefs::HasKey(Utf8(key)) ? 1 : 0;
}

void PlayerPrefs_CUSTOM_DeleteAll()
{
    PlayerPrefs::DeleteAll();
}

// Save in scripts is Sync in the native store; the setters above do not call it themselves.
void PlayerPrefs_CUSTOM_Save()
{
    PlayerPrefs::Sync();
}
} // namespace

void RegisterTimeBindings()
{
    // Static, so the entries outlive this call. A renamed managed method needs its string changed
    // here as well.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Time::get_time", &Time_Get_Custom_PropTime},
        {"VeltoEngine.Time::get_deltaTime", &Time_Get_Custom_PropDeltaTime},
        {"VeltoEngine.Time::get_unscaledTime", &Time_Get_Custom_PropUnscaledTime},
        {"VeltoEngine.Time::get_unscaledDeltaTime", &Time_Get_Custom_PropUnscaledDeltaTime},
        {"VeltoEngine.Time::get_fixedDeltaTime", &Time_Get_Custom_PropFixedDeltaTime},
        {"VeltoEngine.Time::get_timeScale", &Time_Get_Custom_PropTimeScale},
        {"VeltoEngine.Time::get_frameCount", &Time_Get_Custom_PropFrameCount},
        {"VeltoEngine.Time::get_realtimeSinceStartup", &Time_Get_Custom_PropRealtimeSinceStartup},
        {"VeltoEngine.Random::Range", &Random_CUSTOM_Range},
        {"VeltoEngine.Random::RandomRangeInt", &Random_CUSTOM_RandomRangeInt},
        {"VeltoEngine.Random::get_value", &Random_Get_Custom_PropValue},
        {"VeltoEngine.Random::INTERNAL_get_rotation", &Random_CUSTOM_INTERNAL_get_rotation},
        {"VeltoEngine.PlayerPrefs::TrySetInt", &PlayerPrefs_CUSTOM_TrySetInt},
        {"VeltoEngine.PlayerPrefs::TrySetFloat", &PlayerPrefs_CUSTOM_TrySetFloat},
        {"VeltoEngine.PlayerPrefs::TrySetSetString", &PlayerPrefs_CUSTOM_TrySetSetString},
        {"VeltoEngine.PlayerPrefs::GetInt", &PlayerPrefs_CUSTOM_GetInt},
        {"VeltoEngine.PlayerPrefs::GetFloat", &PlayerPrefs_CUSTOM_GetFloat},
        {"VeltoEngine.PlayerPrefs::GetString", &PlayerPrefs_CUSTOM_GetString},
        {"VeltoEngine.PlayerPrefs::HasKey", &PlayerPrefs_CUSTOM_HasKey},
        {"VeltoEngine.PlayerPrefs::DeleteAll", &PlayerPrefs_CUSTOM_DeleteAll},
        {"VeltoEngine.PlayerPrefs::Save", &PlayerPrefs_CUSTOM_Save},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
