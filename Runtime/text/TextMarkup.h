#pragma once
// Rich-text markup: ParseMarkup scans a UTF-16 text once and lists one
// FormatChange per tag (b, i, color, size, material, quad; FormatChange.h),
// which the layout and the font's glyph requests apply through a FormatState
// stack as they reach each record's position. Markup that does not balance yields no
// records at all, so the tags are then shown as plain text.
#include "core/math/Color.h"
#include "core/memory/dynamic_array.h"
#include "Runtime/text/FormatChange.h"

#include <cstdint>

class UTF16Buffer;

namespace TextRenderingPrivate
{
// Indices of the tag and attribute names (kMarkupTagNames).
enum MarkupName : int32_t
{
    kMarkupNone = -1,
    kMarkupBold = 0,
    kMarkupItalic,
    kMarkupColor,
    kMarkupSize,
    kMarkupMaterial,
    kMarkupQuad,
    kMarkupX,
    kMarkupY,
    kMarkupWidth,
    kMarkupHeight,
    kMarkupNameCount
};
extern const char* const kMarkupTagNames[kMarkupNameCount];

static_assert(sizeof(FormatChange) == 44, "FormatChange is a packed record of the layout");
static_assert(sizeof(FormatState) == 32, "FormatState is a packed record of the layout");

// A record with the defaults of a tag that sets nothing, at position.
FormatChange MakeFormatChange(int32_t position);
// The base entry of a format stack.
FormatState MakeBaseFormatState(int32_t style, Color32 color, int32_t size);

typedef dynamic_array<FormatChange> FormatChanges;

// The format stack: a base entry plus one per open tag. Apply pushes for an
// opening record and pops for a closing one; the base entry is never popped,
// so records of unbalanced input (which ParseMarkup never returns) stay safe.
class FormatStack
{
public:
    // Empty (holding no storage) until Reset gives it its base entry.
    FormatStack();
    explicit FormatStack(const FormatState& base);
    void Reset(const FormatState& base);
    // Frees the storage; the stack is empty until the next Reset.
    void Release() { m_States.clear_dealloc(); }
    void Apply(const FormatChange& change);
    const FormatState& Top() const { return m_States[m_States.size() - 1]; }
    size_t Depth() const { return m_States.size(); }

private:
    dynamic_array<FormatState> m_States;
};

// Appends the records of text to list; false (and list emptied) when the
// markup does not balance.
bool ParseMarkup(const uint16_t* text, int32_t length, FormatChanges& list);
bool ParseMarkup(const UTF16Buffer& text, FormatChanges& list);

// The steps of ParseMarkup. Each takes the running index by reference and
// leaves it on the last character it consumed.
MarkupName ParseTagName(const uint16_t* text, int32_t length, int32_t& index, bool& isClosing);
MarkupName ParseAttributeName(const uint16_t* text, int32_t length, int32_t& index);
// The value after '=' narrowed to 8 bits, unquoted; at most capacity - 1
// characters are kept (the rest are still consumed). Returns its length.
int32_t ParseAttributeValue(const uint16_t* text, int32_t length, int32_t& index, bool stopAtSpace, char* value,
                            int32_t capacity);
void ParseQuadAttributes(const uint16_t* text, int32_t length, int32_t& index, FormatChange& record);
bool ValidateFormatChanges(const FormatChanges& list);
} // namespace TextRenderingPrivate
