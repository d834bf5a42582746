#pragma once
// The records of rich-text markup: one FormatChange per tag, in text order,
// and the FormatState stack that layout and glyph requests keep while they
// walk them. Plain data; the markup parser fills the list.
#include <cstdint>
#include <vector>

enum FormatChangeFlags : int32_t
{
    kFormatBold = 0x1,
    kFormatItalic = 0x2,
    kFormatColor = 0x4,
    kFormatSize = 0x8,
    kFormatMaterial = 0x10,
    kFormatQuad = 0x20,
    kFormatClosing = 0x8000,
};

struct FormatChange
{
    int32_t position = 0;  // index of the tag's '<'
    int32_t skipCount = 0; // characters of the tag, '<' to '>' inclusive
    int32_t reserved = 0;
    uint32_t color = 0xFFFFFFFFu; // ColorRGBA32 bytes r, g, b, a
    int32_t size = 0;
    int32_t material = 0;
    float uvX = 0.0f;
    float uvY = 0.0f;
    float uvWidth = 1.0f;
    float uvHeight = 1.0f;
    int32_t flags = 0;
};

struct FormatState
{
    int32_t style = 0; // FontStyle bits
    uint32_t color = 0xFFFFFFFFu;
    int32_t size = 0; // 0: the font's own size
    int32_t material = 0;
    float extra[4] = {0.0f, 0.0f, 1.0f, 1.0f};
};

// The stack rule: a closing record pops the top (never the base); an opening
// record pushes a copy of the top and applies its bits.
inline void ApplyFormatChange(std::vector<FormatState>& stack, const FormatChange& change)
{
    if (change.flags & kFormatClosing)
    {
        if (stack.size() > 1)
            stack.pop_back();
        return;
    }
    FormatState next = stack.back();
    if (change.flags & kFormatBold)
        next.style |= 1;
    if (change.flags & kFormatItalic)
        next.style |= 2;
    if (change.flags & kFormatColor)
        next.color = change.color;
    if (change.flags & kFormatSize)
        next.size = change.size;
    if (change.flags & kFormatMaterial)
        next.material = change.material;
    stack.push_back(next);
}
