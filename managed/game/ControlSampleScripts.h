#pragma once
// The standard controls sample's script, on an overlay canvas: at start it
// makes each of the standard controls with the control factory, from the
// sprites its fields name, gives every text of them the font its field
// names, and lays them out in a grid of cells, one control centred in each
// (the panel fills its cell). The grid is here for the data builder that
// sizes the canvas and for the tests that look at the cells.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Fonts.h"
#include "managed/engine-api/Sprites.h"
#include "managed/game/SampleScripts.h"

namespace sample
{
struct ControlSampleLayout
{
    static constexpr int kColumns = 3;
    static constexpr int kRows = 4;
    // Canvas units; the cells touch, the panel's is inset by the margin.
    static constexpr float kCellWidth = 200.0f;
    static constexpr float kCellHeight = 260.0f;
    static constexpr float kCellMargin = 15.0f;
    // Panel, button, text; image, raw image, slider; scrollbar, toggle,
    // input field; dropdown, scroll view.
    static constexpr int kControls = 11;
};

struct ControlShowcase : VeltoEngine::MonoBehaviour
{
    VeltoEngine::Sprite* controlSprite;
    VeltoEngine::Sprite* backgroundSprite;
    VeltoEngine::Sprite* inputFieldSprite;
    VeltoEngine::Sprite* knobSprite;
    VeltoEngine::Sprite* checkmarkSprite;
    VeltoEngine::Sprite* arrowSprite;
    VeltoEngine::Sprite* maskSprite;
    VeltoEngine::Font* font;

    void Start();
};
} // namespace sample

AMBREL_MANAGED_NAME(sample::ControlShowcase, "Sample", "ControlShowcase")
