// The streamed web file header parser on any bytes: it never reads at or past
// the end it is given, and a complete answer is consistent with the bytes.
#include "Runtime/online/WebStreamFormat.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy: one byte past it is outside the block.
    std::vector<uint8_t> bytes(data, data + size);
    WebStreamHeader header;
    const int result = ParseWebStreamHeader(header, bytes.data(), bytes.data() + bytes.size());
    if (result < 0 || result > 2)
        std::abort();
    if (result == kWebStreamHeaderComplete)
    {
        if (!header.complete || header.headerSize > size ||
            static_cast<size_t>(header.levelsNeeded) > header.levels.size() || header.levels.size() * 8 > size)
            std::abort();
    }
    const uint8_t* position = bytes.data();
    EngineString text;
    if (ReadTerminatedText(position, bytes.data() + bytes.size(), &text) && text.size() >= size)
        std::abort();
    return 0;
}
