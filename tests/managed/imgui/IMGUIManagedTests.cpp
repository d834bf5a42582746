// The managed GUI classes on their own: the key-string parser and event
// equality, content, styles and skins, the utility's exit requests and
// state store, the layout nodes' measuring and placement, and the slider's
// geometry.
#include "tests/managed/imgui/IMGUITestSupport.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/New.h"
#include "core/log/CallbackArray.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"

#include <cmath>

namespace imguitest
{
namespace
{
ambrel::String* S(const char* text)
{
    return ambrel::NewString(text);
}

// A null string comes back as "<null>", so an expectation of "" fails on null and the two stay
// apart. The command name and tooltip checks below rely on this.
std::string UTF8(ambrel::String* s)
{
    return s != nullptr ? ambrel::StringToUTF8(s) : std::string("<null>");
}
} // namespace

using ManagedGUITest = GUIWorld;

TEST_F(ManagedGUITest, KeyStringsBecomeKeyEvents)
{
    struct Case
    {
        const char* key;
        int32_t keyCode;
        char16_t character;
        int32_t modifiers;
    };
    // The key name and its prefixes both feed the modifiers: "^&up" gets one flag from each prefix
    // and FunctionKeyModifier from the key "up" itself. "#return" keeps the prefix's flag alone,
    // and also keeps a character, 10, which differs from its key code 13.
    const Case cases[] = {
        {"a", 97, 'a', 0},
        {"#a", 97, 0, VE::Modifier1}, // a modifier clears the character
        {"^&up", 273, 0, VE::Modifier2 | VE::Modifier4 | VE::FunctionKeyModifier},
        {"#return", 13, 10, VE::Modifier1}, // function key cleared
        {"[5]", 261, '5', 0},
        {"F12", 293, 0, VE::FunctionKeyModifier},
        {"Escape", 27, 0, 0}, // by the enumeration's member name
        {"", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // The four expectations carry no message of their own, so the trace names the key string
        // that failed.
        SCOPED_TRACE(c.key);
        VE::Event* e = VE::Event::ParseKeyString(S(c.key));
        EXPECT_EQ(e->get_rawType(), VE::EventType::KeyPress);
        EXPECT_EQ(static_cast<int32_t>(e->get_keyCode()), c.keyCode);
        EXPECT_EQ(e->get_character(), c.character);
        EXPECT_EQ(e->get_modifiers(), c.modifiers);
    }
    // The recorder starts after the table's parses, so the single message counted belongs to the
    // parse of "#".
    uitest::LogRecorder log;
    // A prefix with no key after it is logged, not thrown. The event still comes back, with the
    // modifier gathered so far and key code 0.
    VE::Event* onlyPrefix = VE::Event::ParseKeyString(S("#"));
    EXPECT_EQ(log.Count("Unable to find key name"), 1u);
    EXPECT_EQ(onlyPrefix->get_modifiers(), VE::Modifier1);
    EXPECT_EQ(static_cast<int32_t>(onlyPrefix->get_keyCode()), 0);
}

TEST_F(ManagedGUITest, EventsCompareByKindAndIgnoreOnlyTheNumericModifier)
{
    VE::Event* fresh = ambrel::New<VE::Event>();
    EXPECT_EQ(fresh->get_rawType(), VE::EventType::Ignored);
    EXPECT_EQ(UTF8(fresh->get_commandName()), "");
    fresh->set_commandName(S("ignored"));
    EXPECT_EQ(UTF8(fresh->get_commandName()), "") << "the name of a record only comes from copies";

    VE::Event* a = VE::Event::ParseKeyString(S("a"));
    VE::Event* b = VE::Event::ParseKeyString(S("a"));
    // Modifier32 is now the one difference between the two key events, and equality has to
    // overlook it. The type change that follows must not be overlooked.
    b->set_modifiers(VE::Modifier32);
    EXPECT_TRUE(a->Equals(b));
    b->set_type(VE::EventType::KeyRelease);
    EXPECT_FALSE(a->Equals(b));
    VE::Event* p1 = ambrel::New<VE::Event>();
    VE::Event* p2 = ambrel::New<VE::Event>();
    // A drag: not withheld by the clip filter outside a pass.
    p1->set_type(VE::EventType::PointerDrag);
    p2->set_type(VE::EventType::PointerDrag);
    p1->set_mousePosition(VE::Vector2{3, 4});
    // Floats just above 4 lie about 0.00000048 apart, so this literal is a different number, two
    // steps up. Only a comparison with a tolerance can call the positions equal.
    p2->set_mousePosition(VE::Vector2{3, 4.000001f});
    EXPECT_TRUE(p1->Equals(p2)) << "within the vector tolerance";
    // The exact position is put back before hashing: values that are equal only within a tolerance
    // need not hash alike, so the hash is checked on identical input.
    p2->set_mousePosition(VE::Vector2{3, 4});
    EXPECT_EQ(p1->GetHashCode(), p2->GetHashCode());
    p2->set_mousePosition(VE::Vector2{3, 5});
    EXPECT_FALSE(p1->Equals(p2));
    VE::Event* paint1 = ambrel::New<VE::Event>();
    VE::Event* paint2 = ambrel::New<VE::Event>();
    paint1->set_type(VE::EventType::Paint);
    paint2->set_type(VE::EventType::Paint);
    // Both events were made the same way and have the same type, yet they compare unequal.
    // Equality therefore depends on the kind of event, and matching contents are not enough for
    // Paint.
    EXPECT_FALSE(paint1->Equals(paint2));
    EXPECT_EQ(apitest::ManagedExceptionOf([] { ambrel::New<VE::Event, &VE::Event::CtorCopy>(nullptr); }),
              "ArgumentException");
}

TEST_F(ManagedGUITest, SettingTheCurrentEventToNullRestoresTheMasterEvent)
{
    // The master event is made current first, so that there is a known object to come back to when
    // null is set.
    VE::Event::Internal_MakeMasterEventCurrent();
    VE::Event* master = VE::Event::get_current();
    VE::Event* own = ambrel::New<VE::Event>();
    VE::Event::set_current(own);
    // The state refers to the very record the managed event holds, not to a copy. The address
    // comparison would fail if set_current copied the data.
    EXPECT_EQ(&GetGUIState().GetEvent(), own->m_Ptr);
    VE::Event::set_current(nullptr);
    EXPECT_EQ(VE::Event::get_current(), master);
    EXPECT_EQ(&GetGUIState().GetEvent(), master->m_Ptr);
}

// A script event made current and then released: the GUI state takes its
// record over, so the next event it copies lands in live memory.
TEST_F(ManagedGUITest, AReleasedCurrentEventLeavesNoDanglingRecord)
{
    VE::Event* own = ambrel::New<VE::Event>();
    VE::Event::set_current(own);
    // The address is saved before Cleanup, which sets m_Ptr to null. Afterwards it is the one way
    // left to tell that the state still shows the same record.
    EventData* record = static_cast<EventData*>(own->m_Ptr);
    own->Cleanup();
    EXPECT_EQ(own->m_Ptr, nullptr);
    EXPECT_EQ(&GetGUIState().GetEvent(), record);
    EXPECT_TRUE(GetGUIState().OwnsEvent());
    EventData next;
    next.SetType(kGUIEventRepaint);
    // SetEvent copies into the record the state now owns. The type is read back through the state,
    // because the managed event no longer has a handle to it.
    GetGUIState().SetEvent(next);
    EXPECT_EQ(GetGUIState().GetEvent().GetType(), kGUIEventRepaint);
    // Makes the master event current again, so the test does not end with the released event's
    // record on show.
    VE::Event::Internal_MakeMasterEventCurrent();
}

// The master event lives in a static that no collection finalizes: engine
// shutdown gives its record to the GUI state showing it (which frees it with
// itself), and the next pass makes a fresh master event.
TEST_F(ManagedGUITest, EngineShutdownGivesTheMasterEventsRecordBack)
{
    VE::Event::Internal_MakeMasterEventCurrent();
    VE::Event* master = VE::Event::get_current();
    ASSERT_NE(master, nullptr);
    EventData* record = static_cast<EventData*>(master->m_Ptr);
    ASSERT_EQ(&GetGUIState().GetEvent(), record);
    // Ownership is checked before the shutdown as well, so that the opposite answer afterwards
    // proves a hand-over and not a flag that was set all along.
    ASSERT_FALSE(GetGUIState().OwnsEvent()) << "the master event's record is the managed object's";

    // This runs the registered shutdown callbacks in the middle of the test, while the world and
    // the GUI module are still up. That is why the state can be examined afterwards.
    GetGlobalCallbacks().engineShutdown.Invoke();
    EXPECT_EQ(master->m_Ptr, nullptr);
    EXPECT_EQ(VE::Event::s_MasterEvent, nullptr);
    EXPECT_EQ(VE::Event::get_current(), nullptr);
    EXPECT_EQ(&GetGUIState().GetEvent(), record);
    EXPECT_TRUE(GetGUIState().OwnsEvent()) << "the state frees the record with itself";

    VE::Event::Internal_MakeMasterEventCurrent();
    ASSERT_NE(VE::Event::get_current(), nullptr);
    // A different object is expected because the shutdown cleared the static. Reusing the old one
    // would bring back an event whose m_Ptr is null.
    EXPECT_NE(VE::Event::get_current(), master);
    EXPECT_EQ(&GetGUIState().GetEvent(), VE::Event::get_current()->m_Ptr);
}

// The empty and error styles live in statics too: engine shutdown frees their
// native styles, and the next look-up makes working ones again.
TEST_F(ManagedGUITest, EngineShutdownFreesTheEmptyAndErrorStyles)
{
    // Both look-ups come before the shutdown, so that the statics are filled and there are native
    // styles to free.
    VE::GUIStyle* none = VE::GUIStyle::none();
    VE::GUIStyle* error = VE::GUISkin::get_error();
    ASSERT_NE(none->m_Ptr, nullptr);
    ASSERT_NE(error->m_Ptr, nullptr);

    GetGlobalCallbacks().engineShutdown.Invoke();
    EXPECT_EQ(none->m_Ptr, nullptr);
    EXPECT_EQ(error->m_Ptr, nullptr);
    EXPECT_EQ(VE::GUIStyle::s_None, nullptr);
    EXPECT_EQ(VE::GUISkin::s_ErrorStyle, nullptr);

    // The two look-ups run while the list is built, after the shutdown. Each result is compared
    // with both old wrappers, so neither static may hand back an object whose native style is
    // gone.
    for (VE::GUIStyle* again : {VE::GUIStyle::none(), VE::GUISkin::get_error()})
    {
        EXPECT_NE(again, none);
        EXPECT_NE(again, error);
        EXPECT_NE(again->m_Ptr, nullptr);
    }
}

// The natives check the style handle and the indices handed in by managed
// code instead of trusting them.
TEST_F(ManagedGUITest, StyleHandlesAndIndicesFromManagedCodeAreChecked)
{
    VE::GUIStyle* style = ambrel::New<VE::GUIStyle>();
    using Ptr = void* (*)(VE::GUIStyle*, int32_t);
    // The native functions are fetched by their managed names and called directly, so the bad
    // handles and indices reach them without passing through the wrapper methods.
    const auto statePtr = apitest::NativeCall<Ptr>("VeltoEngine.GUIStyle::GetStyleStatePtr");
    const auto offsetPtr = apitest::NativeCall<Ptr>("VeltoEngine.GUIStyle::GetRectOffsetPtr");
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* exception;
    };
    // An empty exception name means the call must succeed. State 7 is the last index accepted and
    // 8 the first refused, which with -1 pins both ends of the range 0 to 7. For the offsets,
    // index 4 is refused.
    const Case cases[] = {
        {"state 7", [&] { statePtr(style, 7); }, ""},
        {"state 8", [&] { statePtr(style, 8); }, "IndexOutOfRangeException"},
        {"state -1", [&] { statePtr(style, -1); }, "IndexOutOfRangeException"},
        {"offset 4", [&] { offsetPtr(style, 4); }, "IndexOutOfRangeException"},
        {"calc size, null style",
         [&] {
             // The content and the out parameter are valid, so the null style is the one thing
             // left that can raise the exception.
             VE::Vector2 size{};
             apitest::NativeCall<void (*)(void*, VE::GUIContent*, VE::Vector2*)>(
                 "VeltoEngine.GUIStyle::Internal_CalcSize")(nullptr, VE::GUIContent::none(), &size);
         },
         "NullReferenceException"},
        {"label, null style",
         [&] {
             VE::Rect r{0, 0, 1, 1};
             apitest::NativeCall<void (*)(VE::Rect*, VE::GUIContent*, void*)>("VeltoEngine.GUI::INTERNAL_CALL_DoLabel")(
                 &r, VE::GUIContent::none(), nullptr);
         },
         "NullReferenceException"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(apitest::ManagedExceptionOf(c.call), c.exception) << c.what;
}

TEST_F(ManagedGUITest, SkinsFindStylesWithoutRegardToCaseAndLetCustomStylesHideBuiltIns)
{
    VE::GUISkin* skin = VE::ScriptableObject::CreateInstance<VE::GUISkin>();
    VE::GUIStyle* button = skin->GetStyle(S("BUTTON"));
    EXPECT_EQ(button, skin->get_button());
    auto* custom = static_cast<ambrel::ArrayOf<VE::GUIStyle*>*>(ambrel::NewArray(ambrel::ClassOf<VE::GUIStyle>(), 1));
    VE::GUIStyle* mine = ambrel::New<VE::GUIStyle>();
    // The name differs from the later look-up "button" in its capital, so that one look-up tests
    // both the case rule and the precedence of custom styles.
    mine->set_name(S("Button"));
    (*custom)[0] = mine;
    skin->set_customStyles(custom);
    EXPECT_EQ(skin->GetStyle(S("button")), mine);
    EXPECT_NE(skin->get_button(), mine) << "the slot keeps its own style";
    {
        // The inner scope ends this recorder before the next one starts, so each log check sees
        // the messages of its own step.
        uitest::LogRecorder log;
        // Null is accepted as the custom array: the built-in styles are still found, and the step
        // leaves a message in the log.
        skin->set_customStyles(nullptr);
        EXPECT_EQ(skin->GetStyle(S("label")), skin->get_label());
        EXPECT_TRUE(log.Contains("custom styles"));
    }
    uitest::LogRecorder log;
    VE::GUIStyle* missing = skin->GetStyle(S("no such style"));
    // An unknown name gives the shared error style, the same object as get_error and not null, so
    // a caller can go on using the result.
    EXPECT_EQ(missing, VE::GUISkin::get_error());
    EXPECT_TRUE(missing->get_stretchHeight());
    EXPECT_TRUE(log.Contains("Unable to find style 'no such style'"));
}

TEST_F(ManagedGUITest, StyleWrappersAreKeptAndMarginsAreCopied)
{
    VE::GUIStyle* style = ambrel::New<VE::GUIStyle>();
    // Two calls must return the same wrapper object. Code that changes a margin through the
    // getter, as MarginStyle does below, needs this to reach the style.
    EXPECT_EQ(style->get_margin(), style->get_margin());
    VE::RectOffset* given = ambrel::New<VE::RectOffset, &VE::RectOffset::CtorValues>(1, 2, 3, 4);
    // The four values are left, right, top and bottom, so the horizontal sum is 1 + 2 = 3.
    EXPECT_EQ(given->get_horizontal(), 3);
    style->set_margin(given);
    // The source is changed after it was assigned. The style still reads 1, so set_margin took the
    // values and did not keep the object.
    given->set_left(50);
    EXPECT_EQ(style->get_margin()->get_left(), 1);
    // With a fixed height the style's height does not depend on its width, even though word wrap
    // is turned on.
    style->set_fixedHeight(12);
    style->set_wordWrap(true);
    EXPECT_FALSE(style->get_heightDependsOnWidth());
}

TEST_F(ManagedGUITest, ExitRequestsAreRecognisedOneLevelDeep)
{
    auto* exitRequest = static_cast<VE::GUIExitException*>(
        ambrel::NewObject(ambrel::ClassOf<VE::GUIExitException>()));
    auto* wrapper = ambrel::NewException(ambrel::GetCorlib(), "System", "Exception", "outer");
    wrapper->innerException = exitRequest;
    // The exit request now sits two levels down. The check looks at the exception itself and its
    // direct inner exception, so this one is not taken for an exit, and neither is null.
    auto* twice = ambrel::NewException(ambrel::GetCorlib(), "System", "Exception", "outermost");
    twice->innerException = wrapper;
    EXPECT_TRUE(VE::GUIUtility::EndGUIFromException(exitRequest));
    EXPECT_TRUE(VE::GUIUtility::EndGUIFromException(wrapper));
    EXPECT_FALSE(VE::GUIUtility::EndGUIFromException(twice));
    EXPECT_FALSE(VE::GUIUtility::EndGUIFromException(nullptr));
}

TEST_F(ManagedGUITest, StateObjectsAreKeptPerControlAndClass)
{
    auto* first = VE::GUIUtility::GetState<VE::GUISliderState>(42);
    // The value 3 marks this object, so that a later 0 shows a newly made one.
    first->dragStartValue = 3;
    EXPECT_EQ(VE::GUIUtility::GetState<VE::GUISliderState>(42), first);
    // The store holds one object for each control id. Asking for id 42 with another class puts a
    // new object in its place, and asking for the first class again makes a fresh one, so the 3 is
    // lost. Two kinds of state must not share an id.
    auto* other = VE::GUIUtility::GetState<VE::ScrollAreaState>(42);
    EXPECT_NE(static_cast<void*>(other), static_cast<void*>(first));
    EXPECT_EQ(VE::GUIUtility::GetState<VE::GUISliderState>(42)->dragStartValue, 0.0f) << "replaced, not kept";
    auto* content = VE::GUIUtility::GetState<VE::GUIContentState>(43);
    EXPECT_EQ(content->index, -1);
    EXPECT_EQ(content->style, VE::GUIStyle::none());
}

TEST_F(ManagedGUITest, TheSharedTemporaryContentIsClearedAfterAPass)
{
    VE::GUIContent* t = VE::GUIContent::Temp(S("first"));
    // Temp hands out one shared object and overwrites its text, so the first caller's text is gone
    // after the second call. Its result must be used before Temp is called again.
    EXPECT_EQ(VE::GUIContent::Temp(S("second")), t);
    EXPECT_EQ(UTF8(t->get_text()), "second");
    VE::GUIContent::ClearStaticCache();
    EXPECT_EQ(t->get_text(), nullptr);
    // Null text stays null and is not turned into an empty string, while the tooltip starts out
    // empty.
    VE::GUIContent* fromNull = ambrel::New<VE::GUIContent, &VE::GUIContent::CtorText>(nullptr);
    EXPECT_EQ(fromNull->get_text(), nullptr);
    EXPECT_EQ(UTF8(fromNull->get_tooltip()), "");
}

// ---------------------------------------------------------------- layout nodes
namespace
{
// Builds a leaf with a fixed height of 10, so that only its width varies. The stretch is assigned
// after construction, so the caller's value stands whatever the constructor took from the style.
VE::GUILayoutNode* Leaf(float minW, float maxW, int32_t stretch, VE::GUIStyle* style = nullptr)
{
    auto* n = ambrel::New<VE::GUILayoutNode, &VE::GUILayoutNode::CtorSizes>(minW, maxW, 10.0f, 10.0f,
                                                                             style != nullptr ? style : VE::GUIStyle::none());
    n->stretchWidth = stretch;
    return n;
}

// Stretching is turned off so that the margins are what the style adds to the row's width.
VE::GUIStyle* MarginStyle(int32_t left, int32_t right)
{
    VE::GUIStyle* s = ambrel::New<VE::GUIStyle>();
    s->get_margin()->set_left(left);
    s->get_margin()->set_right(right);
    s->set_stretchWidth(false);
    return s;
}

VE::GUILayoutGroupNode* Row()
{
    auto* g = ambrel::New<VE::GUILayoutGroupNode>();
    g->isVertical = false;
    return g;
}
} // namespace

TEST_F(ManagedGUITest, ARowSharesItsWidthByLimitsThenByStretch)
{
    VE::GUILayoutGroupNode* row = Row();
    VE::GUILayoutNode* a = Leaf(20, 40, 0);
    VE::GUILayoutNode* b = Leaf(10, 10, 1);
    row->Add(a);
    row->Add(b);
    row->MeasureWidth();
    // The minimum widths add up to 30 and the maximum widths to 50, so at 100 both children first
    // reach their maximum. The 50 left over goes to b, the one that stretches: 10 + 50 = 60, past
    // its own maximum of 10. MeasureWidth has to come first, as placement works from its totals.
    row->PlaceHorizontally(0, 100);
    EXPECT_FLOAT_EQ(a->rect.x, 0);
    EXPECT_FLOAT_EQ(a->rect.width, 40);
    EXPECT_FLOAT_EQ(b->rect.x, 40);
    EXPECT_FLOAT_EQ(b->rect.width, 60);
}

TEST_F(ManagedGUITest, RowsCollapseMarginsAndCountSpacingBetweenChildren)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> margins;
        float spacing;
        float minWidth;
    };
    // Three children of width 10 unless said otherwise.
    const Case cases[] = {
        {"right 4 then left 6: a gap of 6", {{0, 4}, {6, 0}}, 0, 10 + 6 + 10},
        {"spacing 5 between three", {{0, 0}, {0, 0}, {0, 0}}, 5, 30 + 10},
    };
    for (const Case& c : cases)
    {
        VE::GUILayoutGroupNode* row = Row();
        row->spacing = c.spacing;
        for (auto [l, r] : c.margins)
            row->Add(Leaf(10, 10, 0, MarginStyle(l, r)));
        // Neighbouring margins collapse to the larger one: 4 and 6 give 10 + 6 + 10 = 26, not 30.
        // Spacing counts between children only, so three of them have two gaps: 30 + 2 * 5 = 40.
        row->MeasureWidth();
        EXPECT_FLOAT_EQ(row->childMinWidth, c.minWidth) << c.what;
    }
    // A group without children takes its width from the padding alone, 3 + 4 = 7, for both the
    // minimum and the maximum.
    auto* empty = ambrel::New<VE::GUILayoutGroupNode>();
    VE::GUIStyle* padded = ambrel::New<VE::GUIStyle>();
    padded->get_padding()->set_left(3);
    padded->get_padding()->set_right(4);
    empty->set_style(padded);
    empty->MeasureWidth();
    EXPECT_FLOAT_EQ(empty->minWidth, 7);
    EXPECT_FLOAT_EQ(empty->maxWidth, 7);
}

TEST_F(ManagedGUITest, PlacedPositionsAndSizesRoundHalvesToEven)
{
    VE::GUILayoutGroupNode* row = Row();
    VE::GUILayoutNode* a = Leaf(2.5f, 2.5f, 0);
    VE::GUILayoutNode* b = Leaf(3.5f, 3.5f, 0);
    row->Add(a);
    row->Add(b);
    row->MeasureWidth();
    // The place is exactly 2.5 + 3.5 = 6 wide, so there is nothing to share out and only rounding
    // shows. Width 2.5 becomes 2 and 3.5 becomes 4; rounding halves up would give 3 for the first
    // width and for the second x.
    row->PlaceHorizontally(0, 6);
    EXPECT_FLOAT_EQ(a->rect.width, 2);
    EXPECT_FLOAT_EQ(b->rect.x, 2) << "the running x 2.5 rounds to 2";
    EXPECT_FLOAT_EQ(b->rect.width, 4);
}

TEST_F(ManagedGUITest, AScrollGroupWiderThanItsPlaceShowsItsBarAndKeepsItsRect)
{
    auto* scroll = ambrel::New<VE::GUIScrollGroupNode>();
    scroll->horizontalBarStyle = ambrel::New<VE::GUIStyle>();
    scroll->verticalBarStyle = ambrel::New<VE::GUIStyle>();
    scroll->Add(Leaf(300, 300, 0));
    scroll->MeasureWidth();
    // The child needs 300, but the group asks for 32 at most, so a surrounding layout can make it
    // narrower than its content.
    EXPECT_LE(scroll->minWidth, 32.0f);
    // Only 200 is given to content that needs 300. The content is still laid out at its full 300,
    // the group's own rect stays at 200, and the horizontal bar covers the difference.
    scroll->PlaceHorizontally(0, 200);
    EXPECT_TRUE(scroll->horizontalBarShown);
    EXPECT_FLOAT_EQ(scroll->clientWidth, 300);
    EXPECT_FLOAT_EQ(scroll->rect.width, 200);
}

TEST_F(ManagedGUITest, RequestsOfTheWrongTypeAreRefused)
{
    auto* node = Leaf(1, 1, 0);
    int32_t seven = 7;
    // A boxed Int32 is not accepted where the fixed height is read, even though 7 would convert to
    // a float without loss.
    auto* boxedInt = ambrel::Box(ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32"), &seven);
    // The order matters: the valid width comes first, so the test can show that requests are
    // applied one by one and are not undone when a later one throws.
    auto* requests =
        static_cast<VE::GUILayoutRequests*>(ambrel::NewArray(ambrel::ClassOf<VE::GUILayoutRequest>(), 2));
    (*requests)[0] = VE::GUIAutoLayout::Width(50);
    (*requests)[1] = ambrel::New<VE::GUILayoutRequest>(VE::GUILayoutRequestKind::FixedHeight, boxedInt);
    EXPECT_EQ(apitest::ManagedExceptionOf([&] { node->ApplyRequests(requests); }), "InvalidCastException");
    EXPECT_FLOAT_EQ(node->minWidth, 50) << "the requests before it stay applied";
}

// ---------------------------------------------------------------- slider geometry
TEST_F(ManagedGUITest, SliderGeometryFollowsItsRangeAndThumb)
{
    VE::GUIStyle* track = ambrel::New<VE::GUIStyle>();
    VE::GUIStyle* thumb = ambrel::New<VE::GUIStyle>();
    static_cast<::GUIStyle*>(thumb->m_Ptr)->m_FixedWidth = 10;
    VE::Event* e = ambrel::New<VE::Event>();
    // ValueAtMouse reads the current event, so this event must be current before its position is
    // set and the handler is asked.
    VE::Event::set_current(e);
    VE::GUISliderHandler h;
    // Value 5, size 0, range 0 to 10. The thumb's 10 comes off the track's 110, which leaves 100
    // pixels for 10 units, or 10 pixels a unit, and puts the thumb at 5 * 10 = 50.
    h.Ctor(VE::Rect{0, 0, 110, 20}, 5, 0, 0, 10, track, thumb, true, 1);
    EXPECT_FLOAT_EQ(h.PixelsPerValue(), 10);
    EXPECT_FLOAT_EQ(h.ThumbRect().x, 50);
    EXPECT_FLOAT_EQ(h.ThumbRect().width, 10);
    e->set_mousePosition(VE::Vector2{80, 10});
    // The mouse marks the middle of the thumb, so half its width comes off first: (80 - 5) / 10 =
    // 7.5.
    EXPECT_FLOAT_EQ(h.ValueAtMouse(), 7.5f);
    EXPECT_FLOAT_EQ(h.ClampValue(12), 10);
    // Reversed: the start value sits at the left end.
    VE::GUISliderHandler r;
    r.Ctor(VE::Rect{0, 0, 110, 20}, 10, 0, 10, 0, track, thumb, true, 2);
    EXPECT_FLOAT_EQ(r.ThumbRect().x, 0);
    // A thumb 4 wide is hit within 12.
    static_cast<::GUIStyle*>(thumb->m_Ptr)->m_FixedWidth = 4;
    VE::GUISliderHandler small;
    // The track leaves 104 - 4 = 100 pixels again, so the thumb is drawn at 50. The hit area adds
    // 4 on each side: it starts at 46 and is 4 + 4 + 4 = 12 wide.
    small.Ctor(VE::Rect{0, 0, 104, 20}, 5, 0, 0, 10, track, thumb, true, 3);
    EXPECT_FLOAT_EQ(small.ThumbHitRect().width, 12);
    EXPECT_FLOAT_EQ(small.ThumbHitRect().x, small.ThumbRect().x - 4);
    // Setting null puts the master event back, so this test's event does not stay current.
    VE::Event::set_current(nullptr);
}
} // namespace imguitest
