/*
 * Builds input fields on a test canvas, drives them with key events, compositions and frames, and
 * writes the text their callbacks receive to a shared journal that tests read back. Fields,
 * keyboards and events are kept in global lists from creation until TearDown releases their native
 * parts. Input reaches a field either directly through HandleKey or through the global event
 * queue, which HandleUpdateSelected then reads. The platform code, clipboard, queue and
 * composition are process-wide, so they are reset between tests.
 */
#include "tests/managed/ui/InputFieldTestSupport.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "core/utility/SystemCopyBuffer.h"
#include "Runtime/ios/ApplicationEvents.h"
#include "Runtime/ios/PlatformUtilities.h"
#include "Runtime/objects/GUIEventManager.h"
#include "Runtime/player/InputManager.h"
#include "tests/managed/ui/GraphicTestSupport.h"

namespace inputtest
{
namespace
{
// Globals, so the collector sees them: the fields of the test, every
// keyboard they opened and the events the helpers made (whose native parts
// go back at tear-down: no finalizer runs for what is alive at exit).
ambrel::List* gFields = nullptr;
ambrel::List* gKeyboards = nullptr;
ambrel::List* gEvents = nullptr;

// Events come from here so that TearDown can call Cleanup on them; one made with VE::New directly
// would miss that.
VE::Event* NewTrackedEvent()
{
    if (gEvents == nullptr)
        gEvents = ambrel::NewList(VE::ManagedClassOf<VE::Event>());
    auto* e = VE::New<VE::Event>();
    ambrel::ListAdd(gEvents, e);
    return e;
}

// Made on first use, so TearDown can walk and clear the list even after a test that created no
// field.
ambrel::List* Fields()
{
    if (gFields == nullptr)
        gFields = ambrel::NewList(VE::ManagedClassOf<InputField>());
    return gFields;
}

ambrel::List* Keyboards()
{
    if (gKeyboards == nullptr)
        gKeyboards = ambrel::NewList(VE::ManagedClassOf<VE::TouchScreenKeyboard>());
    return gKeyboards;
}

// A field refers to just its current keyboard, so this runs after each Frame and once more at
// tear-down to catch one before a later one replaces it. A keyboard that comes and goes between
// two scans is not recorded.
void TrackKeyboards()
{
    for (int32_t i = 0; i < Fields()->size; ++i)
    {
        auto* field = static_cast<InputField*>(ambrel::ListGet(Fields(), i));
        if (field->m_Keyboard == nullptr)
            continue;
        bool known = false;
        // Compared by identity: a keyboard that stays open over many frames is listed once, and so
        // destroyed once.
        for (int32_t k = 0; k < Keyboards()->size && !known; ++k)
            known = ambrel::ListGet(Keyboards(), k) == field->m_Keyboard;
        if (!known)
            ambrel::ListAdd(Keyboards(), field->m_Keyboard);
    }
}
} // namespace

// Null reads as "null" and an empty string as nothing, so the journal tells "changed:null" from
// "changed:".
std::string Utf8(ambrel::String* s)
{
    return s == nullptr ? std::string("null") : ambrel::StringToUTF8(s);
}

void TextListener::Changed(ambrel::String* text)
{
    uitest::Journal().push_back("changed:" + Utf8(text));
}

void TextListener::Ended(ambrel::String* text)
{
    uitest::Journal().push_back("ended:" + Utf8(text));
}

// The target is null because the listeners are static; the 1 is the parameter count used to find
// the method, as the 3 is in Validators::Callback.
ambrel::Delegate* TextListener::Action(const char* method)
{
    return VE::Events::NewEventAction(VE::Events::EventActionClass({ambrel::ClassOf<ambrel::String>()}), nullptr,
                                      DeclaredMethod(VE::ManagedClassOf<TextListener>(), method, 1));
}

// Moves only ASCII a to z: 'b' is 98, less 32 gives 66, 'B'. Other characters, accented letters
// included, come back unchanged. The journal gets the position of each call.
char16_t Validators::Upper(ambrel::String*, int32_t pos, char16_t ch)
{
    uitest::Journal().push_back("validate:" + std::to_string(pos));
    return ch >= u'a' && ch <= u'z' ? static_cast<char16_t>(ch - 32) : ch;
}

// Answers character zero for either case of x and, unlike Upper, leaves no journal entry.
char16_t Validators::NoX(ambrel::String*, int32_t, char16_t ch)
{
    return ch == u'x' || ch == u'X' ? char16_t(0) : ch;
}

ValidateInputCallback* Validators::Callback(const char* method)
{
    return static_cast<ValidateInputCallback*>(ambrel::NewDelegate(
        VE::ManagedClassOf<ValidateInputCallback>(), nullptr, DeclaredMethod(VE::ManagedClassOf<Validators>(), method, 3)));
}

// Only builds the event. Nothing sees it until it is handed to HandleKey or put in the queue.
VE::Event* KeyDown(int32_t keyCode, char16_t character, int32_t modifiers)
{
    auto* e = NewTrackedEvent();
    e->set_type(VE::EventType::KeyPress);
    e->set_keyCode(static_cast<VE::KeyCode>(keyCode));
    e->set_character(character);
    e->set_modifiers(modifiers);
    return e;
}

VE::Event* Command(VE::EventType type, const char* name)
{
    auto* e = NewTrackedEvent();
    e->set_type(type);
    static_cast<EventData*>(e->m_Ptr)->commandName = name; // the managed setter keeps no name
    return e;
}

void QueueEvents(std::initializer_list<VE::Event*> events)
{
    for (VE::Event* e : events)
        GetGUIEventManager().QueueEvent(*static_cast<EventData*>(e->m_Ptr));
}

int32_t QueuedEvents()
{
    return VE::Event::GetEventCount();
}

// The assertion and the skip both return early, and TearDown still runs after either, so it has to
// cope with a fixture that never got a field.
void InputFieldTest::SetUp()
{
    ASSERT_EQ(EventSystem::get_activeSystem(), nullptr) << "left over from another test";
    uitest::ClearedInputManager()->compositionString.clear();
    SetSystemCopyBuffer("");
    GetGUIEventManager().Clear();
    canvas = scene.NewCanvas("Canvas", VE::Vector2{1000, 600});
    system = world.Add<EventSystem>(world.NewGameObject("Events"));
    font = fonts.Dynamic();
    if (font == nullptr)
        GTEST_SKIP() << "DejaVu Sans is missing";
    uitest::Journal().clear();
}

// Order matters: the last keyboards are collected before the loop that destroys them, and the
// lists are emptied only after the loops that read them.
void InputFieldTest::TearDown()
{
    InputField::SetPlatformCode(-1);
    GetGUIEventManager().Clear();
    if (InputManager* input = uitest::ClearedInputManager())
        input->compositionString.clear();
    TrackKeyboards();
    for (int32_t i = 0; i < Keyboards()->size; ++i)
        static_cast<VE::TouchScreenKeyboard*>(ambrel::ListGet(Keyboards(), i))->Destroy();
    KeyboardOnScreen::Hide();
    for (int32_t i = 0; i < Fields()->size; ++i)
    {
        auto* field = static_cast<InputField*>(ambrel::ListGet(Fields(), i));
        // Null when the field never made a generator; cleared after Dispose so the field keeps no
        // pointer to a disposed one.
        if (field->m_InputGenerator != nullptr)
        {
            field->m_InputGenerator->Dispose();
            field->m_InputGenerator = nullptr;
        }
    }
    texttest::DisposeTextGenerators();
    if (gEvents != nullptr)
    {
        for (int32_t i = 0; i < gEvents->size; ++i)
            static_cast<VE::Event*>(ambrel::ListGet(gEvents, i))->Cleanup();
        ambrel::ListClear(gEvents);
    }
    ambrel::ListClear(Keyboards());
    ambrel::ListClear(Fields());
    SetSystemCopyBuffer("");
}

InputField* InputFieldTest::NewField(const char* name, VE::Vector2 size, LineMode mode, VE::Vector2 position)
{
    VE::GameObject* go = scene.NewUIObject(name, canvas, size, position);
    world.Add<Image>(go);
    auto* field = world.Add<InputField>(go);
    // Disabled while its graphics, line mode and listeners are set, so enabling it below happens
    // on a fully wired field.
    field->set_enabled(false);
    auto* text = scene.NewGraphic<Text>("Text", go, size);
    text->set_font(font);
    text->set_fontSize(16);
    text->set_richText(false);
    text->set_alignment(VE::TextAnchor::UpperLeft);
    text->set_horizontalWrap(mode == LineMode::OneLine ? VE::HorizontalWrapMode::Overflow
                                                       : VE::HorizontalWrapMode::Wrap);
    auto* placeholder = scene.NewGraphic<Text>("Placeholder", go, size);
    placeholder->set_font(font);
    placeholder->set_text(ambrel::NewString("Enter text..."));
    field->set_textGraphic(text);
    field->set_placeholder(placeholder);
    field->set_lineMode(mode);
    field->get_onValueChange()->AddListener(TextListener::Action("Changed"));
    field->get_editEnded()->AddListener(TextListener::Action("Ended"));
    field->set_enabled(true);
    ambrel::ListAdd(Fields(), field);
    // Drops whatever the setup reported, so a test's journal starts with its own actions. Creating
    // a second field midway also wipes the entries of the first.
    uitest::Journal().clear();
    return field;
}

// The requested keyboard is shown before the frame runs, so the field meets it in that same frame;
// keyboards opened during the frame are then recorded.
void InputFieldTest::Frame(double dt)
{
    ShowKeyboardIfRequested();
    world.Frame(dt);
    TrackKeyboards();
}

void InputFieldTest::RebuildPass()
{
    graphictest::RebuildPass();
}

void InputFieldTest::Focus(InputField* field)
{
    // A field that ended its edit by itself is still the selection.
    if (VE::EngineObject::op_Equality(system->get_currentSelection(), field->get_gameObject()))
        system->SetSelection(nullptr);
    system->SetSelection(field->get_gameObject());
    // Runs up to three frames until editing starts, then one more in any case. A field that starts
    // in the first frame takes two in all; one that never starts takes four and raises no failure
    // here.
    for (int i = 0; i < 3 && !field->get_isEditing(); ++i)
        Frame();
    // The keyboard shows at the next repaint.
    Frame();
}

void InputFieldTest::EditInPlace()
{
    InputField::SetPlatformCode(kInPlacePlatform);
}

// Skips the queue and returns the field's own verdict on a single key, where Keys sends events
// through the queue and the update handler.
EditResult InputFieldTest::Key(InputField* field, int32_t keyCode, char16_t character, int32_t modifiers)
{
    return field->HandleKey(KeyDown(keyCode, character, modifiers));
}

void InputFieldTest::Keys(InputField* field, std::initializer_list<VE::Event*> events)
{
    QueueEvents(events);
    field->HandleUpdateSelected(system->get_sharedEventData());
}

// Changes only the input manager's string, which stays until it is set again. The label follows at
// the field's next update, so callers send a key event or call UpdateLabel.
void InputFieldTest::SetComposition(const char* utf8)
{
    uitest::ClearedInputManager()->compositionString = utf8;
}

int32_t InputFieldTest::ImeMode()
{
    return GetInputManagerPtr()->imeCompositionMode;
}

std::string InputFieldTest::Shown(InputField* field)
{
    return Utf8(field->get_textGraphic()->get_text());
}
} // namespace inputtest

// These names are what Action and Callback look methods up by, so a renamed or added method must
// match here as well.
AMBREL_REGISTER(UIInputFieldTestClasses)
{
    using namespace ambrel;
    using namespace inputtest;
    const char* tests = "Tests";
    DefineClass<TextListener>(uitest::kTestAssembly, tests, "TextListener")
        .Method<&TextListener::Changed>("Changed")
        .Method<&TextListener::Ended>("Ended");
    DefineClass<Validators>(uitest::kTestAssembly, tests, "Validators")
        .Method<&Validators::Upper>("Upper")
        .Method<&Validators::NoX>("NoX");
}
