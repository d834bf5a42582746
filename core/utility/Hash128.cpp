/*
 * Converts between raw bytes and hex text, high digit first, writing lower case and reading either
 * case. Hash128ToHex goes through BytesToHexString, which sizes its string before BytesToHex fills
 * it in place.
 */
#include "core/utility/Hash128.h"

namespace
{
const char kHexDigits[] = "0123456789abcdef";

inline uint32_t NibbleValue(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<uint32_t>(c - '0');
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint32_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'z')
        return static_cast<uint32_t>(c - 'a' + 10);
    return 0;
}
} // namespace

EngineString Hash128ToHex(const Hash128& hash)
{
    return BytesToHexString(hash.hashData.u8, sizeof(hash.hashData.u8));
}

// outCharacters needs room for 2 * length characters; no terminator is written. The byte 0x3F
// becomes '3' and 'f'.
void BytesToHex(const void* data, size_t length, char* outCharacters)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < length; ++i)
    {
        outCharacters[2 * i] = kHexDigits[bytes[i] >> 4];
        outCharacters[2 * i + 1] = kHexDigits[bytes[i] & 0xF];
    }
}

EngineString BytesToHexString(const void* data, size_t length)
{
    EngineString result(length * 2, '\0');
    BytesToHex(data, length, result.data());
    return result;
}

void HexToBytes(std::string_view text, size_t byteCount, void* outBytes)
{
    unsigned char* out = static_cast<unsigned char*>(outBytes);
    for (size_t i = 0; i < byteCount; ++i)
    {
        // Digits past the end of the text count as 0 and surplus text is ignored: "A" read into
        // two bytes gives A0 00.
        const uint32_t high = 2 * i < text.size() ? NibbleValue(text[2 * i]) : 0;
        const uint32_t low = 2 * i + 1 < text.size() ? NibbleValue(text[2 * i + 1]) : 0;
        out[i] = static_cast<unsigned char>((high << 4) | low);
    }
}
