#pragma once
// The graph encoding shared by packages and linked blocks, and its checks.
#include "Platform/substance/SubstancePackage.h"
#include "Platform/substance/BytesInternal.h"

namespace substance
{
// Linked graphs carry each input's constant flag and value too.
void WriteGraph(ByteWriter& out, const Graph& graph, bool linked);
// Reads and checks one graph (ValidateGraph).
bool ReadGraph(ByteReader& in, Graph& graph, bool linked);
// Kinds, unique non-zero UIDs, sources before their node, bindings to the
// graph's own inputs and components, outputs on existing nodes.
bool ValidateGraph(const Graph& graph);
const InputDef* FindInput(const Graph& graph, uint32_t uid);
} // namespace substance
