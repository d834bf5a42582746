// The window's events as the application sees them: SDL events pushed under
// SDL's dummy video driver (no window, no display), handled by the window's
// event pump, arriving as injected touches, keys, typed text and the
// application's termination.
#include "Platform/uikit/InputInjection.h"
#include "Platform/uikit/InputTouch.h"
#include "Platform/uikit/Keyboard.h"
#include "Platform/uikit/UIKit.h"
#include "Platform/uikit/Window.h"

#include <SDL.h>

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// RecordTouches fills one of these per changed touch. The fields are copied at the moment of
// delivery, so a test can check, after the pump has returned, how a touch looked at every step of
// its life.
struct Delivered
{
    uint64_t identifier;
    int phase;
    float x, y;
    int tapCount;
};

// The handlers that SetUp installs capture nothing, so what they receive goes into these globals.
// SetUp empties them before each test; otherwise a test would count the deliveries of the one
// before.
std::vector<Delivered> gTouches;
std::vector<std::pair<std::string, bool>> gKeys;
std::vector<std::string> gTexts;
// Lives at namespace scope because the mainView handler hands out its address, which has to stay
// valid after SetUp returns.
InputView gView;

// Records the changed list and ignores the second one, so gTouches holds one entry per change and
// not per touch: a press, two moves and a release are four entries with one identifier.
void RecordTouches(const InputTouch* const* changed, size_t count, const InputTouch* const*, size_t)
{
    for (size_t i = 0; i < count; ++i)
        gTouches.push_back({changed[i]->identifier, changed[i]->phase, changed[i]->x, changed[i]->y,
                             changed[i]->tapCount});
}

// The name is copied into a string, so the tests compare names by content and do not depend on how
// long the pointer stays valid.
bool RecordKey(const char* name, bool down)
{
    gKeys.emplace_back(name, down);
    return true;
}

// Counts the calls instead of setting a flag, so a second termination would show as 2.
class Terminated : public uikit::UIApplicationDelegate
{
public:
    void WillTerminate(uikit::UIApplication&) override { ++calls; }
    int calls = 0;
};

class WindowInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the video subsystem starts, because SDL chooses its driver then. The
        // last argument replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // Pumping first brings whatever the driver's start produced into the queue, where the
        // flush can drop it. Without both, a test's own pump could meet events that the test never
        // pushed.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // 375 x 667 points.
        uikit::UIScreen::MainScreen().Configure(750, 1334, 2.0, 326.0);
        // The view covers the whole screen configured above: 750 / 2.0 = 375 and 1334 / 2.0 = 667.
        // The expected positions of the finger test are fractions of these two numbers.
        gView.width = 375;
        gView.height = 667;
        // Kept before the tests' handlers replace them, so that TearDown can put them back.
        m_Saved = GetInputInjectionHandlers();
        InputInjectionHandlers h;
        h.deliverTouches = &RecordTouches;
        h.mainView = [] { return static_cast<const InputView*>(&gView); };
        // With this answer the tests expect positions unrotated: a press at 100, 200 arrives at
        // 100, 200.
        h.contentOrientation = [] { return 1; };
        h.key = &RecordKey;
        SetInputInjectionHandlers(h);
        m_SavedKeyboard = GetKeyboardCallbacks();
        KeyboardCallbacks k;
        k.typeText = [](const char* text) { gTexts.emplace_back(text); };
        SetKeyboardCallbacks(k);
        gTouches.clear();
        gKeys.clear();
        gTexts.clear();
    }
    void TearDown() override
    {
        // Comes before the saved handlers return, so a touch that a test leaves down, such as the
        // last press of the mouse test, is cancelled while the recording handlers are still
        // installed.
        CancelInjectedTouches(0.0);
        uikit::ResetScreenWindowInput();
        SetInputInjectionHandlers(m_Saved);
        SetKeyboardCallbacks(m_SavedKeyboard);
        // Balances the SDL_InitSubSystem of SetUp; SDL counts the starts of a subsystem and shuts
        // it down at the last quit.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    static void Push(SDL_Event e)
    {
        e.common.timestamp = 1000;
        // SDL_PushEvent answers 1 for a queued event, 0 for a filtered one and a negative number
        // on failure, so an event that a filter swallowed is reported too. The assertion leaves
        // only this function; the calling test goes on.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // Passing SDL_TOUCH_MOUSEID as which marks the event as one that SDL made from a touch, not
    // from a real mouse.
    static void Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0)
    {
        SDL_Event e{};
        e.type = type;
        e.button.which = which;
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        Push(e);
    }
    static void Motion(int x, int y, Uint32 which = 0)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        Push(e);
    }
    // SDL gives finger positions as fractions from 0 to 1, unlike the whole window coordinates of
    // the mouse helpers. The touch device is the same for all fingers, so the finger id alone
    // tells them apart.
    static void Finger(Uint32 type, SDL_FingerID id, float x, float y)
    {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        Push(e);
    }
    // Fills in the keycode and leaves the scancode at 0, so the expected names can only come from
    // the keycode. A nonzero repeat marks the presses a system sends while a key is held.
    static void Key(Uint32 type, SDL_Keycode key, Uint8 repeat = 0)
    {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.sym = key;
        Push(e);
    }

    InputInjectionHandlers m_Saved;
    KeyboardCallbacks m_SavedKeyboard;
};
} // namespace

