/*
 * Draws the skin's background textures texel by texel from one table and sets up twenty GUI styles
 * from another. FillGUISkinTexture handles one texture object per call; FillGUISkin then finds
 * those textures again through the caller's lookup, so they have to exist as objects before it
 * runs. The name strings are what joins the two tables, so a texture's name must be spelled the
 * same in both, letter for letter.
 */
#include "tools/databuild/GUISkinContent.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/objects/GUIStyleData.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/Texture2D.h"
#include "managed/engine-api/imgui/GUIStyles.h"

#include <cmath>
#include <cstring>

namespace
{
// One texture to draw. The size is its height and also the side of the drawn square: a toggle is
// 16 high and 64 wide, so columns 0 to 15 hold the box and the other 48 are transparent.
struct Look
{
    const char* name;
    int size;
    uint8_t fill[4];
    uint8_t edge[4];
    int mark; // 0 none, 1 a check mark, 2 a round knob
    int width = 0; // wider than high: the rest right of the square is clear
};

// Small nine-slice images: a fill, a one-texel edge, an optional mark.
const Look kLooks[] = {
    {"GameSkin/box.png", 8, {40, 44, 52, 200}, {90, 96, 110, 230}, 0},
    {"GameSkin/button.png", 8, {70, 78, 96, 255}, {130, 140, 160, 255}, 0},
    {"GameSkin/button hover.png", 8, {90, 100, 124, 255}, {160, 170, 190, 255}, 0},
    {"GameSkin/button active.png", 8, {40, 46, 60, 255}, {110, 120, 140, 255}, 0},
    {"GameSkin/button on.png", 8, {60, 110, 170, 255}, {130, 170, 220, 255}, 0},
    {"GameSkin/button on hover.png", 8, {70, 125, 190, 255}, {150, 190, 235, 255}, 0},
    {"GameSkin/toggle.png", 16, {30, 34, 42, 255}, {150, 160, 180, 255}, 0, 64},
    {"GameSkin/toggle hover.png", 16, {45, 50, 62, 255}, {190, 200, 220, 255}, 0, 64},
    {"GameSkin/toggle active.png", 16, {20, 24, 30, 255}, {150, 160, 180, 255}, 0, 64},
    {"GameSkin/toggle on.png", 16, {30, 34, 42, 255}, {150, 160, 180, 255}, 1, 64},
    {"GameSkin/toggle on hover.png", 16, {45, 50, 62, 255}, {190, 200, 220, 255}, 1, 64},
    {"GameSkin/toggle on active.png", 16, {20, 24, 30, 255}, {150, 160, 180, 255}, 1, 64},
    {"GameSkin/window.png", 32, {28, 30, 36, 235}, {100, 106, 120, 255}, 0},
    {"GameSkin/window on.png", 32, {32, 36, 46, 245}, {120, 150, 200, 255}, 0},
    {"GameSkin/horizontalslider.png", 8, {20, 22, 28, 255}, {80, 86, 100, 255}, 0},
    {"GameSkin/verticalslider.png", 8, {20, 22, 28, 255}, {80, 86, 100, 255}, 0},
    {"GameSkin/slider thumb.png", 8, {200, 205, 215, 255}, {120, 126, 140, 255}, 2},
    {"GameSkin/slidert humb hover.png", 8, {230, 232, 240, 255}, {140, 146, 160, 255}, 2},
    {"GameSkin/slider thumb active.png", 8, {160, 190, 230, 255}, {100, 130, 180, 255}, 2},
    {"GameSkin/horizontal scrollbar.png", 8, {24, 26, 32, 255}, {60, 64, 76, 255}, 0},
    {"GameSkin/vertical scrollbar.png", 8, {24, 26, 32, 255}, {60, 64, 76, 255}, 0},
    {"GameSkin/horizontal scrollbar thumb.png", 8, {110, 116, 130, 255}, {150, 156, 170, 255}, 0},
    {"GameSkin/vertical scrollbar thumb.png", 8, {110, 116, 130, 255}, {150, 156, 170, 255}, 0},
    {"GameSkin/textfield.png", 8, {16, 18, 22, 255}, {90, 96, 110, 255}, 0},
    {"GameSkin/textfield hover.png", 8, {22, 24, 30, 255}, {120, 126, 140, 255}, 0},
    {"GameSkin/textfield on.png", 8, {16, 18, 22, 255}, {130, 160, 210, 255}, 0},
};

// Matches the full resource name exactly, including case and folder; null for a name that has no
// row.
const Look* FindLook(const std::string& name)
{
    for (const Look& l : kLooks)
        if (name == l.name)
            return &l;
    return nullptr;
}

// Fills the texture from its row. If it cannot be initialised or its texels cannot be written, it
// returns early and reports nothing to the caller.
void Paint(Texture2D& texture, const Look& look)
{
    const int n = look.size;
    const int w = look.width > 0 ? look.width : n;
    if (!texture.InitTexture(w, n, kTexFormatRGBA32, 0, 1, 1))
        return;
    texture.SetFilterMode(0);
    texture.SetWrapMode(1);
    ImageReference image;
    if (!texture.GetWritableImage(image))
        return;
    static const uint8_t kClear[4] = {0, 0, 0, 0};
    static const uint8_t kTitle[4] = {60, 66, 82, 255};
    // A window is known by its name, which holds for both window rows. At size 32 the title colour
    // goes to rows 16 to 30 between the side edges, while row 31 stays an edge row.
    const bool window = std::strstr(look.name, "window") != nullptr;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < w; ++x)
        {
            if (x >= n)
            {
                std::memcpy(image.GetRowPtr(y) + x * 4, kClear, 4);
                continue;
            }
            // The edge is measured on the square, not on the full width, so a toggle's right edge
            // is at column 15 and not at column 63.
            const bool edge = x == 0 || y == 0 || x == n - 1 || y == n - 1;
            bool mark = false;
            if (look.mark == 1)
            {
                // A check mark from the lower left over to the upper right.
                const int yy = n - 1 - y;
                // The first stroke runs from x = 3, yy = 5 to x = 6, yy = 8 and the second from
                // there to x = 12, yy = 2, with yy counted down from the top row. The numbers fit
                // a size of 16, which the rows with this mark have; another size needs other
                // numbers.
                mark = (x >= 3 && x <= 6 && std::abs(yy - (x + 2)) <= 1) || (x >= 6 && x <= 12 && std::abs(yy - (14 - x)) <= 1);
            }
            else if (look.mark == 2)
            {
                // The centre lies between texels: 3.5 for a size of 8. An offset of (0.5, 1.5)
                // gives 2.5 and is inside, (1.5, 1.5) gives 4.5 and is outside, so the knob is a 4
                // by 4 block without its corners, 12 texels.
                const float dx = x - (n - 1) * 0.5f, dy = y - (n - 1) * 0.5f;
                mark = dx * dx + dy * dy <= 4.0f;
            }
            // A window's title band: its top rows (the image's last rows).
            const uint8_t* c = edge ? look.edge : (window && y >= n - 16 ? kTitle : look.fill);
            static const uint8_t kMark[4] = {235, 240, 250, 255};
            // A mark wins over the edge, and the edge over the title band and the fill.
            std::memcpy(image.GetRowPtr(y) + x * 4, mark ? kMark : c, 4);
        }
    texture.Apply(false, false);
}

