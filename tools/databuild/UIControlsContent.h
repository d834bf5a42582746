#pragma once
// The standard controls sample: an overlay canvas scaled to the screen by a
// canvas scaler, on which a sample script (managed/game/ControlSampleScripts.h)
// makes each standard control with the control factory at start and lays
// them out in a grid. The sprites they are drawn with are made here in code
// and handed to the script through its fields, with the built-in font for
// their texts. Its camera only clears. Written only when the build options
// ask for it; every other camera and light is then switched off.
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/SampleContent.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Sprite;

namespace databuild
{
struct UIControlsContentLayout
{
    static constexpr int kLayer = 5;
    // Designed for a screen 600 units wide: a 750-pixel screen shows 1.25
    // pixels a unit.
    static constexpr float kDesignWidth = 600.0f;
    static constexpr float kDesignHeight = 1067.0f;
    static constexpr float kBackground[3] = {0.42f, 0.46f, 0.53f};
    // Every sprite is a square of this many pixels; the nine-sliced ones
    // keep this border.
    static constexpr int kSpriteSize = 32;
    static constexpr int kSpriteBorder = 10;
};

struct UIControlsContent : SampleContent
{
    // The canvas, which the scaler and the script go onto.
    std::vector<Velto::GameObject*> scripted;
    // In the order of the script's fields.
    Sprite* controlSprite = nullptr;
    Sprite* backgroundSprite = nullptr;
    Sprite* inputFieldSprite = nullptr;
    Sprite* knobSprite = nullptr;
    Sprite* checkmarkSprite = nullptr;
    Sprite* arrowSprite = nullptr;
    Sprite* maskSprite = nullptr;
    TextRenderingPrivate::Font* font = nullptr;
};

// Adds the sample to the writer from pathID on (nothing unless enabled);
// objectCount grows by what was added.
UIControlsContent AddUIControlsContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount,
                                       bool enabled);
// The canvas scaler and the sample script on the canvas, with their fields.
void AppendUIControlsScripts(const UIControlsContent& content, std::vector<ScriptComponentEntry>& scripts);
} // namespace databuild
