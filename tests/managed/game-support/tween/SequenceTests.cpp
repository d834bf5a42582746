// Sequences: the layout of chains (append, prepend, intervals) and flows
// (sorted inserts), refused members, members leaving the engine's list,
// updates across restart and yoyo loops, GoTo and Reverse of the members,
// and the callbacks of members and nested sequences in timeline order.
#include "tests/managed/game-support/tween/TweenTestSupport.h"

#include "Platform/ambrel/ClassLibrary.h"

namespace
{
using namespace tweentest;
using Lines = std::vector<std::string>;

// Builds chains and flows from small probe tweens, steps the engine by fixed times, and checks
// probe values, member states and the journal of callbacks. Member makes the tweens, each moving
// its own probe from 0 to 1, so a probe's value shows how far its member has come. A new sequence
// is registered with the engine but paused, so tests play it before Step can move it. Adding a
// tween takes it out of the engine's list, and from then on the sequence drives it. StartTimes
// reads the layout in item order.
class SequenceTest : public ::testing::Test
{
protected:
    // A tweener of its own probe from 0 to 1 over `duration`; its callbacks
    // note "<label>:<event>" when a label is given.
    static Tweener* Member(float duration, const char* label = nullptr, Probe** probe = nullptr)
    {
        TweenParameters* p = NewParameters();
        if (label != nullptr)
        {
            // The joined strings live only until the end of the statement, so NoteCallback has to
            // take what it needs from them during the call.
            const std::string l(label);
            p->SetOnStart(NoteCallback((l + ":start").c_str()))
                ->SetOnComplete(NoteCallback((l + ":complete").c_str()));
        }
        Probe* target = NewProbe(0.0f);
        if (probe != nullptr)
            *probe = target;
        return NewTweener(target, 1.0f, duration, p);
    }
    static std::vector<float> StartTimes(TweenSequence* s)
    {
        // Times are read in list order, not sorted, so a misplaced item shows up in the
        // comparison.
        std::vector<float> times;
        for (int32_t i = 0; i < s->items->size; ++i)
            times.push_back(static_cast<SequenceItem*>(ambrel::ListGet(s->items, i))->startTime);
        return times;
    }
    // The number of updates matters as well as their sum: a loop change uses up an update of its
    // own, so four steps of 0.5 are not the same as one of 2.
    static void Step(float delta, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            TweenEngine::UpdateAll(TweenUpdateKind::Update, delta);
    }

