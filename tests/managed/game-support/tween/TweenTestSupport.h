#pragma once
// A playing world for the tween engine: the engine API, the game support
// assembly and the tests' own classes ("Assembly - TweenTests.dll") as the
// scripting manager's images, the time and delayed-call managers, a manual
// clock and PlayerLoop frames. Each world starts the engine afresh (no
// driver, no running tweens, the initial settings).
//
// The tests animate a Probe (a plain managed object with one float) through
// a ProbeProperty entry, and watch callbacks through Note callbacks, which
// write "<label>" into one journal and may run a test's code.
#include "managed/engine-api/Behaviours.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game-support/tween/TweenParameters.h"
#include "managed/game-support/tween/TweenProperty.h"
#include "managed/game-support/tween/TweenSequence.h"
#include "managed/game-support/tween/Tweener.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class TimeManager;
class DelayedCallManager;

namespace tweentest
{
namespace VE = VeltoEngine;
using namespace Tween;
constexpr const char* kTestAssembly = "Assembly - TweenTests.dll";

std::vector<std::string>& Journal();

// The animated value.
struct Probe : ambrel::Object
{
    float value;
};

// Animates a Probe's value from where it is to `given` (from-tweens: from
// `given` to where it is), with the tweener's curve; notes "startup" in
// the journal when asked to.
struct ProbeProperty : TweenProperty
{
    float given;
    float start;
    float change;
    bool noteStartup;

    void Ctor(float to) { given = to; }
    bool ValidateTarget(ambrel::Object* candidate);
    void Startup();
    void Update(float elapsed);
};

// A second kind of entry on the same probe: equal to no ProbeProperty.
struct OtherProbeProperty : ProbeProperty
{
};

// Entries of a member found by name: equal to any named entry of that name.
struct NamedProbeProperty : ProbeProperty
{
    ambrel::String* memberName;
    ambrel::String* GetMemberName() { return memberName; }
};
struct OtherNamedProbeProperty : OtherProbeProperty
{
    ambrel::String* memberName;
    ambrel::String* GetMemberName() { return memberName; }
};
template <typename Named> Named* NewNamed(const char* member)
{
    auto* entry = VeltoEngine::New<Named>(1.0f);
    entry->memberName = ambrel::NewString(member);
    return entry;
}

// A callback that notes its label; `action`, when set, runs after it.
struct Note : ambrel::Object
{
    ambrel::String* label;
    void* action; // void (*)(TweenBase*)
    void Call(TweenBase* tween);
};
TweenCallback* NoteCallback(const char* label, void (*action)(TweenBase*) = nullptr);

Probe* NewProbe(float value = 0.0f);
ProbeProperty* NewProbeProperty(float to);
// A running tweener of the probe toward `to`, not added to the engine.
Tweener* NewTweener(Probe* probe, float to, float duration, TweenParameters* p = nullptr);
TweenParameters* NewParameters();

class TweenWorld
{
public:
    TweenWorld();
    ~TweenWorld();
    TweenWorld(const TweenWorld&) = delete;
    TweenWorld& operator=(const TweenWorld&) = delete;

    // One PlayerLoop after the clock advanced by dt.
    void Frame(double dt = 0.02);
    VE::GameObject* NewGameObject(const char* name);

    TimeManager& Time() { return *m_Time; }
    player_test::ManualClock clock;

private:
    TimeManager* m_Time;
    DelayedCallManager* m_Calls;
    std::vector<int32_t> m_Roots; // instance IDs: a native vector is no root
};

// The engine's statics as at start-up: no driver, no tweens, initial settings.
void ResetEngine();

class LogRecorder : public velto::test::ScopedLogCapture
{
public:
    LogRecorder() : ScopedLogCapture(Source::kCallback, Console::kSilence) {}
};
} // namespace tweentest

AMBREL_MANAGED_NAME(tweentest::Probe, "TweenTests", "Probe")
AMBREL_MANAGED_NAME(tweentest::ProbeProperty, "TweenTests", "ProbeProperty")
AMBREL_MANAGED_NAME(tweentest::OtherProbeProperty, "TweenTests", "OtherProbeProperty")
AMBREL_MANAGED_NAME(tweentest::Note, "TweenTests", "Note")
AMBREL_MANAGED_NAME(tweentest::NamedProbeProperty, "TweenTests", "NamedProbeProperty")
AMBREL_MANAGED_NAME(tweentest::OtherNamedProbeProperty, "TweenTests", "OtherNamedProbeProperty")
