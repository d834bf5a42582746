#pragma once
// The package format of our procedural-texture kit, and the graphs it holds.
//
// A package ("assembly") is a little-endian byte string:
//   "VSBP", version (u16, 1), reserved (u16), graph count (u32), then per graph
//   name, input count (u32), inputs, node count (u32), nodes, output count
//   (u32), outputs. A string is a u16 length and its bytes.
//   input:  uid (u32), type code (u32), name, four default floats
//   node:   kind (u8), three source node indices (u8, 0xFF for none), four
//           parameters (f32), four bindings (input uid u32, 0 for none, and
//           the bound component u8)
//   output: uid (u32), node index (u32), name
// Every count, length and index is checked against the bytes and the limits
// below; a node's sources must come before it (the graph is evaluated in
// order). The linked data block the linker makes reuses the graph encoding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace substance
{
constexpr uint16_t kPackageVersion = 1;
constexpr uint32_t kMaxGraphs = 64;
constexpr uint32_t kMaxInputs = 64;
constexpr uint32_t kMaxNodes = 256;
constexpr uint32_t kMaxOutputs = 32;
constexpr uint8_t kNoSource = 0xFF;

// The input type codes the evaluator takes: floats 0 to 3 (1 to 4
// components), integers 4 and 8 to 10 (1 to 4 components). Images (5) and
// the codes 6 and 7 are refused.
int InputComponentCount(uint32_t typeCode);
bool IsIntegerInputType(uint32_t typeCode);

enum NodeKind : uint8_t
{
    kNodeUniform = 0,  // params: r, g, b, a
    kNodeNoise = 1,    // params: seed, cells (1 to 256), octaves (1 to 8), persistence; grey
    kNodeGradient = 2, // params: angle in degrees, repeat; grey ramp
    kNodeShape = 3,    // params: shape (0 disc, 1 square), radius, softness, tiles; grey
    kNodeBlend = 4,    // sources a, b, mask; params: mode (0 mix, 1 multiply, 2 add, 3 max), opacity
    kNodeLevels = 5,   // source; params: in low, in high, out low, out high
    kNodeNormal = 6,   // source (its red as height); params: strength
    kNodeKindCount = 7
};

struct InputDef
{
    uint32_t uid = 0;
    uint32_t type = 0;
    std::string name;
    float defaults[4] = {0, 0, 0, 0};
    // Linked data only: the value fixed by the linker.
    bool constant = false;
    int32_t constantValues[4] = {0, 0, 0, 0};
};

struct NodeDef
{
    uint8_t kind = kNodeUniform;
    uint8_t sources[3] = {kNoSource, kNoSource, kNoSource};
    float params[4] = {0, 0, 0, 0};
    // A parameter follows a component of an input when its uid is not 0.
    uint32_t bindUid[4] = {0, 0, 0, 0};
    uint8_t bindComponent[4] = {0, 0, 0, 0};
};

struct OutputDef
{
    uint32_t uid = 0;
    uint32_t node = 0;
    std::string name;
};

struct Graph
{
    std::string name;
    std::vector<InputDef> inputs;
    std::vector<NodeDef> nodes;
    std::vector<OutputDef> outputs;
};

struct Package
{
    std::vector<Graph> graphs;
};

std::vector<uint8_t> WritePackage(const Package& package);
// False, with the package left empty, on any damage.
bool ReadPackage(const uint8_t* data, size_t size, Package& package);
} // namespace substance
