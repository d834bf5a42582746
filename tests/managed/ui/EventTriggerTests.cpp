// The event trigger: each handler kind forwards to the entries of its
// stored kind value, every matching entry fires in order, an empty trigger
// still counts as a handler, and a callback that shortens the list ends the
// walk with a logged error.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/EventTrigger.h"
#include "tests/managed/ui/UITestClasses.h"

#include <functional>
#include <gtest/gtest.h>

namespace triggertest
{
using namespace VeltoEngine::UI;

// The receiver of the entries' callbacks. It is a managed object because a callback is bound to a
// target object and a managed method, so it needs the class registration below.
struct Listener : ambrel::Object
{
    ambrel::String* label;
    EventTrigger* shorten; // removes the trigger's last entry when set

    void OnEvent(UIEventData* record)
    {
        // Written before the list is changed, so the journal holds this call whatever the removal
        // leads to. The suffix makes a missing event record visible as a label that doesn't match.
        uitest::Journal().push_back(ambrel::StringToUTF8(label) + (record != nullptr ? "" : " (no record)"));
        // Takes the last entry, wherever the running one stands. The list must not be empty, since
        // the index would then be -1.
        if (shorten != nullptr)
            ambrel::ListRemoveAt(shorten->get_triggers(), shorten->get_triggers()->size - 1);
    }
};
} // namespace triggertest

// The same namespace and class name are passed to DefineClass below, so a rename has to change
// both.
AMBREL_MANAGED_NAME(triggertest::Listener, "Tests", "TriggerListener")

AMBREL_REGISTER(UITriggerTestClasses)
{
    using namespace ambrel;
    // AddEntry looks up "OnEvent" by this registered name and its single parameter, so the name
    // and the signature have to stay in step with that lookup.
    DefineClass<triggertest::Listener>(uitest::kTestAssembly, "Tests", "TriggerListener")
        .Field("label", &triggertest::Listener::label)
        .Field("shorten", &triggertest::Listener::shorten)
        .Method<&triggertest::Listener::OnEvent>("OnEvent");
}

namespace
{
using namespace uitest;
using triggertest::Listener;
using Lines = std::vector<std::string>;

// The fixture keeps one event record for each record type the calls take: a pointer record for
// pointer, drag, drop and scroll events, a navigation record for moves, and a plain one for the
// selection, submit and cancel events. Each is tied to the same system.
class EventTriggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        system = world.Add<EventSystem>(world.NewGameObject("Events"));
        pointer = static_cast<PointerEventRecord*>(ambrel::NewObject(VE::ManagedClassOf<PointerEventRecord>()));
        pointer->Ctor(system);
        navigation = static_cast<NavigationEventData*>(ambrel::NewObject(VE::ManagedClassOf<NavigationEventData>()));
        navigation->Ctor(system);
        plain = static_cast<UIEventData*>(ambrel::NewObject(VE::ManagedClassOf<UIEventData>()));
        plain->Ctor(system);
        // Last in the set-up, so that a test sees only the lines of its own events.
        Journal().clear();
    }

    // An entry of the kind whose callback notes the label.
    TriggerEntry* AddEntry(EventTrigger* trigger, TriggerKind kind, const char* label, EventTrigger* shorten = nullptr)
    {
        auto* entry = static_cast<TriggerEntry*>(ambrel::NewObject(VE::ManagedClassOf<TriggerEntry>()));
        // NewObject is followed by an explicit constructor call. It creates the callback to which
        // the listener is added further down, and sets the kind to PointerClick, which the next
        // line replaces.
        entry->Ctor();
        entry->set_kind(kind);
        auto* listener = static_cast<Listener*>(ambrel::NewObject(VE::ManagedClassOf<Listener>()));
        listener->label = ambrel::NewString(label);
        listener->shorten = shorten;
        ambrel::Class* action = VE::Events::EventActionClass({VE::ManagedClassOf<UIEventData>()});
        // Found by name and parameter count. The action class above takes one UIEventData, which
        // matches the one parameter of OnEvent.
        const ambrel::Method* method = VeltoEngine::UI::DeclaredMethod(listener->klass, "OnEvent", 1);
        entry->get_callback()->AddListener(VE::Events::NewEventAction(action, listener, method));
        // Appended at the end, so the order of the AddEntry calls is the order in which matching
        // entries fire. The getter also creates the list for a trigger that has none yet.
        ambrel::ListAdd(trigger->get_triggers(), entry);
        return entry;
    }

    // Declared ahead of the pointers, which own nothing.
    UIWorld world;
    EventSystem* system = nullptr;
    PointerEventRecord* pointer = nullptr;
    NavigationEventData* navigation = nullptr;
    UIEventData* plain = nullptr;
};

