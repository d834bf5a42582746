// The tween engine: UpdateAll's walk (newest first, killed tweens of every
// kind dropped, completed ones kept without auto-kill) and callbacks that
// change the running list inside it, the overwrite modes, the driver made
// on demand, enabled and disabled, found again, and quitting; the queries;
// the log operations and their levels.
#include "tests/managed/game-support/tween/TweenTestSupport.h"

#include "Platform/ambrel/ClassLibrary.h"

namespace
{
using namespace tweentest;
using Lines = std::vector<std::string>;

// The tweens the callbacks of a test reach.
TweenBase* gA = nullptr;
TweenBase* gB = nullptr;
TweenBase* gC = nullptr;
TweenBase* gD = nullptr;

class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override { gA = gB = gC = gD = nullptr; }
    void TearDown() override { gA = gB = gC = gD = nullptr; }

    // A running tweener of its own probe, long enough not to complete, that
    // notes its label at each update and then runs the action; added.
    static Tweener* Running(const char* label, void (*action)(TweenBase*) = nullptr,
                            TweenUpdateKind kind = TweenUpdateKind::Update)
    {
        Tweener* t = NewTweener(NewProbe(), 1.0f, 10.0f,
                                NewParameters()->SetUpdateKind(kind)->SetOnUpdate(NoteCallback(label, action)));
        TweenEngine::Add(t);
        return t;
    }
    // Every tween of the list sits where its slot says.
    static void ExpectConsistentList()
    {
        EXPECT_EQ(TweenEngine::runningTweens->size, TweenEngine::RunningCount());
        for (int32_t i = 0; i < TweenEngine::runningTweens->size; ++i)
        {
            auto* t = static_cast<TweenBase*>(ambrel::ListGet(TweenEngine::runningTweens, i));
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->engineSlot, i + 1);
        }
    }

    TweenWorld world;
};

// ---- the walk -----------------------------------------------------------------------------

TEST_F(EngineTest, CallbacksThatChangeTheListNeverSkipRepeatOrOverrunATween)
{
    struct Case
    {
        const char* name;
        void (*onC)(TweenBase*); // C is the newest: updated first
        void (*onA)(TweenBase*);
        Lines firstWalk;
        Lines secondWalk;
        int32_t runningAfter;
    } cases[] = {
        {"C removes B, not yet updated",
         [](TweenBase*) { TweenEngine::Remove(gB); }, nullptr, {"C", "A"}, {"C", "A"}, 2},
        {"C removes A and B: the walk does not read past the list",
         [](TweenBase*)
         {
             TweenEngine::Remove(gA);
             TweenEngine::Remove(gB);
         },
         nullptr, {"C"}, {"C"}, 1},
        {"C removes itself", [](TweenBase* self) { TweenEngine::Remove(self); }, nullptr, {"C", "B", "A"},
         {"B", "A"}, 2},
        {"C builds a chain of B, which leaves the list",
         [](TweenBase*)
         {
             if (gD == nullptr)
             {
                 auto* chain = VE::New<TweenChain>();
                 chain->Append(gB);
                 gD = chain;
             }
         },
         nullptr, {"C", "A"}, {"C", "A"}, 3},
        {"A adds D: D waits for the next walk", nullptr,
         [](TweenBase*)
         {
             if (gD == nullptr)
                 gD = Running("D");
         },
         {"C", "B", "A"}, {"D", "C", "B", "A"}, 4},
        {"C adds and removes again", [](TweenBase*)
         {
             TweenEngine::Remove(gB);
             TweenEngine::Add(gB);
         },
         nullptr, {"C", "A"}, {"B", "C", "A"}, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ResetEngine();
        gD = nullptr;
        gA = Running("A", c.onA);
        gB = Running("B");
        gC = Running("C", c.onC);
        Journal().clear();
        ASSERT_NO_THROW(TweenEngine::UpdateAll(TweenUpdateKind::Update, 0.1f));
        EXPECT_EQ(Journal(), c.firstWalk);
        ExpectConsistentList();
        Journal().clear();
        gD = gD != nullptr ? gD : gA; // the actions add nothing more
        TweenEngine::UpdateAll(TweenUpdateKind::Update, 0.1f);
        EXPECT_EQ(Journal(), c.secondWalk);
        EXPECT_EQ(TweenEngine::RunningCount(), c.runningAfter);
        ExpectConsistentList();
    }
}

TEST_F(EngineTest, AnUpdateNestedInACallbackKeepsTheOuterWalkIntact)
{
    // C's callback adds the first real-time tween R: its routine runs its
    // first step at once, an UpdateAll inside this one, where R removes B.
    gA = Running("A");
    gB = Running("B");
    gC = Running("C",
                 [](TweenBase*)
                 {
                     if (gD == nullptr)
                         gD = Running("R", [](TweenBase*) { TweenEngine::Remove(gB); },
                                      TweenUpdateKind::TimeScaleIndependent);
                 });
    TweenEngine::UpdateAll(TweenUpdateKind::Update, 0.1f);
    EXPECT_EQ(Journal(), (Lines{"C", "R", "A"}));
    EXPECT_EQ(TweenEngine::RunningCount(), 3);
    ExpectConsistentList();
}

TEST_F(EngineTest, AThrowingCallbackStillLeavesTheListClosedUp)
{
    gA = Running("A");
    gB = Running("B");
    gC = Running("C",
                 [](TweenBase*)
                 {
                     TweenEngine::Remove(gB);
                     ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidOperationException",
                                                        "from a callback"));
                 });
    EXPECT_THROW(TweenEngine::UpdateAll(TweenUpdateKind::Update, 0.1f), ambrel::ManagedException);
    EXPECT_EQ(TweenEngine::RunningCount(), 2);
    ExpectConsistentList();
}

