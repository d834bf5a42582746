// Rich-text markup on any UTF-16 text (the input's bytes taken in pairs):
// the records stay inside the text in text order, and a walk of the format
// stack over balanced records ends where it started.
#include "Runtime/text/TextMarkup.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace TextRenderingPrivate;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint16_t> text(size / 2);
    if (!text.empty())
        std::memcpy(text.data(), data, text.size() * 2);
    const int32_t length = static_cast<int32_t>(text.size());

    FormatChanges list;
    const bool balanced = ParseMarkup(text.data(), length, list);
    if (!balanced && !list.empty())
        std::abort();
    if (balanced && !ValidateFormatChanges(list))
        std::abort();

    int32_t previous = 0;
    FormatStack stack(MakeBaseFormatState(0, Color32(255, 255, 255, 255), 0));
    for (const FormatChange& r : list)
    {
        if (r.position < previous || r.position >= length || r.skipCount < 0 || r.position + r.skipCount > length ||
            text[r.position] != '<' || r.reserved != 0)
            std::abort();
        if (r.skipCount == 0 && (r.flags & (kFormatQuad | kFormatClosing)) != (kFormatQuad | kFormatClosing))
            std::abort();
        previous = r.position;
        stack.Apply(r);
    }
    if (stack.Depth() != 1)
        std::abort();

    // Parsing is a pure function of the text.
    FormatChanges again;
    if (ParseMarkup(text.data(), length, again) != balanced || again.size() != list.size() ||
        (!list.empty() && std::memcmp(again.data(), list.data(), list.size() * sizeof(FormatChange)) != 0))
        std::abort();
    return 0;
}