// One row of the style table. A null texture name means that the state has no background.
struct StyleSetup
{
    // Index into the managed skin's m_Styles, so it has to follow that table's order; the order of
    // the rows here does not matter.
    int slot;
    const char* normal;
    const char* hover;
    const char* active;
    const char* onNormal;
    const char* onHover;
    // A toggle's border begins with 16, the side of the drawn square, so that stretching leaves
    // the box alone. Its padding begins with 22, which starts the contents 6 past the box.
    RectOffset border, margin, padding;
    int alignment;
    // Horizontal sliders and scrollbars fix their height at 10 and vertical ones their width at
    // 10; the slider thumbs fix both, 12 by 10 and 10 by 12.
    float fixedWidth, fixedHeight;
    bool stretchWidth;
    int imagePosition;
    bool wordWrap;
};

// The slots in property order: box 0, label 1, text field 2, text area 3,
// button 4, toggle 5, window 6, horizontal slider 7 and thumb 8, vertical
// slider 9 and thumb 10, horizontal scrollbar 11, thumb 12, left 13, right
// 14, vertical scrollbar 15, thumb 16, up 17, down 18, scroll view 19.
const StyleSetup kStyles[] = {
    {0, "GameSkin/box.png", nullptr, nullptr, nullptr, nullptr, {4, 4, 4, 4}, {4, 4, 4, 4}, {4, 4, 4, 4}, 1, 0, 0, true, 0, false},
    {1, nullptr, nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0}, {4, 4, 4, 4}, {2, 2, 3, 3}, 0, 0, 0, true, 0, false},
    {2, "GameSkin/textfield.png", "GameSkin/textfield hover.png", nullptr, "GameSkin/textfield on.png", nullptr, {3, 3, 3, 3}, {4, 4, 4, 4}, {3, 3, 3, 3}, 0, 0, 0, true, 0, false},
    {3, "GameSkin/textfield.png", "GameSkin/textfield hover.png", nullptr, "GameSkin/textfield on.png", nullptr, {3, 3, 3, 3}, {4, 4, 4, 4}, {3, 3, 3, 3}, 0, 0, 0, true, 0, true},
    {4, "GameSkin/button.png", "GameSkin/button hover.png", "GameSkin/button active.png", "GameSkin/button on.png", "GameSkin/button on hover.png", {3, 3, 3, 3}, {4, 4, 4, 4}, {6, 6, 3, 3}, 4, 0, 0, true, 0, false},
    {5, "GameSkin/toggle.png", "GameSkin/toggle hover.png", "GameSkin/toggle active.png", "GameSkin/toggle on.png", "GameSkin/toggle on hover.png", {16, 0, 0, 0}, {4, 4, 4, 4}, {22, 0, 0, 0}, 0, 0, 0, true, 0, false},
    {6, "GameSkin/window.png", nullptr, nullptr, "GameSkin/window on.png", nullptr, {6, 6, 17, 6}, {0, 0, 0, 0}, {8, 8, 20, 8}, 1, 0, 0, true, 0, false},
    {7, "GameSkin/horizontalslider.png", nullptr, nullptr, nullptr, nullptr, {3, 3, 3, 3}, {4, 4, 4, 4}, {0, 0, 0, 0}, 0, 0, 10, true, 2, false},
    {8, "GameSkin/slider thumb.png", "GameSkin/slidert humb hover.png", "GameSkin/slider thumb active.png", nullptr, nullptr, {3, 3, 3, 3}, {0, 0, 0, 0}, {6, 6, 0, 0}, 0, 12, 10, true, 2, false},
    {9, "GameSkin/verticalslider.png", nullptr, nullptr, nullptr, nullptr, {3, 3, 3, 3}, {4, 4, 4, 4}, {0, 0, 0, 0}, 0, 10, 0, false, 2, false},
    {10, "GameSkin/slider thumb.png", "GameSkin/slidert humb hover.png", "GameSkin/slider thumb active.png", nullptr, nullptr, {3, 3, 3, 3}, {0, 0, 0, 0}, {0, 0, 6, 6}, 0, 10, 12, true, 2, false},
    {11, "GameSkin/horizontal scrollbar.png", nullptr, nullptr, nullptr, nullptr, {2, 2, 2, 2}, {0, 0, 2, 0}, {0, 0, 0, 0}, 0, 0, 10, true, 2, false},
    {12, "GameSkin/horizontal scrollbar thumb.png", nullptr, nullptr, nullptr, nullptr, {2, 2, 2, 2}, {0, 0, 0, 0}, {6, 6, 0, 0}, 0, 0, 10, true, 2, false},
    {13, nullptr, nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 0, true, 2, false},
    {14, nullptr, nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 0, true, 2, false},
    {15, "GameSkin/vertical scrollbar.png", nullptr, nullptr, nullptr, nullptr, {2, 2, 2, 2}, {2, 0, 0, 0}, {0, 0, 0, 0}, 0, 10, 0, false, 2, false},
    {16, "GameSkin/vertical scrollbar thumb.png", nullptr, nullptr, nullptr, nullptr, {2, 2, 2, 2}, {0, 0, 0, 0}, {0, 0, 6, 6}, 0, 10, 0, true, 2, false},
    {17, nullptr, nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 0, true, 2, false},
    {18, nullptr, nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 0, true, 2, false},
    {19, nullptr, nullptr, nullptr, nullptr, nullptr, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0, 0, true, 0, false},
};
} // namespace