    TweenWorld world;
};

TEST_F(SequenceTest, AChainPlacesItsItemsOneAfterAnother)
{
    Probe* a = nullptr;
    Probe* b = nullptr;
    auto* chain = VE::New<TweenChain>();
    EXPECT_EQ(chain->state, TweenState::Paused) << "registered and paused";
    // Slot 0 stands for a tween that is not in the engine's list, so a registered one has a slot
    // above 0.
    EXPECT_GT(chain->engineSlot, 0);
    // Each item starts where the one before it ends: 0, then 1.0, then 1.0 + 0.5 = 1.5. The total
    // is 1.5 + 2.0 = 3.5.
    chain->Append(Member(1.0f, nullptr, &a))->AppendInterval(0.5f)->Append(Member(2.0f, nullptr, &b));
    EXPECT_FLOAT_EQ(chain->duration, 3.5f);
    EXPECT_FLOAT_EQ(chain->fullDuration, 3.5f);
    EXPECT_EQ(StartTimes(chain), (std::vector<float>{0.0f, 1.0f, 1.5f}));

    chain->Play();
    // 1.2 s falls inside the interval from 1.0 to 1.5, where neither member is under the position.
    Step(1.2f);
    EXPECT_FLOAT_EQ(a->value, 1.0f) << "A at its end";
    EXPECT_FLOAT_EQ(b->value, 0.0f) << "B not moved";

    auto* longer = VE::New<TweenChain>(VE::New<SequenceParameters>()->SetLoops(3));
    // Prepending shifts every item already there by the new one's length: 0, 1, 1.5 become 1, 2,
    // 2.5 behind the new item at 0. One loop is then 4.5 long, and three are 13.5.
    longer->Append(Member(1.0f))->AppendInterval(0.5f)->Append(Member(2.0f))->Prepend(Member(1.0f));
    EXPECT_EQ(StartTimes(longer), (std::vector<float>{0.0f, 1.0f, 2.0f, 2.5f}));
    EXPECT_FLOAT_EQ(longer->duration, 4.5f);
    EXPECT_FLOAT_EQ(longer->fullDuration, 13.5f);
    longer->PrependInterval(0.25f);
    EXPECT_EQ(StartTimes(longer), (std::vector<float>{0.0f, 0.25f, 1.25f, 2.25f, 2.75f}));
}

TEST_F(SequenceTest, AFlowKeepsItsItemsInStartOrderAndLastsToTheLatestEnd)
{
    Tweener* late = Member(1.0f);
    Tweener* early = Member(1.0f);
    Tweener* alongside = Member(0.5f);
    auto* flow = VE::New<TweenFlow>();
    // Inserted out of order on purpose. The ends are 3.0, 1.0 and 2.5, so the flow lasts 3.0,
    // which is neither the sum of the lengths nor the end of the last item.
    flow->Insert(2.0f, late)->Insert(0.0f, early)->Insert(2.0f, alongside);
    EXPECT_EQ(StartTimes(flow), (std::vector<float>{0.0f, 2.0f, 2.0f}));
    EXPECT_EQ(static_cast<SequenceItem*>(ambrel::ListGet(flow->items, 1))->tween, late)
        << "an equal start goes after the items already there";
    EXPECT_FLOAT_EQ(flow->duration, 3.0f);
    // The interval runs from 0.5 to 1.5, before the current end at 3.0.
    flow->Insert(VE::New<SequenceItem>(0.5f, 1.0f)); // an interval inside: no change
    EXPECT_FLOAT_EQ(flow->duration, 3.0f);
}

TEST_F(SequenceTest, EndlessOrOppositeMembersAreRefusedWithAnErrorAndInvalidOnesSilently)
{
    struct Case
    {
        bool flow;
        const char* what;
        std::string message; // "" for a silent refusal
    } cases[] = {
        {false, "endless", TweenChain::kEndlessMessage},
        {false, "backwards", TweenChain::kDirectionMessage},
        {false, "killed", ""},
        {true, "endless", TweenFlow::kEndlessMessage},
        {true, "backwards", TweenFlow::kDirectionMessage},
        {true, "killed", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.flow ? "flow " : "chain ") << c.what);
        Tweener* member = Member(1.0f);
        const std::string what = c.what;
        if (what == "endless")
        {
            member->loops = -1;
            // The loop count was written straight to the field, so the full duration has to be
            // worked out again.
            member->UpdateFullDuration();
        }
        else if (what == "backwards")
            member->Reverse();
        else
            member->Kill();
        // The member joins the engine before the attempt, so that a refusal can be seen to leave
        // its slot alone.
        TweenEngine::Add(member);
        const int32_t slotBefore = member->engineSlot;
        // Recording starts once the member is prepared, so that just the messages of the refusal
        // are counted.
        LogRecorder log;
        TweenSequence* s = nullptr;
        // Both kinds get an interval of 1 s first. One item and a duration of 1 afterwards then
        // mean that nothing of the member was taken in.
        if (c.flow)
        {
            auto* flow = VE::New<TweenFlow>();
            flow->Insert(VE::New<SequenceItem>(0.0f, 1.0f));
            flow->Insert(0.0f, member);
            s = flow;
        }
        else
        {
            auto* chain = VE::New<TweenChain>();
            // Append and Prepend are both tried, so a chain may log its message twice; the check
            // below asks for at least one entry and the right text in each.
            chain->AppendInterval(1.0f)->Append(member)->Prepend(member);
            s = chain;
        }
        EXPECT_EQ(s->items->size, 1);
        EXPECT_FLOAT_EQ(s->duration, 1.0f);
        EXPECT_EQ(member->engineSlot, slotBefore) << "left where it was";
        if (c.message.empty())
            EXPECT_EQ(log.Entries().size(), 0u);
        else
        {
            ASSERT_GE(log.Entries().size(), 1u);
            for (const velto::test::LogEntry& e : log.Entries())
            {
                EXPECT_EQ(e.type, kLogTypeError);
                EXPECT_EQ(e.message, c.message);
            }
        }
    }
}

TEST_F(SequenceTest, MembersLeaveTheEngineAndPlayPauseWithTheSequenceButOutliveItsKill)
{
    Tweener* member = Member(1.0f);
    // Paused beforehand, so that the running state after Append can only come from joining the
    // chain.
    member->Pause();
    TweenEngine::Add(member);
    auto* chain = VE::New<TweenChain>();
    chain->Append(member);
    EXPECT_EQ(member->engineSlot, 0);
    EXPECT_EQ(member->state, TweenState::Running) << "played when it joins";
    chain->Pause();
    EXPECT_EQ(member->state, TweenState::Paused);
    chain->Play();
    EXPECT_EQ(member->state, TweenState::Running);
    ambrel::CallVirtual<&TweenBase::Kill>(chain);
    // An update runs after the kill before the slots are checked. The member keeps both its state
    // and its target, so killing the sequence does not reach down to it.
    Step(0.1f);
    EXPECT_EQ(chain->engineSlot, 0);
    EXPECT_EQ(member->state, TweenState::Running);
    EXPECT_NE(member->target, nullptr);
}

