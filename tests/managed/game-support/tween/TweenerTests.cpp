// Tweeners: the start delay on unscaled time, GoTo with and without the
// delay, the from mode, the destroyed target, entries that do not fit or
// repeat, one parameters object for several tweeners, and the builder's
// defaults.
#include "tests/managed/game-support/tween/TweenTestSupport.h"

namespace rawentry
{
using namespace tweentest;

// An entry whose overrides are registered without a C++ body, as a class
// compiled elsewhere would register them: the tweener reaches them through
// the invoker. Update writes the play position into the probe and throws
// once the position passes 0.5.
struct RawProbeProperty : TweenProperty
{
};

// A raw body gets the instance as an untyped pointer and the arguments as an array; returning
// nullptr stands for the void result. The journal line lets the test count how often the tweener
// starts the entry.
ambrel::Object* RawStartup(const ambrel::Method*, void*, void**)
{
    Journal().push_back("raw startup");
    return nullptr;
}

ambrel::Object* RawUpdate(const ambrel::Method*, void* self, void** args)
{
    // Each argument slot holds the address of the value, so the float is read through the pointer
    // and not unboxed.
    const float elapsed = *static_cast<float*>(args[0]);
    // The exception leaves before the write below, so a failed update keeps the probe's last
    // value: after 0.25, a position of 0.75 raises and the probe stays at 0.25.
    if (elapsed > 0.5f)
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidOperationException", "raw"));
    // The entry has no field for the probe; it goes through its owner, the tweener, which must be
    // set before the first update.
    static_cast<Probe*>(static_cast<RawProbeProperty*>(self)->owner->target)->value = elapsed;
    return nullptr;
}
} // namespace rawentry

// The namespace and name here match the ones given to DefineClass below, so the C++ type and the
// registered class mean the same managed class.
AMBREL_MANAGED_NAME(rawentry::RawProbeProperty, "TweenTests", "RawProbeProperty")

AMBREL_REGISTER(TweenerRawEntry)
{
    using namespace ambrel;
    // Both methods are registered as virtual because they stand in for the Startup and Update of
    // TweenProperty, which the tweener calls without knowing this class.
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineClass<rawentry::RawProbeProperty>(tweentest::kTestAssembly, "TweenTests", "RawProbeProperty")
        .Parent("Tween", "TweenProperty")
        .RawMethod("Startup", TypeRefOf<void>(), {}, &rawentry::RawStartup, kVirtual)
        .RawMethod("Update", TypeRefOf<void>(), {TypeRefOf<float>()}, &rawentry::RawUpdate, kVirtual);
}