TEST_F(EventTriggerTest, EachHandlerKindFiresTheEntriesOfItsStoredValue)
{
    VE::GameObject* go = world.NewGameObject("Trigger");
    auto* trigger = world.Add<EventTrigger>(go);
    // One entry for each value from 0 to 16, labelled with its own number. A call that reaches the
    // wrong kind then shows another number, and one that reaches two kinds shows two lines.
    for (int32_t value = 0; value <= 16; ++value)
        AddEntry(trigger, TriggerKind(value), std::to_string(value).c_str());
    // The standard call of each kind, in the dispatch order, and the stored
    // value it must reach.
    struct Case
    {
        const char* kind;
        std::function<bool()> send;
        const char* value;
    } cases[] = {
        {"enter",
         [&]
         { return EventDispatch::SendToTarget<IPointerEnterTarget>(go, pointer, EventDispatch::pointerEnterCall()); },
         "0"},
        {"exit",
         [&] { return EventDispatch::SendToTarget<IPointerExitTarget>(go, pointer, EventDispatch::pointerExitCall()); },
         "1"},
        {"down",
         [&] { return EventDispatch::SendToTarget<IPointerDownTarget>(go, pointer, EventDispatch::pointerDownCall()); },
         "2"},
        {"up",
         [&] { return EventDispatch::SendToTarget<IPointerUpTarget>(go, pointer, EventDispatch::pointerUpCall()); },
         "3"},
        {"click",
         [&]
         { return EventDispatch::SendToTarget<IPointerClickTarget>(go, pointer, EventDispatch::pointerClickCall()); },
         "4"},
        {"potential drag",
         [&]
         { return EventDispatch::SendToTarget<IPotentialDragTarget>(go, pointer, EventDispatch::potentialDragCall()); },
         "12"},
        {"begin drag",
         [&] { return EventDispatch::SendToTarget<IBeginDragTarget>(go, pointer, EventDispatch::beginDragCall()); },
         "13"},
        {"drag", [&] { return EventDispatch::SendToTarget<IDragTarget>(go, pointer, EventDispatch::dragCall()); }, "5"},
        {"end drag",
         [&] { return EventDispatch::SendToTarget<IEndDragTarget>(go, pointer, EventDispatch::endDragCall()); }, "14"},
        {"drop", [&] { return EventDispatch::SendToTarget<IDropTarget>(go, pointer, EventDispatch::dropCall()); }, "6"},
        {"scroll", [&] { return EventDispatch::SendToTarget<IScrollTarget>(go, pointer, EventDispatch::scrollCall()); },
         "7"},
        {"update selected",
         [&]
         { return EventDispatch::SendToTarget<IUpdateSelectedTarget>(go, plain, EventDispatch::updateSelectedCall()); },
         "8"},
        {"select", [&] { return EventDispatch::SendToTarget<ISelectTarget>(go, plain, EventDispatch::selectCall()); },
         "9"},
        {"deselect",
         [&] { return EventDispatch::SendToTarget<IDeselectTarget>(go, plain, EventDispatch::deselectCall()); }, "10"},
        {"move", [&] { return EventDispatch::SendToTarget<IMoveTarget>(go, navigation, EventDispatch::moveCall()); },
         "11"},
        {"submit", [&] { return EventDispatch::SendToTarget<ISubmitTarget>(go, plain, EventDispatch::submitCall()); },
         "15"},
        {"cancel", [&] { return EventDispatch::SendToTarget<ICancelTarget>(go, plain, EventDispatch::cancelCall()); },
         "16"},
    };
    for (const Case& c : cases)
    {
        // Cleared for each kind, so the single expected line can only come from the call that
        // follows.
        Journal().clear();
        EXPECT_TRUE(c.send()) << c.kind;
        EXPECT_EQ(Journal(), Lines{c.value}) << c.kind;
    }
}