// True means that the name has a row and the object is a texture. The caller can use false to try
// other sources for the same object.
bool FillGUISkinTexture(Object& object, const std::string& name)
{
    const Look* look = FindLook(name);
    Texture2D* texture = dynamic_instanceid_cast<Texture2D>(&object);
    if (look == nullptr || texture == nullptr)
        return false;
    Paint(*texture, *look);
    return true;
}

// Binds the behaviour to the managed class, lets the managed side build its style table and then
// writes through to the native style behind each managed one. On the false returns the script
// object has already been given its class and name.
bool FillGUISkin(MonoBehaviour& skin, MonoScript& script, GUISkinTextureLookup lookup, void* context)
{
    script.Init(EngineString(), "GUISkin", "VeltoEngine", "VeltoEngine.dll", false);
    script.SetName("GUISkin");
    ScriptingClassPtr klass = FindScriptingClass("VeltoEngine.dll", "VeltoEngine", "GUISkin");
    if (klass == nullptr)
        return false;
    skin.SetScript(klass, nullptr, &script);
    auto* managed = reinterpret_cast<VeltoEngine::GUISkin*>(skin.GetScriptingObject());
    if (managed == nullptr)
        return false;
    // The loop below indexes m_Styles, so the table has to be built first.
    managed->BuildStyleTable();
    // A null name gives an empty reference without asking the lookup, since many rows leave states
    // out.
    auto texture = [&](const char* name) {
        return name != nullptr ? PPtr<Texture>(dynamic_instanceid_cast<Texture>(lookup(name, context))) : PPtr<Texture>();
    };
    const ColorRGBA white(0.92f, 0.94f, 0.97f, 1.0f);
    for (const StyleSetup& s : kStyles)
    {
        GUIStyle& style = *static_cast<GUIStyle*>(managed->m_Styles[s.slot]->m_Ptr);
        // The table supplies backgrounds for state indexes 0, 1, 2, 4 and 5. Index 3 gets none
        // here, but the loop after these lines gives it the text colour like the other states.
        style.m_States[0].background = texture(s.normal);
        style.m_States[1].background = texture(s.hover);
        style.m_States[2].background = texture(s.active);
        style.m_States[4].background = texture(s.onNormal);
        style.m_States[5].background = texture(s.onHover);
        for (GUIStyleState& state : style.m_States)
            state.textColor = white;
        style.border() = s.border;
        style.margin() = s.margin;
        style.padding() = s.padding;
        style.m_Alignment = s.alignment;
        style.m_FixedWidth = s.fixedWidth;
        style.m_FixedHeight = s.fixedHeight;
        style.m_StretchWidth = s.stretchWidth;
        style.m_ImagePosition = s.imagePosition;
        style.m_WordWrap = s.wordWrap;
        style.m_FontSize = 14;
    }
    // The window's title sits in the band above its contents.
    static_cast<GUIStyle*>(managed->m_Styles[6]->m_Ptr)->m_ContentOffset = Vector2f(0.0f, -18.0f);
    skin.SetName("GameSkin");
    return true;
}
