// The engine: a handle over a linked block holds the current value of every
// input that is not a constant, the outputs pushed for the next
// computation and the memory budget; computing evaluates the graphs those
// outputs need, recomposes each output's channels, builds its mip chain and
// hands it to the context's callback.
#include "Platform/substance/CompressInternal.h"
#include "Platform/substance/Substance.h"
#include "Platform/substance/EvaluateInternal.h"
#include "Platform/substance/LinkedBlockInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

struct SubstanceContext
{
    // Held by value, so the caller's struct may go away after substanceContextInit.
    SubstanceCallbacks callbacks{};
};

struct SubstanceHandle
{
    // Not owned: releasing the handle leaves the context alone. Computing reads the callbacks
    // through this pointer, so the context must outlive every compute on the handle.
    SubstanceContext* context = nullptr;
    substance::LinkedData data;
    // Per graph, per input: the value (constants fixed at init).
    std::vector<substance::GraphValues> values;
    // The descriptors' order: (graph, input) of every input not fixed.
    std::vector<std::pair<size_t, size_t>> descriptors;
    // Waiting outputs in the order they were first pushed, without duplicates. Computing or
    // flushing empties the list.
    std::vector<uint32_t> pushedOutputs;
    void* userData = nullptr;
    // Resources take effect in two steps: setting fills pending, and applying copies it to active.
    // Both start as zeros, and a zero budget means no limit.
    SubstanceHardResources pending{};
    SubstanceHardResources active{};
    SubstanceHandleStats stats{};
};

unsigned substanceContextInit(SubstanceContext** context, const SubstanceCallbacks* callbacks)
{
    // Allocate and release are both required because computing depends on them. The completion
    // callback may be null, in which case results are released again at once.
    if (context == nullptr || callbacks == nullptr || callbacks->allocate == nullptr ||
        callbacks->release == nullptr)
        return kSubstanceErrInvalidParam;
    *context = new SubstanceContext();
    (*context)->callbacks = *callbacks;
    return kSubstanceOk;
}

unsigned substanceContextRelease(SubstanceContext* context)
{
    if (context == nullptr)
        return kSubstanceErrInvalidParam;
    delete context;
    return kSubstanceOk;
}

unsigned substanceHandleInit(SubstanceHandle** handle, SubstanceContext* context, const void* block, size_t size,
                             const void* options)
{
    if (handle == nullptr || context == nullptr || block == nullptr || options != nullptr)
        return kSubstanceErrInvalidParam;
    *handle = nullptr;
    // Read into a local first, so that bad data returns before a handle exists and leaves nothing
    // to clean up. The caller's pointer is already null by then.
    substance::LinkedData data;
    if (!substance::ReadLinkedData(static_cast<const uint8_t*>(block), size, data))
        return kSubstanceErrBadData;
    SubstanceHandle* h = new SubstanceHandle();
    h->context = context;
    h->data = std::move(data);
    h->values.resize(h->data.graphs.size());
    for (size_t g = 0; g < h->data.graphs.size(); ++g)
    {
        const substance::Graph& graph = h->data.graphs[g];
        for (size_t i = 0; i < graph.inputs.size(); ++i)
        {
            const substance::InputDef& input = graph.inputs[i];
            std::array<float, 4> v;
            // Fills all four components whatever the input's type, so later reads never meet an
            // unset one.
            for (int c = 0; c < 4; ++c)
                v[size_t(c)] = input.constant ? float(input.constantValues[c]) : input.defaults[c];
            // Constants get a slot too. The values must run parallel to the graph's inputs,
            // because EvaluateGraph refuses a list of another length and Param looks values up by
            // input position.
            h->values[g].values.push_back(v);
            // Only inputs that can change get a public index. If graph 0 has a constant then a
            // free input and graph 1 one free input, index 0 is (0, 1) and index 1 is (1, 0).
            if (!input.constant)
                h->descriptors.emplace_back(g, i);
        }
    }
    *handle = h;
    return kSubstanceOk;
}

unsigned substanceHandleRelease(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceErrInvalidParam;
    delete handle;
    return kSubstanceOk;
}

unsigned substanceHandleSetUserData(SubstanceHandle* handle, void* userData)
{
    if (handle == nullptr)
        return kSubstanceErrInvalidParam;
    // Only stored here; the completion callback receives whatever pointer is set at the time of
    // the compute.
    handle->userData = userData;
    return kSubstanceOk;
}

