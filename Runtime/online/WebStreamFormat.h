#pragma once
// The byte format of streamed web files: the "VeltoWeb" (LZMA payload) and
// "VeltoRaw" (plain payload) header, and the checks on the names of the
// files a stream carries.
#include "core/memory/EngineString.h"

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

struct WebStreamHeader
{
    uint32_t streamVersion = 0;
    EngineString firstVersion;
    EngineString secondVersion;
    uint32_t reserved = 0;
    uint32_t headerSize = 0;
    uint32_t completeFileSize = 0; // 0 for stream versions 0 and 1
    int32_t levelsNeeded = 0;
    std::vector<std::pair<uint32_t, uint32_t>> levels; // (first value, end offset)
    bool complete = false;
    bool compressed = false;
};

enum WebStreamParseResult : int
{
    kWebStreamHeaderComplete = 0,
    kWebStreamHeaderIncomplete = 1,
    kWebStreamNotAStream = 2,
};

// Never reads at or past `end`.
int ParseWebStreamHeader(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end);
// Reads up to a 0 byte before `end`; false (position unchanged) when none.
bool ReadTerminatedText(const uint8_t*& position, const uint8_t* end, EngineString* out);

// A file name from a stream's directory made safe to join to the folder the
// stream writes into: backslashes become "/", doubled separators and "."
// go, ".." is resolved. False for an empty name, an absolute one, one with a
// drive or scheme, one whose ".." climbs out of the folder, and the cache
// folder's own "__info" and "__lock".
bool NormalizeStreamFileName(std::string_view name, EngineString& out);

// The URL without "user:password@" (query and fragment kept); what may be
// printed or stored as a key.
EngineString StripUrlCredentials(std::string_view url);
