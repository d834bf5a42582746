#pragma once
// The serialized records of the immediate-mode GUI's styles: offsets, the
// per-state look and the style itself. The GUI (Runtime/IMGUI) draws and
// measures them; the script-field serialization reads and writes them where a
// managed GUIStyle or RectOffset field points to one.
#include "core/math/Color.h"
#include "core/math/Vector2.h"
#include "core/memory/EngineString.h"
#include "Runtime/objects/PPtr.h"
#include "Runtime/objects/Texture.h"

#include <cstdint>

struct RectOffset
{
    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Top = 0;
    int32_t m_Bottom = 0;

    int32_t GetHorizontal() const { return m_Left + m_Right; }
    int32_t GetVertical() const { return m_Top + m_Bottom; }

    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Left, "m_Left");
        transfer.Transfer(m_Right, "m_Right");
        transfer.Transfer(m_Top, "m_Top");
        transfer.Transfer(m_Bottom, "m_Bottom");
    }
};

struct GUIStyleState
{
    PPtr<Texture> background;
    ColorRGBA textColor = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);

    static const char* GetTypeString() { return "GUIStyleState"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(background, "m_Background");
        transfer.Transfer(textColor, "m_TextColor");
    }
};

enum : int
{
    kGUIStyleStateCount = 8,  // normal, hover, active, focused, then the "on" four
    kGUIStyleOffsetCount = 4, // border, margin, padding, overflow
};

enum GUIImagePosition : int32_t
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3,
};

struct GUIStyle
{
    EngineString m_Name;
    GUIStyleState m_States[kGUIStyleStateCount];
    RectOffset m_Offsets[kGUIStyleOffsetCount];
    PPtr<Object> m_Font;
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset = Vector2f(0.0f, 0.0f);
    Vector2f m_ClipOffset = Vector2f(0.0f, 0.0f);
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;

    GUIStyleState& normal() { return m_States[0]; }
    const GUIStyleState& normal() const { return m_States[0]; }
    RectOffset& border() { return m_Offsets[0]; }
    RectOffset& margin() { return m_Offsets[1]; }
    RectOffset& padding() { return m_Offsets[2]; }
    RectOffset& overflow() { return m_Offsets[3]; }
    const RectOffset& border() const { return m_Offsets[0]; }
    const RectOffset& margin() const { return m_Offsets[1]; }
    const RectOffset& padding() const { return m_Offsets[2]; }
    const RectOffset& overflow() const { return m_Offsets[3]; }

    static const char* GetTypeString() { return "GUIStyle"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kStateNames[kGUIStyleStateCount] = {
            "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        static const char* const kOffsetNames[kGUIStyleOffsetCount] = {"m_Border", "m_Margin", "m_Padding",
                                                                       "m_Overflow"};
        transfer.Transfer(m_Name, "m_Name");
        for (int i = 0; i < kGUIStyleStateCount; ++i)
            transfer.Transfer(m_States[i], kStateNames[i]);
        for (int i = 0; i < kGUIStyleOffsetCount; ++i)
            transfer.Transfer(m_Offsets[i], kOffsetNames[i]);
        transfer.Transfer(m_Font, "m_Font");
        transfer.Transfer(m_FontSize, "m_FontSize");
        transfer.Transfer(m_FontStyle, "m_FontStyle");
        transfer.Transfer(m_Alignment, "m_Alignment");
        transfer.Transfer(m_WordWrap, "m_WordWrap");
        transfer.Transfer(m_RichText, "m_RichText");
        transfer.Align();
        transfer.Transfer(m_TextClipping, "m_TextClipping");
        transfer.Transfer(m_ImagePosition, "m_ImagePosition");
        transfer.Transfer(m_ContentOffset, "m_ContentOffset");
        transfer.Transfer(m_FixedWidth, "m_FixedWidth");
        transfer.Transfer(m_FixedHeight, "m_FixedHeight");
        transfer.Transfer(m_StretchWidth, "m_StretchWidth");
        transfer.Transfer(m_StretchHeight, "m_StretchHeight");
        transfer.Align();
    }
};