unsigned substanceHandleGetInputDesc(SubstanceHandle* handle, unsigned index, SubstanceInputDesc* desc)
{
    if (handle == nullptr || desc == nullptr)
        return kSubstanceErrInvalidParam;
    // The index counts the free inputs of all graphs together and is the same one that
    // substanceHandlePushSetInput takes.
    if (index >= handle->descriptors.size())
        return kSubstanceErrNotFound;
    const auto& where = handle->descriptors[index];
    const substance::InputDef& input = handle->data.graphs[where.first].inputs[where.second];
    desc->uid = input.uid;
    desc->type = input.type;
    std::memcpy(desc->defaults, input.defaults, sizeof(desc->defaults));
    return kSubstanceOk;
}

unsigned substanceHandlePushSetInput(SubstanceHandle* handle, unsigned flags, unsigned index, unsigned type,
                                     const void* value, const void* hintData)
{
    if (handle == nullptr || hintData != nullptr)
        return kSubstanceErrInvalidParam;
    if (index >= handle->descriptors.size())
        return kSubstanceErrNotFound;
    const auto& where = handle->descriptors[index];
    const substance::InputDef& input = handle->data.graphs[where.first].inputs[where.second];
    // The type must be exactly the input's own, since it decides how many components are read from
    // value and whether they are integers.
    if (type != input.type)
        return kSubstanceErrInvalidParam;
    // A hint is counted and changes nothing else. It is handled before the null check below, so a
    // hint may come without a value.
    if (flags == kSubstancePushHint)
    {
        ++handle->stats.pushedHints;
        return kSubstanceOk;
    }
    if (flags != 0 || value == nullptr)
        return kSubstanceErrInvalidParam;
    // The value is overwritten in place and stays for all later computations until it is pushed
    // again. Nothing is evaluated here.
    std::array<float, 4>& stored = handle->values[where.first].values[where.second];
    int count = substance::InputComponentCount(type);
    for (int c = 0; c < count; ++c)
    {
        // Values are kept as floats throughout, so integers are converted; beyond 2^24 a float can
        // no longer hold every integer exactly. The copies go through memcpy, so value needs no
        // particular alignment.
        if (substance::IsIntegerInputType(type))
        {
            int32_t v;
            std::memcpy(&v, static_cast<const uint8_t*>(value) + 4 * c, 4);
            stored[size_t(c)] = float(v);
        }
        else
            std::memcpy(&stored[size_t(c)], static_cast<const uint8_t*>(value) + 4 * c, 4);
    }
    ++handle->stats.pushedValues;
    return kSubstanceOk;
}

namespace
{
// An output counts if it is either recomposed from other outputs or passed through plain, the same
// two cases that ComputeOne tells apart.
bool IsOutput(const SubstanceHandle* handle, uint32_t uid)
{
    for (const substance::ShuffledOutput& s : handle->data.shuffled)
        if (s.uid == uid)
            return true;
    return std::find(handle->data.plain.begin(), handle->data.plain.end(), uid) != handle->data.plain.end();
}
} // namespace

unsigned substanceHandlePushOutputs(SubstanceHandle* handle, unsigned flags, const unsigned* uids, unsigned count,
                                    const void* reserved)
{
    if (handle == nullptr || (uids == nullptr && count != 0) || reserved != nullptr)
        return kSubstanceErrInvalidParam;
    if (flags == (kSubstancePushOutputs | kSubstancePushHint))
    {
        // Hints add the whole count without checking the UIDs.
        handle->stats.pushedHints += count;
        return kSubstanceOk;
    }
    if (flags != kSubstancePushOutputs)
        return kSubstanceErrInvalidParam;
    // All UIDs are checked before any is added, so one unknown UID leaves the waiting list as it
    // was.
    for (unsigned i = 0; i < count; ++i)
        if (!IsOutput(handle, uids[i]))
            return kSubstanceErrNotFound;
    // Pushing an output that already waits has no effect: 7, 9, 7 leaves 7, 9, and each is
    // computed once.
    for (unsigned i = 0; i < count; ++i)
        if (std::find(handle->pushedOutputs.begin(), handle->pushedOutputs.end(), uids[i]) ==
            handle->pushedOutputs.end())
            handle->pushedOutputs.push_back(uids[i]);
    return kSubstanceOk;
}

