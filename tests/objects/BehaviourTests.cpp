// Behaviours: the enabled rule, and the update lists keyed by execution order
// that stay safe while behaviours join and leave during a pass.
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "tests/objects/ObjectTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace objects_test;
using Velto::GameObject;

namespace
{
// Drives the behaviour managers with small test behaviours and compares the log of their calls
// with the expected order. Behaviours join the managers when attached to an active game object,
// and leave or rejoin as they are enabled, disabled or destroyed. A hook on a behaviour's update
// can change the list in the middle of a pass, or start another pass inside it. Those hooks reach
// their target through the shared gOther, which must be set before the pass starts.
TestBehaviour& AddBehaviour(GameObject& go, int order)
{
    TestBehaviour* behaviour = NewObject<TestBehaviour>();
    // Attaching registers the behaviour with the managers, which sort by this value, so it has to
    // be set first.
    behaviour->executionOrder = order;
    go.AttachComponent(*behaviour);
    return *behaviour;
}

// Empties the shared call log before the pass, so the copy returned holds the calls of this pass
// alone, those of nested passes included.
std::vector<std::string> RunUpdate()
{
    TestBehaviour::Calls().clear();
    GetBehaviourManager().Update();
    return TestBehaviour::Calls();
}

// The hooks are plain functions that receive only the behaviour being updated, so the one they act
// on is passed through this pointer.
TestBehaviour* gOther = nullptr;
void EnableOther(TestBehaviour&)
{
    gOther->SetEnabled(true);
}
void DisableOther(TestBehaviour&)
{
    gOther->SetEnabled(false);
}
// Leaves the list and joins it again within one call. The behaviour ends up enabled as before but
// has lost its old place.
void ToggleOther(TestBehaviour&)
{
    gOther->SetEnabled(false);
    gOther->SetEnabled(true);
}
} // namespace

TEST(BehaviourEnabled, RunsOnlyWhileEnabledAndActiveAndTogglesOnce)
{
    GameObject& go = NewGameObject("B");
    TestBehaviour& b = AddBehaviour(go, 0);
    EXPECT_TRUE(b.IsAddedToManagers());
    EXPECT_EQ(b.registerCount, 1);
    b.SetEnabled(true);
    EXPECT_EQ(b.registerCount, 1) << "enabling an enabled behaviour does nothing";

    go.SetActive(false);
    EXPECT_FALSE(b.IsAddedToManagers());
    EXPECT_EQ(b.unregisterCount, 1);
    b.SetEnabled(false);
    EXPECT_FALSE(b.GetEnabled());
    EXPECT_EQ(b.unregisterCount, 1) << "an inactive game object's behaviour only stores the flag";
    // Still inactive, so this too only stores the flag. The second registration comes from
    // SetActive(true) below.
    b.SetEnabled(true);
    EXPECT_EQ(b.registerCount, 1);
    go.SetActive(true);
    EXPECT_EQ(b.registerCount, 2) << "reactivation wakes it with mode 8 and it rejoins";
    EXPECT_EQ(RunUpdate(), std::vector<std::string>{"Update:B"});
    DestroyNow(&go);
    EXPECT_TRUE(RunUpdate().empty());
}

TEST(BehaviourManagers, OrderByExecutionOrderThenJoiningOrder)
{
    GameObject& late = NewGameObject("late");
    GameObject& early = NewGameObject("early");
    GameObject& second = NewGameObject("second");
    AddBehaviour(late, 0);
    AddBehaviour(early, -100);
    AddBehaviour(second, 0);
    EXPECT_EQ(RunUpdate(), (std::vector<std::string>{"Update:early", "Update:late", "Update:second"}));
    // RunUpdate covers one manager only, so the log is cleared by hand here and then collects the
    // calls of three managers in a row.
    TestBehaviour::Calls().clear();
    GetFixedBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    GetUpdateManager().Update();
    // The six entries come from the fixed and late managers; GetUpdateManager adds none for these
    // behaviours.
    EXPECT_EQ(TestBehaviour::Calls(),
              (std::vector<std::string>{"FixedUpdate:early", "FixedUpdate:late", "FixedUpdate:second",
                                        "LateUpdate:early", "LateUpdate:late", "LateUpdate:second"}));
    DestroyNow(&late);
    DestroyNow(&early);
    DestroyNow(&second);
}