// Ten events go through a single pump and four deliveries are expected: the left button's press,
// the two real mouse moves while it is held, and its release.
TEST_F(WindowInputTest, TheLeftMouseButtonIsOneTouchWhileItIsHeld)
{
    Motion(5, 5);                                            // no button held: no touch
    Button(SDL_MOUSEBUTTONDOWN, 300, 10, SDL_BUTTON_RIGHT);  // only the left button touches
    Button(SDL_MOUSEBUTTONDOWN, 300, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID); // a touch screen's echo
    Button(SDL_MOUSEBUTTONDOWN, 100, 200);
    Motion(110, 220);
    // A touch screen's echo in the middle of the drag: 120, 230 must not appear among the expected
    // positions.
    Motion(120, 230, SDL_TOUCH_MOUSEID);
    Motion(130, 240);
    // Releasing another button must not end the touch, so the end is expected at 140, 250 and not
    // here at 130, 240.
    Button(SDL_MOUSEBUTTONUP, 130, 240, SDL_BUTTON_RIGHT);
    Button(SDL_MOUSEBUTTONUP, 140, 250);
    Motion(150, 260); // released: no touch
    uikit::PumpScreenWindowEvents();

    const struct
    {
        int phase;
        float x, y;
    } expected[] = {{kTouchBegan, 100, 200}, {kTouchMoved, 110, 220}, {kTouchMoved, 130, 240}, {kTouchEnded, 140, 250}};
    // Stops the test on a wrong count, since the loop below indexes expected by the size of
    // gTouches.
    ASSERT_EQ(gTouches.size(), std::size(expected));
    for (size_t i = 0; i < gTouches.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(gTouches[i].phase, expected[i].phase);
        EXPECT_EQ(gTouches[i].x, expected[i].x);
        EXPECT_EQ(gTouches[i].y, expected[i].y);
        EXPECT_EQ(gTouches[i].identifier, gTouches[0].identifier) << "one touch";
    }
    EXPECT_EQ(GetInjectedFingerCount(), 0);

    // The next press is a new touch.
    Button(SDL_MOUSEBUTTONDOWN, 10, 20);
    uikit::PumpScreenWindowEvents();
    ASSERT_EQ(gTouches.size(), std::size(expected) + 1);
    EXPECT_EQ(gTouches.back().phase, kTouchBegan);
    EXPECT_NE(gTouches.back().identifier, gTouches[0].identifier);
}

