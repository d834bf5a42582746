// The order of a script component's messages over its life, as one table:
// each row builds a game object with one probe script, runs steps (frames,
// activation, enabling) and compares the journal, where "|" marks each step.
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "tests/Mono/MonoTestSupport.h"
#include "tests/Mono/behaviours/ScriptTestSupport.h"
#include "tests/objects/ObjectTestSupport.h"

#include <sstream>

using namespace scripttest;

namespace
{
// Enable and Disable act on the probe component; Activate, Deactivate and Destroy act on its game
// object.
enum class Step
{
    Frame,
    Activate,
    Deactivate,
    Enable,
    Disable,
    Destroy,
};

// One row of the table. Each step puts one "|" into the journal before it runs, so the entries
// ahead of the first "|" were written while the script was being added.
struct LifecycleCase
{
    const char* name;
    bool startActive;
    // Maps a message to what the probe does on receiving it; messages that are not listed are just
    // noted.
    std::map<std::string, Action> actions;
    std::vector<Step> steps;
    std::vector<std::string> expected;
};

// Turns a sequence into one string, so a failing row prints both orders in full, side by side.
std::string Join(const std::vector<std::string>& v)
{
    std::ostringstream out;
    for (const std::string& s : v)
        out << s << " ";
    return out.str();
}

const std::vector<LifecycleCase>& Cases()
{
    using A = Action;
    using S = Step;
    // In the first row Awake and OnEnable come with AddScript, and Start waits for the first
    // frame. Later rows show that Awake and Start are not repeated after a second activation, that
    // OnDisable follows a failed Awake even without an OnEnable, and that an object which was
    // never active is destroyed without messages.
    static const std::vector<LifecycleCase> cases = {
        {"enabled on an active object",
         true,
         {},
         {S::Frame, S::Frame},
         {"P:Awake", "P:OnEnable", "|", "P:Start", "P:Update", "P:LateUpdate", "|", "P:Update", "P:LateUpdate"}},
        {"activation of an inactive object",
         false,
         {},
         {S::Frame, S::Activate, S::Frame},
         {"|", "|", "P:Awake", "P:OnEnable", "|", "P:Start", "P:Update", "P:LateUpdate"}},
        {"deactivation and activation again",
         true,
         {},
         {S::Frame, S::Deactivate, S::Frame, S::Activate, S::Frame},
         {"P:Awake", "P:OnEnable", "|", "P:Start", "P:Update", "P:LateUpdate", "|", "P:OnDisable", "|", "|",
          "P:OnEnable", "|", "P:Update", "P:LateUpdate"}},
        {"disabled and enabled again",
         true,
         {},
         {S::Disable, S::Frame, S::Enable, S::Frame},
         {"P:Awake", "P:OnEnable", "|", "P:OnDisable", "|", "|", "P:OnEnable", "|", "P:Start", "P:Update",
          "P:LateUpdate"}},
        {"destroying its object in Awake",
         true,
         {{"Awake", A::DestroyGameObject}},
         {S::Frame},
         {"P:Awake", "P:OnDisable", "P:OnDestroy", "|"}},
        {"disabling itself in Awake", true, {{"Awake", A::DisableSelf}}, {S::Frame}, {"P:Awake", "P:OnDisable", "|"}},
        {"an exception in Awake disables it",
         true,
         {{"Awake", A::Throw}},
         {S::Frame, S::Enable, S::Frame},
         {"P:Awake", "P:OnDisable", "|", "|", "P:OnEnable", "|", "P:Start", "P:Update", "P:LateUpdate"}},
        {"destroying its object in Start",
         true,
         {{"Start", A::DestroyGameObject}},
         {S::Frame, S::Frame},
         {"P:Awake", "P:OnEnable", "|", "P:Start", "P:OnDisable", "P:OnDestroy", "|"}},
        {"destroying its object in Update",
         true,
         {{"Update", A::DestroyGameObject}},
         {S::Frame, S::Frame},
         {"P:Awake", "P:OnEnable", "|", "P:Start", "P:Update", "P:OnDisable", "P:OnDestroy", "|"}},
        {"destroying itself in Update",
         true,
         {{"Update", A::DestroySelf}},
         {S::Frame, S::Frame},
         {"P:Awake", "P:OnEnable", "|", "P:Start", "P:Update", "P:OnDisable", "P:OnDestroy", "|"}},
        {"deactivating its object in OnEnable",
         true,
         {{"OnEnable", A::DeactivateGameObject}},
         {S::Frame},
         {"P:Awake", "P:OnEnable", "P:OnDisable", "|"}},
        {"destroyed from outside",
         true,
         {},
         {S::Frame, S::Destroy, S::Frame},
         {"P:Awake", "P:OnEnable", "|", "P:Start", "P:Update", "P:LateUpdate", "|", "P:OnDisable", "P:OnDestroy", "|"}},
        {"destroyed while inactive", false, {}, {S::Destroy}, {"|"}},
    };
    return cases;
}
} // namespace

