#pragma once
// Controls under a canvas for the selectable and button tests: an image
// with a selectable (or button) that tints it, subclasses that note every
// transition they are asked to show, and a click listener.
#include "managed/ui/Button.h"
#include "managed/ui/EventSystem.h"
#include "tests/managed/ui/GraphicTestSupport.h"

#include <string>

namespace selectabletest
{
namespace VE = VeltoEngine;
using namespace VeltoEngine::UI;

const char* StateName(InteractionState state);

// Notes "<object>:<state> instant|fade", then shows it; refusesRight makes
// the neighbour on the right null, as a control that keeps that direction.
struct NotingSelectable : Selectable
{
    bool refusesRight;

    void Ctor() { Selectable::Ctor(); }
    void ApplyTransition(InteractionState state, bool instant);
    Selectable* NeighbourOnRight() { return refusesRight ? nullptr : Selectable::NeighbourOnRight(); }
};

struct NotingButton : Button
{
    void Ctor() { Button::Ctor(); }
    void ApplyTransition(InteractionState state, bool instant);
};

// Counts clicks and notes "click"; the listener can switch a button off.
struct ClickListener : ambrel::Object
{
    static int32_t s_Clicks;
    static Button* s_DisableOnClick;
    static void Click();
    // An EventAction bound to Click.
    static VE::Events::EventAction* Action();
};

// The look the tint shows: a distinct colour per state.
ColorTintBlock DistinctTints(float fadeDuration = 0.0f);

class ControlScene
{
public:
    explicit ControlScene(uitest::UIWorld& world) : m_World(world), m_Graphics(world) {}
    VE::GameObject* NewCanvas(const char* name = "Canvas") { return m_Graphics.NewCanvas(name, {1000, 1000}); }
    // An image of that size and place under parent, then the control, which
    // takes the image as its target.
    template <typename T>
    T* NewControl(const char* name, VE::GameObject* parent, VE::Vector2 position = {0, 0}, VE::Vector2 size = {40, 40})
    {
        VE::GameObject* go = m_Graphics.NewUIObject(name, parent, size, position);
        m_World.Add<Image>(go);
        return m_World.Add<T>(go);
    }
    // The colour the control's target renderer holds.
    static VE::Color Shown(Selectable* control);

private:
    uitest::UIWorld& m_World;
    graphictest::GraphicScene m_Graphics;
};
} // namespace selectabletest

AMBREL_MANAGED_NAME(selectabletest::NotingSelectable, "Tests", "NotingSelectable")
AMBREL_MANAGED_NAME(selectabletest::NotingButton, "Tests", "NotingButton")
AMBREL_MANAGED_NAME(selectabletest::ClickListener, "Tests", "ClickListener")
