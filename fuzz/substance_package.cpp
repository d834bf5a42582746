// The procedural-texture kit on any package (first byte even) or linked
// block (first byte odd): a package that reads is pushed, every output is
// recomposed and selected, linked at a small fixed size and computed; a
// block is handed to the engine as it is, then with its recorded size.
#include "Platform/substance/Substance.h"
#include "Platform/substance/SubstancePackage.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// Turns one input into calls on the texture kit. An engine context is made for each run; an even
// first byte sends the rest through reading, linking and computing, an odd one hands it to the
// engine directly. Linking yields a block, a handle is built on that block, and computing the
// handle delivers pixels to the output callback, which owns and frees them. Release runs
// backwards: handle, linker, linker context, engine.
void OnOutput(SubstanceHandle*, uint32_t, void*, const SubstanceOutputResult& result)
{
    std::free(result.pixels);
}
void* Allocate(size_t size, size_t alignment)
{
    // aligned_alloc is specified for sizes that are a multiple of the alignment, so the size is
    // rounded up: 100 bytes at alignment 16 become 112. Blocks from it may go to std::free, which
    // the callback table pairs with it.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
const SubstanceCallbacks kCallbacks{&OnOutput, &Allocate, &std::free};

void ComputeAll(SubstanceHandle* handle, const std::vector<unsigned>& outputs)
{
    if (!outputs.empty())
        substanceHandlePushOutputs(handle, kSubstancePushOutputs, outputs.data(), unsigned(outputs.size()), nullptr);
    substanceHandleCompute(handle, 0);
    substanceHandleFlush(handle);
}

void LinkPackage(const uint8_t* data, size_t size, SubstanceContext* engine)
{
    substance::Package package;
    if (!substance::ReadPackage(data, size, package))
        return;
    // Only graphs of a fixed small size are computed (the default is 256).
    for (const substance::Graph& graph : package.graphs)
    {
        bool sized = false;
        for (const substance::InputDef& input : graph.inputs)
            sized = sized || input.name == "$outputsize";
        // One graph without the size input drops the whole package. This is decided before any
        // linker object exists, so the early return has nothing to release.
        if (!sized)
            return;
    }
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    if (substanceLinkerContextInit(&context, kSubstanceApiVersion, kSubstanceTargetRGBA8) != 0)
        std::abort();
    substanceLinkerHandleInit(&linker, context);
    if (substanceLinkerHandlePushAssemblyMemory(linker, data, unsigned(size)) != 0)
        std::abort(); // it read above
    std::vector<unsigned> outputs;
    const int32_t small[4] = {3, 2, 0, 0};
    for (const substance::Graph& graph : package.graphs)
    {
        for (const substance::InputDef& input : graph.inputs)
            if (input.name == "$outputsize")
                substanceLinkerHandleSetConstantInput(linker, input.uid, small);
        for (const substance::OutputDef& output : graph.outputs)
        {
            SubstanceShuffleRecord record{};
            // Channels are taken in reverse: c = 0 reads source channel 3 and c = 3 reads channel
            // 0.
            for (unsigned c = 0; c < 4; ++c)
                record.channels[c] = {output.uid, 3 - c, 0.0f, 1.0f};
            record.levelsFlag = output.uid & 1;
            unsigned uid = 0;
            // Only outputs that were really created are computed later, so a refused one leaves no
            // stale uid in the list.
            if (substanceLinkerHandleCreateShuffledOutput(linker, &uid, 0, 0, 2, &record) == 0)
                outputs.push_back(uid);
            substanceLinkerHandleSelectOutputs(linker, kSubstanceSelectOne, output.uid);
        }
    }
    const void* block = nullptr;
    size_t blockSize = 0;
    SubstanceHandle* handle = nullptr;
    // The block comes from the linker and is not freed here; the linker is released only after the
    // handle built on the block is gone.
    if (substanceLinkerHandleLink(linker, &block, &blockSize) == 0 &&
        substanceHandleInit(&handle, engine, block, blockSize, nullptr) == 0)
    {
        ComputeAll(handle, outputs);
        substanceHandleRelease(handle);
    }
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(context);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SubstanceContext* engine = nullptr;
    substanceContextInit(&engine, &kCallbacks);
    if ((data[0] & 1) == 0)
        LinkPackage(data + 1, size - 1, engine);
    else
    {
        SubstanceHandle* handle = nullptr;
        if (size > 1 && substanceHandleInit(&handle, engine, data + 1, size - 1, nullptr) == 0)
        {
            SubstanceInputDesc desc;
            // No input count is asked for: the first index without a description ends the loop.
            for (unsigned i = 0; substanceHandleGetInputDesc(handle, i, &desc) == 0; ++i)
            {
                const int32_t values[4] = {3, 3, 1, 1};
                substanceHandlePushSetInput(handle, 0, i, desc.type, values, nullptr);
            }
            substanceHandleRelease(handle);
        }
    }
    substanceContextRelease(engine);
    return 0;
}
