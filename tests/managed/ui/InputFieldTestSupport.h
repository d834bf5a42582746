#pragma once
// Input fields under a canvas for the input-field tests: a field (an image
// with the field) with a child text in the dynamic test font and a
// placeholder, an event system, listeners that journal the field's events
// as "changed:<text>" and "ended:<text>", validation callbacks, key events,
// and the shell's repaint step that shows a keyboard the engine opened.
// What the fields and their keyboards hold natively is given back when the
// test ends.
#include "managed/engine-api/imgui/GUIEvent.h"
#include "managed/ui/InputField.h"
#include "tests/managed/ui/SelectableTestSupport.h"
#include "tests/managed/ui/TextTestSupport.h"

#include <string>

namespace inputtest
{
namespace VE = VeltoEngine;
using namespace VeltoEngine::UI;

std::string Utf8(ambrel::String* s);

// Static listeners of the field's string events.
struct TextListener : ambrel::Object
{
    static void Changed(ambrel::String* text);
    static void Ended(ambrel::String* text);
    static ambrel::Delegate* Action(const char* method);
};

// Validation callbacks: the first answers the character in upper case, the
// second refuses 'x' and leaves the rest, and notes "validate:<pos>".
struct Validators : ambrel::Object
{
    static char16_t Upper(ambrel::String* text, int32_t pos, char16_t ch);
    static char16_t NoX(ambrel::String* text, int32_t pos, char16_t ch);
    static ValidateInputCallback* Callback(const char* method);
};

// GUI events: a key down, and a command of that type and name.
VE::Event* KeyDown(int32_t keyCode, char16_t character = 0, int32_t modifiers = 0);
VE::Event* Command(VE::EventType type, const char* name);
// Appends the events to the immediate-mode GUI's event queue, as the input
// host does, in order.
void QueueEvents(std::initializer_list<VE::Event*> events);
int32_t QueuedEvents();

// A platform without a touch keyboard, where the field edits in place.
constexpr int32_t kInPlacePlatform = 2;

class InputFieldTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A field of that size under the canvas with its text (and placeholder)
    // as children filling it; listened to, enabled after its parts are set.
    InputField* NewField(const char* name, VE::Vector2 size = {300, 40}, LineMode mode = LineMode::OneLine,
                         VE::Vector2 position = {0, 0});
    // The shell's repaint: a keyboard the engine opened shows, then one
    // PlayerLoop runs.
    void Frame(double dt = 0.02);
    void RebuildPass();
    // Selected in the event system, then frames until it edits.
    void Focus(InputField* field);
    // Editing in place: the platform without a touch keyboard.
    void EditInPlace();
    // A key down through the field's key handling, as from the queue.
    EditResult Key(InputField* field, int32_t keyCode, char16_t character = 0, int32_t modifiers = 0);
    // The events through the GUI's queue and the update-selected event.
    void Keys(InputField* field, std::initializer_list<VE::Event*> events);
    void SetComposition(const char* utf8);
    static int32_t ImeMode();
    std::string Shown(InputField* field);

    texttest::TestFonts fonts;
    uitest::UIWorld world;
    graphictest::GraphicScene scene{world};
    VE::GameObject* canvas = nullptr;
    EventSystem* system = nullptr;
    VE::Font* font = nullptr;
};
} // namespace inputtest

AMBREL_MANAGED_NAME(inputtest::TextListener, "Tests", "TextListener")
AMBREL_MANAGED_NAME(inputtest::Validators, "Tests", "Validators")
