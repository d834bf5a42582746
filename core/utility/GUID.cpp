/*
 * Fills 16 bytes from the system's random source, stamps the UUID version and variant bits over
 * them, and prints GUIDs as 32 hex digits without dashes.
 */
#include "core/utility/GUID.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <sys/random.h>

namespace
{
// The system's random source; std::random_device only if getrandom is gone.
void FillRandom(uint8_t* bytes, size_t count)
{
    size_t filled = 0;
    while (filled < count)
    {
        // May deliver fewer bytes than asked for, so each call continues after those already
        // filled.
        const ssize_t got = getrandom(bytes + filled, count - filled, 0);
        if (got > 0)
        {
            filled += static_cast<size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;
    }
    if (filled < count)
    {
        std::random_device device;
        for (; filled < count; ++filled)
            bytes[filled] = static_cast<uint8_t>(device());
    }
}
} // namespace

void CreateGUID(Hash128& outGUID)
{
    uint8_t* bytes = outGUID.hashData.u8;
    FillRandom(bytes, 16);
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
}

EngineString GUIDToString(const Hash128& guid)
{
    char text[33];
    // Prints words, not bytes: on a little-endian machine leading bytes 11 22 33 44 come out as
    // 44332211, unlike in Hash128ToHex.
    std::snprintf(text, sizeof(text), "%08x%08x%08x%08x", guid.hashData.u32[0], guid.hashData.u32[1],
                  guid.hashData.u32[2], guid.hashData.u32[3]);
    return EngineString(text, 32);
}
