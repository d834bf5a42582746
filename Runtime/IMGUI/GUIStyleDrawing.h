#pragma once
// Drawing and measuring of a GUIStyle with a content (text, image, tooltip),
// the default font, the two GUI materials, and the two natively handled
// controls: the label and the button.
#include "Runtime/IMGUI/GUIState.h"
#include "core/utility/UTF16Buffer.h"
#include "Runtime/objects/GUIStyleData.h"

class Material;
class TextMeshCacheEntry;
namespace TextRenderingPrivate
{
class Font;
}

struct GUIContentData
{
    UTF16Buffer text;
    UTF16Buffer tooltip;
    InstanceID image = 0;
};

// Horizontal and vertical factors of a TextAnchor (0 and 0 outside 0..8).
float GUIAlignmentFactorX(int alignment);
float GUIAlignmentFactorY(int alignment);

// The state a style draws with (hover already includes hover-allowed).
const GUIStyleState& SelectGUIStyleState(const GUIState& gui, const GUIStyle& style, bool hover, bool active, bool on,
                                         bool keyboardFocus);
bool GUIStyleStateHasBackground(const GUIStyleState& state);

struct GUIContentLayout
{
    Rectf imageRect = Rectf(0, 0, 0, 0);
    Rectf textRect = Rectf(0, 0, 0, 0);
    Vector2f contentSize = Vector2f(0, 0);
};
// Where the image and the text go in the padded rect (the image scaled down,
// never up).
GUIContentLayout LayoutGUIContent(Vector2f imageSize, Vector2f textSize, Vector2f contentOffset, const Rectf& padded,
                                  int imagePosition, int alignment);

void DrawGUIStyle(GUIState& gui, const GUIStyle& style, const Rectf& position, const GUIContentData& content, bool hover,
                  bool active, bool on, bool keyboardFocus);
// The control form: hover, active and focus from the hot and keyboard controls.
void DrawGUIStyleForControl(GUIState& gui, const GUIStyle& style, const Rectf& position,
                            const GUIContentData& content, int32_t controlID, bool on);

Vector2f CalcGUIStyleSize(GUIState& gui, const GUIStyle& style, const GUIContentData& content);
float CalcGUIStyleHeight(GUIState& gui, const GUIStyle& style, const GUIContentData& content, float width);
// False (nothing written) without the text module.
bool CalcGUIStyleMinMaxWidth(GUIState& gui, const GUIStyle& style, const GUIContentData& content, float& minWidth,
                             float& maxWidth);
float GetGUIStyleLineHeight(const GUIStyle& style);

void DoGUILabel(GUIState& gui, const Rectf& position, const GUIContentData& content, const GUIStyle& style);
bool DoGUIButton(GUIState& gui, const Rectf& position, const GUIContentData& content, const GUIStyle& style);

// The button's control-ID hint.
constexpr int32_t kGUIButtonHint = 2001146706;

TextRenderingPrivate::Font* GetGUIDefaultFont();
void SetGUIStyleDefaultFont(InstanceID font);
Material* GetGUITextureMaterial();
Material* GetGUITextMaterial();

// The image's size when it resolves to a texture.
bool GetGUIImageSize(InstanceID image, Vector2f& size);
