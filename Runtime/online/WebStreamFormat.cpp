/*
 * Parses the header at the front of a streamed web file and cleans up the file names and URLs that
 * go with it. The parser keeps no position between calls: it starts again at the first byte each
 * time, so a caller that gets the incomplete result can call again with a longer run of bytes. The
 * name and URL functions work on text alone and share nothing with the parser.
 */
#include "Runtime/online/WebStreamFormat.h"

#include <cstring>

namespace
{
// Highest byte first, so 00 02 00 00 reads as 131072. On false neither p nor out has changed.
bool ReadU32(const uint8_t*& p, const uint8_t* end, uint32_t& out)
{
    if (end - p < 4)
        return false;
    out = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    p += 4;
    return true;
}
} // namespace

bool ReadTerminatedText(const uint8_t*& position, const uint8_t* end, EngineString* out)
{
    if (position >= end)
        return false;
    const void* zero = std::memchr(position, 0, static_cast<size_t>(end - position));
    if (zero == nullptr)
        return false;
    const uint8_t* stop = static_cast<const uint8_t*>(zero);
    if (out != nullptr)
        out->assign(reinterpret_cast<const char*>(position), static_cast<size_t>(stop - position));
    position = stop + 1;
    return true;
}

int ParseWebStreamHeader(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end)
{
    const uint8_t* p = begin;
    EngineString signature;
    if (!ReadTerminatedText(p, end, &signature))
        return kWebStreamHeaderIncomplete;
    if (signature != "VeltoWeb" && signature != "VeltoRaw")
        return kWebStreamNotAStream;
    header.compressed = signature == "VeltoWeb";
    // Cleared before the remaining fields are read, so a header object reused after an earlier
    // success does not still claim to be complete when this attempt stops halfway.
    header.complete = false;
    if (!ReadU32(p, end, header.streamVersion))
        return kWebStreamHeaderIncomplete;
    if (!ReadTerminatedText(p, end, &header.firstVersion) || !ReadTerminatedText(p, end, &header.secondVersion))
        return kWebStreamHeaderIncomplete;
    if (!ReadU32(p, end, header.reserved) || !ReadU32(p, end, header.headerSize))
        return kWebStreamHeaderIncomplete;
    // headerSize is measured from begin, not from p, so a complete result also means that many
    // bytes have arrived.
    if (header.headerSize > static_cast<uint32_t>(end - begin))
        return kWebStreamHeaderIncomplete;
    uint32_t needed = 0, count = 0;
    if (!ReadU32(p, end, needed) || !ReadU32(p, end, count))
        return kWebStreamHeaderIncomplete;
    if (needed > count)
        return kWebStreamNotAStream;
    header.levelsNeeded = static_cast<int32_t>(needed);
    // The count comes from the data: the table grows only as far as the bytes go.
    header.levels.clear();
    // The product is taken in 64 bits: in 32 bits a count of 0x20000000 times 8 would wrap to 0
    // and pass, and reserve would then ask for the full count.
    if (static_cast<uint64_t>(count) * 8 > static_cast<uint64_t>(end - p))
        return kWebStreamHeaderIncomplete;
    header.levels.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t first = 0, last = 0;
        // The results can be ignored, as the check above proved that 8 bytes per level are
        // present.
        ReadU32(p, end, first);
        ReadU32(p, end, last);
        header.levels.emplace_back(first, last);
    }
    header.completeFileSize = 0;
    if (header.streamVersion < 2)
    {
        header.complete = true;
        return kWebStreamHeaderComplete;
    }
    if (!ReadU32(p, end, header.completeFileSize))
        return kWebStreamHeaderIncomplete;
    if (header.streamVersion >= 3)
    {
        // The value is dropped, but its four bytes must be present before the header counts as
        // complete.
        uint32_t trailing = 0;
        if (!ReadU32(p, end, trailing))
            return kWebStreamHeaderIncomplete;
    }
    header.complete = true;
    return kWebStreamHeaderComplete;
}

bool NormalizeStreamFileName(std::string_view name, EngineString& out)
{
    // Cleared first, so out is empty on every false return; name must therefore not be a view into
    // out.
    out.clear();
    if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find(':') != std::string_view::npos)
        return false;
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Runs one step past the last character so that the final part is flushed like those before a
    // separator. "a//b/./../c" leaves the parts a and c, giving "a/c".
    for (size_t i = 0; i <= name.size(); ++i)
    {
        if (i < name.size() && name[i] != '/' && name[i] != '\\')
            continue;
        std::string_view part = name.substr(start, i - start);
        start = i + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
        {
            if (parts.empty())
                return false;
            parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    if (parts.empty())
        return false;
    // The cache's own files beside the stream's: a file of that name would be
    // lost to them (or take their place).
    if (parts.size() == 1 && (parts[0] == "__info" || parts[0] == "__lock"))
        return false;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i != 0)
            out += '/';
        out.append(parts[i].data(), parts[i].size());
    }
    return true;
}

EngineString StripUrlCredentials(std::string_view url)
{
    const size_t scheme = url.find("://");
    const size_t authorityStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string_view::npos)
        authorityEnd = url.size();
    const std::string_view authority = url.substr(authorityStart, authorityEnd - authorityStart);
    const size_t at = authority.rfind('@');
    if (scheme == std::string_view::npos || at == std::string_view::npos)
        return EngineString(url.data(), url.size());
    EngineString result(url.substr(0, authorityStart));
    result.append(authority.substr(at + 1));
    result.append(url.substr(authorityEnd));
    return result;
}
