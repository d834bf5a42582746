/*
 * Holds the data that immediate-mode controls are drawn and measured with. A control hands a
 * GUIContent to a GUIStyle, whose Draw and Calc methods take the two together with a rectangle or
 * a width. A style refers to its native record by an untyped pointer and keeps managed wrappers
 * for the parts of that record, and those wrappers name the style they came from. A GUISkin groups
 * styles in fixed slots, numbered by property order, and adds a name table over them. The static
 * members are shared by all callers, so a change through one of them is seen everywhere.
 */
#pragma once
// The content a control shows (GUIContent), the managed handles of the
// native style records (GUIStyle, GUIStyleState, RectOffset) and the skin of
// named styles (GUISkin). A handle made by its parameterless constructor owns
// its record and releases it when finalized; a wrapper handed out by a style
// borrows a record inside the style.
#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Fonts.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Textures.h"

#include <cstdint>

namespace VeltoEngine
{
using ambrel::String;

struct GUIContent : ambrel::Object
{
    String* m_Text;
    Texture* m_Image;
    String* m_Tooltip;

    // EndGUI calls ClearStaticCache when a pass ends, so a pointer to this temporary must not be
    // kept for a later pass.
    static GUIContent* s_Text; // the shared temporary of the string forms
    static GUIContent* s_None;

    // Constructors are ordinary methods here, so New can be told which one to run, as in
    // New<Material, &Material::CtorWithShader>; plain New<T>() names none.
    void Ctor();
    void CtorText(String* text);
    // A null source raises NullReferenceException.
    void CtorCopy(Ref<GUIContent> other);

    String* get_text() { return m_Text; }
    void set_text(String* v) { m_Text = v; }
    Texture* get_image() { return m_Image; }
    void set_image(Texture* v) { m_Image = v; }
    String* get_tooltip() { return m_Tooltip; }
    void set_tooltip(String* v) { m_Tooltip = v; }

    static GUIContent* none();
    static GUIContent* tempText();
    static GUIContent* Temp(String* text);
    static void ClearStaticCache();
};

struct GUIStyle;

struct GUIStyleState : ambrel::Object
{
    void* m_Ptr;
    // A borrowed record lies inside the record of this style, so m_Ptr is usable just as long as
    // that style's record exists.
    GUIStyle* m_SourceStyle;
    Texture2D* m_Background;

    void Ctor();
    void CtorBorrowed(GUIStyle* source, void* record);
    void Cleanup();
    Texture2D* get_background() { return m_Background; }
    void set_background(Texture2D* value);
    void set_textColor(Color value);
};

struct RectOffset : ambrel::Object
{
    void* m_Ptr;
    GUIStyle* m_SourceStyle;

    void Ctor();
    void CtorBorrowed(GUIStyle* source, void* record);
    void CtorValues(int32_t left, int32_t right, int32_t top, int32_t bottom);
    void Cleanup();
    int32_t get_left();
    void set_left(int32_t v);
    int32_t get_right();
    void set_right(int32_t v);
    int32_t get_top();
    void set_top(int32_t v);
    int32_t get_bottom();
    void set_bottom(int32_t v);
    int32_t get_horizontal();
    int32_t get_vertical();
    String* ToString();
};

// Crosses to the engine as raw memory, so field order and widths are part of the contract. The
// four flags are int32_t although Draw takes bools: with one-byte flags the struct would shrink to
// 32 bytes and every flag after the first would move.
struct Internal_DrawArguments
{
    void* target;
    Rect position;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
};
// With 64-bit pointers this is 8 for target, 16 for the Rect and 4 x 4 for the flags, 40 in all. A
// 32-bit build would give 36 and stop here.
static_assert(sizeof(Internal_DrawArguments) == 40, "the engine reads the draw arguments");

struct GUIStyle : ambrel::Object
{
    void* m_Ptr;
    GUIStyleState* m_Normal;
    GUIStyleState* m_Hover;
    GUIStyleState* m_Active;
    RectOffset* m_Margin;
    RectOffset* m_Padding;

    // Callers test for "no style" by comparing pointers with none(), so this one object has to be
    // reused; an equal copy would not match.
    static GUIStyle* s_None;

    void Ctor();
    void Cleanup();

    String* get_name();
    void set_name(String* name);
    GUIStyleState* get_normal();
    GUIStyleState* get_hover();
    GUIStyleState* get_active();
    RectOffset* get_margin();
    void set_margin(Ref<RectOffset> value);
    RectOffset* get_padding();
    int32_t get_imagePosition();
    void set_alignment(int32_t anchor);
    bool get_wordWrap();
    void set_wordWrap(bool v);
    float get_fixedWidth();
    float get_fixedHeight();
    void set_fixedHeight(float v);
    bool get_stretchWidth();
    void set_stretchWidth(bool v);
    bool get_stretchHeight();
    void set_stretchHeight(bool v);
    void set_fontSize(int32_t v);
    void set_fontStyle(FontStyle v);
    bool get_heightDependsOnWidth();