TEST_F(EventTriggerTest, ANewEntryFiresOnClickAndEveryMatchingEntryRunsInOrder)
{
    VE::GameObject* go = world.NewGameObject("Trigger");
    auto* trigger = world.Add<EventTrigger>(go);
    // Never added to the trigger; it is there just to show the state that the constructor leaves.
    auto* fresh = static_cast<TriggerEntry*>(ambrel::NewObject(VE::ManagedClassOf<TriggerEntry>()));
    fresh->Ctor();
    EXPECT_EQ(fresh->get_kind(), TriggerKind::PointerClick);
    ASSERT_NE(fresh->get_callback(), nullptr);
    AddEntry(trigger, TriggerKind::PointerClick, "first");
    AddEntry(trigger, TriggerKind::PointerDown, "down");
    AddEntry(trigger, TriggerKind::PointerClick, "second");
    // Index 1 is the "down" entry, the only one for that kind. The click entries on both sides of
    // it keep their callbacks.
    static_cast<TriggerEntry*>(ambrel::ListGet(trigger->get_triggers(), 1))->set_callback(nullptr);
    EXPECT_TRUE(EventDispatch::SendToTarget<IPointerClickTarget>(go, pointer, EventDispatch::pointerClickCall()));
    EXPECT_EQ(Journal(), (Lines{"first", "second"}));
    Journal().clear();
    // The result tells that the object had a handler for the event, not that an entry ran: it is
    // true here with an empty journal.
    EXPECT_TRUE(EventDispatch::SendToTarget<IPointerDownTarget>(go, pointer, EventDispatch::pointerDownCall()))
        << "an entry without a callback is skipped";
    EXPECT_EQ(Journal(), Lines{});
}

TEST_F(EventTriggerTest, AnEmptyTriggerStillStopsAWalkUpTheHierarchy)
{
    VE::GameObject* parent = world.NewGameObject("Panel");
    VE::GameObject* child = world.NewGameObject("Label", parent);
    VE::GameObject* top = world.NewGameObject("Top");
    // Gives the chain Top, Panel, Label. The event starts at Label, which has no handler, and
    // meets the trigger on Panel before the handler on Top.
    parent->get_transform()->SetParent(top->get_transform(), false);
    world.Add<Handler>(top);
    auto* trigger = world.Add<EventTrigger>(parent);
    // The field is read directly, because get_triggers() would create the list and spoil the
    // check.
    EXPECT_EQ(trigger->m_Triggers, nullptr) << "never read";
    EXPECT_EQ(EventDispatch::SendUpHierarchy<IPointerDownTarget>(child, pointer, EventDispatch::pointerDownCall()),
              parent);
    EXPECT_EQ(Journal(), Lines{}) << "the handler above the trigger receives nothing";
    EXPECT_NE(trigger->m_Triggers, nullptr) << "the walk created the list";
}

TEST_F(EventTriggerTest, ACallbackThatShortensTheListEndsTheWalkWithALoggedError)
{
    VE::GameObject* go = world.NewGameObject("Trigger");
    auto* trigger = world.Add<EventTrigger>(go);
    // Only the first entry shortens the list. It runs at index 0 of 3 and removes "third";
    // "second" still runs at index 1; index 2 is then past the end of a list of 2, and that raises
    // the error.
    AddEntry(trigger, TriggerKind::Submit, "first", trigger);
    AddEntry(trigger, TriggerKind::Submit, "second");
    AddEntry(trigger, TriggerKind::Submit, "third");
    LogRecorder log;
    // Still true: the error is logged on the way and doesn't turn the event into an unhandled one.
    EXPECT_TRUE(EventDispatch::SendToTarget<ISubmitTarget>(go, plain, EventDispatch::submitCall()));
    EXPECT_EQ(Journal(), (Lines{"first", "second"})) << "the count was read before the walk";
    // One error, not one for each entry that is left, because the walk ends there.
    EXPECT_EQ(log.Count("out of range"), 1u);
}
} // namespace
