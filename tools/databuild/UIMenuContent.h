#pragma once
// The UI menu sample: an overlay canvas scaled to the screen by a canvas
// scaler (designed at 750 x 1334), with a title, a vertical group of
// nine-sliced buttons with labels, a scroll area whose content a stencil
// mask cuts off, and a progress bar drawn by a filled image. Everything on it
// is a managed UI component written with its fields, so the picture shows
// the UI library's own layout, meshes and masking. Its camera only clears.
// Written only when the build options ask for it; every other camera and
// light is then switched off.
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/SampleContent.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TextRenderingPrivate
{
class Font;
}
class Sprite;

namespace databuild
{
struct UIMenuContentLayout
{
    static constexpr int kLayer = 5;
    static constexpr int kButtons = 4;
    static constexpr int kScrollItems = 6;
    static constexpr float kDesignWidth = 750.0f;
    static constexpr float kDesignHeight = 1334.0f;
    static constexpr float kProgress = 0.65f;
    // The button sprite: a rounded square cut nine ways.
    static constexpr int kSpriteSize = 48;
    static constexpr int kSpriteBorder = 16;
};

struct UIMenuContent : SampleContent
{
    // The objects the menu's components go onto.
    std::vector<Velto::GameObject*> scripted;
    Sprite* buttonSprite = nullptr;
    // The plain middle of the button's texture.
    Sprite* plainSprite = nullptr;
    // Stands for the built-in font in the built-in resources file.
    TextRenderingPrivate::Font* font = nullptr;
};

// Adds the sample to the writer from pathID on (nothing unless enabled);
// objectCount grows by what was added.
UIMenuContent AddUIMenuContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount, bool enabled);
// The UI components of the menu, with their fields.
void AppendUIMenuScripts(const UIMenuContent& content, std::vector<ScriptComponentEntry>& scripts);
} // namespace databuild