TEST_F(EngineTest, AnUpdateOfOneKindDropsKilledTweensOfEveryKind)
{
    Tweener* fixed = Running("fixed", nullptr, TweenUpdateKind::FixedUpdate);
    Tweener* late = Running("late", nullptr, TweenUpdateKind::LateUpdate);
    Running("update");
    fixed->Kill();
    TweenEngine::UpdateAll(TweenUpdateKind::Update, 0.1f);
    EXPECT_EQ(Journal(), (Lines{"update"}));
    EXPECT_EQ(TweenEngine::RunningCount(), 2);
    EXPECT_EQ(fixed->engineSlot, 0);
    EXPECT_GT(late->engineSlot, 0);
}

TEST_F(EngineTest, ACompletedTweenWithoutAutoKillStaysUntilItIsPlayedAgain)
{
    Tweener* t = NewTweener(NewProbe(), 1.0f, 0.2f,
                            NewParameters()->SetOnUpdate(NoteCallback("update"))->SetOnComplete(NoteCallback("done")));
    t->autoKill = false;
    TweenEngine::Add(t);
    TweenEngine::UpdateAll(TweenUpdateKind::Update, 0.5f);
    TweenEngine::UpdateAll(TweenUpdateKind::Update, 0.5f);
    EXPECT_EQ(Journal(), (Lines{"update", "done"}));
    EXPECT_EQ(t->state, TweenState::Complete);
    EXPECT_EQ(TweenEngine::RunningCount(), 1);
    // Restarting moves it to its start (an update without time: its update
    // callback runs) but does not complete it once more there.
    t->Restart(false);
    EXPECT_EQ(t->state, TweenState::Running);
    TweenEngine::UpdateAll(TweenUpdateKind::Update, 0.1f);
    EXPECT_EQ(Journal(), (Lines{"update", "done", "update", "update"}));

    // With auto-kill, the completing update removes and kills it.
    Tweener* once = Running("once");
    once->autoKill = true;
    once->duration = 0.1f;
    once->UpdateFullDuration();
    TweenEngine::UpdateAll(TweenUpdateKind::Update, 0.5f);
    EXPECT_EQ(once->state, TweenState::Killed);
    EXPECT_EQ(once->engineSlot, 0);
}

TEST_F(EngineTest, AddingTwiceOrAnInvalidTweenChangesNothing)
{
    Tweener* t = Running("t");
    TweenEngine::Add(t);
    EXPECT_EQ(TweenEngine::RunningCount(), 1);
    Tweener* killed = NewTweener(NewProbe(), 1.0f, 1.0f);
    killed->Kill(); // no target: not valid
    TweenEngine::Add(killed);
    EXPECT_EQ(TweenEngine::RunningCount(), 1);
    EXPECT_FALSE(TweenEngine::Remove(killed));
}

// ---- overwriting --------------------------------------------------------------------------

