// Event dispatch: which components of an object receive a kind, delivery up
// the hierarchy to the nearest handler, containment of handler failures,
// record checks of the standard calls, the game's own kinds, and walks
// started from inside a handler.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/ui/EventDispatch.h"
#include "managed/ui/EventSystem.h"
#include "tests/bindings/BindingTestSupport.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/managed/ui/UITestClasses.h"

#include <gtest/gtest.h>

namespace
{
using namespace uitest;
using Lines = std::vector<std::string>;

// Gives each test a world, an event system and one record of each sort: a pointer record and a
// plain one that the pointer calls must reject. The hook gInsideHandler is a global that handlers
// run, so it is cleared both before and after a test; one left set would run inside another test's
// handlers.
class EventDispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gInsideHandler = nullptr;
        system = world.Add<EventSystem>(world.NewGameObject("Events"));
        pointer = static_cast<PointerEventRecord*>(ambrel::NewObject(VE::ManagedClassOf<PointerEventRecord>()));
        pointer->Ctor(system);
        plain = static_cast<UIEventData*>(ambrel::NewObject(VE::ManagedClassOf<UIEventData>()));
        plain->Ctor(system);
        // Done last, so that nothing written while the objects were being created can reach a test
        // that compares the whole journal.
        Journal().clear();
    }
    void TearDown() override { gInsideHandler = nullptr; }

    UIWorld world;
    EventSystem* system = nullptr;
    PointerEventRecord* pointer = nullptr;
    UIEventData* plain = nullptr;
};

TEST_F(EventDispatchTest, OnlyActiveEnabledHandlersOfLiveActiveObjectsReceive)
{
    // The first row meets every condition and each later row breaks exactly one, so a failing row
    // names the rule that was lost.
    struct Case
    {
        const char* what;
        bool ancestorActive, selfActive, enabled, destroyed, expected;
    } cases[] = {
        {"active and enabled", true, true, true, false, true},
        {"inactive object", true, false, true, false, false},
        {"under an inactive ancestor", false, true, true, false, false},
        {"disabled behaviour", true, true, false, false, false},
        {"destroyed object", true, true, true, true, false},
    };
    for (const Case& c : cases)
    {
        Journal().clear();
        // Each row builds its own pair, because the flags and the destruction of one row would
        // otherwise spoil the next.
        VE::GameObject* top = world.NewGameObject("Top");
        VE::GameObject* go = world.NewGameObject("Target", top);
        auto* handler = world.Add<Handler>(go);
        handler->set_enabled(c.enabled);
        go->SetActive(c.selfActive);
        // The ancestor is switched separately from the target. In the third row the target's own
        // flag is true and only Top is inactive, so checking the object's own flag would wrongly
        // deliver the event.
        top->SetActive(c.ancestorActive);
        if (c.destroyed)
            VE::EngineObject::DestroyImmediate(go);
        // In the last row go still points to the destroyed object, and the send has to answer
        // false without raising.
        EXPECT_EQ(EventDispatch::SendToTarget<IPointerDownTarget>(go, pointer, EventDispatch::pointerDownCall()),
                  c.expected)
            << c.what;
        EXPECT_EQ(Journal(), c.expected ? Lines{"Target:down"} : Lines{}) << c.what;
        EXPECT_EQ(EventDispatch::HasTargets<IPointerDownTarget>(go), c.expected) << c.what;
    }
    // A null target counts as having no handlers: the answer is false and nothing is raised.
    EXPECT_FALSE(EventDispatch::SendToTarget<IPointerDownTarget>(nullptr, pointer, EventDispatch::pointerDownCall()));
    EXPECT_FALSE(EventDispatch::HasTargets<IPointerDownTarget>(nullptr));

    // Eligibility itself: the kind, then the enabled state of behaviours.
    VE::GameObject* go = world.NewGameObject("Eligible");
    auto* handler = world.Add<Handler>(go);
    EXPECT_TRUE(EventDispatch::IsEligibleTarget<IPointerDownTarget>(handler));
    EXPECT_FALSE(EventDispatch::IsEligibleTarget<IPointerEnterTarget>(handler)) << "a kind it does not implement";
    EXPECT_FALSE(EventDispatch::IsEligibleTarget<IPointerDownTarget>(go->get_transform()));
    // Unlike a null target, a null last argument is an error of the caller and raises.
    EXPECT_EQ(apitest::ManagedExceptionOf(
                  [&] { EventDispatch::CollectTargets(ambrel::ClassOf<ISubmitTarget>(), go, nullptr); }),
              "ArgumentNullException");
}

TEST_F(EventDispatchTest, EveryHandlerOfTheObjectRunsInOrderAndAFailureIsContained)
{
    VE::GameObject* go = world.NewGameObject("Pair");
    auto* first = world.Add<Handler>(go);
    world.Add<Handler>(go);
    // The handler writes its journal line before it throws, which is why both lines appear below.
    first->throws = true;
    LogRecorder log;
    // The answer stays true although the first handler failed; its exception goes to the log once
    // and does not reach the caller.
    EXPECT_TRUE(EventDispatch::SendToTarget<ISubmitTarget>(go, plain, EventDispatch::submitCall()));
    EXPECT_EQ(Journal(), (Lines{"Pair:submit", "Pair:submit"})) << "the second runs after the first threw";
    EXPECT_EQ(log.Count("thrown in submit"), 1u);
}