// Each case runs two passes: the first with the hook changing the list under way, the second
// without it to show the list that was left behind.
TEST(BehaviourManagers, JoiningAndLeavingDuringAPassTakeEffectSafely)
{
    struct Case
    {
        const char* name;
        void (*action)(TestBehaviour&);
        bool otherStartsEnabled;
        std::vector<std::string> firstPass;
        std::vector<std::string> secondPass;
    };
    const Case cases[] = {
        {"enabled during a pass runs in the next",
         &EnableOther,
         false,
         {"Update:caller"},
         {"Update:caller", "Update:other"}},
        {"disabled before its turn is skipped", &DisableOther, true, {"Update:caller"}, {"Update:caller"}},
        {"toggled before its turn goes last next time",
         &ToggleOther,
         true,
         {"Update:caller", "Update:third"},
         {"Update:caller", "Update:third", "Update:other"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& go = NewGameObject("caller");
        GameObject& otherGO = NewGameObject("other");
        GameObject& thirdGO = NewGameObject("third");
        TestBehaviour& caller = AddBehaviour(go, 0);
        TestBehaviour& other = AddBehaviour(otherGO, 0);
        // The case's name decides whether a third behaviour exists, so a toggle case must keep the
        // word "toggled". Without a third one, moving to the end could not be told from staying in
        // place.
        if (std::string(c.name).find("toggled") != std::string::npos)
            AddBehaviour(thirdGO, 0);
        // A new behaviour starts enabled and has already joined, so false takes it out again
        // before the first pass.
        other.SetEnabled(c.otherStartsEnabled);
        gOther = &other;
        caller.onUpdate = c.action;
        EXPECT_EQ(RunUpdate(), c.firstPass);
        // Left in place, the hook would change the list again during the second pass.
        caller.onUpdate = nullptr;
        EXPECT_EQ(RunUpdate(), c.secondPass);
        DestroyNow(&go);
        DestroyNow(&otherGO);
        DestroyNow(&thirdGO);
    }
}

// A pass fetches ahead from what the last pass met; behaviours destroyed,
// added or reordered since must not change what runs, or in which order.
TEST(BehaviourManagers, PassesAfterTheListChangedRunTheLiveBehavioursInOrder)
{
    std::vector<GameObject*> objects;
    // Everything here has execution order 0, so the order of joining is the running order and the
    // objects vector can serve as the model of the list.
    auto add = [&](const std::string& name)
    {
        GameObject& go = NewGameObject(name.c_str());
        AddBehaviour(go, 0);
        objects.push_back(&go);
    };
    // Reads names from the live game objects, so destroyed ones must be erased from the vector
    // before this is called.
    auto expected = [&]
    {
        std::vector<std::string> names;
        for (GameObject* go : objects)
            names.push_back("Update:" + std::string(go->GetName()));
        return names;
    };
    for (int i = 0; i < 40; ++i)
        add("b" + std::to_string(i));
    EXPECT_EQ(RunUpdate(), expected());
    EXPECT_EQ(RunUpdate(), expected());
    // Every third one goes, and more come than the last pass held.
    for (size_t i = objects.size(); i-- > 0;)
    {
        if (i % 3 == 0)
        {
            DestroyNow(objects[i]);
            objects.erase(objects.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // 26 and 30 make 56, more than the 40 of the last pass.
    for (int i = 0; i < 30; ++i)
        add("c" + std::to_string(i));
    EXPECT_EQ(RunUpdate(), expected());
    EXPECT_EQ(RunUpdate(), expected());
    // One in the middle leaves and rejoins: it moves to the end.
    TestBehaviour* moved = objects[10]->QueryComponent<TestBehaviour>();
    ASSERT_NE(moved, nullptr);
    moved->SetEnabled(false);
    moved->SetEnabled(true);
    // Makes the same move in the model: index 10 goes to the back and the later ones shift down by
    // one.
    std::rotate(objects.begin() + 10, objects.begin() + 11, objects.end());
    EXPECT_EQ(RunUpdate(), expected());
    // Down to a few, then none.
    while (objects.size() > 3)
    {
        DestroyNow(objects.back());
        objects.pop_back();
    }
    EXPECT_EQ(RunUpdate(), expected());
    for (GameObject* go : objects)
        DestroyNow(go);
    objects.clear();
    EXPECT_TRUE(RunUpdate().empty());
}

// A pass started from inside a pass (the first one's position kept): it runs
// what the outer pass has visited and what joined, and the outer pass goes
// on with the rest.
TEST(BehaviourManagers, APassStartedFromAnUpdateRunsWhatTheOuterOneVisitedAndWhatJoined)
{
    struct Case
    {
        size_t starter; // the behaviour (of a, b, c) whose first Update enables d and starts a pass
        std::vector<std::string> first;
        std::vector<std::string> second;
    };
    // With b as the starter, the outer pass has run a and b when the inner one runs a, b and the
    // newly joined d; the outer pass then resumes with c. So d stands before c from then on. With
    // c as the starter nothing is left for the outer pass, and d comes last.
    const Case cases[] = {
        {1,
         {"Update:a", "Update:b", "Update:a", "Update:b", "Update:d", "Update:c"},
         {"Update:a", "Update:b", "Update:d", "Update:c"}},
        {2,
         {"Update:a", "Update:b", "Update:c", "Update:a", "Update:b", "Update:c", "Update:d"},
         {"Update:a", "Update:b", "Update:c", "Update:d"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.starter);
        std::vector<GameObject*> objects;
        std::vector<TestBehaviour*> behaviours;
        for (const char* name : {"a", "b", "c", "d"})
        {
            objects.push_back(&NewGameObject(name));
            behaviours.push_back(&AddBehaviour(*objects.back(), 0));
        }
        behaviours[3]->SetEnabled(false);
        gOther = behaviours[3];
        static bool nested;
        // The static outlives a case, so it is reset here or the second case would never start its
        // inner pass.
        nested = false;
        behaviours[c.starter]->onUpdate = [](TestBehaviour&)
        {
            if (nested)
                return;
            // Set before the inner pass, which visits the starter again; otherwise each visit
            // would start another pass without end.
            nested = true;
            gOther->SetEnabled(true);
            GetBehaviourManager().Update();
        };
        EXPECT_EQ(RunUpdate(), c.first);
        behaviours[c.starter]->onUpdate = nullptr;
        EXPECT_EQ(RunUpdate(), c.second) << "the joined one stays where the inner pass put it";
        for (GameObject* go : objects)
            DestroyNow(go);
    }
}
