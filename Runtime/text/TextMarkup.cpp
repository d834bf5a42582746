/*
 * Turns the tags of a UTF-16 text into a list of records and replays such records as formatting
 * states. ParseMarkup walks the text with one running index that the parsing steps move forward,
 * appends a record per tag with the number of characters it covers, and has ValidateFormatChanges
 * check the nesting once the scan is done. FormatStack then applies the records in text order,
 * each opening one building on the state below it. Its pops do not check kinds, so the list should
 * have passed validation first.
 */
#include "Runtime/text/TextMarkup.h"

#include "core/math/ColorString.h"
#include "core/utility/UTF16Buffer.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace TextRenderingPrivate
{
// The order is that of MarkupName, whose values index both this table and kKindBits. Names must be
// lower case and not empty, since MatchName folds only the text and returns 0 for no match.
const char* const kMarkupTagNames[kMarkupNameCount] = {"b",    "i", "color", "size",  "material",
                                                       "quad", "x", "y",     "width", "height"};

namespace
{
const int32_t kKindBits[kMarkupNameCount] = {
    kFormatBold, kFormatItalic, kFormatColor, kFormatSize, kFormatMaterial, kFormatQuad, 0, 0, 0, 0};

// Longer values are cut: no colour name or number needs more.
const int32_t kValueCapacity = 256;

// Tag and attribute names compare the low 8 bits of each character, with
// A-Z folded to lower case.
char Narrow(uint16_t c)
{
    return static_cast<char>(c & 0xFF);
}

char FoldedLow8(uint16_t c)
{
    const char n = Narrow(c);
    return (n >= 'A' && n <= 'Z') ? static_cast<char>(n - 'A' + 'a') : n;
}

// Length of the name when it matches at index, else 0; the text may not end
// inside the name.
int32_t MatchName(const uint16_t* text, int32_t length, int32_t index, const char* name)
{
    int32_t n = 0;
    for (; name[n] != '\0'; ++n)
    {
        if (index + n >= length || FoldedLow8(text[index + n]) != name[n])
            return 0;
    }
    return n;
}

int32_t DecimalValue(const char* value)
{
    // atol semantics without its overflow: out-of-range values saturate.
    const long v = std::strtol(value, nullptr, 10);
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The colour as its bytes r, g, b, a; white when the value is no colour.
uint32_t ColorValue(const char* value, int32_t valueLength)
{
    Color32 color;
    if (!ParseColorString(std::string_view(value, static_cast<size_t>(valueLength)), color))
        return 0xFFFFFFFFu;
    return color.GetWord();
}
} // namespace

FormatChange MakeFormatChange(int32_t position)
{
    FormatChange r;
    r.position = position;
    return r;
}

FormatState MakeBaseFormatState(int32_t style, Color32 color, int32_t size)
{
    FormatState s;
    s.style = style;
    s.color = color.GetWord();
    s.size = size;
    return s;
}

FormatStack::FormatStack() : m_States(kMemLabelDynamicArray) {}

FormatStack::FormatStack(const FormatState& base) : m_States(kMemLabelDynamicArray)
{
    m_States.reserve(8);
    m_States.push_back(base);
}

void FormatStack::Reset(const FormatState& base)
{
    // Emptied first so the base lands at index 0, the entry Apply never pops.
    m_States.resize_uninitialized(0);
    m_States.push_back(base);
}

// Every pushed state is a full copy of the one below with the tag's changes, so a pop restores all
// fields at once. From size 14 and style 0, a size tag of 20 and then a bold tag give size 20 with
// style 1; closing bold returns to style 0, and closing size to 14.
void FormatStack::Apply(const FormatChange& change)
{
    if (change.flags & kFormatClosing)
    {
        if (m_States.size() > 1)
            m_States.pop_back();
        return;
    }
    // Copied rather than referenced, because push_back may move the storage Top points into.
    FormatState next = Top();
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
    m_States.push_back(next);
}

// On a match index moves to the character after the name, where the callers look for '=' or the
// end of the tag; on a miss it stays put, so ParseMarkup can go on with the next character.
MarkupName ParseTagName(const uint16_t* text, int32_t length, int32_t& index, bool& isClosing)
{
    isClosing = false;
    if (index < 0 || index >= length || text[index] != '<' || index + 1 >= length)
        return kMarkupNone;
    int32_t start = index + 1;
    if (text[start] == '/')
    {
        isClosing = true;
        ++start;
    }
    for (int32_t name = 0; name < kMarkupNameCount; ++name)
    {
        const int32_t n = MatchName(text, length, start, kMarkupTagNames[name]);
        if (n == 0)
            continue;
        const int32_t next = start + n;
        if (next >= length)
            continue;
        const uint16_t c = text[next];
        // The delimiter proves the name complete: in a tag named bold the b matches, but the o
        // after it rejects the tag. An '=' is accepted in opening tags only, and a space only
        // after quad, where it leads into the attributes.
        if ((!isClosing && c == '=') || c == '>' || (name == kMarkupQuad && c == ' '))
        {
            index = next;
            return static_cast<MarkupName>(name);
        }
    }
    isClosing = false;
    return kMarkupNone;
}

// Leaves index on the '=' where ParseAttributeValue has to start; without a match index is
// unchanged and the caller must advance.
MarkupName ParseAttributeName(const uint16_t* text, int32_t length, int32_t& index)
{
    for (int32_t name = 0; name < kMarkupNameCount; ++name)
    {
        const int32_t n = MatchName(text, length, index, kMarkupTagNames[name]);
        if (n != 0 && index + n < length && text[index + n] == '=')
        {
            index += n;
            return static_cast<MarkupName>(name);
        }
    }
    return kMarkupNone;
}

// The capacity must be at least 1, for the terminator. When a delimiter stops the scan, index
// rests on it, not past it, and quotes do not shield a '>' or, with stopAtSpace, a space.
int32_t ParseAttributeValue(const uint16_t* text, int32_t length, int32_t& index, bool stopAtSpace, char* value,
                            int32_t capacity)
{
    value[0] = '\0';
    if (index >= length || text[index] != '=')
        return 0;
    ++index;
    int32_t total = 0;
    int32_t kept = 0;
    char first = 0;
    char last = 0;
    for (; index < length; ++index)
    {
        const uint16_t c = text[index];
        if (c == '>' || (stopAtSpace && c == ' '))
            break;
        // Tracked for dropped characters too, so that the closing quote of a cut value is still
        // recognised.
        last = Narrow(c);
        if (total == 0)
            first = last;
        if (kept < capacity - 1)
            value[kept++] = last;
        ++total;
    }
    value[kept] = '\0';
    if (total > 2 && first == last && (first == '\'' || first == '"'))
    {
        // Drop both quotes; a cut value loses its closing quote with the cut.
        const int32_t end = (kept == total) ? kept - 1 : kept;
        // A quoted red has kept and total 5, so end is 4: three letters move down one place and
        // kept becomes 3.
        for (int32_t k = 1; k < end; ++k)
            value[k - 1] = value[k];
        kept = end - 1;
        value[kept] = '\0';
    }
    return kept;
}

void ParseQuadAttributes(const uint16_t* text, int32_t length, int32_t& index, FormatChange& record)
{
    char value[kValueCapacity];
    while (index < length && text[index] != '>')
    {
        const MarkupName name = ParseAttributeName(text, length, index);
        float* uvTarget = nullptr;
        switch (name)
        {
            case kMarkupColor:
            {
                record.flags |= kFormatColor;
                const int32_t n = ParseAttributeValue(text, length, index, true, value, kValueCapacity);
                record.color = ColorValue(value, n);
                break;
            }
            case kMarkupSize:
                record.flags |= kFormatSize;
                ParseAttributeValue(text, length, index, true, value, kValueCapacity);
                record.size = DecimalValue(value);
                break;
            case kMarkupMaterial:
                record.flags |= kFormatMaterial;
                ParseAttributeValue(text, length, index, true, value, kValueCapacity);
                record.material = DecimalValue(value);
                break;
            case kMarkupX:
                uvTarget = &record.uvX;
                break;
            case kMarkupY:
                uvTarget = &record.uvY;
                break;
            case kMarkupWidth:
                uvTarget = &record.uvWidth;
                break;
            case kMarkupHeight:
                uvTarget = &record.uvHeight;
                break;
            case kMarkupNone:
                ++index;
                break;
            default: // b, i and quad as attribute names: their '=' and value are stepped over
                break;
        }
        if (uvTarget != nullptr)
        {
            ParseAttributeValue(text, length, index, true, value, kValueCapacity);
            float f;
            if (std::sscanf(value, "%f", &f) == 1)
                *uvTarget = f;
        }
    }
}

// Tags must nest strictly: bold, italic, end bold, end italic fails, as does a tag left open.
bool ValidateFormatChanges(const FormatChanges& list)
{
    // Kinds of the open tags; the list is in text order, so a stack of the
    // same length as the list always suffices.
    int32_t stackInline[64];
    dynamic_array<int32_t> stackHeap(kMemLabelTempAlloc);
    int32_t* stack = stackInline;
    if (list.size() > 64)
    {
        stackHeap.resize_uninitialized(list.size());
        stack = stackHeap.data();
    }
    size_t depth = 0;
    for (const FormatChange& r : list)
    {
        if (r.flags & kFormatClosing)
        {
            if (depth == 0 || stack[depth - 1] != (r.flags & ~kFormatClosing))
                return false;
            --depth;
        }
        else
            stack[depth++] = r.flags;
    }
    return depth == 0;
}

// Records already in list are validated with the new ones and cleared with them on failure, so a
// caller should pass it empty.
bool ParseMarkup(const uint16_t* text, int32_t length, FormatChanges& list)
{
    char value[kValueCapacity];
    for (int32_t i = 0; i < length; ++i)
    {
        bool closing = false;
        int32_t index = i;
        const MarkupName name = ParseTagName(text, length, index, closing);
        if (name == kMarkupNone)
            continue;

        FormatChange record = MakeFormatChange(i);
        record.flags = kKindBits[name];
        if (closing)
            record.flags |= kFormatClosing;
        else
        {
            switch (name)
            {
                case kMarkupColor:
                {
                    const int32_t n = ParseAttributeValue(text, length, index, false, value, kValueCapacity);
                    record.color = ColorValue(value, n);
                    break;
                }
                case kMarkupSize:
                    ParseAttributeValue(text, length, index, false, value, kValueCapacity);
                    record.size = DecimalValue(value);
                    break;
                case kMarkupMaterial:
                    ParseAttributeValue(text, length, index, false, value, kValueCapacity);
                    record.material = DecimalValue(value);
                    break;
                case kMarkupQuad:
                    ParseQuadAttributes(text, length, index, record);
                    break;
                case kMarkupBold:
                case kMarkupItalic:
                    break;
                default: // an attribute name used as a tag: no kind, so it never balances
                    record.flags = kFormatClosing;
                    break;
            }
        }
        // A tag cut off by the end of the text occupies the rest of it.
        const int32_t end = index < length ? index : length - 1;
        // A bold tag starting at 4 has its '>' at 6 and so a skipCount of 3.
        record.skipCount = end - i + 1;
        list.push_back(record);
        // A quad encloses nothing, so it is closed at once, with the same flags for the balance
        // check and no further characters to skip. An explicit closing quad therefore finds no
        // open one and unbalances the text.
        if (name == kMarkupQuad && !closing)
        {
            FormatChange implicitEnd = record;
            implicitEnd.flags |= kFormatClosing;
            implicitEnd.skipCount = 0;
            list.push_back(implicitEnd);
        }
        i = end;
    }

    // Judged after the full scan, since a closing tag may come anywhere later. A text without tags
    // counts as balanced, so true does not mean that records were found.
    const bool balanced = ValidateFormatChanges(list);
    if (!balanced)
        list.clear();
    return balanced;
}

bool ParseMarkup(const UTF16Buffer& text, FormatChanges& list)
{
    return ParseMarkup(text.GetCharacters(), text.GetLength(), list);
}
} // namespace TextRenderingPrivate