namespace
{
struct Evaluated
{
    // Node images by graph index, for a single compute call. Keeping them longer would return
    // stale images once an input changes. The map matters as well: adding a graph does not move
    // the others, so image pointers taken earlier stay valid.
    std::map<size_t, std::vector<substance::Image>> graphs;
};

// The node image behind an output UID of the graphs (evaluating its graph once).
const substance::Image* SourceImage(SubstanceHandle* handle, Evaluated& cache, uint32_t uid)
{
    size_t g, o;
    if (!substance::FindGraphOutput(handle->data.graphs, uid, g, o))
        return nullptr;
    auto it = cache.graphs.find(g);
    // Outputs that share a graph share one evaluation. A failed one is stored too, as an empty
    // list, and is not tried again during this call.
    if (it == cache.graphs.end())
        it = cache.graphs.emplace(g, substance::EvaluateGraph(handle->data.graphs[g], handle->values[g])).first;
    const substance::Graph& graph = handle->data.graphs[g];
    // EvaluateGraph returns an empty list when it refuses a graph, and the size check turns that
    // into a null.
    if (it->second.size() != graph.nodes.size())
        return nullptr;
    // Safe to point at after the evaluation because images of output nodes are never dropped,
    // unlike those of inner nodes.
    return &it->second[graph.outputs[o].node];
}

unsigned FullChain(int width, int height)
{
    // Counts levels down to 1 x 1 by the longer side: 256 x 64 gives 9, and 5 gives 3 for sizes 5,
    // 2 and 1.
    unsigned count = 1;
    for (int m = std::max(width, height); m > 1; m >>= 1)
        ++count;
    return count;
}

size_t ChainBytes(int width, int height, unsigned mips)
{
    size_t bytes = 0;
    for (unsigned m = 0; m < mips; ++m)
    {
        // Always counts 4 bytes a pixel, whatever the output format. Two levels of 4 x 2 take 32 +
        // 8 = 40 bytes. The halving here must stay the same as in FillChain, which writes into a
        // buffer of this size.
        bytes += size_t(width) * size_t(height) * 4;
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    return bytes;
}

// Level 0 from the record, then each level the box average of the one above.
void FillChain(uint8_t* out, const substance::Image* sources[4], const SubstanceShuffleRecord& record, int width,
               int height, unsigned mips)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
            {
                const substance::Image& src = *sources[c];
                // Each channel may come from an image of another size, so the nearest source pixel
                // is found by scaling: column 511 of 512 reads column 255 of a 256 wide source.
                // The product is taken in 64 bits so it cannot overflow.
                int sx = int(int64_t(x) * src.width / width), sy = int(int64_t(y) * src.height / height);
                const SubstanceShuffleChannel& ch = record.channels[c];
                float v = src.At(sx, sy)[ch.sourceChannel];
                // Maps 0..1 onto level0..level1, so levels of 1 and 0 invert the channel and
                // levels of 0.25 and 0.75 turn 1 into 0.75.
                if (record.levelsFlag != 0)
                    v = ch.level0 + v * (ch.level1 - ch.level0);
                // Node images may hold values outside 0..1, which would wrap around in the byte
                // conversion below.
                v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
                out[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c)] = uint8_t(std::lround(v * 255.0f));
            }
    uint8_t* level = out;
    for (unsigned m = 1; m < mips; ++m)
    {
        int w = std::max(1, width / 2), h = std::max(1, height / 2);
        // Levels follow each other without gaps. This step needs the size of the level above, so
        // width and height change only at the end of the loop.
        uint8_t* next = level + size_t(width) * size_t(height) * 4;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    // When one side has already shrunk to 1, both samples fall on the same pixel
                    // and the average runs over the other side alone.
                    int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
                    int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
                    auto at = [&](int px, int py) { return int(level[(size_t(py) * size_t(width) + size_t(px)) * 4 + size_t(c)]); };
                    // Adding 2 rounds to nearest: 0, 0, 1, 1 gives (2 + 2) / 4 = 1.
                    next[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)] =
                        uint8_t((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
                }
        level = next;
        width = w;
        height = h;
    }
}

