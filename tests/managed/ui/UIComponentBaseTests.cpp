// The UI component base: the operational query over the enabled flag and
// the hierarchy's activity, the destroyed query, and hooks that derived
// components override and C++ callers reach through dispatch.
#include "managed/ui/UIComponentBase.h"
#include "tests/managed/ui/UITestSupport.h"

#include <gtest/gtest.h>

namespace basetest
{
using VeltoEngine::UI::UIComponentBase;

// Keeps every base hook.
struct PlainPart : UIComponentBase
{
};

// Overrides IsOperational and two hooks, calling the base first.
struct GatedPart : UIComponentBase
{
    // Set by the test. A false value refuses before the base is asked, whatever the enabled flag
    // and the hierarchy say.
    bool open;
    bool IsOperational() { return open && UIComponentBase::IsOperational(); }
    // Notes the call only after the base hook has returned, so an entry also shows that the base
    // part ran.
    void OnEnable()
    {
        UIComponentBase::OnEnable();
        uitest::Journal().push_back("enable");
    }
    void OnDisable()
    {
        UIComponentBase::OnDisable();
        uitest::Journal().push_back("disable");
    }
};
} // namespace basetest

AMBREL_MANAGED_NAME(basetest::PlainPart, "Tests", "PlainPart")
AMBREL_MANAGED_NAME(basetest::GatedPart, "Tests", "GatedPart")

AMBREL_REGISTER(UIBaseTestClasses)
{
    using namespace ambrel;
    // PlainPart lists no method, so a dispatched IsOperational finds no override here and ends in
    // the base.
    DefineClass<basetest::PlainPart>(uitest::kTestAssembly, "Tests", "PlainPart")
        .Parent("VeltoEngine.UI", "UIComponentBase");
    // IsOperational keeps the base's name and the virtual flag, so CallVirtual on the base member
    // can reach the override.
    DefineClass<basetest::GatedPart>(uitest::kTestAssembly, "Tests", "GatedPart")
        .Parent("VeltoEngine.UI", "UIComponentBase")
        .Field("open", &basetest::GatedPart::open)
        .Method<&basetest::GatedPart::IsOperational>("IsOperational", kMethodPublic | kMethodVirtual);
}

namespace
{
using namespace basetest;
using uitest::Journal;
namespace VE = VeltoEngine;

// The answer is the AND of three switches. The rows cover six of their eight combinations, and
// only the first, with all three on, expects true. Each row asks directly, by dispatch to a class
// without an override, and by dispatch to one with an override.
TEST(UIComponentBase, OperationalOnlyWhenEnabledAndActiveInTheHierarchy)
{
    uitest::UIWorld world;
    struct Case
    {
        bool parentActive, selfActive, enabled, expected;
    } cases[] = {
        {true, true, true, true},   {true, true, false, false},  {true, false, true, false},
        {false, true, true, false}, {false, false, true, false}, {false, true, false, false},
    };
    for (const Case& c : cases)
    {
        VE::GameObject* parent = world.NewGameObject("Parent");
        VE::GameObject* go = world.NewGameObject("Child", parent);
        auto* part = world.Add<PlainPart>(go);
        auto* gated = world.Add<GatedPart>(go);
        gated->open = true;
        part->set_enabled(c.enabled);
        gated->set_enabled(c.enabled);
        go->SetActive(c.selfActive);
        parent->SetActive(c.parentActive);
        const std::string what = std::string(c.parentActive ? "parent on, " : "parent off, ") +
                                 (c.selfActive ? "self on, " : "self off, ") + (c.enabled ? "enabled" : "disabled");
        EXPECT_EQ(part->IsOperational(), c.expected) << what;
        EXPECT_EQ(ambrel::CallVirtual<&UIComponentBase::IsOperational>(part), c.expected) << what;
        EXPECT_EQ(ambrel::CallVirtual<&UIComponentBase::IsOperational>(gated), c.expected) << what << " (override)";
        // With the gate shut the first row is the telling one: the base would still answer true
        // there, so false can only come from the override.
        gated->open = false;
        EXPECT_FALSE(ambrel::CallVirtual<&UIComponentBase::IsOperational>(gated)) << what << ": the override decides";
    }
}

TEST(UIComponentBase, DestroyedWhileTheReferenceIsStillHeld)
{
    uitest::UIWorld world;
    VE::GameObject* go = world.NewGameObject("Holder");
    auto* part = world.Add<PlainPart>(go);
    auto* other = world.Add<PlainPart>(go);
    EXPECT_FALSE(part->HasBeenDestroyed());
    // Destroys the component, not the object that carries it. part stays a readable pointer, and
    // the next line asks it about its own state.
    VE::EngineObject::DestroyImmediate(part);
    EXPECT_TRUE(part->HasBeenDestroyed());
    EXPECT_FALSE(other->HasBeenDestroyed()) << "only that component";
    VE::EngineObject::DestroyImmediate(go);
    EXPECT_TRUE(other->HasBeenDestroyed()) << "with its game object";
}

// Checks the hooks twice: first their declarations, twelve names that must each be a virtual
// method declared on the base, then their effect, by driving a GatedPart through enabling and
// disabling.
TEST(UIComponentBase, HooksAreVirtualMessagesThatDerivedComponentsOverride)
{
    uitest::UIWorld world;
    ambrel::Class* base = VE::ManagedClassOf<UIComponentBase>();
    const char* hooks[] = {"Awake",
                           "OnEnable",
                           "Start",
                           "OnDisable",
                           "OnDestroy",
                           "IsOperational",
                           "OnRectTransformDimensionsChange",
                           "OnBeforeTransformParentChanged",
                           "OnTransformParentChanged",
                           "OnDidApplyAnimationProperties",
                           "OnCanvasGroupChanged",
                           "OnCanvasHierarchyChanged"};
    for (const char* hook : hooks)
    {
        const ambrel::Method* m = VeltoEngine::UI::DeclaredMethod(base, hook, 0);
        // Stops the test at a hook that is not found, because the next line reads m->flags.
        ASSERT_NE(m, nullptr) << hook;
        EXPECT_TRUE(m->flags & ambrel::kMethodVirtual) << hook;
    }
    // The engine's life cycle reaches the override.
    VE::GameObject* go = world.NewGameObject("Gated");
    auto* gated = world.Add<GatedPart>(go);
    // Adding the component has already noted enable. Clearing the flag, setting it again and
    // switching the object off add disable, enable and disable, in that order.
    gated->set_enabled(false);
    gated->set_enabled(true);
    go->SetActive(false);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"enable", "disable", "enable", "disable"}));
}
} // namespace
