/*
 * Reads, checks and writes graphs, both inside a package and inside a linked block, which adds a
 * constant flag and values to each input. Reading goes in two stages: the Read functions bound
 * each count and take in the raw fields, then ValidateGraph checks how inputs, nodes and outputs
 * refer to each other. A graph from ReadGraph can therefore be walked by its indices without
 * further range checks. Writing does no checks, and its field order has to match the readers
 * exactly.
 */
#include "Platform/substance/SubstancePackage.h"

#include "Platform/substance/GraphsInternal.h"

#include <cmath>
#include <set>

namespace substance
{
// Codes 0 to 3 are one to four floats, 4 is one integer and 8 to 10 are two to four integers. The
// result 0 marks an unknown code, which ValidateGraph uses to refuse the input.
int InputComponentCount(uint32_t typeCode)
{
    switch (typeCode)
    {
    case 0:
    case 4:
        return 1;
    case 1:
    case 8:
        return 2;
    case 2:
    case 9:
        return 3;
    case 3:
    case 10:
        return 4;
    default:
        return 0;
    }
}

bool IsIntegerInputType(uint32_t typeCode)
{
    return typeCode == 4 || (typeCode >= 8 && typeCode <= 10);
}

// The pointer goes into the graph's own input list and is valid only while that list is unchanged.
const InputDef* FindInput(const Graph& graph, uint32_t uid)
{
    for (const InputDef& input : graph.inputs)
        if (input.uid == uid)
            return &input;
    return nullptr;
}

namespace
{
// The sources a node kind needs (the blend's mask is optional).
int RequiredSources(uint8_t kind)
{
    // The count covers the leading source slots: a blend must fill slots 0 and 1, while slot 2 may
    // stay empty.
    switch (kind)
    {
    case kNodeBlend:
        return 2;
    case kNodeLevels:
    case kNodeNormal:
        return 1;
    default:
        return 0;
    }
}

bool ValidNode(const Graph& graph, const NodeDef& node, size_t index)
{
    if (node.kind >= kNodeKindCount)
        return false;
    for (int s = 0; s < 3; ++s)
    {
        uint8_t src = node.sources[s];
        // An empty slot is tested before the range check. Any other source must be an earlier
        // node, even in a slot the kind does not need. This rules out cycles and lets nodes be
        // evaluated in list order; node 0 can have no source at all.
        if (src == kNoSource)
        {
            if (s < RequiredSources(node.kind))
                return false;
        }
        else if (src >= index)
            return false;
    }
    for (int p = 0; p < 4; ++p)
    {
        if (!std::isfinite(node.params[p]))
            return false;
        // UID 0 means the parameter is not bound to an input, which is why no input may use 0 as
        // its UID.
        if (node.bindUid[p] == 0)
            continue;
        const InputDef* input = FindInput(graph, node.bindUid[p]);
        // Components count from 0, so an input of type 1, with two components, can be bound
        // through 0 or 1 only.
        if (input == nullptr || node.bindComponent[p] >= InputComponentCount(input->type))
            return false;
    }
    return true;
}
} // namespace

bool ValidateGraph(const Graph& graph)
{
    if (graph.inputs.size() > kMaxInputs || graph.nodes.empty() || graph.nodes.size() > kMaxNodes ||
        graph.outputs.empty() || graph.outputs.size() > kMaxOutputs)
        return false;
    std::set<uint32_t> inputUids, outputUids;
    // Inputs are checked before the nodes, whose bindings depend on the inputs' UIDs and types.
    for (const InputDef& input : graph.inputs)
    {
        if (input.uid == 0 || InputComponentCount(input.type) == 0 || !inputUids.insert(input.uid).second)
            return false;
        for (float v : input.defaults)
            if (!std::isfinite(v))
                return false;
    }
    for (size_t i = 0; i < graph.nodes.size(); ++i)
        if (!ValidNode(graph, graph.nodes[i], i))
            return false;
    for (const OutputDef& output : graph.outputs)
        if (output.uid == 0 || output.node >= graph.nodes.size() || !outputUids.insert(output.uid).second)
            return false;
    return true;
}

// The linked flag is not stored in the bytes, so the reader has to be given the same value as the
// writer.
void WriteGraph(ByteWriter& out, const Graph& graph, bool linked)
{
    out.Str(graph.name);
    out.U32(uint32_t(graph.inputs.size()));
    for (const InputDef& input : graph.inputs)
    {
        out.U32(input.uid);
        out.U32(input.type);
        out.Str(input.name);
        for (float v : input.defaults)
            out.F32(v);
        if (linked)
        {
            out.U8(input.constant ? 1 : 0);
            // The cast keeps the bits of negative values, and ReadInputs takes them back as
            // signed.
            for (int32_t v : input.constantValues)
                out.U32(uint32_t(v));
        }
    }
    out.U32(uint32_t(graph.nodes.size()));
    for (const NodeDef& node : graph.nodes)
    {
        out.U8(node.kind);
        for (uint8_t s : node.sources)
            out.U8(s);
        for (float p : node.params)
            out.F32(p);
        for (int b = 0; b < 4; ++b)
        {
            out.U32(node.bindUid[b]);
            out.U8(node.bindComponent[b]);
        }
    }
    out.U32(uint32_t(graph.outputs.size()));
    for (const OutputDef& output : graph.outputs)
    {
        out.U32(output.uid);
        out.U32(output.node);
        out.Str(output.name);
    }
}

namespace
{
bool ReadInputs(ByteReader& in, Graph& graph, bool linked)
{
    uint32_t count;
    if (!in.U32(count) || count > kMaxInputs)
        return false;
    graph.inputs.resize(count);
    for (InputDef& input : graph.inputs)
    {
        if (!in.U32(input.uid) || !in.U32(input.type) || !in.Str(input.name))
            return false;
        for (float& v : input.defaults)
            if (!in.F32(v))
                return false;
        if (linked)
        {
            uint8_t constant;
            // Only 0 and 1 are accepted, so a misaligned or damaged stream is likely to be noticed
            // here.
            if (!in.U8(constant) || constant > 1)
                return false;
            input.constant = constant == 1;
            for (int32_t& v : input.constantValues)
                if (!in.I32(v))
                    return false;
        }
    }
    return true;
}

bool ReadNodes(ByteReader& in, Graph& graph)
{
    uint32_t count;
    if (!in.U32(count) || count > kMaxNodes)
        return false;
    graph.nodes.resize(count);
    for (NodeDef& node : graph.nodes)
    {
        // Any kind, source or binding is taken in at this point; they can be judged only once the
        // whole graph is there.
        if (!in.U8(node.kind))
            return false;
        for (uint8_t& s : node.sources)
            if (!in.U8(s))
                return false;
        for (float& p : node.params)
            if (!in.F32(p))
                return false;
        for (int b = 0; b < 4; ++b)
            if (!in.U32(node.bindUid[b]) || !in.U8(node.bindComponent[b]))
                return false;
    }
    return true;
}
} // namespace

bool ReadGraph(ByteReader& in, Graph& graph, bool linked)
{
    uint32_t outputCount;
    if (!in.Str(graph.name) || !ReadInputs(in, graph, linked) || !ReadNodes(in, graph) || !in.U32(outputCount) ||
        outputCount > kMaxOutputs)
        return false;
    graph.outputs.resize(outputCount);
    for (OutputDef& output : graph.outputs)
        if (!in.U32(output.uid) || !in.U32(output.node) || !in.Str(output.name))
            return false;
    // Runs last because outputs refer to nodes and nodes to inputs. Empty node or output lists
    // pass the count checks above and are refused here.
    return ValidateGraph(graph);
}

std::vector<uint8_t> WritePackage(const Package& package)
{
    ByteWriter out;
    out.Bytes("VSBP");
    out.U16(kPackageVersion);
    out.U16(0);
    out.U32(uint32_t(package.graphs.size()));
    for (const Graph& graph : package.graphs)
        WriteGraph(out, graph, false);
    return std::move(out.Out());
}

bool ReadPackage(const uint8_t* data, size_t size, Package& package)
{
    package.graphs.clear();
    if (data == nullptr)
        return false;
    ByteReader in(data, size);
    uint16_t version, reserved;
    uint32_t count;
    // The tag and version are tested before any later field is trusted to have its meaning, and
    // the graph count is bounded before the resize.
    if (!in.Tag("VSBP") || !in.U16(version) || version != kPackageVersion || !in.U16(reserved) || !in.U32(count) ||
        count == 0 || count > kMaxGraphs)
        return false;
    package.graphs.resize(count);
    // Graph names must differ within a package. UIDs are checked only within each graph; the
    // linker renames those that collide between graphs.
    std::set<std::string> names;
    for (Graph& graph : package.graphs)
        if (!ReadGraph(in, graph, false) || !names.insert(graph.name).second)
        {
            package.graphs.clear();
            return false;
        }
    // Trailing bytes count as damage. As with the other failures, the package is left with no
    // graphs, so a caller never sees half of one.
    if (!in.AtEnd())
    {
        package.graphs.clear();
        return false;
    }
    return true;
}
} // namespace substance