unsigned ComputeOne(SubstanceHandle* handle, Evaluated& cache, uint32_t uid)
{
    SubstanceShuffleRecord record{};
    unsigned mipCount = 1;
    unsigned format = kSubstanceFormatRGBA8;
    const substance::ShuffledOutput* shuffled = nullptr;
    // An output found here has its own channel recipe, format and mip count. Otherwise the
    // defaults above stand, one RGBA8 level, and the loop below takes channel c from channel c of
    // the output itself.
    for (const substance::ShuffledOutput& s : handle->data.shuffled)
        if (s.uid == uid)
            shuffled = &s;
    if (shuffled != nullptr)
    {
        record = shuffled->record;
        mipCount = shuffled->mipCount;
        format = shuffled->format;
    }
    else
        for (uint32_t c = 0; c < 4; ++c)
            record.channels[c] = {uid, c, 0.0f, 1.0f};
    const substance::Image* sources[4];
    // The block's checks leave every source an output of its graphs, so a
    // missing image is a graph past the evaluation limit.
    for (int c = 0; c < 4; ++c)
        if ((sources[c] = SourceImage(handle, cache, record.channels[c].sourceUid)) == nullptr)
            return kSubstanceErrMemory;
    // The first channel's source sets the size of the output; the other channels are resampled to
    // it in FillChain.
    int width = sources[0]->width, height = sources[0]->height;
    unsigned full = FullChain(width, height);
    // A count of 0 asks for the full chain, and a count past the full chain is cut to it.
    unsigned mips = mipCount == 0 || mipCount > full ? full : mipCount;
    size_t bytes = ChainBytes(width, height, mips);
    uint64_t budget = handle->active.memoryBudget;
    // Compares the uncompressed chain with the budget, for compressed formats too, and does so
    // before any pixels are allocated.
    if (budget != 0 && bytes > budget)
        return kSubstanceErrMemory;
    std::vector<uint8_t> chain;
    if (format != kSubstanceFormatRGBA8)
    {
        // Evaluated in RGBA8, then each level compressed.
        chain.resize(bytes);
        FillChain(chain.data(), sources, record, width, height, mips);
        // From here bytes means the compressed size, which is what gets allocated and reported.
        bytes = 0;
        for (unsigned m = 0; m < mips; ++m)
            bytes += substance::LevelBytes(format, std::max(1, width >> m), std::max(1, height >> m));
    }
    uint8_t* pixels = static_cast<uint8_t*>(handle->context->callbacks.allocate(bytes, 16));
    if (pixels == nullptr)
        return kSubstanceErrMemory;
    if (format == kSubstanceFormatRGBA8)
        FillChain(pixels, sources, record, width, height, mips);
    else
    {
        const uint8_t* level = chain.data();
        uint8_t* out = pixels;
        for (unsigned m = 0; m < mips; ++m)
        {
            // Shifting by m gives the same sizes as halving m times with a floor of 1, so level
            // and out stay in step with FillChain and the sum above.
            const int w = std::max(1, width >> m), h = std::max(1, height >> m);
            substance::CompressLevel(format, level, w, h, out);
            level += size_t(w) * size_t(h) * 4;
            out += substance::LevelBytes(format, w, h);
        }
    }
    SubstanceOutputResult result{pixels, bytes, uint16_t(width), uint16_t(height), uint8_t(format), 0,
                                 uint8_t(mipCount)};
    ++handle->stats.computedOutputs;
    // The pixels pass to the callback, and nothing here frees them afterwards. Without a callback
    // they are released at once, so they do not leak.
    if (handle->context->callbacks.outputCompleted != nullptr)
        handle->context->callbacks.outputCompleted(handle, uid, handle->userData, result);
    else
        handle->context->callbacks.release(pixels);
    return kSubstanceOk;
}
} // namespace

unsigned substanceHandleCompute(SubstanceHandle* handle, unsigned flags)
{
    if (handle == nullptr || flags != 0)
        return kSubstanceErrInvalidParam;
    ++handle->stats.computeCalls;
    Evaluated cache;
    unsigned first = kSubstanceOk;
    std::vector<uint32_t> outputs;
    // Takes the list away before computing, so outputs pushed from inside the callback wait for
    // the next compute. It also means that failed outputs are not kept for another try.
    outputs.swap(handle->pushedOutputs);
    for (uint32_t uid : outputs)
    {
        unsigned code = ComputeOne(handle, cache, uid);
        // An error does not stop the loop. The remaining outputs are still computed, and the first
        // error is the one returned.
        if (first == kSubstanceOk)
            first = code;
    }
    return first;
}

unsigned substanceHandleFlush(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceErrInvalidParam;
    // Drops the waiting outputs without computing them; input values that were pushed stay.
    handle->pushedOutputs.clear();
    return kSubstanceOk;
}

unsigned substanceHandleSetHardResources(SubstanceHandle* handle, const SubstanceHardResources* resources)
{
    if (handle == nullptr || resources == nullptr)
        return kSubstanceErrInvalidParam;
    // At least one processor entry must be nonzero, or the request is refused and the earlier
    // pending resources stay.
    bool any = false;
    for (uint8_t p : resources->processors)
        any = any || p != 0;
    if (!any)
        return kSubstanceErrInvalidParam;
    handle->pending = *resources;
    return kSubstanceOk;
}

unsigned substanceHandleApplyHardResources(SubstanceHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceErrInvalidParam;
    // Pending is kept, so applying again changes nothing. Applying before anything was set makes
    // active all zeros, which lifts the budget.
    handle->active = handle->pending;
    return kSubstanceOk;
}

unsigned substanceHandleGetStats(SubstanceHandle* handle, SubstanceHandleStats* stats)
{
    if (handle == nullptr || stats == nullptr)
        return kSubstanceErrInvalidParam;
    *stats = handle->stats;
    // The counters come from the handle's own record, but the resources reported are those in
    // force, not the pending ones.
    stats->resources = handle->active;
    return kSubstanceOk;
}