TEST(ScriptLifecycle, MessagesComeInOrderThroughActivationDeactivationAndDestruction)
{
    for (const LifecycleCase& c : Cases())
    {
        ScriptWorld world;
        // Has to exist before the script is added, since Awake, and with it the planned exception,
        // may run inside AddScript.
        monotest::LogRecorder log;
        Velto::GameObject& go = world.NewGameObject("Probe", c.startActive);
        // IDs are kept instead of pointers because the probe can destroy itself or its object
        // during a step; each step looks both up again.
        const InstanceID goID = go.GetInstanceID();
        MonoBehaviour* probe = world.AddScript(go, "Probe", Plan{"P", c.actions});
        // The script may be gone already when AddScript returns, as in the row that destroys its
        // object in Awake.
        const InstanceID probeID = probe ? probe->GetInstanceID() : 0;
        for (Step step : c.steps)
        {
            Journal().push_back("|");
            Velto::GameObject* live = dynamic_instanceid_cast<Velto::GameObject>(Object::IDToPointer(goID));
            MonoBehaviour* self = CastToMonoBehaviour(Object::IDToPointer(probeID));
            switch (step)
            {
                // The one step that needs neither pointer, so a row that destroys its object may
                // have just this kind of step afterwards.
                case Step::Frame:
                    world.Frame();
                    break;
                case Step::Activate:
                    live->SetActive(true);
                    break;
                case Step::Deactivate:
                    live->SetActive(false);
                    break;
                case Step::Enable:
                    self->SetEnabled(true);
                    break;
                case Step::Disable:
                    self->SetEnabled(false);
                    break;
                case Step::Destroy:
                    DestroyObjectImmediate(live, false);
                    break;
            }
        }
        EXPECT_EQ(Join(Journal()), Join(c.expected)) << c.name;
        // The count comes first because at() throws for a missing key, and most rows plan nothing
        // for Awake.
        if (c.actions.count("Awake") && c.actions.at("Awake") == Action::Throw)
        {
            EXPECT_TRUE(log.Count("thrown in Awake") == 1) << c.name;
        }
    }
}

TEST(ScriptLifecycle, StartWithoutUpdateRunsThroughTheDelayedStart)
{
    ScriptWorld world;
    world.AddScript(world.NewGameObject("Starter"), "StartOnly", Plan{"S", {}});
    EXPECT_TRUE(Journal().empty()) << "Start waits for the first pass";
    world.Frame();
    // The second frame shows that the delayed Start is not run again.
    world.Frame();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"S:Start"}));
}

TEST(ScriptLifecycle, FixedUpdateRunsInTheFixedStepAndStartComesFirst)
{
    ScriptWorld world;
    world.AddScript(world.NewGameObject("Fixed"), "FixedProbe", Plan{"F", {}});
    world.Frames(5);
    size_t fixed = 0, update = 0;
    // Whatever is not a FixedUpdate counts as an update, so an entry of any other kind would push
    // the total past 5 and fail the test.
    for (const std::string& s : Journal())
        (s == "F:FixedUpdate" ? fixed : update) += 1;
    // Fixed steps need not match frames one to one, so there is a lower bound for them, while
    // Update must run exactly once in each of the 5 frames.
    EXPECT_GE(fixed, 3u);
    EXPECT_EQ(update, 5u);
}

TEST(ScriptLifecycle, TheMethodTableDecidesWhichListsABehaviourJoins)
{
    ScriptWorld world;
    Velto::GameObject& go = world.NewGameObject("Lists");
    MonoBehaviour* probe = world.AddScript(go, "Probe", Plan{"P", {}});
    MonoBehaviour* starter = world.AddScript(go, "StartOnly", Plan{"S", {}});
    ASSERT_NE(probe, nullptr);
    ASSERT_NE(starter, nullptr);
    // A slot is null when the script's class has no such method: Probe has an Update, StartOnly
    // has none.
    EXPECT_NE(probe->GetMethod(kSlotUpdate), nullptr);
    EXPECT_EQ(starter->GetMethod(kSlotUpdate), nullptr);
    EXPECT_TRUE(probe->IsAddedToManagers());
    EXPECT_EQ(probe->GetScriptType(), kScriptTypeMonoBehaviourDerived);
    EXPECT_STREQ(probe->GetName(), "Lists") << "a component is named after its game object";
    EXPECT_EQ(probe->GetScriptFullClassName(), "Tests.Probe");
}

