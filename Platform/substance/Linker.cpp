// The linker: pushed packages become graphs with UIDs unique in the handle
// (a collision takes the next free UID and is reported through the
// context's callback), outputs are recomposed and selected, and the link
// writes the graphs that the selection needs into one block.
#include "Platform/substance/CompressInternal.h"
#include "Platform/substance/Substance.h"
#include "Platform/substance/LinkedBlockInternal.h"

#include <cmath>
#include <set>

// Handles keep a plain pointer to their context and read the callback through it during a push, so
// the context has to stay alive while any handle still pushes.
struct SubstanceLinkerContext
{
    SubstanceUIDCollisionCallback collision = nullptr;
};

// Collects everything for one link: pushes add graphs, recomposed outputs are built on those
// graphs, and the link copies the selected part into the block.
struct SubstanceLinkerHandle
{
    SubstanceLinkerContext* context = nullptr;
    std::vector<substance::Graph> graphs;
    // Kept apart from the output UIDs, so an input and an output may carry the same number.
    std::set<uint32_t> inputUids;
    std::set<uint32_t> outputUids; // the graphs' and the shuffled outputs'
    std::vector<substance::ShuffledOutput> shuffled;
    // A new handle keeps every output; the first "select none" starts a selection.
    bool selectAll = true;
    // Holds UIDs of graph outputs and of recomposed ones alike; the link tells them apart by
    // searching the graphs.
    std::set<uint32_t> selected;
    // Owns the bytes that the link hands out by pointer, so they live no longer than the handle.
    std::vector<uint8_t> block;
};

namespace
{
// Takes the highest used UID plus one, which the ordered set gives without a search. For {3, 9}
// that is 10. For {1, 2, 0xFFFFFFFF} the sum wraps to 0, which is never a valid UID, and the
// search from 1 gives 3.
uint32_t NextFree(const std::set<uint32_t>& used)
{
    uint32_t candidate = used.empty() ? 1 : *used.rbegin() + 1;
    if (candidate == 0) // wrapped: search from the bottom
        for (candidate = 1; used.count(candidate) != 0; ++candidate)
        {
        }
    return candidate;
}

// Runs in the middle of a push, before the renamed graph has been added to the handle.
void Report(SubstanceLinkerHandle* handle, unsigned kind, uint32_t oldUid, uint32_t newUid)
{
    if (handle->context->collision != nullptr)
        handle->context->collision(kind, oldUid, newUid);
}

// Gives the graph's inputs and outputs UIDs unused in the handle.
void Rename(SubstanceLinkerHandle* handle, substance::Graph& graph)
{
    for (substance::InputDef& input : graph.inputs)
    {
        if (handle->inputUids.count(input.uid) != 0)
        {
            uint32_t renamed = NextFree(handle->inputUids);
            for (substance::NodeDef& node : graph.nodes)
                for (uint32_t& bound : node.bindUid)
                    if (bound == input.uid)
                        bound = renamed;
            Report(handle, 1, input.uid, renamed);
            input.uid = renamed;
        }
        handle->inputUids.insert(input.uid);
    }
    for (substance::OutputDef& output : graph.outputs)
    {
        // With 5 as the highest output UID in the handle, an incoming 5 becomes 6 and is reported
        // as (0, 5, 6). A later output of the same graph that arrived as 6 then collides in turn
        // and becomes 7.
        if (handle->outputUids.count(output.uid) != 0)
        {
            uint32_t renamed = NextFree(handle->outputUids);
            Report(handle, 0, output.uid, renamed);
            output.uid = renamed;
        }
        handle->outputUids.insert(output.uid);
    }
}

bool IsGraphOutput(const SubstanceLinkerHandle* handle, uint32_t uid)
{
    size_t g, o;
    return substance::FindGraphOutput(handle->graphs, uid, g, o);
}
} // namespace

unsigned substanceLinkerContextInit(SubstanceLinkerContext** context, unsigned apiVersion, unsigned target)
{
    if (context == nullptr)
        return kSubstanceErrInvalidParam;
    *context = nullptr;
    if (apiVersion != kSubstanceApiVersion || target != kSubstanceTargetRGBA8)
        return kSubstanceErrVersion;
    *context = new SubstanceLinkerContext();
    return kSubstanceOk;
}