// The two fingers overlap in time, so their changes arrive interleaved and must keep their own
// identifiers. Six events give five deliveries, because the motion of a lifted finger is dropped.
TEST_F(WindowInputTest, TouchScreenFingersAreTouchesAtTheirFractionOfTheScreen)
{
    // Half of 375 is 187.5 and a quarter of 667 is 166.75, the position expected for the first
    // touch.
    Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
    Finger(SDL_FINGERDOWN, 9, 0.0f, 1.0f);
    Finger(SDL_FINGERMOTION, 7, 0.6f, 0.5f);
    Finger(SDL_FINGERUP, 9, 0.0f, 1.0f);
    Finger(SDL_FINGERMOTION, 9, 0.1f, 0.1f); // lifted already
    Finger(SDL_FINGERUP, 7, 0.6f, 0.5f);
    uikit::PumpScreenWindowEvents();

    ASSERT_EQ(gTouches.size(), 5u);
    const uint64_t first = gTouches[0].identifier, second = gTouches[1].identifier;
    EXPECT_NE(first, second);
    const struct
    {
        uint64_t identifier;
        int phase;
        float x, y;
    } expected[] = {{first, kTouchBegan, 187.5f, 166.75f},
                    {second, kTouchBegan, 0.0f, 667.0f},
                    {first, kTouchMoved, 0.6f * 375.0f, 333.5f},
                    {second, kTouchEnded, 0.0f, 667.0f},
                    {first, kTouchEnded, 0.6f * 375.0f, 333.5f}};
    for (size_t i = 0; i < gTouches.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(gTouches[i].identifier, expected[i].identifier);
        EXPECT_EQ(gTouches[i].phase, expected[i].phase);
        // The products with 0.6 are not exact in a float, so a few units in the last place are
        // allowed here, where the mouse test compares whole numbers exactly.
        EXPECT_FLOAT_EQ(gTouches[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(gTouches[i].y, expected[i].y);
    }
    EXPECT_EQ(GetInjectedFingerCount(), 0);
}

TEST_F(WindowInputTest, KeysArriveByTheirInputNamesWithoutRepeats)
{
    const struct
    {
        SDL_Keycode key;
        const char* name;
    } keys[] = {
        {SDLK_a, "a"},           {SDLK_z, "z"},           {SDLK_0, "0"},           {SDLK_9, "9"},
        {SDLK_UP, "up"},         {SDLK_DOWN, "down"},     {SDLK_LEFT, "left"},     {SDLK_RIGHT, "right"},
        {SDLK_RETURN, "return"}, {SDLK_ESCAPE, "escape"}, {SDLK_BACKSPACE, "backspace"},
        {SDLK_F1, "f1"},         {SDLK_F2, "f2"},         {SDLK_F3, "f3"},         {SDLK_SPACE, "space"},
        {SDLK_LSHIFT, "left shift"}, {SDLK_RSHIFT, "right shift"}, {SDLK_LCTRL, "left ctrl"},
        {SDLK_RCTRL, "right ctrl"},  {SDLK_LGUI, "left cmd"},      {SDLK_RGUI, "right cmd"},
    };
    for (const auto& k : keys)
    {
        Key(SDL_KEYDOWN, k.key);
        Key(SDL_KEYDOWN, k.key, 1); // held: the system repeats it
        Key(SDL_KEYUP, k.key);
    }
    Key(SDL_KEYDOWN, SDLK_PRINTSCREEN); // no use to the game
    uikit::PumpScreenWindowEvents();

    // Every key is pushed three times, as press, repeat and release, and must arrive twice. For 21
    // keys that makes 42 entries, with key i pressed at index 2 * i and released at 2 * i + 1.
    ASSERT_EQ(gKeys.size(), 2 * std::size(keys));
    for (size_t i = 0; i < std::size(keys); ++i)
    {
        SCOPED_TRACE(keys[i].name);
        EXPECT_EQ(gKeys[2 * i], std::make_pair(std::string(keys[i].name), true));
        EXPECT_EQ(gKeys[2 * i + 1], std::make_pair(std::string(keys[i].name), false));
    }
}

TEST_F(WindowInputTest, TypedTextGoesToTheKeyboard)
{
    // The second text is one character of two UTF-8 bytes and the third is two characters in one
    // event. Both must arrive whole, in one call.
    for (const char* text : {"a", "\xC3\xA9", "!?"})
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The event holds its text in a fixed array; SDL_strlcpy cuts to the array's size and
        // always terminates.
        SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
        Push(e);
    }
    uikit::PumpScreenWindowEvents();
    EXPECT_EQ(gTexts, (std::vector<std::string>{"a", "\xC3\xA9", "!?"}));
    EXPECT_TRUE(gKeys.empty()) << "text is no key";
}

TEST_F(WindowInputTest, ClosingTheWindowTerminatesTheApplication)
{
    for (bool quitEvent : {true, false})
    {
        SCOPED_TRACE(quitEvent ? "quit" : "window close");
        uikit::UIApplication& app = uikit::UIApplication::SharedApplication();
        // The application and the run loop are shared objects that stay terminated and stopped, so
        // they are reset before and after each round. Otherwise the second round could pass on the
        // state of the first.
        app.Reset();
        uikit::RunLoop::Main().Reset();
        Terminated delegate;
        app.SetDelegate(&delegate);
        SDL_Event e{};
        if (quitEvent)
            e.type = SDL_QUIT;
        else
        {
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_CLOSE;
        }
        Push(e);
        Key(SDL_KEYDOWN, SDLK_a); // after the close: never delivered
        uikit::PumpScreenWindowEvents();
        EXPECT_EQ(delegate.calls, 1);
        EXPECT_TRUE(app.HasTerminated());
        EXPECT_TRUE(uikit::RunLoop::Main().IsStopped());
        EXPECT_TRUE(gKeys.empty());
        // The key press pushed behind the close may still be queued. Left there, the next round
        // would find it ahead of its own close event and gKeys would not stay empty.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        app.Reset();
        uikit::RunLoop::Main().Reset();
    }
}