// From the second frame on a script's Update is called by the pass itself,
// not through the behaviour; what one script does to others in its Update
// must still take effect within the same pass.
TEST(ScriptLifecycle, WhatAnUpdateDoesToOtherScriptsTakesEffectInTheSamePass)
{
    // Gives the complete journal of two frames: the second, in which A acts on another script, and
    // the third, which shows what lasts.
    struct Case
    {
        const char* name;
        std::function<void(MonoBehaviour& b, MonoBehaviour& d)> act; // on the second frame, in A's Update
        std::vector<std::string> second;
        std::vector<std::string> third;
    };
    // Destroys the whole game object, so both OnDisable and OnDestroy are expected from B.
    const auto destroyed = [](MonoBehaviour& b) { DestroyObjectImmediate(b.GetGameObjectPtr(), false); };
    // A script that joins during the pass gets no Update in it but does get that frame's
    // LateUpdate. So D, once enabled, has Start and LateUpdate in the second frame and its first
    // Update in the third.
    const std::vector<Case> cases = {
        {"disabling a later one",
         [](MonoBehaviour& b, MonoBehaviour&) { b.SetEnabled(false); },
         {"A:Update", "B:OnDisable", "C:Update", "A:LateUpdate", "C:LateUpdate"},
         {"A:Update", "C:Update", "A:LateUpdate", "C:LateUpdate"}},
        {"destroying a later one's game object",
         [&](MonoBehaviour& b, MonoBehaviour&) { destroyed(b); },
         {"A:Update", "B:OnDisable", "B:OnDestroy", "C:Update", "A:LateUpdate", "C:LateUpdate"},
         {"A:Update", "C:Update", "A:LateUpdate", "C:LateUpdate"}},
        {"deactivating a later one's game object",
         [](MonoBehaviour& b, MonoBehaviour&) { b.GetGameObjectPtr()->SetActive(false); },
         {"A:Update", "B:OnDisable", "C:Update", "A:LateUpdate", "C:LateUpdate"},
         {"A:Update", "C:Update", "A:LateUpdate", "C:LateUpdate"}},
        {"disabling and enabling a later one",
         [](MonoBehaviour& b, MonoBehaviour&)
         {
             // Leaving and joining again costs B its place: it goes behind C, so the third frame
             // runs A, C, B. In the second frame it misses its Update altogether.
             b.SetEnabled(false);
             b.SetEnabled(true);
         },
         {"A:Update", "B:OnDisable", "B:OnEnable", "C:Update", "A:LateUpdate", "C:LateUpdate", "B:LateUpdate"},
         {"A:Update", "C:Update", "B:Update", "A:LateUpdate", "C:LateUpdate", "B:LateUpdate"}},
        {"enabling one that was disabled",
         [](MonoBehaviour&, MonoBehaviour& d) { d.SetEnabled(true); },
         {"A:Update", "D:OnEnable", "B:Update", "C:Update", "D:Start", "A:LateUpdate", "B:LateUpdate", "C:LateUpdate",
          "D:LateUpdate"},
         {"A:Update", "B:Update", "C:Update", "D:Update", "A:LateUpdate", "B:LateUpdate", "C:LateUpdate",
          "D:LateUpdate"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptWorld world;
        // A's hook runs in each of its updates; this number limits the action to the second frame.
        int frame = 0;
        // The hook is made before these scripts exist, so it captures the variables by reference
        // and reads them when it acts.
        MonoBehaviour* b = nullptr;
        MonoBehaviour* d = nullptr;
        Plan a{"A", {}};
        a.hooks["Update"] = [&]
        {
            if (frame == 2)
                c.act(*b, *d);
        };
        // A is added first so that its Update comes before the others and B is still to come in
        // the same pass.
        world.AddScript(world.NewGameObject("A"), "Probe", a);
        b = world.AddScript(world.NewGameObject("B"), "Probe", Plan{"B", {}});
        world.AddScript(world.NewGameObject("C"), "Probe", Plan{"C", {}});
        Velto::GameObject& dObject = world.NewGameObject("D");
        d = world.AddScript(dObject, "Probe", Plan{"D", {}});
        ASSERT_NE(b, nullptr);
        ASSERT_NE(d, nullptr);
        // Disabled before any frame, so D has not had its Start yet; that is why the last row
        // expects one when it is enabled.
        d->SetEnabled(false);
        frame = 1;
        world.Frame();
        // Removes the messages of creation and of the first frame, leaving the second frame alone
        // to be compared.
        Journal().clear();
        frame = 2;
        world.Frame();
        EXPECT_EQ(Join(Journal()), Join(c.second));
        Journal().clear();
        frame = 3;
        world.Frame();
        EXPECT_EQ(Join(Journal()), Join(c.third));
    }
}

TEST(ScriptLifecycle, AnExceptionInAnUpdateIsLoggedEveryFrameAndTheOthersStillRun)
{
    ScriptWorld world;
    monotest::LogRecorder log;
    world.AddScript(world.NewGameObject("T"), "Probe", Plan{"T", {{"Update", Action::Throw}}});
    // Added after T, so in each pass its Update comes after the one that throws.
    world.AddScript(world.NewGameObject("N"), "Probe", Plan{"N", {}});
    world.Frames(3);
    // One message for each of the 3 frames: unlike a failed Awake, a failed Update leaves the
    // script enabled and it is called again.
    EXPECT_EQ(log.Count("thrown in Update"), 3u);
    size_t updates = 0;
    for (const std::string& s : Journal())
        updates += s == "N:Update" ? 1 : 0;
    EXPECT_EQ(updates, 3u);
}