unsigned substanceLinkerContextSetCallback(SubstanceLinkerContext* context, unsigned slot, void* callback)
{
    if (context == nullptr || slot != kSubstanceCallbackUIDCollision)
        return kSubstanceErrInvalidParam;
    // A null callback is accepted and turns the reports off.
    context->collision = reinterpret_cast<SubstanceUIDCollisionCallback>(callback);
    return kSubstanceOk;
}

unsigned substanceLinkerContextRelease(SubstanceLinkerContext* context)
{
    if (context == nullptr)
        return kSubstanceErrInvalidParam;
    delete context;
    return kSubstanceOk;
}

unsigned substanceLinkerHandleInit(SubstanceLinkerHandle** handle, SubstanceLinkerContext* context)
{
    if (handle == nullptr || context == nullptr)
        return kSubstanceErrInvalidParam;
    *handle = new SubstanceLinkerHandle();
    (*handle)->context = context;
    return kSubstanceOk;
}

unsigned substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle* handle, const void* data, unsigned size)
{
    if (handle == nullptr || data == nullptr)
        return kSubstanceErrInvalidParam;
    substance::Package package;
    // The whole package is read and checked before the first rename, so bad data leaves the handle
    // as it was.
    if (!substance::ReadPackage(static_cast<const uint8_t*>(data), size, package))
        return kSubstanceErrBadData;
    for (substance::Graph& graph : package.graphs)
    {
        Rename(handle, graph);
        handle->graphs.push_back(std::move(graph));
    }
    return kSubstanceOk;
}

unsigned substanceLinkerHandleCreateShuffledOutput(SubstanceLinkerHandle* handle, unsigned* newUid,
                                                   unsigned format, unsigned mipCount, unsigned revision,
                                                   const SubstanceShuffleRecord* record)
{
    // The null tests come first because the same condition goes on to read the record. Every check
    // in this function runs before the handle is changed, so a failed call uses up no UID and
    // leaves newUid unwritten.
    if (handle == nullptr || newUid == nullptr || record == nullptr || record->levelsFlag > 1 ||
        mipCount > substance::kMaxMipCount)
        return kSubstanceErrInvalidParam;
    if (revision != kSubstanceShuffleRevision)
        return kSubstanceErrVersion;
    if (!substance::IsOutputFormat(format))
        return kSubstanceErrUnsupported;
    for (const SubstanceShuffleChannel& c : record->channels)
    {
        if (c.sourceChannel > 3 || !std::isfinite(c.level0) || !std::isfinite(c.level1))
            return kSubstanceErrInvalidParam;
        // Sources are looked up by their UIDs after any renaming, so their package must already be
        // pushed. A recomposed output cannot serve as a source.
        if (!IsGraphOutput(handle, c.sourceUid))
            return kSubstanceErrNotFound;
    }
    substance::ShuffledOutput output;
    // Comes from the same set as the graphs' output UIDs, so one number is enough to select either
    // sort. The caller learns it through newUid, and no collision is reported.
    output.uid = NextFree(handle->outputUids);
    output.format = format;
    output.mipCount = mipCount;
    output.record = *record;
    handle->outputUids.insert(output.uid);
    handle->shuffled.push_back(output);
    *newUid = output.uid;
    return kSubstanceOk;
}

unsigned substanceLinkerHandleSetConstantInput(SubstanceLinkerHandle* handle, unsigned inputUid,
                                               const int32_t values[4])
{
    if (handle == nullptr || values == nullptr)
        return kSubstanceErrInvalidParam;
    for (substance::Graph& graph : handle->graphs)
        for (substance::InputDef& input : graph.inputs)
            if (input.uid == inputUid)
            {
                // Input UIDs are unique across the handle, so the first match is the only one. All
                // four values are stored whatever the input's component count, and a second call
                // overwrites them.
                input.constant = true;
                for (int i = 0; i < 4; ++i)
                    input.constantValues[i] = values[i];
                return kSubstanceOk;
            }
    return kSubstanceErrNotFound;
}

