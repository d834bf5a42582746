#pragma once
// Scrollbars and scroll views on an overlay canvas that real pointer events
// reach: a screen of the canvas's size, a graphic raycaster on the canvas,
// and an event system whose standalone module reads the mouse of the input
// settings in playing frames. Value-changed listeners note what they get.
#include "managed/ui/EventSystem.h"
#include "managed/ui/ScrollRect.h"
#include "managed/ui/StandaloneInputModule.h"
#include "tests/managed/ui/GraphicTestSupport.h"

#include <string>
#include <vector>

class InputManager;

namespace scrolltest
{
namespace VE = VeltoEngine;
using namespace VeltoEngine::UI;
using VE::Vector2;

// "<value>" for a scrollbar, "(<x> <y>)" for a scroll view, two decimals.
std::vector<std::string>& Received();
struct ValueListener : ambrel::Object
{
    void OnFloat(float value);
    void OnVector(VE::Vector2 value);
    static ambrel::Delegate* Float();
    static ambrel::Delegate* Vector();
};

class PointerScene
{
public:
    // The screen and the canvas are width x height pixels.
    PointerScene(uitest::UIWorld& world, Vector2 screen);
    ~PointerScene();
    PointerScene(const PointerScene&) = delete;
    PointerScene& operator=(const PointerScene&) = delete;

    // A rect under parent (the canvas when null), centred at position from
    // the parent's centre; with an image it is a raycast target.
    VE::GameObject* NewRect(const char* name, VE::GameObject* parent, Vector2 size, Vector2 position = {0, 0});
    VE::GameObject* NewImageRect(const char* name, VE::GameObject* parent, Vector2 size, Vector2 position = {0, 0});
    // A horizontal (or vertical) scrollbar of that size whose handle is a
    // child image filling the anchors the scrollbar sets.
    Scrollbar* NewScrollbar(const char* name, VE::GameObject* parent, Vector2 size, ScrollbarDirection direction,
                            Vector2 position = {0, 0});

    // The mouse, in screen pixels from the lower left; takes effect in the
    // next frame.
    void MouseTo(Vector2 at);
    void Press();
    void Release();
    // One playing frame after dt seconds.
    void Frame(double dt = 0.02);

    VE::GameObject* canvas = nullptr;
    EventSystem* system = nullptr;
    StandaloneInputModule* module = nullptr;
    InputManager* input = nullptr;

private:
    uitest::UIWorld& m_World;
    graphictest::GraphicScene m_Graphics;
};

// Rounded to two decimals, for messages.
std::string Text(Vector2 v);
} // namespace scrolltest

AMBREL_MANAGED_NAME(scrolltest::ValueListener, "Tests", "ScrollValueListener")