    void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, GUIContent* content, int32_t controlID) { Draw(position, content, controlID, false); }
    void Draw(Rect position, GUIContent* content, int32_t controlID, bool on);
    Vector2 CalcSize(GUIContent* content);
    float CalcHeight(GUIContent* content, float width);
    void CalcMinMaxWidth(GUIContent* content, float& minWidth, float& maxWidth);
    static void SetDefaultFont(Font* font);

    // The shared style that stands for no style (compared by identity).
    static GUIStyle* none();
    static GUIStyle* StyleFromName(String* name);
    String* ToString();
};

struct GUISkinSettings : ambrel::Object
{
    bool m_DoubleClickSelectsWord;
    bool m_TripleClickSelectsLine;
    Color m_CursorColor;
    float m_CursorFlashSpeed;
    Color m_SelectionColor;

    void Ctor();
};

struct GUISkinChangedCallback : ambrel::Delegate
{
};

enum : int
{
    // Sizes both m_Styles and kGUISkinStyleNames, which run in parallel: index i means the same
    // style in both. A new slot needs a new name at the same position.
    kGUISkinStyleCount = 20,
};

struct GUISkin : ScriptableObject
{
    Font* m_Font;
    GUIStyle* m_Styles[kGUISkinStyleCount]; // in property order
    ambrel::ArrayOf<GUIStyle*>* m_CustomStyles;
    GUISkinSettings* m_Settings;
    uint32_t m_StyleTable; // the name map's handle (0 until built)

    static GUISkin* s_ActiveSkin;
    static GUIStyle* s_ErrorStyle;
    static GUISkinChangedCallback* s_SkinChanged;

    void Ctor();
    void OnEnable();
    Font* get_font() { return m_Font; }
    void set_font(Font* font);
    // The index is not checked; it must lie in 0 to kGUISkinStyleCount - 1, that is 0 to 19.
    GUIStyle* GetSlot(int index) { return m_Styles[index]; }
    void SetSlot(int index, GUIStyle* style);
    ambrel::ArrayOf<GUIStyle*>* get_customStyles() { return m_CustomStyles; }
    void set_customStyles(ambrel::ArrayOf<GUIStyle*>* styles);
    GUISkinSettings* get_settings() { return m_Settings; }

    // The getters below use literal slot numbers, so reordering the slots means changing them too.
    // Slots with no getter here, such as 2, 3, 9 and 10, are reached through GetSlot.
    GUIStyle* get_box() { return m_Styles[0]; }
    GUIStyle* get_label() { return m_Styles[1]; }
    GUIStyle* get_button() { return m_Styles[4]; }
    GUIStyle* get_toggle() { return m_Styles[5]; }
    GUIStyle* get_window() { return m_Styles[6]; }
    GUIStyle* get_horizontalSlider() { return m_Styles[7]; }
    GUIStyle* get_horizontalSliderThumb() { return m_Styles[8]; }
    GUIStyle* get_horizontalScrollbar() { return m_Styles[11]; }
    GUIStyle* get_verticalScrollbar() { return m_Styles[15]; }
    GUIStyle* get_scrollView() { return m_Styles[19]; }

    void RefreshStyles();
    void BuildStyleTable();
    GUIStyle* GetStyle(String* name);
    GUIStyle* TryFindStyle(String* name);
    void MakeActive();
    static GUIStyle* get_error();
    // The number of distinct styles the table holds.
    int32_t GetStyleCount();
};

// The slot names, in property order; each slot's style carries this name.
extern const char* const kGUISkinStyleNames[kGUISkinStyleCount];
} // namespace VeltoEngine

// The managed name is given apart from the C++ one and may differ: GUISkinChangedCallback is known
// as SkinChangedDelegate. Renaming a C++ type therefore leaves its managed name as it was.
AMBREL_MANAGED_NAME(VeltoEngine::GUIContent, "VeltoEngine", "GUIContent")
AMBREL_MANAGED_NAME(VeltoEngine::GUIStyleState, "VeltoEngine", "GUIStyleState")
AMBREL_MANAGED_NAME(VeltoEngine::RectOffset, "VeltoEngine", "RectOffset")
AMBREL_MANAGED_NAME(VeltoEngine::Internal_DrawArguments, "VeltoEngine", "Internal_DrawArguments")
AMBREL_MANAGED_NAME(VeltoEngine::GUIStyle, "VeltoEngine", "GUIStyle")
AMBREL_MANAGED_NAME(VeltoEngine::GUISkinSettings, "VeltoEngine", "GUISkinSettings")
AMBREL_MANAGED_NAME(VeltoEngine::GUISkinChangedCallback, "VeltoEngine", "SkinChangedDelegate")
AMBREL_MANAGED_NAME(VeltoEngine::GUISkin, "VeltoEngine", "GUISkin")