TEST_F(SequenceTest, PropertiesAreAskedOfTheMembersInItemOrder)
{
    Tweener* a = Member(1.0f);
    Tweener* b = Member(1.0f);
    auto* other = VE::New<OtherProbeProperty>(1.0f);
    // The second member now has two properties, its own probe entry and this one, which makes
    // three for the chain.
    b->AddProperty(other);
    auto* chain = VE::New<TweenChain>();
    chain->Append(a)->Append(b);
    EXPECT_EQ(TweenBase::GetProperties::Call(chain)->size, 3);
    // This entry was never added to a member, so removal goes by what an entry matches, not by
    // which object it is. Both members have a matching one, and just the first loses it.
    ProbeProperty* probeEntry = NewProbeProperty(0.0f);
    EXPECT_TRUE(TweenBase::HasProperty::Call(chain, other));
    EXPECT_TRUE(TweenBase::RemoveProperty::Call(chain, probeEntry));
    EXPECT_EQ(a->properties->size, 0) << "the first member that has it";
    EXPECT_EQ(b->properties->size, 2);
    EXPECT_TRUE(TweenBase::IsValid::Call(chain));
}

TEST_F(SequenceTest, ARestartingLoopRewindsEveryMemberSilentlyAndMovesNothingInThatUpdate)
{
    Probe* a = nullptr;
    Probe* b = nullptr;
    auto* chain = VE::New<TweenChain>(VE::New<SequenceParameters>()->SetLoops(2, TweenLoopType::Restart));
    chain->Append(Member(1.0f, "A", &a))->Append(Member(1.0f, "B", &b));
    chain->Play();
    // Four updates of 0.5 s end exactly at 2.0, the length of one loop, so the loop change falls
    // to the next update.
    Step(0.5f, 4); // to the end of the first loop
    EXPECT_FLOAT_EQ(a->value, 1.0f);
    EXPECT_FLOAT_EQ(b->value, 1.0f);
    EXPECT_EQ(Journal(), (Lines{"A:start", "A:complete", "B:start", "B:complete"}));

    Journal().clear();
    Step(0.5f); // the new loop: both rewound, nothing advances
    EXPECT_FLOAT_EQ(a->value, 0.0f);
    EXPECT_FLOAT_EQ(b->value, 0.0f);
    EXPECT_EQ(Journal(), Lines{}) << "the members' callbacks are silenced";
    // Silencing lasts only for the rewind; a member left with its callbacks off could not report
    // its completion in the second loop.
    auto* memberA = static_cast<SequenceItem*>(ambrel::ListGet(chain->items, 0))->tween;
    EXPECT_TRUE(memberA->callbacksEnabled) << "and given back";
    EXPECT_EQ(memberA->state, TweenState::Running);

    // The timeline kept that update's time: the next one moves the members
    // to where the sequence now is, 0.75 s into the loop.
    Step(0.25f);
    EXPECT_FLOAT_EQ(a->value, 0.75f);
    EXPECT_FLOAT_EQ(b->value, 0.0f);
    // 0.75 + 5 * 0.25 = 2.0 ends the second and last loop. The journal has the completions but no
    // second start, since rewinding does not make a member start anew.
    Step(0.25f, 5);
    EXPECT_EQ(chain->state, TweenState::Complete);
    EXPECT_EQ(Journal(), (Lines{"A:complete", "B:complete"}));
}

TEST_F(SequenceTest, AYoyoLoopWalksTheMembersFromTheLastWithEachPlayingBackwards)
{
    Probe* a = nullptr;
    Probe* b = nullptr;
    auto* chain = VE::New<TweenChain>(VE::New<SequenceParameters>()
                                          ->SetLoops(2, TweenLoopType::Yoyo)
                                          ->SetOnComplete(NoteCallback("chain:complete")));
    Tweener* memberA = Member(1.0f, nullptr, &a);
    Tweener* memberB = Member(1.0f, nullptr, &b);
    // Noting each member's updates shows which of them the sequence touches and in what order.
    memberA->onUpdate = NoteCallback("A");
    memberB->onUpdate = NoteCallback("B");
    chain->Append(memberA)->Append(memberB);
    chain->Play();
    Step(0.5f, 4); // the first loop, forwards
    EXPECT_FLOAT_EQ(b->value, 1.0f);
    Journal().clear();
    // Going back from 2.0, this update reaches 1.5, which lies in B's span from 1 to 2.
    Step(0.5f); // the back half begins at the far end: only B is under it
    EXPECT_EQ(Journal(), (Lines{"B"}));
    EXPECT_TRUE(memberA->isBackwards);
    EXPECT_TRUE(memberB->isBackwards);
    Journal().clear();
    // At 1.0 the position is on the border of both: B has come back to its start, and A is reached
    // at its end.
    Step(0.5f);
    EXPECT_EQ(Journal(), (Lines{"B", "A"})) << "from the last item to the first";
    EXPECT_FLOAT_EQ(b->value, 0.0f);
    Step(0.5f, 2);
    EXPECT_FLOAT_EQ(a->value, 0.0f);
    EXPECT_EQ(chain->state, TweenState::Complete);
    EXPECT_EQ(Journal().back(), "chain:complete");
}

