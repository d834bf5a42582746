// The command-buffer stream decoder with arbitrary bytes: unknown codes,
// truncated commands, huge property and value counts, descriptors that point
// anywhere. Every decoded draw's property data is read back through a
// property block, so a length the decoder failed to check reads out of
// bounds here.
#include "Runtime/camera/commandbuffer/CommandStream.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy so that reads past the end are caught.
    std::vector<uint8_t> stream(data, data + size);
    CommandStreamReader reader(stream.data(), stream.size());
    DecodedCommand command;
    size_t lastOffset = 0;
    uint32_t checksum = 0;
    while (reader.Next(command) == kDecodeOK)
    {
        if (command.offset < lastOffset || command.offset + command.size > stream.size() || command.size == 0)
            __builtin_trap();
        lastOffset = command.offset + command.size;
        if (command.propertyData == nullptr)
            continue;
        std::vector<ShaderPropertyBlock::Descriptor> descriptors(command.propertyCount);
        std::vector<uint32_t> values(command.valueCount);
        ReadPropertyBlockData(command, descriptors.data(), values.data());
        ShaderPropertyBlock block;
        block.Construct(descriptors.data(), descriptors.size(), values.data(), values.size());
        for (const ShaderPropertyBlock::Descriptor& d : descriptors)
        {
            const uint32_t* found = block.Find(d.name, d.rows, d.columns);
            if (found != nullptr)
                checksum += found[0];
            // Every word a descriptor names is inside the values.
            const size_t words = size_t(d.rows) * d.columns * size_t(d.arraySize);
            for (size_t w = 0; w < words; ++w)
                checksum += values[size_t(d.offset) + w];
        }
    }
    return checksum == 0xdeadbeefu ? 0 : 0;
}
