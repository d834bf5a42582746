// Cutting stage blocks out of program text must hold for any bytes: the
// blocks and the remainder are disjoint pieces of the text, a text without
// the opener comes back whole, and the program-kind prefix never reaches past
// the text. The first byte picks the stage symbol.
#include "Runtime/gfx/GpuProgram.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

const char* const kSymbols[] = {"VERTEX", "FRAGMENT", "GEOMETRY", "DOMAIN", "HULL"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const char* symbol = kSymbols[data[0] % 5];
    const std::string_view source(reinterpret_cast<const char*>(data + 1), size - 1);

    std::string remainder;
    const std::string block = ExtractShaderBlock(symbol, source, &remainder);
    Check(block.size() + remainder.size() <= source.size());
    if (source.find(std::string("#ifdef ") + symbol) == std::string_view::npos)
        Check(block.empty() && remainder == source);
    Check(ExtractShaderBlock(symbol, source) == block);

    // The back end's chain: each stage on what the previous one left.
    std::string rest(source);
    for (const char* stage : kSymbols)
    {
        std::string next;
        const std::string stageBlock = ExtractShaderBlock(stage, rest, &next);
        Check(stageBlock.size() + next.size() <= rest.size());
        rest.swap(next);
    }

    size_t prefix = 0;
    const GpuProgramKind kind = DetectGpuProgramKind(source, &prefix);
    Check(prefix <= source.size());
    Check(kind != kGpuProgramUnknown || prefix == 0);
    Check(!IsGpuProgramKindUnsupported(source)); // no device: everything is accepted
    return 0;
}