TEST_F(SequenceTest, GoToPlacesEachMemberAndPlaysOnlyTheOneUnderThePosition)
{
    Probe* a = nullptr;
    Probe* b = nullptr;
    Probe* c = nullptr;
    auto* chain = VE::New<TweenChain>(VE::New<SequenceParameters>()->SetOnUpdate(NoteCallback("chain")));
    Tweener* ta = Member(1.0f, nullptr, &a);
    Tweener* tb = Member(1.0f, nullptr, &b);
    Tweener* tc = Member(1.0f, nullptr, &c);
    chain->Append(ta)->Append(tb)->Append(tc);
    // At 1.5, A (0 to 1) is over and put at its end, B (1 to 2) is halfway, and C (2 to 3) waits
    // at its start. The chain was not played before and stays paused.
    TweenBase::GoTo::Call(chain, 1.5f, false);
    EXPECT_EQ(chain->state, TweenState::Paused);
    EXPECT_EQ(Journal(), Lines{}) << "GoTo raises no callback of the sequence";
    EXPECT_FLOAT_EQ(a->value, 1.0f);
    EXPECT_EQ(ta->state, TweenState::Paused);
    EXPECT_FLOAT_EQ(b->value, 0.5f);
    EXPECT_EQ(tb->state, TweenState::Running);
    EXPECT_FLOAT_EQ(c->value, 0.0f);
    EXPECT_EQ(tc->state, TweenState::Paused);

    // Reversed there: backwards, the members that start before the position play.
    ambrel::CallVirtual<&TweenBase::Reverse>(chain);
    EXPECT_TRUE(ta->isBackwards && tb->isBackwards && tc->isBackwards);
    EXPECT_EQ(ta->state, TweenState::Running);
    EXPECT_EQ(tb->state, TweenState::Running);
    EXPECT_EQ(tc->state, TweenState::Paused);
    // And forwards again: the members that end after it.
    ambrel::CallVirtual<&TweenBase::Reverse>(chain);
    EXPECT_FALSE(ta->isBackwards || tb->isBackwards || tc->isBackwards);
    EXPECT_EQ(ta->state, TweenState::Paused);
    EXPECT_EQ(tb->state, TweenState::Running);
    EXPECT_EQ(tc->state, TweenState::Running);
}

TEST_F(SequenceTest, MemberAndNestedSequenceCallbacksComeInTimelineOrder)
{
    auto* flow = VE::New<TweenFlow>(VE::New<SequenceParameters>()
                                        ->SetOnStart(NoteCallback("flow:start"))
                                        ->SetOnComplete(NoteCallback("flow:complete")));
    flow->Insert(0.0f, Member(1.0f, "C"));
    auto* chain = VE::New<TweenChain>(VE::New<SequenceParameters>()
                                          ->SetOnStart(NoteCallback("chain:start"))
                                          ->SetOnComplete(NoteCallback("chain:complete")));
    // A member's callback changes the engine's list while the chain updates.
    Tweener* a = Member(1.0f, "A");
    // This replaces the callback set by the label but notes the same line. It also adds a tween
    // while the engine is going through its list, so the update has to cope with the list growing.
    // The added member has no label and leaves the journal alone.
    a->onComplete = NoteCallback("A:complete", [](TweenBase*) { TweenEngine::Add(Member(5.0f)); });
    chain->Append(a)->Append(Member(1.0f, "B"))->Append(flow);
    EXPECT_EQ(flow->engineSlot, 0) << "a nested sequence leaves the list too";
    chain->Play();
    // The updates fall at 0.6, 1.2, 1.8, 2.4 and 3.0. The second crosses from A to B, so one
    // update has to complete A before starting B. A sequence notes its start before its first
    // member's, and its completion after its last member's.
    Step(0.6f, 5);
    EXPECT_EQ(Journal(), (Lines{"chain:start", "A:start", "A:complete", "B:start", "B:complete", "flow:start",
                                "C:start", "C:complete", "flow:complete", "chain:complete"}));
    EXPECT_EQ(chain->state, TweenState::Complete);
    EXPECT_GT(chain->engineSlot, 0) << "a completed sequence stays registered";
}
} // namespace