namespace
{
using namespace tweentest;
using Lines = std::vector<std::string>;

class TweenerTest : public ::testing::Test
{
protected:
    // The framework makes a new fixture for each test, so each one gets its own world with no
    // running tweens, an empty start and the initial engine settings.
    TweenWorld world;
};

// The delay of 1 s is counted in real time while the motion is scaled. Three updates of 0.4 s
// reach 1.2 s; the 0.2 s beyond the delay is dropped, not played. At scale 2 the fourth update
// then moves 0.8, and the fifth would reach 1.6 but stops at the end value 1.
TEST_F(TweenerTest, TheDelayRunsOnUnscaledTimeAndItsLastUpdateMovesNothing)
{
    struct Case
    {
        int32_t timeScale;
        std::vector<float> values; // after each update of 0.4 s
    } cases[] = {
        // the third update ends the delay; the fourth moves 0.4 s
        {1, {0, 0, 0, 0.4f, 0.8f, 1.0f}},
        // twice the motion per update, the same delay
        {2, {0, 0, 0, 0.8f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.timeScale);
        Probe* probe = NewProbe(0.0f);
        Tweener* t = NewTweener(probe, 1.0f, 1.0f, NewParameters()->SetDelay(1.0f)->SetTimeScale(c.timeScale));
        for (float expected : c.values)
        {
            // These tweeners are not added to the engine, so the test does the scaling itself. The
            // tweener has to divide the scale out again to count the delay: 0.8 at scale 2 is 0.4
            // s.
            t->Update(0.4f * t->timeScale); // as the engine scales it
            EXPECT_FLOAT_EQ(probe->value, expected);
        }
    }
}

TEST_F(TweenerTest, ATimeScaleOfZeroNeverEndsTheDelay)
{
    Tweener* t = NewTweener(NewProbe(), 1.0f, 1.0f, NewParameters()->SetDelay(0.5f)->SetTimeScale(0));
    for (int i = 0; i < 3; ++i)
        t->Update(0.0f);
    // Exactly zero is expected after three updates. An unscaled step worked out as 0 / 0 would be
    // NaN, which equals nothing, and would fail here too.
    EXPECT_FLOAT_EQ(t->delayElapsed, 0.0f);
    EXPECT_FALSE(t->delayComplete);
}

TEST_F(TweenerTest, GoToCountsTheDelayFirstUnlessToldToSkipIt)
{
    Probe* probe = NewProbe(0.0f);
    Tweener* t = NewTweener(probe, 10.0f, 1.0f, NewParameters()->SetDelay(1.0f));
    t->GoTo(0.5f, false); // inside the delay: nothing applied
    EXPECT_FLOAT_EQ(probe->value, 0.0f);
    EXPECT_FLOAT_EQ(t->delayElapsed, 0.5f);
    // The position is absolute and not added to the earlier 0.5: 1.5 less the delay of 1 leaves
    // 0.5 s of a 1 s run to 10, hence 5. Adding it up would have reached the end value 10.
    t->GoTo(1.5f, false); // past the delay by 0.5 s
    EXPECT_FLOAT_EQ(probe->value, 5.0f);
    // With the delay skipped the position is play time alone, so 0.25 gives 2.5. This also goes
    // backwards from 5, which GoTo must allow.
    t->GoTo(0.25f, true);
    EXPECT_FLOAT_EQ(probe->value, 2.5f);
    EXPECT_TRUE(t->delayComplete);
}

TEST_F(TweenerTest, GoToMovesAPausedTweenerWithoutPlayingIt)
{
    Probe* probe = NewProbe(0.0f);
    Tweener* t = NewTweener(probe, 10.0f, 2.0f, NewParameters()->SetPaused());
    EXPECT_EQ(t->state, TweenState::Paused);
    // Half of the 2 s run to 10 gives 5. The state is checked again afterwards because moving a
    // tweener must not leave it running; GoToAndPlay below differs in just that, and 1.5 s gives
    // 7.5.
    t->GoTo(1.0f, false);
    EXPECT_FLOAT_EQ(probe->value, 5.0f);
    EXPECT_EQ(t->state, TweenState::Paused);
    t->GoToAndPlay(1.5f, false);
    EXPECT_FLOAT_EQ(probe->value, 7.5f);
    EXPECT_EQ(t->state, TweenState::Running);
}

TEST_F(TweenerTest, CompleteDuringTheDelayJumpsToTheEndAndRaisesTheCompletion)
{
    Probe* probe = NewProbe(0.0f);
    Tweener* t = NewTweener(probe, 3.0f, 1.0f, NewParameters()->SetDelay(5.0f)->SetOnComplete(NoteCallback("complete")));
    // This uses up 0.1 s of a 5 s delay, so Complete is called while no entry has moved yet. It
    // must still put the end value 3 into the probe and raise the completion once.
    t->Update(0.1f);
    t->Complete();
    EXPECT_FLOAT_EQ(probe->value, 3.0f);
    EXPECT_EQ(t->state, TweenState::Complete);
    EXPECT_EQ(Journal(), (Lines{"complete"}));
}

TEST_F(TweenerTest, FromTweensRunFromTheGivenValueToTheCurrentOneAndShowItWhenAdded)
{
    Probe* probe = NewProbe(10.0f);
    TweenParameters* p = NewParameters()->AddEntry(NewProbeProperty(4.0f));
    // In from mode the given 4 is the start and the probe's present 10 the end, a change of 6.
    // Half of the 1 s run therefore gives 4 + 3 = 7 below.
    Tweener* t = TweenEngine::From(probe, 1.0f, p);
    EXPECT_TRUE(t->isFrom);
    EXPECT_FLOAT_EQ(probe->value, 4.0f) << "applied inside Add, before any frame";
    TweenEngine::UpdateAll(TweenUpdateKind::Update, 0.5f);
    EXPECT_FLOAT_EQ(probe->value, 7.0f);

    // The same parameters object was just used for a from-tween, so a flag left standing on it
    // would turn this tween around as well.
    Tweener* to = TweenEngine::To(NewProbe(0.0f), 1.0f, p);
    EXPECT_FALSE(to->isFrom) << "To clears the parameters' from flag";
}

TEST_F(TweenerTest, ADestroyedTargetEndsTheTweenerWithAWarningAndNoCompletion)
{
    // The target is a game object and not a probe because an engine object can be destroyed while
    // the tweener still holds its managed reference.
    VE::GameObject* go = world.NewGameObject("Target");
    TweenParameters* p = NewParameters()->SetOnComplete(NoteCallback("complete"))->SetOnUpdate(NoteCallback("update"));
    Tweener* t = VE::New<Tweener>(static_cast<ambrel::Object*>(go), 1.0f, p);
    TweenEngine::Add(t);
    TweenEngine::UpdateAll(TweenUpdateKind::Update, 0.1f);
    EXPECT_EQ(Journal(), (Lines{"update"}));

    VE::EngineObject::DestroyImmediate(go);
    // Recording starts after the destruction, so the log holds just what the next engine update
    // writes.
    LogRecorder log;
    TweenEngine::UpdateAll(TweenUpdateKind::Update, 0.1f);
    EXPECT_EQ(Journal(), (Lines{"update"})) << "neither updated nor completed";
    EXPECT_EQ(t->state, TweenState::Killed);
    EXPECT_EQ(TweenEngine::RunningCount(), 0);
    const velto::test::LogEntry entry = log.Single();
    EXPECT_EQ(entry.type, kLogTypeWarning);
    EXPECT_EQ(entry.message, std::string(Tweener::kDestroyedTargetMessage) + "VeltoEngine.GameObject");
}

TEST_F(TweenerTest, EntriesThatDoNotFitTheTargetOrRepeatAPropertyAreLoggedAndLeftOut)
{
    Probe* probe = NewProbe();
    VE::GameObject* go = world.NewGameObject("NotAProbe");
    TweenParameters* p = NewParameters()
                             ->AddEntry(NewProbeProperty(1.0f))
                             ->AddEntry(NewProbeProperty(2.0f))          // the same property
                             ->AddEntry(VE::New<OtherProbeProperty>(3.0f)); // another one
    // The recorder must exist before the tweener, since the constructor itself checks the entries
    // and logs the ones it leaves out. Of the three, the second is dropped as equal to the first,
    // which leaves 2.
    LogRecorder log;
    Tweener* t = VE::New<Tweener>(static_cast<ambrel::Object*>(probe), 1.0f, p);
    EXPECT_EQ(t->properties->size, 2);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, kLogTypeLog);
    EXPECT_EQ(log.Entries()[0].message, std::string(Tweener::kDuplicateMessage) + "TweenTests.ProbeProperty");

    log.Clear();
    // The game object is no Probe, so the entry's ValidateTarget refuses it. The tweener is still
    // made, with an empty list of entries.
    Tweener* misfit = VE::New<Tweener>(static_cast<ambrel::Object*>(go), 1.0f,
                                       NewParameters()->AddEntry(NewProbeProperty(1.0f)));
    EXPECT_EQ(misfit->properties->size, 0);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].type, kLogTypeLog);
    EXPECT_EQ(log.Entries()[0].message, std::string(Tweener::kInvalidTargetMessage) + "TweenTests.ProbeProperty");
}