TEST_F(EngineTest, WithoutAnOverwriteModeBothTweenersApplyAndTheOldestWritesLast)
{
    Probe* probe = NewProbe(0.0f);
    TweenEngine::Add(NewTweener(probe, 10.0f, 1.0f, NewParameters()->SetOnUpdate(NoteCallback("older"))));
    TweenEngine::Add(NewTweener(probe, 20.0f, 1.0f, NewParameters()->SetOnUpdate(NoteCallback("newer"))));
    TweenEngine::UpdateAll(TweenUpdateKind::Update, 0.5f);
    EXPECT_EQ(Journal(), (Lines{"newer", "older"}));
    EXPECT_EQ(TweenEngine::RunningCount(), 2);
}

TEST_F(EngineTest, OverwriteModesDecideBetweenTweenersOfOneTargetAtTheFirstConflict)
{
    struct Case
    {
        OverwriteMode mode;
        bool added;
        int32_t olderEntries;
    } cases[] = {
        {OverwriteMode::None, true, 2},
        {OverwriteMode::RemoveFromOlder, true, 1}, // only the first conflicting entry goes
        {OverwriteMode::RejectNew, false, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        ResetEngine();
        TweenEngine::overwriteMode = c.mode;
        Probe* probe = NewProbe();
        auto both = [] { return NewParameters()->AddEntry(NewProbeProperty(1.0f))->AddEntry(VE::New<OtherProbeProperty>(2.0f)); };
        Tweener* older = TweenEngine::To(probe, 1.0f, both());
        Tweener* other = TweenEngine::To(NewProbe(), 1.0f, both()); // another target: never in conflict
        Tweener* newer = TweenEngine::To(probe, 1.0f, both());
        EXPECT_EQ(newer->engineSlot > 0, c.added);
        EXPECT_EQ(older->properties->size, c.olderEntries);
        EXPECT_EQ(other->properties->size, 2);
        if (c.olderEntries == 1)
        {
            EXPECT_EQ(ambrel::ListGet(older->properties, 0)->klass, VE::ManagedClassOf<OtherProbeProperty>());
        }
    }
}

// ---- the driver ---------------------------------------------------------------------------

TEST_F(EngineTest, TheDriverIsMadeOnTheFirstAddAndEnabledOnlyWhileTweensRun)
{
    EXPECT_EQ(TweenEngine::driver, nullptr);
    Tweener* t = Running("t");
    TweenEngine* driver = TweenEngine::driver;
    ASSERT_TRUE(VE::EngineObject::op_Implicit(driver));
    EXPECT_EQ(ambrel::StringToUTF8(driver->get_gameObject()->get_name()), TweenEngine::kDriverName);
    EXPECT_TRUE(driver->get_enabled());
    EXPECT_TRUE(TweenEngine::Remove(t));
    EXPECT_FALSE(TweenEngine::Remove(t));
    EXPECT_FALSE(driver->get_enabled());
    TweenEngine::Add(t);
    EXPECT_TRUE(driver->get_enabled());
    EXPECT_EQ(TweenEngine::driver, driver);

    // A lost reference finds the existing driver rather than making another.
    TweenEngine::driver = nullptr;
    EXPECT_EQ(TweenEngine::GetDriver(), driver);
}

TEST_F(EngineTest, AfterTheApplicationQuitsAddIsRefusedWithAWarning)
{
    Running("before");
    TweenEngine* driver = TweenEngine::driver;
    driver->get_gameObject()->SendMessage(ambrel::NewString("OnApplicationQuit"));
    EXPECT_TRUE(TweenEngine::isQuitting);
    EXPECT_EQ(TweenEngine::GetDriver(), nullptr);

    LogRecorder log;
    Tweener* late = NewTweener(NewProbe(), 1.0f, 1.0f);
    EXPECT_NO_THROW(TweenEngine::Add(late));
    EXPECT_EQ(late->engineSlot, 0);
    EXPECT_EQ(TweenEngine::RunningCount(), 1);
    const velto::test::LogEntry entry = log.Single();
    EXPECT_EQ(entry.type, kLogTypeWarning);
    EXPECT_EQ(entry.message, TweenEngine::kAddAfterQuitMessage);
    EXPECT_NO_THROW(VE::New<TweenChain>()) << "a sequence registers itself the same way";
}

// ---- queries ------------------------------------------------------------------------------

TEST_F(EngineTest, TweensAreFoundByTargetAlsoInsideSequencesAndById)
{
    Probe* probe = NewProbe();
    Tweener* direct = TweenEngine::To(probe, 1.0f, NewParameters()->SetId(5)->AddEntry(NewProbeProperty(1.0f)));
    Tweener* inChain = NewTweener(probe, 2.0f, 1.0f);
    Tweener* inFlow = NewTweener(probe, 3.0f, 1.0f);
    Tweener* elsewhere = NewTweener(NewProbe(), 3.0f, 1.0f);
    auto* flow = VE::New<TweenFlow>();
    flow->Insert(0.0f, inFlow);
    auto* chain = VE::New<TweenChain>(VE::New<SequenceParameters>()->SetId(5));
    chain->Append(inChain)->Append(elsewhere)->Append(flow);

    ambrel::List* plain = TweenEngine::GetTweensByTarget(probe, false);
    ASSERT_EQ(plain->size, 1);
    EXPECT_EQ(ambrel::ListGet(plain, 0), direct);
    ambrel::List* all = TweenEngine::GetTweensByTarget(probe, true);
    ASSERT_EQ(all->size, 3);
    EXPECT_EQ(ambrel::ListGet(all, 1), inChain);
    EXPECT_EQ(ambrel::ListGet(all, 2), inFlow) << "depth-first, in item order";
    EXPECT_EQ(TweenEngine::GetTweensByTarget(NewProbe(), true)->size, 0);

    ambrel::List* five = TweenEngine::GetTweensById(5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->size, 2);
    EXPECT_EQ(TweenEngine::GetTweensById(6), nullptr);

    TweenEngine::KillTweensOf(probe);
    EXPECT_EQ(direct->state, TweenState::Killed);
    EXPECT_EQ(inChain->state, TweenState::Killed);
    EXPECT_EQ(inFlow->state, TweenState::Killed);
    EXPECT_NE(elsewhere->state, TweenState::Killed);
}

// ---- the log ------------------------------------------------------------------------------

TEST_F(EngineTest, TheLogOperationsWriteAtTheirOwnLevelWhenTheLogLevelLetsThem)
{
    enum Op
    {
        kLog,
        kWarning,
        kVerbose
    };
    constexpr int kNone = -1;
    struct Case
    {
        TweenLogLevel level;
        Op op;
        int type; // kNone: nothing written
    } cases[] = {
        {TweenLogLevel::Quiet, kLog, kLogTypeLog},         {TweenLogLevel::Quiet, kWarning, kNone},
        {TweenLogLevel::Quiet, kVerbose, kNone},           {TweenLogLevel::Important, kWarning, kNone},
        {TweenLogLevel::Important, kVerbose, kNone},       {TweenLogLevel::Normal, kWarning, kLogTypeWarning},
        {TweenLogLevel::Normal, kVerbose, kNone},          {TweenLogLevel::Verbose, kWarning, kLogTypeWarning},
        {TweenLogLevel::Verbose, kVerbose, kLogTypeLog},   {TweenLogLevel::Verbose, kLog, kLogTypeLog},
    };
    ambrel::Class* int32 = ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << int(c.level) << " op " << c.op);
        TweenEngine::logLevel = c.level;
        auto* args = static_cast<ambrel::ArrayOf<ambrel::Object*>*>(
            ambrel::NewArray(ambrel::FindClass(ambrel::GetCorlib(), "System", "Object"), 1));
        const int32_t three = 3;
        (*args)[0] = ambrel::Box(int32, &three);
        LogRecorder log;
        ambrel::String* format = ambrel::NewString("step {0}");
        if (c.op == kLog)
            TweenEngine::Log(format, args);
        else if (c.op == kWarning)
            TweenEngine::LogWarning(format, args);
        else
            TweenEngine::LogVerbose(format, args);
        if (c.type == kNone)
            EXPECT_EQ(log.Entries().size(), 0u);
        else
        {
            const velto::test::LogEntry entry = log.Single();
            EXPECT_EQ(entry.type, c.type);
            EXPECT_EQ(entry.message, "step 3");
        }
    }
    // Other message objects are logged as their string form.
    TweenEngine::logLevel = TweenLogLevel::Normal;
    LogRecorder log;
    TweenEngine::Log(NewProbe(), nullptr);
    TweenEngine::Log(nullptr, nullptr);
    EXPECT_EQ(log.Messages(), (Lines{"TweenTests.Probe", "Null"}));
}
} // namespace