TEST_F(EventDispatchTest, DeliveryUpTheHierarchyStopsAtTheNearestHandler)
{
    VE::GameObject* root = world.NewGameObject("Root");
    VE::GameObject* parent = world.NewGameObject("Parent", root);
    // Child has no handler, so the walk has to climb. Both Parent and Root could receive the
    // event, which shows that it stops at the first one found.
    VE::GameObject* child = world.NewGameObject("Child", parent);
    world.Add<Handler>(root);
    world.Add<Handler>(parent);
    EXPECT_EQ(EventDispatch::SendUpHierarchy<IPointerDownTarget>(child, pointer, EventDispatch::pointerDownCall()),
              parent);
    EXPECT_EQ(Journal(), Lines{"Parent:down"}) << "nothing above the handler";
    EXPECT_EQ(EventDispatch::FindTargetUpHierarchy<IPointerDownTarget>(child), parent);
    // The search includes the object it starts from.
    EXPECT_EQ(EventDispatch::FindTargetUpHierarchy<IPointerDownTarget>(parent), parent);
    EXPECT_EQ(EventDispatch::FindTargetUpHierarchy<IPointerDownTarget>(nullptr), nullptr);
    EXPECT_EQ(EventDispatch::FindTargetUpHierarchy<IPointerEnterTarget>(child), nullptr);
    // Handler does not implement the enter kind, so the walk passes Parent and Root, runs off the
    // top and returns null.
    EXPECT_EQ(EventDispatch::SendUpHierarchy<IPointerEnterTarget>(child, pointer, EventDispatch::pointerEnterCall()),
              nullptr);

    ambrel::List* chain = ambrel::NewList(VE::ManagedClassOf<VE::Transform>());
    EventDispatch::CollectAncestorChain(child, chain);
    ASSERT_EQ(chain->size, 3);
    EXPECT_EQ(ambrel::ListGet(chain, 0), child->get_transform()) << "nearest first";
    EXPECT_EQ(ambrel::ListGet(chain, 2), root->get_transform());
    // The list is emptied before it is filled. With a null start nothing is added, so the size is
    // 0 and not the 3 left by the call above.
    EventDispatch::CollectAncestorChain(nullptr, chain);
    EXPECT_EQ(chain->size, 0);
}

TEST_F(EventDispatchTest, APointerKindWithAPlainRecordLogsPerHandlerAndCallsNone)
{
    VE::GameObject* go = world.NewGameObject("Pair");
    world.Add<Handler>(go);
    world.Add<Handler>(go);
    LogRecorder log;
    // True means that eligible handlers were found, not that any of them accepted the record. The
    // type check sits in the standard call and runs once per handler, hence two messages for the
    // two handlers.
    EXPECT_TRUE(EventDispatch::SendToTarget<IPointerClickTarget>(go, plain, EventDispatch::pointerClickCall()))
        << "handlers exist";
    EXPECT_EQ(Journal(), Lines{});
    EXPECT_EQ(log.Count("Invalid type: VeltoEngine.UI.UIEventData passed to event expecting "
                        "VeltoEngine.UI.PointerEventRecord"),
              2u);
    // The move kind wants a navigation record; the plain kinds take any.
    Journal().clear();
    // A pointer record is not a navigation record, so neither move handler is called and the
    // journal below holds only the two select lines.
    EXPECT_TRUE(EventDispatch::SendToTarget<IMoveTarget>(go, pointer, EventDispatch::moveCall()));
    EXPECT_TRUE(EventDispatch::SendToTarget<ISelectTarget>(go, pointer, EventDispatch::selectCall()));
    EXPECT_EQ(Journal(), (Lines{"Pair:select", "Pair:select"}));
    EXPECT_EQ(apitest::ManagedExceptionOf([] { EventDispatch::RequireEventData<PointerEventRecord>(nullptr); }),
              "NullReferenceException");
}

// The function a game supplies for its own kind. The closure given to HandlerCall::New comes back
// as the first argument. The handler arrives as a plain object, so the cast holds only while every
// receiver of IGameKind in these tests is a GameKindHandler.
void CallGameKind(ambrel::Object* closure, ambrel::Object* handler, UIEventData* record)
{
    Journal().push_back(std::string("closure ") + (closure != nullptr ? "given" : "none"));
    static_cast<GameKindHandler*>(handler)->OnGameKind(record);
}

TEST_F(EventDispatchTest, TheGamesOwnKindsTravelWithTheirOwnCallsAndNoRecord)
{
    VE::GameObject* parent = world.NewGameObject("Menu");
    VE::GameObject* child = world.NewGameObject("Item", parent);
    world.Add<GameKindHandler>(parent);
    world.Add<Handler>(child);
    // The type argument ties the call to the kind. Item does have a Handler, but not one of this
    // kind, so the walk goes past it to Menu. The null record is passed on unchanged.
    HandlerCall* call = HandlerCall::New<IGameKind>(&CallGameKind, ambrel::NewString("closure"));
    EXPECT_EQ(EventDispatch::SendUpHierarchy<IGameKind>(child, nullptr, call), parent);
    EXPECT_EQ(Journal(), (Lines{"closure given", "Menu:game (no record)"}));
}