// Checks the rule by which a tweener finds duplicates, first on Equals itself and then through the
// constructor that depends on it. The values given to the entries differ in the first row and must
// not matter.
TEST_F(TweenerTest, EntriesAreEqualByClassAndNamedEntriesByTheirMemberNameAlone)
{
    struct Case
    {
        const char* name;
        TweenProperty* first;
        TweenProperty* second;
        bool equal;
    } cases[] = {
        {"same class", NewProbeProperty(1.0f), NewProbeProperty(2.0f), true},
        {"other class", NewProbeProperty(1.0f), VE::New<OtherProbeProperty>(1.0f), false},
        {"named, same name, other classes", NewNamed<NamedProbeProperty>("alpha"),
         NewNamed<OtherNamedProbeProperty>("alpha"), true},
        {"named, other names", NewNamed<NamedProbeProperty>("alpha"), NewNamed<NamedProbeProperty>("beta"), false},
        {"named and unnamed of one class line", NewNamed<NamedProbeProperty>("alpha"), NewProbeProperty(1.0f), false},
        {"null", NewProbeProperty(1.0f), nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The call goes through the virtual slot, so an entry class with its own Equals is
        // compared by that one and not by the base's.
        EXPECT_EQ(ambrel::CallVirtual<&TweenProperty::Equals>(c.first, c.second), c.equal);
        // The null row tests Equals alone; there is no second entry to put into the parameters.
        if (c.second == nullptr)
            continue;
        TweenParameters* p = NewParameters()->AddEntry(c.first)->AddEntry(c.second);
        LogRecorder log;
        Tweener* t = VE::New<Tweener>(static_cast<ambrel::Object*>(NewProbe()), 1.0f, p);
        EXPECT_EQ(t->properties->size, c.equal ? 1 : 2) << "an equal entry is a duplicate";
        // True in both cases: an unequal second entry is in the list itself, and an equal one was
        // left out but matches the first, which was kept.
        EXPECT_EQ(t->HasProperty(static_cast<TweenProperty*>(c.second)), true);
    }
}

// The first tweener takes the entry itself and the second, finding it owned, a copy. Each needs
// its own start value: a runs from 0 to 10 and stands at 5 half way, b from 100 to 10 and stands
// at 55. One shared entry could hold just one of the two starts.
TEST_F(TweenerTest, OneParametersObjectServesTwoTweenersThroughClonedEntries)
{
    Probe* a = NewProbe(0.0f);
    Probe* b = NewProbe(100.0f);
    ProbeProperty* entry = NewProbeProperty(10.0f);
    TweenParameters* p = NewParameters()->AddEntry(entry);
    Tweener* first = TweenEngine::To(a, 1.0f, p);
    Tweener* second = TweenEngine::To(b, 1.0f, p);
    ASSERT_EQ(second->properties->size, 1);
    auto* clone = static_cast<ProbeProperty*>(ambrel::ListGet(second->properties, 0));
    EXPECT_NE(clone, entry);
    EXPECT_EQ(clone->owner, second);
    EXPECT_EQ(entry->owner, first);
    EXPECT_FLOAT_EQ(clone->given, 10.0f) << "member-wise copy";
    TweenEngine::UpdateAll(TweenUpdateKind::Update, 0.5f);
    EXPECT_FLOAT_EQ(a->value, 5.0f);
    EXPECT_FLOAT_EQ(b->value, 55.0f);
}

TEST_F(TweenerTest, EntriesTakeTheirStartAtTheTweenersStartAndEveryRunOfOnStart)
{
    Probe* probe = NewProbe(2.0f);
    ProbeProperty* entry = NewProbeProperty(4.0f);
    entry->noteStartup = true;
    Tweener* t = VE::New<Tweener>(static_cast<ambrel::Object*>(probe), 1.0f,
                                  NewParameters()->AddEntry(entry)->SetOnStart(NoteCallback("start")));
    // The start must be read at the first update and not at construction. From 3 to 4, position
    // 0.75 gives 3.75; a start of 2 taken too early would have given 3.5.
    probe->value = 3.0f; // moved before the first update
    t->Update(0.5f);
    t->Update(0.25f);
    // The start callback comes before the entries read their start, so a callback may still move
    // the target. Two updates leave one line of each.
    EXPECT_EQ(Journal(), (Lines{"start", "startup"}));
    EXPECT_FLOAT_EQ(entry->start, 3.0f);
    EXPECT_FLOAT_EQ(probe->value, 3.75f);
}

TEST_F(TweenerTest, SetEaseGivesEveryEntryANewCurveOfTheKind)
{
    Tweener* t = NewTweener(NewProbe(), 1.0f, 1.0f);
    auto* entry = static_cast<ProbeProperty*>(ambrel::ListGet(t->properties, 0));
    // The entry holds its own pointer to the curve, so the test compares pointers: after SetEase
    // it must be another object, not just another kind on the tweener.
    EaseFunction* before = entry->easeFunction;
    ASSERT_NE(before, nullptr) << "Init gave the tweener's curve";
    t->SetEase(EaseKind::QuadIn);
    EXPECT_EQ(t->ease, EaseKind::QuadIn);
    EXPECT_NE(entry->easeFunction, nullptr);
    EXPECT_NE(entry->easeFunction, before);
}

TEST_F(TweenerTest, KillEmptiesTheEntriesAndDropsTheTarget)
{
    Tweener* t = NewTweener(NewProbe(), 1.0f, 1.0f);
    // Checked before the kill as well, so that the false at the end is known to come from Kill.
    EXPECT_TRUE(TweenBase::IsValid::Call(t));
    ambrel::CallVirtual<&TweenBase::Kill>(t);
    EXPECT_EQ(t->state, TweenState::Killed);
    EXPECT_EQ(t->properties->size, 0);
    EXPECT_EQ(t->target, nullptr);
    EXPECT_FALSE(TweenBase::IsValid::Call(t));
}

TEST_F(TweenerTest, ParametersTakeTheEngineDefaultsWhenTheyAreMade)
{
    TweenParameters* before = NewParameters();
    // These are statics that outlive the test; the next TweenWorld puts the initial settings back.
    // The object made above must keep the old values, which shows that the defaults are read when
    // parameters are made and not when a tweener uses them.
    TweenEngine::defaultEase = EaseKind::BounceOut;
    TweenEngine::defaultLoopType = TweenLoopType::Yoyo;
    TweenEngine::defaultUpdateKind = TweenUpdateKind::LateUpdate;
    TweenParameters* after = NewParameters();
    EXPECT_EQ(before->ease, EaseKind::Linear);
    EXPECT_EQ(before->loopType, TweenLoopType::Restart);
    EXPECT_EQ(before->updateKind, TweenUpdateKind::Update);
    EXPECT_EQ(after->ease, EaseKind::BounceOut);
    EXPECT_EQ(after->loopType, TweenLoopType::Yoyo);
    EXPECT_EQ(after->updateKind, TweenUpdateKind::LateUpdate);
    EXPECT_EQ(after->loops, 1);
    EXPECT_EQ(after->timeScale, 1);

    Tweener* t = NewTweener(NewProbe(), 1.0f, 2.0f, after->SetId(7)->SetLoops(3));
    EXPECT_EQ(t->id, 7);
    EXPECT_EQ(t->ease, EaseKind::BounceOut);
    EXPECT_EQ(t->updateKind, TweenUpdateKind::LateUpdate);
    // Three loops of 2 s each. A loop count of -1, set below, means endless, so the full duration
    // becomes infinite.
    EXPECT_FLOAT_EQ(t->fullDuration, 6.0f);
    after->ClearEntries()->SetLoops(-1);
    EXPECT_TRUE(std::isinf(NewTweener(NewProbe(), 1.0f, 2.0f, after)->fullDuration));
}

TEST_F(TweenerTest, ANullTargetOrParametersIsTheCallersError)
{
    // True just for a managed NullReferenceException. Another managed exception or a normal return
    // gives false, so the expectations below fail on the wrong kind of error too.
    auto raises = [](auto&& call)
    {
        try
        {
            call();
        }
        catch (const ambrel::ManagedException& e)
        {
            return e.GetObject()->klass->name == "NullReferenceException";
        }
        return false;
    };
    // The null is cast to the parameter's type because a bare nullptr would give the constructor
    // call no object type to match.
    EXPECT_TRUE(raises([] { VE::New<Tweener>(static_cast<ambrel::Object*>(nullptr), 1.0f, NewParameters()); }));
    EXPECT_TRUE(raises([] { VE::New<Tweener>(static_cast<ambrel::Object*>(NewProbe()), 1.0f,
                                              static_cast<TweenParameters*>(nullptr)); }));
    EXPECT_TRUE(raises([] { TweenEngine::Add(nullptr); }));
}
TEST_F(TweenerTest, EntriesWithoutACppBodyRunThroughTheInvokerAndRaiseToTheCaller)
{
    Probe* probe = NewProbe(0.0f);
    TweenParameters* p = NewParameters();
    p->AddEntry(VE::New<rawentry::RawProbeProperty>());
    auto* t = VE::New<Tweener>(static_cast<ambrel::Object*>(probe), 1.0f, p);
    // The class registers no ValidateTarget of its own. Were the entry left out here, the updates
    // below would do nothing, so the test stops at once.
    ASSERT_EQ(t->properties->size, 1) << "the base's ValidateTarget accepts the probe";

    t->Update(0.25f);
    EXPECT_EQ(Journal(), Lines{"raw startup"});
    EXPECT_FLOAT_EQ(probe->value, 0.25f);

    std::string raised;
    try
    {
        // The position becomes 0.25 + 0.5 = 0.75, past the 0.5 at which the raw body raises. The
        // exception must cross the invoker and the tweener and arrive here as a ManagedException.
        t->Update(0.5f);
    }
    catch (const ambrel::ManagedException& e)
    {
        raised = e.GetObject()->klass->name;
    }
    EXPECT_EQ(raised, "InvalidOperationException");
    EXPECT_FLOAT_EQ(probe->value, 0.25f);
    EXPECT_EQ(Journal(), Lines{"raw startup"}) << "started once";
}
} // namespace