unsigned substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle* handle, unsigned mode, unsigned uid)
{
    if (handle == nullptr)
        return kSubstanceErrInvalidParam;
    // Select none wants a uid of 0; with any other uid it falls through to the mode test below and
    // is refused as an invalid parameter.
    if (mode == kSubstanceSelectNone && uid == 0)
    {
        handle->selectAll = false;
        handle->selected.clear();
        return kSubstanceOk;
    }
    if (mode != kSubstanceSelectOne)
        return kSubstanceErrInvalidParam;
    if (handle->outputUids.count(uid) == 0)
        return kSubstanceErrNotFound;
    // While selectAll still holds, this does not narrow the link; select none has to come first.
    // Selecting the same UID twice has no further effect.
    handle->selected.insert(uid);
    return kSubstanceOk;
}

namespace
{
// A recomposed output is kept when any of its sources, or itself, is selected.
bool Kept(const SubstanceLinkerHandle* handle, const substance::ShuffledOutput& s)
{
    if (handle->selectAll || handle->selected.count(s.uid) != 0)
        return true;
    for (const SubstanceShuffleChannel& c : s.record.channels)
        if (handle->selected.count(c.sourceUid) != 0)
            return true;
    return false;
}
} // namespace

unsigned substanceLinkerHandleLink(SubstanceLinkerHandle* handle, const void** block, size_t* size)
{
    if (handle == nullptr || block == nullptr || size == nullptr)
        return kSubstanceErrInvalidParam;
    // Only the graphs' outputs need adding here, since Kept lets every recomposed output through
    // while selectAll holds.
    if (handle->selectAll)
        for (const substance::Graph& graph : handle->graphs)
            for (const substance::OutputDef& output : graph.outputs)
                handle->selected.insert(output.uid);
    if (handle->selected.empty())
        return kSubstanceErrState;
    // Graphs are kept or dropped whole: one needed output brings in all the nodes, inputs and
    // outputs of its graph.
    std::vector<bool> needed(handle->graphs.size(), false);
    substance::LinkedData data;
    size_t g, o;
    for (const substance::ShuffledOutput& s : handle->shuffled)
        if (Kept(handle, s))
        {
            data.shuffled.push_back(s);
            // The source graphs are needed even when no source is selected itself. If 9 is
            // recomposed from output 5, selecting only 9 writes 9 and the graph of 5 but no plain
            // output; selecting only 5 writes both 9 and plain 5.
            for (const SubstanceShuffleChannel& c : s.record.channels)
                if (substance::FindGraphOutput(handle->graphs, c.sourceUid, g, o))
                    needed[g] = true;
        }
    // UIDs of recomposed outputs are not found in the graphs and so stay out of the plain list,
    // which comes out in ascending order.
    for (uint32_t uid : handle->selected)
        if (substance::FindGraphOutput(handle->graphs, uid, g, o))
        {
            data.plain.push_back(uid);
            needed[g] = true;
        }
    for (size_t i = 0; i < handle->graphs.size(); ++i)
        if (needed[i])
            data.graphs.push_back(handle->graphs[i]);
    // These are the limits ReadLinkedData applies, so a link that is too large fails here and not
    // when its block is loaded.
    if (data.graphs.empty() || data.graphs.size() > substance::kMaxGraphs ||
        data.shuffled.size() > substance::kMaxLinkedOutputs || data.plain.size() > substance::kMaxLinkedOutputs)
        return kSubstanceErrState;
    // Linking again replaces the bytes, so a pointer from an earlier link is no longer valid.
    handle->block = substance::WriteLinkedData(data);
    *block = handle->block.data();
    *size = handle->block.size();
    return kSubstanceOk;
}

unsigned substanceLinkerHandleRelease(SubstanceLinkerHandle* handle)
{
    if (handle == nullptr)
        return kSubstanceErrInvalidParam;
    delete handle;
    return kSubstanceOk;
}
