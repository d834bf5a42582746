/*
 * Turns a LinkedData into one flat byte block and back. The writer puts out a 12-byte header, the
 * graphs, the recomposed outputs and the plain UIDs; the reader takes them in the same order,
 * because both output lists are checked against the graphs already read. A change to the layout
 * has to be made on both sides and shown in the version number. The UID search serves these checks
 * and the linker's own lookups.
 */
#include "Platform/substance/LinkedBlockInternal.h"

#include "Platform/substance/CompressInternal.h"

#include <cmath>

namespace substance
{
// Goes graph by graph and stops at the first match. On false, graph and output keep whatever they
// held, so a caller may use them only after true.
bool FindGraphOutput(const std::vector<Graph>& graphs, uint32_t uid, size_t& graph, size_t& output)
{
    for (size_t g = 0; g < graphs.size(); ++g)
        for (size_t o = 0; o < graphs[g].outputs.size(); ++o)
            if (graphs[g].outputs[o].uid == uid)
            {
                graph = g;
                output = o;
                return true;
            }
    return false;
}

std::vector<uint8_t> WriteLinkedData(const LinkedData& data)
{
    ByteWriter out;
    out.Bytes("VSBL");
    out.U16(kLinkedVersion);
    out.U16(0);
    out.U32(0); // total size, patched below
    out.U32(uint32_t(data.graphs.size()));
    for (const Graph& graph : data.graphs)
        WriteGraph(out, graph, true);
    out.U32(uint32_t(data.shuffled.size()));
    for (const ShuffledOutput& s : data.shuffled)
    {
        out.U32(s.uid);
        out.U32(s.format);
        out.U32(s.mipCount);
        for (const SubstanceShuffleChannel& c : s.record.channels)
        {
            out.U32(c.sourceUid);
            out.U32(c.sourceChannel);
            out.F32(c.level0);
            out.F32(c.level1);
        }
        out.U32(s.record.levelsFlag);
    }
    out.U32(uint32_t(data.plain.size()));
    for (uint32_t uid : data.plain)
        out.U32(uid);
    // The size field sits at offset 8, after 4 bytes of tag, 2 of version and 2 reserved. The size
    // counts the header too, as the reader expects.
    out.PatchU32(8, uint32_t(out.Size()));
    return std::move(out.Out());
}

namespace
{
bool ReadShuffled(ByteReader& in, LinkedData& data)
{
    uint32_t count;
    // The count is bounded before the resize, so a damaged count cannot ask for a huge allocation.
    if (!in.U32(count) || count > kMaxLinkedOutputs)
        return false;
    data.shuffled.resize(count);
    for (ShuffledOutput& s : data.shuffled)
    {
        if (!in.U32(s.uid) || !in.U32(s.format) || !in.U32(s.mipCount))
            return false;
        for (SubstanceShuffleChannel& c : s.record.channels)
            if (!in.U32(c.sourceUid) || !in.U32(c.sourceChannel) || !in.F32(c.level0) || !in.F32(c.level1))
                return false;
        if (!in.U32(s.record.levelsFlag))
            return false;
        if (!IsOutputFormat(s.format) || s.mipCount > kMaxMipCount || s.record.levelsFlag > 1)
            return false;
        size_t g, o;
        // A source has to be an output of a graph; the UID of another recomposed output fails
        // here.
        for (const SubstanceShuffleChannel& c : s.record.channels)
            if (c.sourceChannel > 3 || !std::isfinite(c.level0) || !std::isfinite(c.level1) ||
                !FindGraphOutput(data.graphs, c.sourceUid, g, o))
                return false;
    }
    return true;
}
} // namespace

bool ReadLinkedData(const uint8_t* block, size_t size, LinkedData& data)
{
    data = LinkedData();
    if (block == nullptr || (size != 0 && size < 12))
        return false;
    // The header alone tells the size of a block handed over without one.
    uint32_t recorded;
    {
        ByteReader header(block, 12);
        uint16_t version, reserved;
        if (!header.Tag("VSBL") || !header.U16(version) || version != kLinkedVersion || !header.U16(reserved) ||
            !header.U32(recorded))
            return false;
    }
    if (size == 0)
        size = recorded;
    // For a size of 0 the first test cannot fail, so the second is what keeps a recorded size
    // below 12 from wrapping size - 12 around.
    if (recorded != size || size < 12)
        return false;
    ByteReader in(block + 12, size - 12);
    uint32_t graphCount, plainCount;
    if (!in.U32(graphCount) || graphCount == 0 || graphCount > kMaxGraphs)
        return false;
    data.graphs.resize(graphCount);
    for (Graph& graph : data.graphs)
        if (!ReadGraph(in, graph, true))
            return false;
    if (!ReadShuffled(in, data) || !in.U32(plainCount) || plainCount > kMaxLinkedOutputs)
        return false;
    data.plain.resize(plainCount);
    size_t g, o;
    for (uint32_t& uid : data.plain)
        if (!in.U32(uid) || !FindGraphOutput(data.graphs, uid, g, o))
            return false;
    // Bytes left over after the last UID make the whole block invalid.
    return in.AtEnd();
}
} // namespace substance
