/*
 * Decodes one sequence per pass and writes one or two units for it. Any malformed sequence leaves
 * the loop early, and the position reached then tells failure from success. Units written before
 * the fault stay in the destination, so a caller must go by the result.
 */
#include "core/utility/UTF8Conversion.h"

bool ConvertUTF8toUTF16(const char* utf8, size_t byteCount, uint16_t* destination, size_t* unitsWritten)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(utf8);
    size_t i = 0;
    size_t out = 0;
    while (i < byteCount)
    {
        const unsigned char lead = in[i];
        uint32_t code;
        size_t extra;
        // Smallest code point this length may carry. The bytes C0 80 decode to 0, below 0x80, and
        // are refused as overlong.
        uint32_t minimum;
        if (lead < 0x80)
        {
            destination[out++] = lead;
            ++i;
            continue;
        }
        else if ((lead & 0xE0) == 0xC0)
        {
            code = lead & 0x1F;
            extra = 1;
            minimum = 0x80;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            code = lead & 0x0F;
            extra = 2;
            minimum = 0x800;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            code = lead & 0x07;
            extra = 3;
            minimum = 0x10000;
        }
        else
        {
            break; // stray continuation byte or invalid lead
        }
        // Cannot wrap, since i is below byteCount here.
        if (byteCount - i - 1 < extra)
            break;
        bool ok = true;
        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned char c = in[i + k];
            if ((c & 0xC0) != 0x80)
            {
                ok = false;
                break;
            }
            code = (code << 6) | (c & 0x3F);
        }
        if (!ok || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            break;
        if (code >= 0x10000)
        {
            // U+1F600 leaves 0xF600; its upper ten bits, 0x3D, give 0xD83D and its lower ten,
            // 0x200, give 0xDE00.
            code -= 0x10000;
            destination[out++] = static_cast<uint16_t>(0xD800 + (code >> 10));
            destination[out++] = static_cast<uint16_t>(0xDC00 + (code & 0x3FF));
        }
        else
        {
            destination[out++] = static_cast<uint16_t>(code);
        }
        i += extra + 1;
    }
    if (i < byteCount)
    {
        if (unitsWritten != nullptr)
            *unitsWritten = 0;
        return false;
    }
    if (unitsWritten != nullptr)
        *unitsWritten = out;
    return true;
}