// The outer walk goes from Leaf up to Middle, whose pointer-down handler
// walks another chain (Other -> Top) with the submit kind.
VE::GameObject* gOther = nullptr;
// The hook returns nothing, so the inner walk's answer is left here for the test body to check.
VE::GameObject* gInnerResult = nullptr;
// Runs inside every handler operation, so it acts only on "down" and only while gOther is set. The
// submit it sends makes Top's handler run the hook again, and that second run returns at the first
// check.
void WalkAnotherChain(Handler*, const char* operation)
{
    if (std::string(operation) != "down" || gOther == nullptr)
        return;
    VE::GameObject* start = gOther;
    // Cleared before the send, so the inner walk can start only once.
    gOther = nullptr;
    gInnerResult = EventDispatch::SendUpHierarchy<ISubmitTarget>(start, nullptr, EventDispatch::submitCall());
}

TEST_F(EventDispatchTest, AWalkStartedInsideAHandlerLeavesTheOuterWalksTargets)
{
    VE::GameObject* top = world.NewGameObject("Top");
    VE::GameObject* other = world.NewGameObject("Other", top);
    VE::GameObject* root = world.NewGameObject("Root");
    VE::GameObject* middle = world.NewGameObject("Middle", root);
    VE::GameObject* leaf = world.NewGameObject("Leaf", middle);
    world.Add<Handler>(top);
    world.Add<Handler>(middle);
    gOther = other;
    gInnerResult = nullptr;
    // The outer walk passes Leaf and delivers to Middle, whose hook walks from Other to Top before
    // the outer call has returned. If the two walks shared one list of targets, the inner one
    // would overwrite the outer's and the answer could not be relied on to be Middle.
    gInsideHandler = &WalkAnotherChain;
    EXPECT_EQ(EventDispatch::SendUpHierarchy<IPointerDownTarget>(leaf, pointer, EventDispatch::pointerDownCall()),
              middle)
        << "the outer walk answers with its own target";
    EXPECT_EQ(gInnerResult, top);
    // Middle comes first because a handler writes its line before it runs the hook.
    EXPECT_EQ(Journal(), (Lines{"Middle:down", "Top:submit (no record)"}));
}
// destroys the game object named by gDoomed when a handler runs.
VE::GameObject* gDoomed = nullptr;
// Forgets the object once it is destroyed, so the hook destroys at most one object each time
// gDoomed is set.
void DestroyDoomed(Handler*, const char*)
{
    if (gDoomed != nullptr)
        VE::EngineObject::DestroyImmediate(gDoomed);
    gDoomed = nullptr;
}

TEST_F(EventDispatchTest, AHandlerThatDestroysItsObjectOrAnAncestorEndsTheWalkQuietly)
{
    struct Case
    {
        const char* name;
        int doomed; // 0 the handling object, 1 its parent, 2 the root
    } cases[] = {{"its own object", 0}, {"its parent", 1}, {"the root", 2}};
    for (const Case& c : cases)
    {
        VE::GameObject* root = world.NewGameObject("Root");
        VE::GameObject* parent = world.NewGameObject("Parent", root);
        VE::GameObject* handling = world.NewGameObject("Handling", parent);
        VE::GameObject* leaf = world.NewGameObject("Leaf", handling);
        world.Add<Handler>(handling);
        // Indexed by the row's number: 1 picks Parent, whose destruction also takes Handling and
        // Leaf with it while the walk is still under way.
        VE::GameObject* chain[] = {handling, parent, root};
        gDoomed = chain[c.doomed];
        gInsideHandler = &DestroyDoomed;
        Journal().clear();
        VE::GameObject* result = nullptr;
        // An empty message means that nothing was thrown. The helper returns the message, so the
        // walk's own answer has to leave the lambda through result.
        EXPECT_EQ(bindingtest::ExceptionMessage(
                      [&] {
                          result =
                              EventDispatch::SendUpHierarchy<ISubmitTarget>(leaf, plain, EventDispatch::submitCall());
                      }),
                  "")
            << c.name;
        // Compares only the pointers, since the object behind them may already be destroyed.
        EXPECT_EQ(result, handling) << c.name << ": the object that handled it, even when it is gone";
        EXPECT_EQ(Journal(), Lines{"Handling:submit"}) << c.name;
        // The hook is removed before the row's leftovers are destroyed, so it is active only
        // during the send.
        gInsideHandler = nullptr;
        // In the first two rows the root survives and is removed here. In the third the handler
        // has already destroyed it, which the conversion reports as false although the pointer is
        // not null.
        if (VE::EngineObject::op_Implicit(root))
            VE::EngineObject::DestroyImmediate(root);
    }
}
} // namespace
