// The procedural-texture kit stand-in: package checks, UID renaming on
// push, recomposed outputs, constants, selection, and computation that is
// deterministic and follows its inputs.
#include "Platform/substance/BytesInternal.h"
#include "Platform/substance/CompressInternal.h"
#include "Platform/substance/EvaluateInternal.h"
#include "Platform/substance/GraphsInternal.h"
#include "Platform/substance/Substance.h"
#include "Platform/substance/SubstancePackage.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/TextureFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <set>
#include <vector>

namespace
{
using namespace substance;

// The "$outputsize" input every graph has: log2 of the width and height.
InputDef OutputSizeInput(float widthLog2, float heightLog2)
{
    InputDef size;
    // UID 1 is spent here, so a graph that adds inputs of its own gives them other numbers:
    // SampleGraph uses 2 and 3. Two inputs of one graph that share a UID make ReadPackage refuse
    // the package, and so does a UID of 0, which in a binding means "not bound".
    size.uid = 1;
    // Type code 8 is a pair of integers, yet the defaults are written as floats, as for every
    // type. A default of 4.0 in both slots means 2^4, an output of 16 x 16 pixels.
    size.type = 8;
    size.name = "$outputsize";
    size.defaults[0] = widthLog2;
    size.defaults[1] = heightLog2;
    return size;
}

// Inputs: "$outputsize" (int2, log2 sizes), "$randomseed" (int), "tint"
// (float3). Output 10: noise blended between black and the tint; output 11:
// the normal of the noise.
Graph SampleGraph(const char* name, int sizeLog2)
{
    // Tests reach into this graph by position, so the order below is fixed: inputs 0 size, 1 seed,
    // 2 tint; nodes 0 noise, 1 black, 2 colour, 3 blend, 4 normal; outputs 0 (UID 10) and 1 (UID
    // 11). Moving an entry would make the damage cases change something other than what they name.
    Graph g;
    g.name = name;
    const InputDef size = OutputSizeInput(float(sizeLog2), float(sizeLog2));
    InputDef seed;
    seed.uid = 2;
    seed.type = 4;
    seed.name = "$randomseed";
    InputDef tint;
    tint.uid = 3;
    tint.type = 2;
    tint.name = "tint";
    tint.defaults[0] = 1.0f;
    tint.defaults[1] = 0.5f;
    tint.defaults[2] = 0.25f;
    // The place in this list is also the index the engine knows the input by after linking:
    // SetInt(1, ...) sets the seed and descriptor 2 is the tint, as long as no input before them
    // was made constant.
    g.inputs = {size, seed, tint};
    NodeDef noise;
    noise.kind = kNodeNoise;
    // A noise reads its parameters as seed, cells, octaves and persistence. This one has 4 cells
    // and 3 octaves, each octave weighing half of the one before.
    noise.params[1] = 4;
    noise.params[2] = 3;
    noise.params[3] = 0.5f;
    // A bound slot takes the input's value in place of the constant. Slot 0 is the seed, so
    // pushing a new "$randomseed" changes the noise; the component stays at its default 0, the
    // only one a single integer has.
    noise.bindUid[0] = 2;
    NodeDef black;
    black.kind = kNodeUniform;
    // A uniform node shows its four parameters as red, green, blue and alpha. Alpha has to be 1
    // here and in the colour node, or the blend of the two would not be opaque and the tests that
    // expect an alpha of 255 would fail.
    black.params[3] = 1.0f;
    NodeDef colour;
    colour.kind = kNodeUniform;
    colour.params[3] = 1.0f;
    // Red, green and blue follow the tint's components 0, 1 and 2. Slot 3 stays unbound, so alpha
    // keeps the constant 1; the tint has three components, and a binding to a fourth would be
    // refused.
    for (int c = 0; c < 3; ++c)
    {
        colour.bindUid[c] = 3;
        colour.bindComponent[c] = uint8_t(c);
    }
    NodeDef blend;
    blend.kind = kNodeBlend;
    // Source 0 is what the blend starts from, source 1 what it goes towards, source 2 the mask.
    // With the default mode 0 (mix) and opacity 1, a noise of n gives black * (1 - n) + tint * n.
    // The sources must be nodes earlier in the list, which is why the blend comes after all three.
    blend.sources[0] = 1;
    blend.sources[1] = 2;
    blend.sources[2] = 0;
    blend.params[1] = 1.0f;
    NodeDef normal;
    normal.kind = kNodeNormal;
    // The normal reads the noise itself and not the blend, so it follows the seed but not the
    // tint. Parameter 0 is its strength.
    normal.sources[0] = 0;
    normal.params[0] = 4.0f;
    g.nodes = {noise, black, colour, blend, normal};
    // Each entry is UID, node index and name: output 10 shows node 3, the blend, and output 11
    // shows node 4, the normal. Nodes appended by a test leave these two indices valid.
    g.outputs = {{10, 3, "diffuse"}, {11, 4, "normal"}};
    return g;
}

// The sample graph alone in a package, as the bytes a caller would push. The default of 4 gives 16
// x 16 outputs; tests that look at few pixels pass 2 for 4 x 4.
std::vector<uint8_t> SamplePackage(int sizeLog2 = 4)
{
    Package p;
    p.graphs.push_back(SampleGraph("sample", sizeLog2));
    return WritePackage(p);
}

// One output as the engine delivered it. The pixels are a copy, because OnOutput frees the
// engine's buffer before it returns. The mip count is the one asked for, so a full chain shows 0
// here and not the number of its levels.
struct Computed
{
    uint32_t uid;
    std::vector<uint8_t> pixels;
    int width, height, mips;
};
// The output callback is a plain function and finds the running test's list through this pointer.
// The fixture sets it in SetUp and clears it in TearDown; a test without the fixture must set it
// before it computes, since OnOutput writes through it unchecked.
std::vector<Computed>* g_Computed = nullptr;

// Every block handed out has guard bytes after the size asked for; an
// output that changed them was written past its end.
constexpr uint8_t kGuardByte = 0xA5;
// The least number of guard bytes. Rounding a block to its alignment can add up to alignment - 1
// more, and those are filled and checked as well.
constexpr size_t kGuardBytes = 64;
// Keyed by the block's address. An entry goes away when its output arrives; when the heap hands
// out an address again, Allocate overwrites whatever entry is left for it.
std::map<const void*, std::pair<size_t, size_t>> g_Blocks; // asked, allocated
// Counts blocks and not bytes: the check stops at the first changed guard byte. TearDown reports
// the count and sets it back to 0, so one test's overrun is not charged to the next.
int g_Overruns = 0;

// Receives one finished output and takes over its memory. The order matters: the guard bytes are
// checked and the pixels copied while the block is still allocated, and only then is it freed,
// with std::free because Allocate took it from std::aligned_alloc.
void OnOutput(SubstanceHandle*, uint32_t uid, void*, const SubstanceOutputResult& r)
{
    const uint8_t* p = static_cast<const uint8_t*>(r.pixels);
    const auto block = g_Blocks.find(p);
    if (block != g_Blocks.end())
    {
        // Walks from the size asked for to the size allocated. For 64 bytes at an alignment of 16
        // the block is (64 + 64 + 15) / 16 * 16 = 128 bytes, so bytes 64 to 127 must still hold
        // the guard value.
        for (size_t i = block->second.first; i < block->second.second; ++i)
            if (p[i] != kGuardByte)
            {
                ++g_Overruns;
                break;
            }
        // Forgotten before the memory is freed: the same address may come back for a block of
        // another size, and the old sizes must not be used for it.
        g_Blocks.erase(block);
    }
    g_Computed->push_back({uid, std::vector<uint8_t>(p, p + r.size), r.width, r.height, r.mipCount});
    std::free(r.pixels);
}
// Runs on through the tests of the process, so a test that compares it clears it right before the
// computation it looks at.
std::vector<std::pair<size_t, size_t>> g_Allocations; // (size, alignment) asked for
// The engine's allocator. It hands out more than was asked and fills the rest with guard bytes
// that OnOutput checks. The total is rounded up to a multiple of the alignment, as
// std::aligned_alloc wants it: 340 bytes at 16 become (340 + 64 + 15) / 16 * 16 = 416, which
// leaves 76 guard bytes.
void* Allocate(size_t size, size_t alignment)
{
    g_Allocations.emplace_back(size, alignment);
    const size_t allocated = (size + kGuardBytes + alignment - 1) / alignment * alignment;
    uint8_t* p = static_cast<uint8_t*>(std::aligned_alloc(alignment, allocated));
    if (p != nullptr)
    {
        // Skipped when there is no memory; the null pointer goes back to the engine as it is, and
        // nothing is recorded for it.
        std::memset(p + size, kGuardByte, allocated - size);
        g_Blocks[p] = {size, allocated};
    }
    return p;
}

// Renames in the order the linker reported them, as (kind, (old UID, new UID)). Kind 1 is an input
// and kind 0 an output. SetUp empties it before each test of the fixture.
std::vector<std::pair<unsigned, std::pair<unsigned, unsigned>>> g_Collisions;
// Registered through a void pointer, so the compiler does not compare its signature with the one
// the linker calls it by. The three unsigned parameters have to stay as they are.
void OnCollision(unsigned kind, unsigned oldUid, unsigned newUid)
{
    g_Collisions.push_back({kind, {oldUid, newUid}});
}

// Holds one linker and one engine for a test. The usual order is Push, Shuffle, LinkAndInit,
// Compute: outputs can be recomposed only once their package is pushed, and a recomposition made
// after the link is not in the block the engine got.
class SubstanceKit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Computed = &m_Computed;
        g_Collisions.clear();
        // A fatal failure here keeps the test body from running, but TearDown still runs. The
        // release calls there answer a null pointer with an error code, as the tests of missing
        // arguments below show, so a half-built fixture can be torn down.
        ASSERT_EQ(substanceLinkerContextInit(&m_Context, kSubstanceApiVersion, kSubstanceTargetRGBA8), 0u);
        ASSERT_EQ(substanceLinkerContextSetCallback(m_Context, kSubstanceCallbackUIDCollision,
                                                    reinterpret_cast<void*>(&OnCollision)),
                  0u);
        ASSERT_EQ(substanceLinkerHandleInit(&m_Linker, m_Context), 0u);
        // The three functions belong together: Allocate takes memory that std::free can give back,
        // and OnOutput frees with std::free too. Changing one allocator means changing all three.
        SubstanceCallbacks callbacks{&OnOutput, &Allocate, &std::free};
        ASSERT_EQ(substanceContextInit(&m_Engine, &callbacks), 0u);
    }
    // Releases what SetUp and LinkAndInit made, each handle before the context it was made from.
    void TearDown() override
    {
        // Checked here and not in OnOutput, so that each test of the fixture watches for overruns
        // without asking for it.
        EXPECT_EQ(g_Overruns, 0) << "outputs written past the bytes they asked for";
        g_Overruns = 0;
        // Null when the test never reached LinkAndInit, or released the handle itself and cleared
        // the member.
        if (m_Handle != nullptr)
            substanceHandleRelease(m_Handle);
        substanceLinkerHandleRelease(m_Linker);
        substanceLinkerContextRelease(m_Context);
        substanceContextRelease(m_Engine);
        g_Computed = nullptr;
    }
    // A failed ASSERT leaves only this helper and not the test that called it, so a refused
    // package is reported here and the test goes on to its next line.
    void Push(const std::vector<uint8_t>& package)
    {
        ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(m_Linker, package.data(), unsigned(package.size())), 0u);
    }
    // Recomposes an output as itself (RGBA) and selects it.
    unsigned Shuffle(unsigned uid, unsigned mips = 1)
    {
        // Channel c takes channel c of the same output, and levels 0 to 1 leave the value as it
        // is, so the result shows the output's own picture.
        SubstanceShuffleRecord r{};
        for (unsigned c = 0; c < 4; ++c)
            r.channels[c] = {uid, c, 0.0f, 1.0f};
        unsigned out = 0;
        // Format 0 is plain RGBA8 and 2 is the record's revision, the only one the kit takes. A
        // mip count of 0 asks for the whole chain down to one pixel and 1 for the top level alone.
        EXPECT_EQ(substanceLinkerHandleCreateShuffledOutput(m_Linker, &out, 0, mips, 2, &r), 0u);
        // It is the source that gets selected, not the new output: a link keeps a recomposition
        // whose source output it keeps. The returned UID is the one to push for computation.
        EXPECT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectOne, uid), 0u);
        return out;
    }
    // Links what was pushed and selected and opens the resulting block in the fixture's engine.
    // The block is not freed here, and the handle goes to m_Handle for TearDown to release. It
    // overwrites m_Handle, so a test that links twice has to release the first handle itself.
    void LinkAndInit()
    {
        const void* block = nullptr;
        size_t size = 0;
        ASSERT_EQ(substanceLinkerHandleLink(m_Linker, &block, &size), 0u);
        ASSERT_EQ(substanceHandleInit(&m_Handle, m_Engine, block, size, nullptr), 0u);
    }
    // Asks for one output, generates it and returns its pixels. EXPECT is used because an ASSERT
    // cannot leave a function that returns a value; after a failure the caller gets an empty
    // vector. The delivery stays in m_Computed[0], where tests read the width, height and mip
    // count of the latest call.
    std::vector<uint8_t> Compute(unsigned uid)
    {
        m_Computed.clear();
        EXPECT_EQ(substanceHandlePushOutputs(m_Handle, kSubstancePushOutputs, &uid, 1, nullptr), 0u);
        EXPECT_EQ(substanceHandleCompute(m_Handle, 0), 0u);
        EXPECT_EQ(m_Computed.size(), 1u);
        return m_Computed.empty() ? std::vector<uint8_t>() : m_Computed[0].pixels;
    }
    // The pixels of a package of one graph that has the output-size input
    // and one node, whose output `uid` takes the node.
    std::vector<uint8_t> ComputeOneNode(const char* name, const InputDef& size, const NodeDef& node, uint32_t uid)
    {
        // Goes all the way from package to pixels, including LinkAndInit, so a test calls it once
        // and pushes nothing else before it. The node is the graph's only one and can therefore
        // have no sources, since a source must be an earlier node.
        Package p;
        Graph g;
        g.name = name;
        g.inputs = {size};
        g.nodes = {node};
        g.outputs = {{uid, 0, name}};
        p.graphs = {g};
        Push(WritePackage(p));
        const unsigned out = Shuffle(uid);
        LinkAndInit();
        return Compute(out);
    }
    // Pushes a value for the input at this index of the linked block. The type must be the input's
    // own code, or the push is refused; components the input does not have are ignored. The value
    // holds until another is pushed: the seed test goes to 12345 and back to 0 to get its first
    // picture again.
    void SetInt(unsigned index, unsigned type, std::array<int32_t, 4> v)
    {
        ASSERT_EQ(substanceHandlePushSetInput(m_Handle, 0, index, type, v.data(), nullptr), 0u);
    }

    SubstanceLinkerContext* m_Context = nullptr;
    SubstanceLinkerHandle* m_Linker = nullptr;
    SubstanceContext* m_Engine = nullptr;
    // Null until LinkAndInit or a test sets it. Whoever releases it early must set it back to
    // null, or TearDown releases it a second time.
    SubstanceHandle* m_Handle = nullptr;
    // Used by the damaged-block test alone, which searches the linked block for this UID to find
    // the output's record.
    unsigned m_ShuffledUid = 0;
    // Filled by OnOutput through g_Computed and emptied by Compute. A test that pushes and
    // computes by hand clears it first.
    std::vector<Computed> m_Computed;
};

// Reading and writing again has to give the same bytes, so nothing in a package is lost or
// reordered on the way. The cuts then show that no shorter run of those bytes passes for a whole
// package.
TEST(SubstancePackage, RoundTripsAndRefusesEveryTruncation)
{
    std::vector<uint8_t> bytes = SamplePackage();
    Package p;
    ASSERT_TRUE(ReadPackage(bytes.data(), bytes.size(), p));
    ASSERT_EQ(p.graphs.size(), 1u);
    EXPECT_EQ(p.graphs[0].name, "sample");
    EXPECT_EQ(p.graphs[0].nodes.size(), 5u);
    EXPECT_EQ(WritePackage(p), bytes);
    // Each cut a block of its own: a read past its end is one past the block.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
        EXPECT_FALSE(ReadPackage(cut.data(), n, p)) << n;
    }
    bytes.push_back(0);
    // The reader must end exactly at the end of the data. One byte left over is refused like one
    // byte missing, even though each graph in front of it reads well.
    EXPECT_FALSE(ReadPackage(bytes.data(), bytes.size(), p)) << "trailing byte";
}

// Floats 0 to 3 and integers 4, 8 to 10, with 1 to 4 components; a graph
// binds a parameter to any of those components and takes no other code.
TEST(SubstancePackage, EachInputTypeCodeHasTheComponentsOfItsKind)
{
    // One row for each code from 0 to 11. The codes with 0 components, 5 to 7 and 11, are those a
    // graph may not use, so the last check of the loop can take "has components" as the answer it
    // expects from ReadPackage.
    const struct
    {
        uint32_t code;
        int components;
        bool integer;
    } cases[] = {{0, 1, false}, {1, 2, false}, {2, 3, false}, {3, 4, false}, {4, 1, true},  {5, 0, false},
                 {6, 0, false}, {7, 0, false}, {8, 2, true},   {9, 3, true},   {10, 4, true}, {11, 0, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(InputComponentCount(c.code), c.components) << c.code;
        EXPECT_EQ(IsIntegerInputType(c.code), c.integer) << c.code;
        Package p;
        p.graphs.push_back(SampleGraph("sample", 2));
        // Only the type changes. The colour node still binds its three parameters to this input,
        // so the component they name has to be moved along below.
        p.graphs[0].inputs[2].type = c.code; // "tint", bound by the colour node
        // Binds to the last component there is: code 9 has three, so component 2. For a code
        // without components the index is held at 0, because -1 would turn into 255 as a byte.
        for (int k = 0; k < 3; ++k)
            p.graphs[0].nodes[2].bindComponent[k] = uint8_t(std::max(0, c.components - 1));
        std::vector<uint8_t> bytes = WritePackage(p);
        Package read;
        EXPECT_EQ(ReadPackage(bytes.data(), bytes.size(), read), c.components > 0) << c.code;
    }
}

// The package layout byte by byte: archives keep packages written by
// earlier builds, so the layout is fixed.
TEST(SubstancePackage, APackageHasItsDocumentedLayout)
{
    // The bytes are put together by hand and not with ByteWriter, so a mistake in the writer
    // cannot cancel itself out. The same graph is then built as a structure, and writing and
    // reading are each checked against these bytes.
    std::vector<uint8_t> bytes;
    const auto u8 = [&](uint8_t v) { bytes.push_back(v); };
    // Low byte first, and the wider helper builds on it: the 32-bit 7 comes out as 07 00 00 00.
    const auto u16 = [&](uint16_t v) { u8(uint8_t(v)), u8(uint8_t(v >> 8)); };
    const auto u32 = [&](uint32_t v) { u16(uint16_t(v)), u16(uint16_t(v >> 16)); };
    const auto f32 = [&](float v)
    {
        // Copies the float's bit pattern and not its value: 0.5 is 0x3F000000 and is stored as 00
        // 00 00 3F. A cast would have stored 0.
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    };
    const auto str = [&](const char* text)
    {
        // A string is a 16-bit length and its letters without a terminator, so "ab" is 02 00 61
        // 62. The four-letter tag that opens the package has no length in front of it.
        u16(uint16_t(std::strlen(text)));
        bytes.insert(bytes.end(), text, text + std::strlen(text));
    };
    for (char c : std::string("VSBP"))
        u8(uint8_t(c));
    u16(1), u16(0), u32(1);                   // version, reserved, one graph
    str("g"), u32(1);                         // its name, one input
    u32(7), u32(1), str("ab");                // uid, type, name
    f32(1), f32(2), f32(3), f32(4);           // defaults
    u32(1);                                   // one node
    // The node's kind, then its three sources as node indices of one byte each. 0xFF says that the
    // slot has no source, which is what a new NodeDef holds as well.
    u8(kNodeUniform), u8(0xFF), u8(0xFF), u8(0xFF);
    f32(0.5f), f32(0.25f), f32(0), f32(1);    // parameters
    // Four bindings, one per parameter, each a 32-bit input UID and a component. The first ties
    // parameter 0 to component 1 of input 7; UID 0 leaves a parameter at its constant, and so no
    // input may have the UID 0.
    u32(7), u8(1), u32(0), u8(0), u32(0), u8(0), u32(0), u8(0); // bindings
    u32(1), u32(9), u32(0), str("out");       // one output: uid, node, name

    Package p;
    Graph g;
    g.name = "g";
    InputDef input;
    input.uid = 7;
    input.type = 1;
    input.name = "ab";
    const float defaults[4] = {1, 2, 3, 4};
    std::copy(defaults, defaults + 4, input.defaults);
    g.inputs = {input};
    // Kind, sources and the other three bindings stay at their defaults. The comparison with the
    // bytes above therefore also pins those defaults: uniform, no sources, nothing bound.
    NodeDef node;
    const float params[4] = {0.5f, 0.25f, 0, 1};
    std::copy(params, params + 4, node.params);
    node.bindUid[0] = 7;
    node.bindComponent[0] = 1;
    g.nodes = {node};
    g.outputs = {{9, 0, "out"}};
    p.graphs = {g};
    EXPECT_EQ(WritePackage(p), bytes);
    Package read;
    ASSERT_TRUE(ReadPackage(bytes.data(), bytes.size(), read));
    // The fields checked from here on lie towards the end of their records, such as the fourth
    // default or the name behind it all, so a field read with the wrong width before them would
    // show.
    ASSERT_EQ(read.graphs.size(), 1u);
    const Graph& r = read.graphs[0];
    ASSERT_EQ(r.inputs.size(), 1u);
    EXPECT_EQ(r.inputs[0].name, "ab");
    EXPECT_EQ(r.inputs[0].defaults[3], 4.0f);
    ASSERT_EQ(r.nodes.size(), 1u);
    EXPECT_EQ(r.nodes[0].params[1], 0.25f);
    EXPECT_EQ(r.nodes[0].bindUid[0], 7u);
    EXPECT_EQ(r.nodes[0].bindComponent[0], 1);
    ASSERT_EQ(r.outputs.size(), 1u);
    EXPECT_EQ(r.outputs[0].uid, 9u);
    EXPECT_EQ(r.outputs[0].name, "out");
}

TEST(SubstancePackage, RefusesDamagedGraphs)
{
    // Each row does one piece of damage to a fresh copy of the sample, which is valid without it,
    // so the refusal can only come from that damage. The rows name nodes and inputs by their place
    // in SampleGraph: node 3 reads node 4, which comes after it; the seed bound by node 0 has one
    // component and no component 1.
    const std::vector<std::pair<const char*, std::function<void(Package&)>>> cases = {
        {"forward source", [](Package& p) { p.graphs[0].nodes[3].sources[0] = 4; }},
        {"missing required source", [](Package& p) { p.graphs[0].nodes[4].sources[0] = kNoSource; }},
        {"unknown kind", [](Package& p) { p.graphs[0].nodes[0].kind = kNodeKindCount; }},
        {"kind 7, past the normal node's 6", [](Package& p) { p.graphs[0].nodes[0].kind = 7; }},
        {"binding to no input", [](Package& p) { p.graphs[0].nodes[0].bindUid[0] = 99; }},
        {"binding past the components", [](Package& p) { p.graphs[0].nodes[0].bindComponent[0] = 1; }},
        {"infinite parameter", [](Package& p) { p.graphs[0].nodes[1].params[0] = INFINITY; }},
        {"image input", [](Package& p) { p.graphs[0].inputs[2].type = 5; }},
        {"duplicate input uid", [](Package& p) { p.graphs[0].inputs[1].uid = 1; }},
        {"zero input uid", [](Package& p) { p.graphs[0].inputs[0].uid = 0; }},
        {"default not a number", [](Package& p) { p.graphs[0].inputs[2].defaults[3] = NAN; }},
        {"zero output uid", [](Package& p) { p.graphs[0].outputs[0].uid = 0; }},
        {"output past the nodes", [](Package& p) { p.graphs[0].outputs[1].node = 5; }},
        {"duplicate graph name", [](Package& p) { p.graphs.push_back(p.graphs[0]); }},
        {"no graphs", [](Package& p) { p.graphs.clear(); }},
        {"no outputs", [](Package& p) { p.graphs[0].outputs.clear(); }},
        {"no nodes", [](Package& p) {
             // The outputs go as well, because they would point at nodes that are no longer there.
             p.graphs[0].nodes.clear();
             p.graphs[0].outputs.clear();
         }},
    };
    for (const auto& c : cases)
    {
        Package p;
        p.graphs.push_back(SampleGraph("sample", 4));
        c.second(p);
        std::vector<uint8_t> bytes = WritePackage(p);
        Package read;
        EXPECT_FALSE(ReadPackage(bytes.data(), bytes.size(), read)) << c.first;
    }
    std::vector<uint8_t> bytes = SamplePackage();
    // Byte 4 follows the four letters of the tag and is the low byte of the 16-bit version. It
    // turns version 1 into 2 while the rest of the package stays valid.
    bytes[4] = 2; // version
    Package read;
    EXPECT_FALSE(ReadPackage(bytes.data(), bytes.size(), read));
    EXPECT_FALSE(ReadPackage(nullptr, bytes.size(), read)) << "no bytes";
}

TEST(SubstanceBytes, ValuesReadBackLittleEndianAndNoReadPassesTheEnd)
{
    // One value of each kind, with bytes that count upwards, so that a swapped order shows at
    // once: 0x0302 must come out as 2, 3 and 0x07060504 as 4, 5, 6, 7.
    ByteWriter w;
    w.Bytes("ABCD");
    w.U8(0x01);
    w.U16(0x0302);
    w.U32(0x07060504);
    w.F32(1.5f);
    w.Str("hi");
    w.U32(0);
    // Fills in a number after the fact, as a size is known only when everything behind it is
    // written. The offset counts from the start of the output, here the last four bytes, and the
    // patch must not change the length.
    w.PatchU32(w.Size() - 4, 0xDDCCBBAA);
    // 1.5 is 0x3FC00000, so its bytes are 00 00 C0 3F. The string brings its length 2, 0 before
    // its letters, and the zero written last shows the patched value.
    const std::vector<uint8_t> expected = {'A', 'B', 'C', 'D', 1, 2, 3, 4, 5, 6, 7, 0x00, 0x00, 0xC0, 0x3F,
                                           2,   0,   'h', 'i', 0xAA, 0xBB, 0xCC, 0xDD};
    ASSERT_EQ(w.Out(), expected);
    ByteReader r(expected.data(), expected.size());
    uint8_t u8;
    uint16_t u16;
    uint32_t u32;
    int32_t i32;
    float f;
    std::string str;
    // Tried on a reader of its own, because a failed read stops a reader for good and the one
    // above is still needed.
    EXPECT_FALSE(ByteReader(expected.data(), expected.size()).Tag("ABCE"));
    ASSERT_TRUE(r.Tag("ABCD"));
    ASSERT_TRUE(r.U8(u8));
    ASSERT_TRUE(r.U16(u16));
    ASSERT_TRUE(r.U32(u32));
    ASSERT_TRUE(r.F32(f));
    ASSERT_TRUE(r.Str(str));
    EXPECT_EQ(u8, 1);
    EXPECT_EQ(u16, 0x0302);
    EXPECT_EQ(u32, 0x07060504u);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(str, "hi");
    // 4 for the tag, 1 + 2 + 4 + 4 for the numbers and 2 + 2 for the string make 19, which leaves
    // the four patched bytes.
    EXPECT_EQ(r.Position(), 19u);
    EXPECT_FALSE(r.AtEnd());
    ASSERT_TRUE(r.I32(i32));
    // The top bit is set, so the signed value is negative. Converted back to unsigned, it must
    // have the same 32 bits.
    EXPECT_EQ(uint32_t(i32), 0xDDCCBBAAu);
    EXPECT_TRUE(r.AtEnd());

    // Each kind of read one byte short fails, and every read after it too.
    const std::vector<uint8_t> bytes(8, 0);
    // A read to try and the number of bytes the reader is told it has. The vector behind it holds
    // eight, so a read that fails does so by the reader's own count.
    struct Read
    {
        const char* what;
        size_t available;
        std::function<bool(ByteReader&)> read;
    };
    const Read shortReads[] = {
        {"u8", 0, [&](ByteReader& b) { return b.U8(u8); }},
        {"u16", 1, [&](ByteReader& b) { return b.U16(u16); }},
        {"u32", 3, [&](ByteReader& b) { return b.U32(u32); }},
        {"i32", 3, [&](ByteReader& b) { return b.I32(i32); }},
        {"f32", 3, [&](ByteReader& b) { return b.F32(f); }},
        {"tag", 3, [&](ByteReader& b) { return b.Tag(std::string(4, '\0').c_str()); }},
        {"string length", 1, [&](ByteReader& b) { return b.Str(str); }},
    };
    for (const auto& c : shortReads)
    {
        // The reader sees only the first bytes of the eight zeros. The tag looked for is four zero
        // bytes as well, so its row fails for want of a byte and not for a different letter.
        ByteReader b(bytes.data(), c.available);
        EXPECT_FALSE(c.read(b)) << c.what;
        // A failed read takes nothing, not even the bytes that were there: a 16-bit read with one
        // byte left stays at position 0.
        EXPECT_EQ(b.Position(), 0u) << c.what;
        EXPECT_FALSE(b.U8(u8)) << c.what << ": failed for good";
    }
    // And a read that takes the very last bytes succeeds.
    const Read exactReads[] = {
        {"u8", 1, [&](ByteReader& b) { return b.U8(u8); }},
        {"u16", 2, [&](ByteReader& b) { return b.U16(u16); }},
        {"u32", 4, [&](ByteReader& b) { return b.U32(u32); }},
        {"tag", 4, [&](ByteReader& b) { return b.Tag(std::string(4, '\0').c_str()); }},
        {"empty string", 2, [&](ByteReader& b) { return b.Str(str); }},
    };
    // The counterpart to the short reads: with exactly the bytes it needs, a read succeeds and
    // ends at the end. A bounds check that is off by one fails in one of the two loops.
    for (const auto& c : exactReads)
    {
        ByteReader b(bytes.data(), c.available);
        EXPECT_TRUE(c.read(b)) << c.what;
        EXPECT_TRUE(b.AtEnd()) << c.what;
    }
    // The length says 5 and two letters follow. The length itself can be read, so the refusal has
    // to come from comparing it with what is left.
    const uint8_t longString[] = {5, 0, 'a', 'b'};
    ByteReader cut(longString, sizeof(longString));
    EXPECT_FALSE(cut.Str(str)) << "a string past the end";
    // One byte is left and would do for the second read, which must fail all the same. Callers can
    // so run many reads in a row and find out at the end that one of them failed.
    ByteReader failed(bytes.data(), 1);
    EXPECT_FALSE(failed.U16(u16));
    EXPECT_FALSE(failed.U8(u8)) << "the byte left is not read after a failure";
}

TEST(SubstancePackage, AGraphHoldsUpToItsLimitsAndNoMore)
{
    // Nodes, inputs and outputs at their limit read back; one more is refused.
    const auto grow = [](Package& p, const char* what, uint32_t count)
    {
        // Brings one kind of entry to the wanted count and keeps the graph valid otherwise, so
        // that the count alone decides. Extra nodes are copies of node 0, the noise, which has no
        // sources and may stand anywhere in the list.
        Graph& g = p.graphs[0];
        if (std::string(what) == "nodes")
            g.nodes.resize(count, g.nodes[0]);
        else if (std::string(what) == "inputs")
            for (uint32_t i = uint32_t(g.inputs.size()); i < count; ++i)
            {
                // A copy of the tint with a UID and a name of its own: with three inputs there
                // already, the first one added has the UID 103. Without new UIDs the reader would
                // refuse the duplicates before the limit mattered.
                InputDef extra = g.inputs[2];
                extra.uid = 100 + i;
                extra.name = "extra" + std::to_string(i);
                g.inputs.push_back(extra);
            }
        else
            for (uint32_t i = uint32_t(g.outputs.size()); i < count; ++i)
                g.outputs.push_back({200 + i, 0, "out" + std::to_string(i)});
    };
    const std::pair<const char*, uint32_t> limits[] = {
        {"nodes", kMaxNodes}, {"inputs", kMaxInputs}, {"outputs", kMaxOutputs}};
    // Fixes the numbers themselves. The loop below works with whatever the constants say and would
    // pass after a change to them, although packages that fitted before might then be refused.
    ASSERT_EQ(kMaxNodes, 256u);
    ASSERT_EQ(kMaxInputs, 64u);
    ASSERT_EQ(kMaxOutputs, 32u);
    for (const auto& [what, limit] : limits)
        for (const uint32_t count : {limit, limit + 1})
        {
            // Starts from a new sample each time, since grow only adds. The limit must be accepted
            // and one more refused.
            Package p;
            p.graphs.push_back(SampleGraph("sample", 4));
            grow(p, what, count);
            std::vector<uint8_t> bytes = WritePackage(p);
            Package read;
            EXPECT_EQ(ReadPackage(bytes.data(), bytes.size(), read), count == limit) << what << " " << count;
        }
    // And a package holds up to 64 graphs.
    ASSERT_EQ(kMaxGraphs, 64u);
    for (const uint32_t count : {kMaxGraphs, kMaxGraphs + 1})
    {
        // Each graph gets its own name, because two graphs of one name are refused. Their inputs
        // and outputs all carry the same UIDs, which the reader accepts; telling them apart is
        // left to the push.
        Package p;
        for (uint32_t i = 0; i < count; ++i)
            p.graphs.push_back(SampleGraph(("g" + std::to_string(i)).c_str(), 1));
        std::vector<uint8_t> bytes = WritePackage(p);
        Package read;
        EXPECT_EQ(ReadPackage(bytes.data(), bytes.size(), read), count == kMaxGraphs) << count << " graphs";
    }
}

// A count past its limit is refused as it is read, also when the bytes after
// it would read as a graph with none of that kind.
TEST(SubstancePackage, ACountPastItsLimitIsRefusedWhateverFollows)
{
    // The smallest graph that reads: no inputs, one default node and one output of it. With no
    // inputs, the bytes behind the input count are already the node count, which is what makes the
    // damage below a hard case.
    Package p;
    Graph g;
    g.name = "g";
    g.nodes.push_back(NodeDef{});
    g.outputs.push_back({10, 0, "out"});
    p.graphs.push_back(g);
    std::vector<uint8_t> bytes = WritePackage(p);
    Package read;
    ASSERT_TRUE(ReadPackage(bytes.data(), bytes.size(), read));
    // Header (12 bytes), the name (2 + 1), then the input count.
    const size_t inputCount = 15;
    // Makes sure that the offset still points at the input count, whose low byte is 0 here, before
    // anything is written there.
    ASSERT_EQ(bytes[inputCount], 0u);
    for (const uint32_t count : {kMaxInputs + 1, 0xFFFFFFFFu})
    {
        // Only the count changes, written low byte first: 65 is 41 00 00 00 in hexadecimal. What
        // follows still reads as a graph without inputs, so a reader that skipped over a bad count
        // would accept the package.
        std::vector<uint8_t> damaged = bytes;
        for (int i = 0; i < 4; ++i)
            damaged[inputCount + size_t(i)] = uint8_t(count >> (8 * i));
        EXPECT_FALSE(ReadPackage(damaged.data(), damaged.size(), read)) << count << " inputs";
        // The package read successfully above left one graph in this object. A refusal must not
        // leave that one, or half of a new one, for the caller to use.
        EXPECT_TRUE(read.graphs.empty());
    }
}

// Noise, gradient and shape each make one value per pixel. It has to appear alike in red, green
// and blue, with an alpha of 255, whatever the value is.
TEST_F(SubstanceKit, GreyNodesGiveOpaqueGreyImages)
{
    Package p;
    p.graphs.push_back(SampleGraph("sample", 3));
    Graph& g = p.graphs[0];
    NodeDef gradient;
    gradient.kind = kNodeGradient;
    // Turned by 30 degrees, so the gradient differs along both axes. The shape after it has a
    // radius of 0.6 and a soft edge of 0.3, which gives greys between black and white.
    gradient.params[0] = 30.0f;
    NodeDef shape;
    shape.kind = kNodeShape;
    shape.params[1] = 0.6f;
    shape.params[2] = 0.3f;
    g.nodes.push_back(gradient);
    g.nodes.push_back(shape);
    // The noise (node 0), the gradient and the shape as outputs of their own.
    g.outputs.push_back({20, 0, "noise"});
    // The two nodes were appended to the sample's five, so the gradient is node 5 and the shape
    // node 6. Counting from the end keeps this right if the sample grows.
    g.outputs.push_back({21, uint32_t(g.nodes.size() - 2), "gradient"});
    g.outputs.push_back({22, uint32_t(g.nodes.size() - 1), "shape"});
    Push(WritePackage(p));
    // All recompositions are made before the link, as the block holds only those that exist when
    // it is made.
    const unsigned outputs[3] = {Shuffle(20), Shuffle(21), Shuffle(22)};
    LinkAndInit();
    for (const unsigned out : outputs)
    {
        const std::vector<uint8_t> pixels = Compute(out);
        ASSERT_EQ(pixels.size(), 8u * 8u * 4u);
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            ASSERT_EQ(pixels[i], pixels[i + 1]) << out << " texel " << i / 4;
            ASSERT_EQ(pixels[i], pixels[i + 2]) << out << " texel " << i / 4;
            ASSERT_EQ(pixels[i + 3], 255) << out << " texel " << i / 4;
        }
    }
}

TEST_F(SubstanceKit, ALinkTakesUpTo1024OutputsAndRefusesMore)
{
    // 33 graphs of 32 outputs each, every output its own UID.
    Package p;
    for (uint32_t n = 0; n < 33; ++n)
    {
        // Each graph keeps the sample's nodes and inputs, and its outputs are replaced by 32 views
        // of node 0. The UID is 1000 + 32 * n + k, so graph 1 starts at 1032. They have to differ
        // across graphs: a push renames repeated ones, and the selection below would miss them.
        p.graphs.push_back(SampleGraph(("g" + std::to_string(n)).c_str(), 2));
        p.graphs.back().outputs.clear();
        for (uint32_t k = 0; k < kMaxOutputs; ++k)
            p.graphs.back().outputs.push_back({1000 + n * kMaxOutputs + k, 0, "o" + std::to_string(k)});
    }
    Push(WritePackage(p));
    // A new linker handle keeps every output. Selecting none empties that, so that the loop
    // decides which of the 1056 outputs go in.
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectNone, 0), 0u);
    // The first 32 graphs have 32 * 32 = 1024 outputs, so this takes all of theirs and none of the
    // last graph's.
    for (uint32_t uid = 1000; uid < 1000 + 1024; ++uid)
        ASSERT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectOne, uid), 0u);
    const void* block = nullptr;
    size_t size = 0;
    ASSERT_EQ(substanceLinkerHandleLink(m_Linker, &block, &size), 0u) << "1024 outputs";
    EXPECT_EQ(substanceHandleInit(&m_Handle, m_Engine, block, size, nullptr), 0u) << "the engine takes all 1024";
    // Adds one more to the selection, which still stands after the first link: the first output of
    // the last graph. The engine handle made above is not affected.
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectOne, 1000 + 1024), 0u);
    EXPECT_NE(substanceLinkerHandleLink(m_Linker, &block, &size), 0u) << "1025 outputs";
}

TEST_F(SubstanceKit, ALinkTakesUpTo1024RecomposedOutputsAndRefusesMore)
{
    Push(SamplePackage(2));
    // Each call makes another recomposition of the same output, with a UID of its own. They are
    // counted apart from the plain outputs, as 1024 of them link although their source is in the
    // block too.
    for (int i = 0; i < 1024; ++i)
        Shuffle(10);
    const void* block = nullptr;
    size_t size = 0;
    ASSERT_EQ(substanceLinkerHandleLink(m_Linker, &block, &size), 0u) << "1024 recomposed";
    EXPECT_EQ(substanceHandleInit(&m_Handle, m_Engine, block, size, nullptr), 0u) << "the engine takes all 1024";
    Shuffle(10);
    EXPECT_NE(substanceLinkerHandleLink(m_Linker, &block, &size), 0u) << "1025 recomposed";
}

// A recomposed output asks for up to 16 levels: the linker takes 16 and the
// engine reads the block it makes; 17 is refused when the output is made.
TEST_F(SubstanceKit, ARecomposedOutputTakesUpTo16LevelsAndTheEngineReadsIt)
{
    // The graph gives 8 x 8, whose full chain has only 4 levels (8, 4, 2, 1). The limit of 16 is
    // on the number asked for and does not depend on the size, which an input may still change
    // after the link.
    Package p;
    p.graphs.push_back(SampleGraph("sample", 3));
    Push(WritePackage(p));
    SubstanceShuffleRecord r{};
    for (unsigned c = 0; c < 4; ++c)
        r.channels[c] = {10, c, 0.0f, 1.0f};
    unsigned out = 0;
    // Refused at once and not at the link, so the bad request leaves no record behind and the good
    // one below can follow on the same handle.
    EXPECT_EQ(substanceLinkerHandleCreateShuffledOutput(m_Linker, &out, 0, 17, 2, &r),
              unsigned(kSubstanceErrInvalidParam));
    ASSERT_EQ(substanceLinkerHandleCreateShuffledOutput(m_Linker, &out, 0, 16, 2, &r), 0u);
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectOne, 10), 0u);
    LinkAndInit();
    EXPECT_NE(m_Handle, nullptr);
}

TEST_F(SubstanceKit, ALinkTakesUpTo64GraphsAndRefusesMore)
{
    // 64 graphs in one package and a 65th in another, one output each.
    Package p, more;
    for (uint32_t n = 0; n < 65; ++n)
    {
        // A package holds at most 64 graphs, so the last one has to come in a second push.
        Package& into = n < 64 ? p : more;
        into.graphs.push_back(SampleGraph(("g" + std::to_string(n)).c_str(), 2));
        // One output per graph, so that selecting an output brings in exactly one graph.
        into.graphs.back().outputs = {{2000 + n, 0, "o"}};
    }
    Push(WritePackage(p));
    Push(WritePackage(more));
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectNone, 0), 0u);
    for (uint32_t uid = 2000; uid < 2064; ++uid)
        ASSERT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectOne, uid), 0u);
    const void* block = nullptr;
    size_t size = 0;
    ASSERT_EQ(substanceLinkerHandleLink(m_Linker, &block, &size), 0u) << "64 graphs";
    // Kept in a local and released right away; m_Handle stays null for TearDown.
    SubstanceHandle* h = nullptr;
    EXPECT_EQ(substanceHandleInit(&h, m_Engine, block, size, nullptr), 0u) << "the engine takes all 64";
    if (h != nullptr)
        substanceHandleRelease(h);
    // All 65 graphs were pushed from the start, and the first link passed: only graphs with a
    // selected output count. Selecting this output brings in the last graph, and the link must
    // then refuse.
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectOne, 2064), 0u);
    EXPECT_EQ(substanceLinkerHandleLink(m_Linker, &block, &size), unsigned(kSubstanceErrState)) << "65 graphs";
}

TEST_F(SubstanceKit, ANormalsStrengthIsClampedToSixtyFourEitherWay)
{
    // Normals of the noise at strengths -50, -64 and -100 (clamped to -64).
    Package p;
    p.graphs.push_back(SampleGraph("sample", 3));
    Graph& g = p.graphs[0];
    // -100 must look like -64, which shows the bound is there, and -50 must differ from -64, which
    // shows it does not come earlier.
    const float strengths[3] = {-50.0f, -64.0f, -100.0f};
    for (uint32_t k = 0; k < 3; ++k)
    {
        NodeDef normal;
        normal.kind = kNodeNormal;
        normal.sources[0] = 0;
        normal.params[0] = strengths[k];
        g.nodes.push_back(normal);
        // Each normal reads node 0, the noise, and has an output of its own, UIDs 30 to 32, so the
        // three pictures come from the same heights and differ in strength only.
        g.outputs.push_back({30 + k, uint32_t(g.nodes.size() - 1), "normal" + std::to_string(k)});
    }
    Push(WritePackage(p));
    const unsigned outputs[3] = {Shuffle(30), Shuffle(31), Shuffle(32)};
    LinkAndInit();
    const std::vector<uint8_t> fifty = Compute(outputs[0]), sixtyFour = Compute(outputs[1]),
                               hundred = Compute(outputs[2]);
    EXPECT_NE(fifty, sixtyFour);
    EXPECT_EQ(hundred, sixtyFour);
}

// Nodes over known sources, 4 x 1: a = (0.2, 0.4, 0.6, 0.8), b = (0.5,
// 0.25, 1, 0.5), mask grey 0.5; a gradient along x is 0.125, 0.375, 0.625
// and 0.875 at the pixel centres.
TEST_F(SubstanceKit, EachNodeGivesTheValuesItsKindAndParametersName)
{
    struct Case
    {
        const char* what;
        NodeDef node;
        std::vector<std::array<float, 4>> pixels; // left to right
    };
    // Builds a node from its kind, its three source slots and its four parameters, so that a case
    // fits on a line. Nothing is bound, so the parameters are the values used.
    auto node = [](NodeKind kind, std::array<uint8_t, 3> sources, std::array<float, 4> params)
    {
        NodeDef n;
        n.kind = kind;
        std::copy(sources.begin(), sources.end(), n.sources);
        std::copy(params.begin(), params.end(), n.params);
        return n;
    };
    const uint8_t none = kNoSource;
    auto same = [](std::array<float, 4> v) { return std::vector<std::array<float, 4>>(4, v); };
    // Strength 2 over the ramp: (-1, 0, 1) normalised inside, (1, 0, 1) at
    // the ends, where the rise wraps round to -0.5.
    const float s = 0.70710678f;
    // The blends apply their mode first and then go from a towards the result by mask times
    // opacity, here one half. Multiply in red: 0.2 * 0.5 = 0.1, halfway from 0.2 is 0.15. Add is
    // held to 1 only at the end: in blue 0.6 + 1 = 1.6, halfway from 0.6 is 1.1, shown as 1.
    // Holding the sum first would have given 0.8.
    const std::vector<Case> cases = {
        {"mix by the mask", node(kNodeBlend, {0, 1, 2}, {0, 1, 0, 0}), same({0.35f, 0.325f, 0.8f, 0.65f})},
        {"mix by the opacity", node(kNodeBlend, {0, 1, none}, {0, 0.25f, 0, 0}), same({0.275f, 0.3625f, 0.7f, 0.725f})},
        {"multiply", node(kNodeBlend, {0, 1, 2}, {1, 1, 0, 0}), same({0.15f, 0.25f, 0.6f, 0.6f})},
        {"add, saturated", node(kNodeBlend, {0, 1, 2}, {2, 1, 0, 0}), same({0.45f, 0.525f, 1.0f, 1.0f})},
        {"max", node(kNodeBlend, {0, 1, 2}, {3, 1, 0, 0}), same({0.35f, 0.4f, 0.8f, 0.8f})},
        {"a mode past max is held there", node(kNodeBlend, {0, 1, 2}, {7, 1, 0, 0}), same({0.35f, 0.4f, 0.8f, 0.8f})},
        {"a mode below mix mixes", node(kNodeBlend, {0, 1, 2}, {-2, 1, 0, 0}), same({0.35f, 0.325f, 0.8f, 0.65f})},
        {"gradient along x", node(kNodeGradient, {none, none, none}, {0, 1, 0, 0}),
         {{0.125f, 0.125f, 0.125f, 1}, {0.375f, 0.375f, 0.375f, 1}, {0.625f, 0.625f, 0.625f, 1},
          {0.875f, 0.875f, 0.875f, 1}}},
        {"gradient repeated twice", node(kNodeGradient, {none, none, none}, {0, 2, 0, 0}),
         {{0.25f, 0.25f, 0.25f, 1}, {0.75f, 0.75f, 0.75f, 1}, {0.25f, 0.25f, 0.25f, 1}, {0.75f, 0.75f, 0.75f, 1}}},
        {"gradient without a repeat ramps once", node(kNodeGradient, {none, none, none}, {0, 0, 0, 0}),
         {{0.125f, 0.125f, 0.125f, 1}, {0.375f, 0.375f, 0.375f, 1}, {0.625f, 0.625f, 0.625f, 1},
          {0.875f, 0.875f, 0.875f, 1}}},
        {"gradient of a negative repeat ramps once", node(kNodeGradient, {none, none, none}, {0, -3, 0, 0}),
         {{0.125f, 0.125f, 0.125f, 1}, {0.375f, 0.375f, 0.375f, 1}, {0.625f, 0.625f, 0.625f, 1},
          {0.875f, 0.875f, 0.875f, 1}}},
        // Held at 1024, every centre falls on a whole repeat; 1030 would not.
        {"gradient repeated past 1024 is held there", node(kNodeGradient, {none, none, none}, {0, 1030, 0, 0}),
         same({0, 0, 0, 1})},
        // Along the diagonal: each centre (u, 0.5) projected on (1, 1) / sqrt 2.
        {"gradient at 45 degrees", node(kNodeGradient, {none, none, none}, {45, 1, 0, 0}),
         {{0.4419417f, 0.4419417f, 0.4419417f, 1}, {0.6187184f, 0.6187184f, 0.6187184f, 1},
          {0.7954951f, 0.7954951f, 0.7954951f, 1}, {0.9722718f, 0.9722718f, 0.9722718f, 1}}},
        {"normal of the ramp", node(kNodeNormal, {3, none, none}, {2, 0, 0, 0}),
         {{0.5f + 0.5f * s, 0.5f, 0.5f + 0.5f * s, 1},
          {0.5f - 0.5f * s, 0.5f, 0.5f + 0.5f * s, 1},
          {0.5f - 0.5f * s, 0.5f, 0.5f + 0.5f * s, 1},
          {0.5f + 0.5f * s, 0.5f, 0.5f + 0.5f * s, 1}}},
    };
    Package p;
    Graph g;
    g.name = "nodes";
    // Two to the 2 by two to the 0: four pixels in one row, few enough to write each expected
    // value down.
    const InputDef size = OutputSizeInput(2, 0);
    g.inputs = {size};
    // These four are the sources that the cases name by index: 0 is a, 1 is b, 2 the mask, 3 the
    // ramp. They must come first and in this order; the node of case i follows at index 4 + i.
    g.nodes = {node(kNodeUniform, {none, none, none}, {0.2f, 0.4f, 0.6f, 0.8f}),
               node(kNodeUniform, {none, none, none}, {0.5f, 0.25f, 1.0f, 0.5f}),
               node(kNodeUniform, {none, none, none}, {0.5f, 0.5f, 0.5f, 1.0f}),
               node(kNodeGradient, {none, none, none}, {0, 1, 0, 0})};
    for (size_t i = 0; i < cases.size(); ++i)
    {
        g.nodes.push_back(cases[i].node);
        // The output shows the node just added and carries the case's text as its name. UIDs run
        // from 100, so case i is found again as 100 + i below.
        g.outputs.push_back({uint32_t(100 + i), uint32_t(g.nodes.size() - 1), cases[i].what});
    }
    p.graphs = {g};
    Push(WritePackage(p));
    std::vector<unsigned> outputs;
    for (size_t i = 0; i < cases.size(); ++i)
        outputs.push_back(Shuffle(unsigned(100 + i)));
    LinkAndInit();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const std::vector<uint8_t> pixels = Compute(outputs[i]);
        ASSERT_EQ(pixels.size(), 16u) << cases[i].what;
        // Allows one step of 255 either way for the rounding to bytes.
        for (size_t x = 0; x < 4; ++x)
            for (size_t c = 0; c < 4; ++c)
                EXPECT_NEAR(pixels[x * 4 + c], cases[i].pixels[x][c] * 255.0f, 1.0f)
                    << cases[i].what << ", pixel " << x << ", channel " << c;
    }
}

// 4 x 4 shapes of one tile: the pixel centres lie at 0.25 and 0.75 from
// the tile's centre on each axis (in half-tile units: a centre at the
// origin, the tile's edges at +-1).
TEST_F(SubstanceKit, AShapeCoversThePixelsInsideItsRadius)
{
    // A picture to expect for a shape and radius. Parameter 0 of a shape chooses disc (0) or
    // square (1); the tile count defaults to 1 and is given only where it matters.
    struct Case
    {
        const char* what;
        float shape, radius;
        const char* rows; // '#' inside, '.' outside
        float tiles = 1;
    };
    // A disc measures the straight distance and a square the larger of the two axes. In a 4 x 4
    // tile a corner pixel is at (0.75, 0.75), 1.06 from the centre and outside a disc of 0.9,
    // while its neighbour at (0.25, 0.75) is 0.79 away and inside. For the square of 0.9 the
    // corner counts as 0.75 and is inside.
    const Case cases[] = {
        {"square of half the tile", 1, 0.5f, "....|.##.|.##.|...."},
        {"disc of 0.9", 0, 0.9f, ".##.|####|####|.##."},
        {"disc of 0.5", 0, 0.5f, "....|.##.|.##.|...."},
        {"square of 0.9", 1, 0.9f, "####|####|####|####"},
        // 2 x 2 tiles of 2 x 2 pixels: every centre at 0.5, 0.5 from its tile's.
        {"disc of 0.9 in 2 x 2 tiles", 0, 0.9f, "####|####|####|####", 2},
        {"no tiles are one", 0, 0.9f, ".##.|####|####|.##.", 0},
        // 64 tiles put every centre on a tile's edge; 100 would put it inside.
        {"tiles past 64 are held there", 1, 0.9f, "....|....|....|....", 100},
    };
    Package p;
    Graph g;
    g.name = "shapes";
    const InputDef size = OutputSizeInput(2, 2);
    g.inputs = {size};
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        NodeDef shape;
        shape.kind = kNodeShape;
        shape.params[0] = cases[i].shape;
        shape.params[1] = cases[i].radius;
        // Nearly no fade, so a pixel is either full or empty and the threshold below has an easy
        // choice. No centre lies within 0.01 of an edge that matters here.
        shape.params[2] = 0.01f; // a hard edge
        shape.params[3] = cases[i].tiles;
        g.nodes.push_back(shape);
        // The shapes are the graph's only nodes, so node i belongs to case i.
        g.outputs.push_back({uint32_t(50 + i), uint32_t(i), cases[i].what});
    }
    p.graphs = {g};
    Push(WritePackage(p));
    std::vector<unsigned> outputs;
    for (size_t i = 0; i < std::size(cases); ++i)
        outputs.push_back(Shuffle(unsigned(50 + i)));
    LinkAndInit();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const std::vector<uint8_t> pixels = Compute(outputs[i]);
        ASSERT_EQ(pixels.size(), 64u) << cases[i].what;
        std::string rows;
        for (int y = 0; y < 4; ++y)
        {
            for (int x = 0; x < 4; ++x)
                rows += pixels[size_t(y * 4 + x) * 4] > 127 ? '#' : '.';
            // A bar between rows and none after the last, to match how the expected pictures are
            // written.
            rows += y < 3 ? "|" : "";
        }
        EXPECT_EQ(rows, cases[i].rows) << cases[i].what;
    }
}

// The callers pass these numbers as they are; the kit must take them.
// A soft edge falls from 1 at radius - softness to 0 at the radius, along
// 1 - smoothstep: a square of radius 1 and softness 1 over one 4 x 4 tile
// has its inner pixels (0.25 out) at 1 - s(0.25) and the rest at 1 - s(0.75).
TEST_F(SubstanceKit, ASoftEdgeFallsSmoothlyAcrossItsSoftness)
{
    // A square measures the larger axis, so the distance is 0.25 for the four inner pixels and
    // 0.75 for the twelve around them. With radius and softness both 1, the fade starts at the
    // centre, and the distance is itself the position in it.
    NodeDef shape;
    shape.kind = kNodeShape;
    shape.params[0] = 1;
    shape.params[1] = 1.0f;
    shape.params[2] = 1.0f;
    shape.params[3] = 1;
    const std::vector<uint8_t> pixels = ComputeOneNode("soft", OutputSizeInput(2, 2), shape, 60);
    ASSERT_EQ(pixels.size(), 64u);
    // The usual smoothstep. At 0.25 it is 0.15625, which leaves 0.84375 or about 215 of 255; at
    // 0.75 it is 0.84375, which leaves 0.15625 or about 40.
    const auto smooth = [](float t) { return t * t * (3.0f - 2.0f * t); };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const bool inner = (x == 1 || x == 2) && (y == 1 || y == 2);
            const float expected = 255.0f * (1.0f - smooth(inner ? 0.25f : 0.75f));
            EXPECT_NEAR(pixels[size_t(y * 4 + x) * 4], expected, 1.0) << x << ", " << y;
        }
}

// The codes callers log: 1 a missing argument, 2 damaged data, 3 another
// version, 4 an unknown UID, 5 a format the kit lacks, 7 a call out of order.
TEST(SubstanceKitValues, TheKitAnswersTheCodesItsCallersLog)
{
    // The expected codes are written as numbers and not by their names, so that renumbering the
    // enumeration fails here even if the kit and its other tests still agree with each other.
    SubstanceLinkerContext* context = nullptr;
    EXPECT_EQ(substanceLinkerContextInit(nullptr, 0x10001, 27), 1u);
    EXPECT_EQ(substanceLinkerContextInit(&context, 0x10002, 27), 3u);
    ASSERT_EQ(substanceLinkerContextInit(&context, 0x10001, 27), 0u);
    SubstanceLinkerHandle* linker = nullptr;
    ASSERT_EQ(substanceLinkerHandleInit(&linker, context), 0u);
    const void* block = nullptr;
    size_t size = 0;
    // The order of calls is what is wrong here, not an argument: the same link is fine once a
    // package has been pushed.
    EXPECT_EQ(substanceLinkerHandleLink(linker, &block, &size), 7u) << "nothing pushed";
    const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Eight bytes that are no package. The refused push leaves the handle usable, as the good push
    // after it shows.
    EXPECT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, junk, sizeof(junk)), 2u);
    const std::vector<uint8_t> package = SamplePackage(2);
    ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, package.data(), unsigned(package.size())), 0u);
    EXPECT_EQ(substanceLinkerHandleSelectOutputs(linker, kSubstanceSelectOne, 999), 4u);
    SubstanceShuffleRecord r{};
    for (unsigned c = 0; c < 4; ++c)
        r.channels[c] = {10, c, 0.0f, 1.0f};
    unsigned out = 0;
    // Everything but the format number 5 is valid: the source is an output of the package just
    // pushed and the record has revision 2.
    EXPECT_EQ(substanceLinkerHandleCreateShuffledOutput(linker, &out, 5, 1, 2, &r), 5u);
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(context);
}

TEST(SubstanceKitValues, TheKitTakesTheNumbersItsCallersPass)
{
    // Runs the whole path from linker context to delivered output with plain numbers in place of
    // the named constants. It makes its own objects, since the fixture's SetUp uses the names.
    SubstanceLinkerContext* context = nullptr;
    EXPECT_EQ(substanceLinkerContextInit(&context, 0x10002, 27), unsigned(kSubstanceErrVersion));
    EXPECT_EQ(substanceLinkerContextInit(&context, 0x10001, 28), unsigned(kSubstanceErrVersion));
    ASSERT_EQ(substanceLinkerContextInit(&context, 0x10001, 27), 0u);
    // 4 is the number of the callback that reports renamed UIDs.
    EXPECT_EQ(substanceLinkerContextSetCallback(context, 4, reinterpret_cast<void*>(&OnCollision)), 0u);
    SubstanceLinkerHandle* linker = nullptr;
    ASSERT_EQ(substanceLinkerHandleInit(&linker, context), 0u);
    const std::vector<uint8_t> package = SamplePackage(2);
    ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, package.data(), unsigned(package.size())), 0u);
    SubstanceShuffleRecord r{};
    for (unsigned c = 0; c < 4; ++c)
        r.channels[c] = {10, c, 0.0f, 1.0f};
    unsigned uid = 0;
    // The number before the record is its revision. Any other than 2 is refused, because the
    // record's layout depends on it.
    EXPECT_NE(substanceLinkerHandleCreateShuffledOutput(linker, &uid, 0, 1, 3, &r), 0u) << "revision 2 only";
    ASSERT_EQ(substanceLinkerHandleCreateShuffledOutput(linker, &uid, 0, 1, 2, &r), 0u);
    // None first and then one: the block ends up with output 10 and the recomposition made from
    // it, which is the UID pushed further down.
    EXPECT_EQ(substanceLinkerHandleSelectOutputs(linker, 2, 0), 0u) << "2: none";
    EXPECT_EQ(substanceLinkerHandleSelectOutputs(linker, 1, 10), 0u) << "1: one";
    const void* block = nullptr;
    size_t size = 0;
    ASSERT_EQ(substanceLinkerHandleLink(linker, &block, &size), 0u);
    SubstanceCallbacks callbacks{&OnOutput, &Allocate, &std::free};
    SubstanceContext* engine = nullptr;
    ASSERT_EQ(substanceContextInit(&engine, &callbacks), 0u);
    SubstanceHandle* handle = nullptr;
    ASSERT_EQ(substanceHandleInit(&handle, engine, block, size, nullptr), 0u);
    SubstanceInputDesc desc;
    // Index 2 is the tint; its own type is passed on below, because a push whose type differs from
    // the input's is refused.
    ASSERT_EQ(substanceHandleGetInputDesc(handle, 2, &desc), 0u);
    // With the hint flag no value is needed, so the null pointer is accepted here and would be
    // refused without the flag.
    EXPECT_EQ(substanceHandlePushSetInput(handle, 0x800, 2, desc.type, nullptr, nullptr), 0u) << "a hint";
    // 0x802 joins the flag for outputs, 2, with the one for a hint, 0x800. The 3 on the next line
    // has a bit the kit does not know and is refused as a whole, although it contains the 2.
    EXPECT_EQ(substanceHandlePushOutputs(handle, 0x802, &uid, 1, nullptr), 0u) << "outputs as a hint";
    EXPECT_EQ(substanceHandlePushOutputs(handle, 3, &uid, 1, nullptr), unsigned(kSubstanceErrInvalidParam));
    EXPECT_EQ(substanceHandlePushOutputs(handle, 2, &uid, 1, nullptr), 0u);
    SubstanceHandleStats stats{};
    ASSERT_EQ(substanceHandleGetStats(handle, &stats), 0u);
    // One for the input and one for the output. The refused push and the real one do not count as
    // hints.
    EXPECT_EQ(stats.pushedHints, 2u);
    std::vector<Computed> computed;
    // There is no fixture to set this, so it points at a local list for just this computation. It
    // is cleared right after, before the list goes out of scope.
    g_Computed = &computed;
    EXPECT_EQ(substanceHandleCompute(handle, 0), 0u);
    g_Computed = nullptr;
    // The same UID was pushed twice, but the hint generates nothing, so a single output arrives.
    EXPECT_EQ(computed.size(), 1u);
    substanceHandleRelease(handle);
    substanceContextRelease(engine);
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(context);
}

// "$outputsize" names each side's power of two, held to 0 .. 11: sides of
// 1 to 2048 pixels.
TEST_F(SubstanceKit, EachOutputSideIsAPowerOfTwoFromOneTo2048)
{
    // The smallest graph whose size can be changed after linking: "$outputsize" stays an input,
    // and one uniform node keeps even 2048 pixels quick to make.
    Package p;
    p.graphs.resize(1);
    p.graphs[0].name = "sized";
    p.graphs[0].inputs = {OutputSizeInput(1, 1)};
    p.graphs[0].nodes.resize(1); // uniform
    p.graphs[0].outputs = {{70, 0, "sized"}};
    Push(WritePackage(p));
    const unsigned out = Shuffle(70);
    LinkAndInit();
    struct Case
    {
        int32_t widthLog2, heightLog2;
        int width, height;
    };
    // Each side is held on its own. 12 and 40 come down to 11, which is 2048 pixels, and -1 goes
    // up to 0, which is one pixel; the other side of the same output is not touched by that.
    const Case cases[] = {{12, 0, 2048, 1}, {11, 1, 2048, 2}, {3, 2, 8, 4}, {-1, 0, 1, 1}, {0, 40, 1, 2048}};
    for (const Case& c : cases)
    {
        // Index 0 is the only input and 8 its type. The size is taken at each computation, so the
        // same handle serves all cases without linking again.
        SetInt(0, 8, {c.widthLog2, c.heightLog2, 0, 0});
        m_Computed.clear();
        ASSERT_EQ(substanceHandlePushOutputs(m_Handle, kSubstancePushOutputs, &out, 1, nullptr), 0u);
        ASSERT_EQ(substanceHandleCompute(m_Handle, 0), 0u);
        ASSERT_EQ(m_Computed.size(), 1u);
        EXPECT_EQ(m_Computed[0].width, c.width) << c.widthLog2;
        EXPECT_EQ(m_Computed[0].height, c.height) << c.heightLog2;
    }
}

// Setting an input takes its own components and no more: the input after a
// four-component one keeps its value.
TEST_F(SubstanceKit, SettingAnInputLeavesTheNextInputAlone)
{
    Package p;
    p.graphs.resize(1);
    Graph& g = p.graphs[0];
    g.name = "inputs";
    InputDef colour, level;
    colour.uid = 2;
    colour.type = 3; // float4
    colour.name = "colour";
    level.uid = 3;
    level.type = 0; // float
    level.name = "level";
    level.defaults[0] = 0.25f;
    // The order is the point of the test: the four-component colour is input 1 and the level comes
    // right after it as input 2.
    g.inputs = {OutputSizeInput(0, 0), colour, level};
    NodeDef uniform;
    // Only red is bound, to the level, so the first byte of the picture tells the level's value.
    uniform.bindUid[0] = 3;
    uniform.params[3] = 1.0f;
    g.nodes = {uniform};
    g.outputs = {{80, 0, "level"}};
    Push(WritePackage(p));
    const unsigned out = Shuffle(80);
    LinkAndInit();
    // 0.25 * 255 = 63.75, rounded to 64.
    ASSERT_EQ(Compute(out)[0], 64);
    // One more value than the input has components. If the engine took the fifth as well, it would
    // land in the level, and red would come out near 230.
    const float values[5] = {0.1f, 0.2f, 0.3f, 0.4f, 0.9f};
    ASSERT_EQ(substanceHandlePushSetInput(m_Handle, 0, 1, 3, values, nullptr), 0u);
    EXPECT_EQ(Compute(out)[0], 64) << "the level is still 0.25";
}

TEST_F(SubstanceKit, AFullChainOfAnOutputThatIsNotSquareRunsToOnePixel)
{
    // 8 x 2 (sizes 2^3 and 2^1): levels 8 x 2, 4 x 1, 2 x 1 and 1 x 1.
    Package p;
    p.graphs.push_back(SampleGraph("wide", 3));
    // Slot 1 of the size is the height: 2^1 = 2 pixels, while the width stays at 2^3 = 8.
    p.graphs[0].inputs[0].defaults[1] = 1;
    Push(WritePackage(p));
    // A mip count of 0 asks for every level down to 1 x 1.
    const unsigned full = Shuffle(10, 0);
    LinkAndInit();
    const std::vector<uint8_t> pixels = Compute(full);
    ASSERT_EQ(m_Computed.size(), 1u);
    EXPECT_EQ(m_Computed[0].width, 8);
    EXPECT_EQ(m_Computed[0].height, 2);
    // 23 pixels of four bytes. Once the height has reached 1 it stays there while the width goes
    // on halving; a chain that stopped with the shorter side would have only 20.
    EXPECT_EQ(pixels.size(), size_t(16 + 4 + 2 + 1) * 4);
}

// Each texel of a level is the rounded mean of the 2 x 2 texels above it;
// where the level above is one texel wide or high, its column or row
// stands in for the missing one.
TEST_F(SubstanceKit, EachLevelOfAChainIsTheBoxMeanOfTheLevelAbove)
{
    Push(SamplePackage(3));
    const unsigned full = Shuffle(10, 0);
    LinkAndInit();
    // Powers of two again: 8 x 2, 2 x 8, 1 x 4, 4 x 1 and 4 x 4. Between them they cover a side
    // that reaches 1 before the other, and one that is 1 from the start.
    const std::array<int32_t, 2> sizes[] = {{3, 1}, {1, 3}, {0, 2}, {2, 0}, {2, 2}};
    for (const auto& [lw, lh] : sizes)
    {
        SCOPED_TRACE(testing::Message() << (1 << lw) << " x " << (1 << lh));
        SetInt(0, 8, {lw, lh, 0, 0});
        const std::vector<uint8_t> pixels = Compute(full);
        int w = 1 << lw, h = 1 << lh;
        size_t at = 0;
        // Guards the test itself: in a flat picture every mean equals its neighbours, and a wrong
        // filter would pass. Alpha gives one value, 255, so more than two need at least two others
        // in the colours.
        std::set<int> values;
        for (size_t i = 0; i < size_t(w * h * 4); ++i)
            values.insert(pixels[i]);
        EXPECT_GT(values.size(), 2u) << "level 0 is not flat";
        while (w > 1 || h > 1)
        {
            const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
            const size_t next = at + size_t(w * h * 4);
            // Checked before any pixel of the next level is read, so a chain that is too short
            // fails here and is not read past its end.
            ASSERT_LE(next + size_t(nw * nh * 4), pixels.size());
            // Reads the level that starts at `at` with width `w`. Both are captured by reference
            // and moved on only after the level has been checked.
            auto texel = [&](int x, int y, int c) { return int(pixels[at + size_t((y * w + x) * 4 + c)]); };
            for (int y = 0; y < nh; ++y)
                for (int x = 0; x < nw; ++x)
                    for (int c = 0; c < 4; ++c)
                    {
                        // In a level one texel wide x1 falls back to 0, so the column counts
                        // twice: (a + a + b + b + 2) / 4 is the rounded mean of a and b.
                        const int x0 = 2 * x, x1 = std::min(2 * x + 1, w - 1);
                        const int y0 = 2 * y, y1 = std::min(2 * y + 1, h - 1);
                        // The 2 is half the divisor and turns cutting off into rounding: 1, 2, 2,
                        // 2 sum to 7, and 9 / 4 gives 2 where 7 / 4 would give 1. The comparison
                        // below is exact, so the engine has to round the same way from the stored
                        // bytes of the level above.
                        const int mean = (texel(x0, y0, c) + texel(x1, y0, c) + texel(x0, y1, c) + texel(x1, y1, c) + 2) / 4;
                        ASSERT_EQ(int(pixels[next + size_t((y * nw + x) * 4 + c)]), mean)
                            << nw << " x " << nh << " at " << x << ", " << y << ", channel " << c;
                    }
            at = next;
            w = nw;
            h = nh;
        }
        // `at` now points at the 1 x 1 level, and its four bytes must be the last.
        EXPECT_EQ(at + 4, pixels.size()) << "the chain ends at one texel";
    }
}

// The noise is part of what a package means: baked pixels and cache files
// made by an earlier build must match what this one generates. 8 x 8 of
// seed 7, 2 cells, 3 octaves, persistence 0.5.
TEST_F(SubstanceKit, TheNoiseOfASeedIsTheSameFromBuildToBuild)
{
    const int expected[8][8] = {
        {158, 106,  75,  92,  99, 103, 121, 154},
        {168, 148, 122, 108, 117, 123, 124, 153},
        {163, 164, 154, 135, 141, 142, 136, 153},
        {124, 162, 170, 151, 154, 176, 163, 122},
        {117, 155, 164, 147, 154, 182, 163, 114},
        {138, 140, 139, 127, 134, 160, 157, 141},
        {134, 121, 112, 104, 111, 136, 151, 146},
        {145,  97,  74,  93, 100, 104, 127, 151},
    };
    // The seed is a constant of the node here, so the picture depends on nothing but the four
    // parameters and the size.
    NodeDef noise;
    noise.kind = kNodeNoise;
    noise.params[0] = 7;
    noise.params[1] = 2;
    noise.params[2] = 3;
    noise.params[3] = 0.5f;
    const std::vector<uint8_t> pixels = ComputeOneNode("noise", OutputSizeInput(3, 3), noise, 10);
    ASSERT_EQ(pixels.size(), 8u * 8u * 4u);
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            const uint8_t* px = &pixels[size_t(y * 8 + x) * 4];
            // The stored numbers allow one step for rounding between machines, while grey and
            // opaque must hold exactly.
            EXPECT_NEAR(px[0], expected[y][x], 1) << x << ", " << y;
            EXPECT_EQ(px[1], px[0]);
            EXPECT_EQ(px[2], px[0]);
            EXPECT_EQ(px[3], 255);
        }
    }
}

// A noise's cell count is held to 1..256 and its octaves to 1..8 (its
// parameters may come from inputs): beyond either end it draws as that end,
// and the ends themselves are still its own pictures.
TEST_F(SubstanceKit, ANoiseHoldsItsCellsAndOctavesToTheirRange)
{
    // Only cells and octaves vary; seed, persistence and size are alike for all, so two pictures
    // differ only when these two numbers do, as the node uses them.
    struct Case
    {
        const char* what;
        float cells, octaves;
    };
    // The comparisons at the end go by position: 0 to 2 are about the most cells, 3 to 5 the
    // fewest, 6 to 8 the most octaves, 9 and 10 the fewest, 11 and 12 the neighbours just above
    // the lower ends. A new row belongs at the end.
    const Case cases[] = {
        {"256 cells", 256, 1}, {"1000 cells", 1000, 1}, {"255 cells", 255, 1},
        {"1 cell", 1, 2},      {"0 cells", 0, 2},       {"-3 cells", -3, 2},
        {"8 octaves", 3, 8},   {"20 octaves", 3, 20},   {"7 octaves", 3, 7},
        {"1 octave", 3, 1},    {"0 octaves", 3, 0},     {"2 cells", 2, 2},
        {"2 octaves", 3, 2},
    };
    Package p;
    Graph g;
    g.name = "noises";
    g.inputs = {OutputSizeInput(4, 4)};
    for (const Case& c : cases)
    {
        NodeDef noise;
        noise.kind = kNodeNoise;
        noise.params[0] = 11;
        noise.params[1] = c.cells;
        noise.params[2] = c.octaves;
        // With a persistence of 0.5 the eighth octave would weigh 1/128 of the first and could
        // vanish in the rounding to bytes, and seven octaves might then look like eight.
        noise.params[3] = 1.0f; // every octave weighs the same
        g.nodes.push_back(noise);
        // The output count is read before the entry is added, so the UIDs run 40, 41, 42 and match
        // 40 + i in the loop below.
        g.outputs.push_back({uint32_t(40 + g.outputs.size()), uint32_t(g.nodes.size() - 1), c.what});
    }
    p.graphs = {g};
    Push(WritePackage(p));
    std::vector<unsigned> outputs;
    for (size_t i = 0; i < std::size(cases); ++i)
        outputs.push_back(Shuffle(unsigned(40 + i)));
    LinkAndInit();
    std::vector<std::vector<uint8_t>> pictures;
    for (unsigned out : outputs)
        pictures.push_back(Compute(out));
    // The equal pairs show that the range is held, the unequal ones that it is not held too early.
    // Comparing inside EXPECT_TRUE keeps a failure from printing two whole pictures.
    EXPECT_TRUE(pictures[1] == pictures[0]) << "past 256 cells";
    EXPECT_TRUE(pictures[2] != pictures[0]) << "255 cells are not 256";
    EXPECT_TRUE(pictures[4] == pictures[3]) << "no cells";
    EXPECT_TRUE(pictures[5] == pictures[3]) << "fewer than none";
    EXPECT_TRUE(pictures[7] == pictures[6]) << "past 8 octaves";
    EXPECT_TRUE(pictures[8] != pictures[6]) << "7 octaves are not 8";
    EXPECT_TRUE(pictures[10] == pictures[9]) << "no octaves";
    EXPECT_TRUE(pictures[11] != pictures[3]) << "2 cells are not 1";
    EXPECT_TRUE(pictures[12] != pictures[9]) << "2 octaves are not 1";
}

TEST(SubstanceEvaluate, ValuesThatDoNotMatchTheInputsEvaluateNothing)
{
    // Calls the evaluator directly, without package, linker or engine. The caller then has to
    // supply a set of four numbers for each input, in the order of the graph's inputs.
    Graph g = SampleGraph("sample", 2);
    GraphValues values;
    for (const InputDef& input : g.inputs)
        values.values.push_back({input.defaults[0], input.defaults[1], input.defaults[2], input.defaults[3]});
    // One image per node and not per output, so a node's index is also its image's.
    EXPECT_EQ(EvaluateGraph(g, values).size(), g.nodes.size());
    for (size_t count : {size_t(0), g.inputs.size() - 1})
    {
        // First no values at all, then one set too few. The second resize grows the list again
        // with zeros, so it is the number of sets that is refused and not what they hold.
        values.values.resize(count);
        EXPECT_TRUE(EvaluateGraph(g, values).empty()) << count << " values";
    }
}

// Levels maps in low .. in high onto out low .. out high, clamped to the
// ends; a zero range is a step at in low. Alpha passes through.
TEST(SubstanceEvaluate, LevelsMapTheInputRangeOntoTheOutputRange)
{
    // The value is first placed in the input range and then in the output range. 0.375 in 0.25 ..
    // 0.75 is a quarter of the way, which in 0.2 .. 0.6 gives 0.3. Either range may run backwards:
    // 0.7 in 0.75 .. 0.25 is a tenth of the way. When both input ends are 0.5, the value 0.5
    // already gives the high end and 0.4 the low one.
    const struct
    {
        float inLow, inHigh, outLow, outHigh, value, expected;
    } cases[] = {
        {0.25f, 0.75f, 0, 1, 0.5f, 0.5f},     {0.25f, 0.75f, 0, 1, 0.375f, 0.25f},
        {0.25f, 0.75f, 0, 1, 0.1f, 0},        {0.25f, 0.75f, 0, 1, 0.9f, 1},
        {0.25f, 0.75f, 0.2f, 0.6f, 0.375f, 0.3f}, {0, 1, 0.8f, 0.4f, 0.25f, 0.7f},
        {0.5f, 0.5f, 0, 1, 0.5f, 1},          {0.5f, 0.5f, 0.1f, 0.9f, 0.4f, 0.1f},
        {0.75f, 0.25f, 0, 1, 0.7f, 0.1f},
    };
    for (const auto& c : cases)
    {
        Graph g;
        g.name = "levels";
        g.inputs = {OutputSizeInput(0, 0)};
        NodeDef source, levels;
        // The same value in all three colour channels, and an alpha that none of the mappings
        // would leave at 0.3 if it were mapped too.
        source.params[0] = source.params[1] = source.params[2] = c.value;
        source.params[3] = 0.3f;
        levels.kind = kNodeLevels;
        levels.sources[0] = 0;
        levels.params[0] = c.inLow;
        levels.params[1] = c.inHigh;
        levels.params[2] = c.outLow;
        levels.params[3] = c.outHigh;
        g.nodes = {source, levels};
        g.outputs = {{10, 1, "out"}};
        // No reader has looked at this graph, so it is checked here before it is evaluated.
        ASSERT_TRUE(ValidateGraph(g));
        GraphValues values;
        // A size of 2^0 by 2^0: one pixel is enough, as levels treat each pixel by itself.
        values.values.push_back({0, 0, 0, 0});
        const std::vector<substance::Image> images = EvaluateGraph(g, values);
        ASSERT_EQ(images.size(), 2u);
        // Image 1 is the levels node; image 0 is its source. The values are still floats here,
        // hence the tolerance far below a step of 255.
        const float* px = images[1].At(0, 0);
        SCOPED_TRACE(testing::Message() << c.inLow << ".." << c.inHigh << " -> " << c.outLow << ".." << c.outHigh
                                        << " of " << c.value);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(px[ch], c.expected, 1e-6f) << ch;
        EXPECT_FLOAT_EQ(px[3], 0.3f);
    }
}

// A parameter bound to an input takes the input's value, or 0 when that
// value is not a finite number.
TEST(SubstanceEvaluate, ABoundParameterTakesItsInputOrZeroWhenNotFinite)
{
    Graph g;
    g.name = "bound";
    InputDef level;
    level.uid = 5;
    level.type = 1; // float2: the bound component is the second
    level.name = "level";
    g.inputs = {OutputSizeInput(0, 0), level};
    NodeDef uniform, inverted;
    // Three parameters may share one input component. All of them take the second, so that a
    // reader that always took the first would show.
    for (int c = 0; c < 3; ++c)
    {
        uniform.bindUid[c] = 5;
        uniform.bindComponent[c] = 1;
    }
    uniform.params[3] = 1.0f;
    // Levels with an input range of 0 .. 1 and an output range of 1 .. 0, so the result is 1 -
    // value. A value replaced by 0 then shows as a full 1, which a picture left at zero could not
    // be mistaken for.
    inverted.kind = kNodeLevels;
    inverted.sources[0] = 0;
    inverted.params[1] = inverted.params[2] = 1.0f;
    g.nodes = {uniform, inverted};
    g.outputs = {{10, 1, "out"}};
    ASSERT_TRUE(ValidateGraph(g));
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, float> cases[] = {
        {0.25f, 0.75f}, {std::numeric_limits<float>::quiet_NaN(), 1.0f}, {inf, 1.0f}, {-inf, 1.0f}};
    for (const auto& [value, expected] : cases)
    {
        GraphValues values;
        // The first set is the size, the second the level. Its first component is 0.5 and would
        // give 0.5 in every case, which none of them expects.
        values.values = {{0, 0, 0, 0}, {0.5f, value, 0, 0}};
        const std::vector<substance::Image> images = EvaluateGraph(g, values);
        ASSERT_EQ(images.size(), 2u);
        EXPECT_FLOAT_EQ(images[1].At(0, 0)[0], expected) << value;
    }
}

// The images alive at once may take 512 MiB: eight of 2048 x 2048 fit, a
// ninth makes the graph give nothing. An image no output shows is freed after
// its last reader, and a reader naming it twice frees it once.
TEST(SubstanceEvaluate, TheImagesAliveAtOnceTakeUpTo512MiB)
{
    // Each image holds 2048 * 2048 pixels of four floats: 64 MiB. Eight of them make exactly the
    // 512 MiB allowed.
    auto uniform = [](float grey) {
        NodeDef n;
        n.params[0] = n.params[1] = n.params[2] = grey;
        n.params[3] = 1.0f;
        return n;
    };
    // Node 0 is read by node 1 (twice when doubled) and shown by no output;
    // node 1 and `more` uniform nodes after it are outputs.
    auto graph = [&](bool doubled, int more) {
        Graph g;
        g.name = "big";
        g.inputs = {OutputSizeInput(11, 11)};
        g.nodes.push_back(uniform(0.25f));
        NodeDef reader;
        // Both readers pass the grey on unchanged: a blend of an image with itself, or levels from
        // 0 .. 1 to 0 .. 1. They differ only in how often they name node 0.
        if (doubled)
        {
            reader.kind = kNodeBlend;
            reader.sources[0] = reader.sources[1] = 0;
        }
        else
        {
            reader.kind = kNodeLevels;
            reader.sources[0] = 0;
            reader.params[1] = reader.params[3] = 1.0f;
        }
        g.nodes.push_back(reader);
        for (int i = 0; i < more; ++i)
            g.nodes.push_back(uniform(0.5f));
        // Starts at 1 and leaves node 0 without an output, so its image may go once node 1 is
        // done. An image with an output has to stay until the end.
        for (uint32_t n = 1; n < g.nodes.size(); ++n)
            g.outputs.push_back({100 + n, n, "out"});
        return g;
    };
    // With 7 more nodes there are 9 in all, but node 0 is freed after node 1, so 8 images are
    // alive at the end and fit. With 8 more the ninth does not. The doubled reader with 8 more
    // catches a count that drops twice for one image: it would find room for a ninth.
    const struct
    {
        bool doubled;
        int more;
        bool fits;
    } cases[] = {{false, 7, true}, {true, 7, true}, {false, 8, false}, {true, 8, false}};
    for (const auto& c : cases)
    {
        const Graph g = graph(c.doubled, c.more);
        ASSERT_TRUE(ValidateGraph(g));
        GraphValues values;
        values.values.push_back({11, 11, 0, 0});
        const std::vector<substance::Image> images = EvaluateGraph(g, values);
        SCOPED_TRACE(testing::Message() << (c.doubled ? "blend" : "levels") << ", " << c.more << " more");
        if (!c.fits)
        {
            // No partial result: when one image does not fit, the caller gets no images and not
            // the ones made so far.
            EXPECT_TRUE(images.empty());
            continue;
        }
        ASSERT_EQ(images.size(), g.nodes.size());
        // The freed image leaves an empty place in the list, so the images after it keep the
        // indices of their nodes.
        EXPECT_TRUE(images[0].rgba.empty()) << "the read image is freed";
        for (size_t n = 1; n < images.size(); ++n)
        {
            ASSERT_EQ(images[n].rgba.size(), size_t(2048) * 2048 * 4) << n;
            // Looks at the last pixel, which also shows that the image is filled to its end.
            EXPECT_FLOAT_EQ(images[n].At(2047, 2047)[0], n == 1 ? 0.25f : 0.5f) << n;
        }
    }
}

int g_Releases = 0;
// Given to the engine in place of std::free to see how often it releases pixels. It still frees
// them, so the counting does not leak.
void CountRelease(void* memory)
{
    ++g_Releases;
    std::free(memory);
}

TEST_F(SubstanceKit, AnOutputNotRecomposedComesAsItsNodeIsAndWithoutAReceiverIsReleased)
{
    Package p;
    Graph g;
    g.name = "plain";
    const InputDef size = OutputSizeInput(2, 2);
    g.inputs = {size};
    NodeDef uniform;
    uniform.params[0] = 0.2f;
    uniform.params[1] = 0.4f;
    uniform.params[2] = 0.6f;
    uniform.params[3] = 0.8f;
    g.nodes = {uniform};
    g.outputs = {{40, 0, "plain"}};
    p.graphs = {g};
    Push(WritePackage(p));
    // Selects the output and recomposes nothing, so the UID pushed below is the graph's own.
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectOne, 40), 0u);
    const void* block = nullptr;
    size_t blockSize = 0;
    ASSERT_EQ(substanceLinkerHandleLink(m_Linker, &block, &blockSize), 0u);
    ASSERT_EQ(substanceHandleInit(&m_Handle, m_Engine, block, blockSize, nullptr), 0u);
    const std::vector<uint8_t> pixels = Compute(40);
    ASSERT_EQ(pixels.size(), 16u * 4u) << "4 x 4, one level";
    // 0.2, 0.4, 0.6 and 0.8 of 255 are 51, 102, 153 and 204. An output that is not recomposed
    // comes as RGBA8 with its top level only.
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ((std::vector<uint8_t>(pixels.begin() + long(i), pixels.begin() + long(i) + 4)),
                  (std::vector<uint8_t>{51, 102, 153, 204}))
            << i / 4;
    EXPECT_EQ(substanceHandleSetUserData(nullptr, nullptr), unsigned(kSubstanceErrInvalidParam));

    // The output function may be missing, unlike the allocator and the release function, without
    // which a context is refused.
    SubstanceCallbacks silent{nullptr, &Allocate, &CountRelease};
    SubstanceContext* context = nullptr;
    ASSERT_EQ(substanceContextInit(&context, &silent), 0u);
    SubstanceHandle* handle = nullptr;
    ASSERT_EQ(substanceHandleInit(&handle, context, block, blockSize, nullptr), 0u);
    const unsigned uid = 40;
    ASSERT_EQ(substanceHandlePushOutputs(handle, kSubstancePushOutputs, &uid, 1, nullptr), 0u);
    // Set back right before the computation, so that only what it releases is counted.
    g_Releases = 0;
    EXPECT_EQ(substanceHandleCompute(handle, 0), 0u);
    // With a receiver, the receiver has to free the pixels, as OnOutput does. Without one the
    // engine must do it, and exactly once.
    EXPECT_EQ(g_Releases, 1) << "the pixels nobody receives";
    substanceHandleRelease(handle);
    substanceContextRelease(context);
}

TEST(SubstanceLinker, AHandleNeedsAContextAndReleasingNoHandleIsRefused)
{
    // The out pointer, the context and the handle are each left out in turn while the rest is
    // good. After a refusal the caller's pointer must still be null, so that it cannot be taken
    // for a handle.
    EXPECT_EQ(substanceLinkerHandleRelease(nullptr), unsigned(kSubstanceErrInvalidParam));
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* handle = nullptr;
    EXPECT_EQ(substanceLinkerHandleInit(&handle, nullptr), unsigned(kSubstanceErrInvalidParam));
    EXPECT_EQ(handle, nullptr);
    ASSERT_EQ(substanceLinkerContextInit(&context, kSubstanceApiVersion, kSubstanceTargetRGBA8), 0u);
    EXPECT_EQ(substanceLinkerHandleInit(nullptr, context), unsigned(kSubstanceErrInvalidParam));
    ASSERT_EQ(substanceLinkerHandleInit(&handle, context), 0u);
    EXPECT_EQ(substanceLinkerHandleRelease(handle), 0u);
    EXPECT_EQ(substanceLinkerContextRelease(context), 0u);
}

TEST_F(SubstanceKit, ALevelsNodeMapsEveryColourChannelAndKeepsAlpha)
{
    // A uniform (0.2, 0.4, 0.6, 0.8) through levels 0..1 -> 0..1 (as it
    // was) and 0..1 -> 1..0 (inverted).
    Package p;
    p.graphs.push_back(SampleGraph("sample", 2));
    Graph& g = p.graphs[0];
    NodeDef uniform;
    uniform.kind = kNodeUniform;
    uniform.params[0] = 0.2f;
    uniform.params[1] = 0.4f;
    uniform.params[2] = 0.6f;
    uniform.params[3] = 0.8f;
    // Appended to the sample, so the indices of the nodes before it stay valid and its own is 5.
    g.nodes.push_back(uniform);
    const uint32_t source = uint32_t(g.nodes.size() - 1);
    // The output range runs from 1 - out to out. With 1 that is 0 to 1 and changes nothing; with 0
    // it is 1 to 0 and inverts.
    for (const float out : {1.0f, 0.0f})
    {
        NodeDef levels;
        levels.kind = kNodeLevels;
        levels.sources[0] = source;
        levels.params[0] = 0.0f;
        levels.params[1] = 1.0f;
        levels.params[2] = 1.0f - out;
        levels.params[3] = out;
        g.nodes.push_back(levels);
        // The sample has two outputs already, so these get the UIDs 42 and 43. They are read back
        // from the graph below and not written out a second time.
        g.outputs.push_back({uint32_t(40 + g.outputs.size()), uint32_t(g.nodes.size() - 1), "levels"});
    }
    Push(WritePackage(p));
    const unsigned same = Shuffle(g.outputs[g.outputs.size() - 2].uid), inverted = Shuffle(g.outputs.back().uid);
    LinkAndInit();
    const std::vector<uint8_t> a = Compute(same), b = Compute(inverted);
    ASSERT_EQ(a.size(), 4u * 4u * 4u);
    for (size_t i = 0; i < a.size(); i += 4)
    {
        // The inverted colours are 255 minus the plain ones: 51 becomes 204, 102 becomes 153, 153
        // becomes 102. Alpha is 204 in both pictures, since levels leave it alone.
        EXPECT_EQ(std::vector<uint8_t>(a.begin() + i, a.begin() + i + 4), (std::vector<uint8_t>{51, 102, 153, 204}));
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + i, b.begin() + i + 4), (std::vector<uint8_t>{204, 153, 102, 204}));
    }
    EXPECT_EQ(substanceHandleSetHardResources(m_Handle, nullptr), unsigned(kSubstanceErrInvalidParam));
}

TEST(SubstanceEngine, HardResourcesNeedAHandleAndResources)
{
    // The resources are all zero, which is refused as well on a good handle, but here the null
    // handle alone already gives this code.
    SubstanceHardResources resources{};
    EXPECT_EQ(substanceHandleSetHardResources(nullptr, &resources), unsigned(kSubstanceErrInvalidParam));
}

TEST_F(SubstanceKit, RefusesOtherVersionsAndDamagedPushes)
{
    // Version and target are each wrong once while the other is right, so each is shown to be
    // checked by itself. The caller's pointer stays null both times.
    SubstanceLinkerContext* other = nullptr;
    EXPECT_EQ(substanceLinkerContextInit(&other, 0x10000, 27), unsigned(kSubstanceErrVersion));
    EXPECT_EQ(substanceLinkerContextInit(&other, kSubstanceApiVersion, 26), unsigned(kSubstanceErrVersion));
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(substanceLinkerContextSetCallback(m_Context, 3, nullptr), unsigned(kSubstanceErrInvalidParam));
    std::vector<uint8_t> bytes = SamplePackage();
    // One byte short, which the reader refuses. The link after it answers as if nothing had been
    // pushed, so a refused package leaves no graphs behind.
    bytes.resize(bytes.size() - 1);
    EXPECT_EQ(substanceLinkerHandlePushAssemblyMemory(m_Linker, bytes.data(), unsigned(bytes.size())),
              unsigned(kSubstanceErrBadData));
    const void* block;
    size_t size;
    EXPECT_EQ(substanceLinkerHandleLink(m_Linker, &block, &size), unsigned(kSubstanceErrState)) << "nothing pushed";
    Push(SamplePackage());
    // The package is in this time, but with no output selected there is still nothing to link, and
    // the code is the same.
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectNone, 0), 0u);
    EXPECT_EQ(substanceLinkerHandleLink(m_Linker, &block, &size), unsigned(kSubstanceErrState)) << "nothing selected";
}

TEST_F(SubstanceKit, SecondPushRenamesCollidingUIDsThroughTheCallback)
{
    // The same package twice, so each UID of the second copy is already taken. The first push has
    // nothing to collide with and must report nothing.
    Push(SamplePackage());
    EXPECT_TRUE(g_Collisions.empty());
    Push(SamplePackage());
    // Inputs 1, 2, 3 become 4, 5, 6; outputs 10, 11 become 12, 13.
    const std::vector<std::pair<unsigned, std::pair<unsigned, unsigned>>> expected = {
        {1, {1, 4}}, {1, {2, 5}}, {1, {3, 6}}, {0, {10, 12}}, {0, {11, 13}}};
    // Inputs are renamed before outputs, each to the next number above the highest of its own
    // kind: the inputs go on from 3 and the outputs from 11. The callback is how a caller that
    // stored the old UIDs learns the new ones.
    EXPECT_EQ(g_Collisions, expected);
    // The renamed copy still computes, its seed bound to the renamed input.
    unsigned a = Shuffle(10), b = Shuffle(12);
    LinkAndInit();
    EXPECT_EQ(Compute(a), Compute(b)) << "the same graph and values";
    SubstanceInputDesc desc;
    // The block lists the inputs of both copies one after the other: 0 to 2 belong to the first
    // and 3 to 5 to the second. Index 4 is therefore the second copy's seed, once UID 2 and now 5.
    ASSERT_EQ(substanceHandleGetInputDesc(m_Handle, 4, &desc), 0u);
    EXPECT_EQ(desc.uid, 5u);
    SetInt(4, 4, {7, 0, 0, 0});
    // The two pictures were equal before. Had the second copy's noise still been bound to UID 2,
    // this push would have changed neither of them.
    EXPECT_NE(Compute(a), Compute(b)) << "the second copy's seed changed";
}

// Past the highest UID there is none: a renamed output then takes the lowest
// UID still free.
TEST_F(SubstanceKit, ARenameThatRunsPastTheHighestUIDTakesTheLowestFree)
{
    Package p;
    p.graphs.push_back(SampleGraph("sample", 2));
    // An output may have the UID 1 although an input has it too; inputs and outputs are numbered
    // apart. The second output takes the highest number there is, so no number above it is left
    // for a renamed one.
    p.graphs[0].outputs = {{1, 3, "diffuse"}, {0xFFFFFFFFu, 4, "normal"}};
    const std::vector<uint8_t> bytes = WritePackage(p);
    Push(bytes);
    // Drops whatever the first push reported, so that the list holds the second push alone.
    g_Collisions.clear();
    Push(bytes);
    const std::vector<std::pair<unsigned, std::pair<unsigned, unsigned>>> outputs = {{0, {1, 2}},
                                                                                    {0, {0xFFFFFFFFu, 3}}};
    ASSERT_EQ(g_Collisions.size(), 5u) << "three inputs, two outputs";
    // The three inputs come first and are left out of the comparison. For the outputs, 1 and the
    // highest UID are taken, so the first becomes 2; the second then finds 1 and 2 taken and
    // becomes 3.
    EXPECT_EQ(std::vector(g_Collisions.begin() + 3, g_Collisions.end()), outputs);
}

TEST_F(SubstanceKit, ComputesDeterministicallyAndFollowsTheSeed)
{
    Push(SamplePackage(4));
    unsigned out = Shuffle(10);
    LinkAndInit();
    std::vector<uint8_t> first = Compute(out);
    ASSERT_EQ(first.size(), 16u * 16u * 4u);
    EXPECT_EQ(m_Computed[0].width, 16);
    // Nothing was pushed in between except the output itself, so every byte has to be the same.
    EXPECT_EQ(Compute(out), first);
    // Index 1 is "$randomseed".
    SetInt(1, 4, {12345, 0, 0, 0});
    std::vector<uint8_t> seeded = Compute(out);
    EXPECT_NE(seeded, first);
    SetInt(1, 4, {0, 0, 0, 0});
    // Going back to the first seed brings back the first picture: the engine keeps nothing of the
    // seed in between.
    EXPECT_EQ(Compute(out), first);
    // Blue follows the tint's third component (noise times 0.25 at most).
    int maxBlue = 0, maxRed = 0;
    // Each pixel is the noise times the tint (1, 0.5, 0.25), so blue can reach 0.25 * 255 = 63.75,
    // rounded to 64, while red shows the noise in full. Red above 128 proves that the noise is
    // bright enough for the bound on blue to mean something.
    for (size_t i = 0; i < first.size(); i += 4)
    {
        maxRed = std::max(maxRed, int(first[i]));
        maxBlue = std::max(maxBlue, int(first[i + 2]));
        EXPECT_EQ(first[i + 3], 255);
    }
    EXPECT_GT(maxRed, 128);
    EXPECT_LE(maxBlue, 64);
}

TEST_F(SubstanceKit, ShuffleRecordRecomposesChannelsWithLevels)
{
    Push(SamplePackage(2));
    // Red from the diffuse's red, green inverted, blue constant 0 -> 0.5
    // (levels on a black source), alpha from red.
    SubstanceShuffleRecord r{};
    // A channel is a source UID, one of its channels, and the values that 0 and 1 are mapped to. 1
    // to 0 inverts. The sources of one record may be different outputs, here 10 and 11.
    r.channels[0] = {10, 0, 0.0f, 1.0f};
    r.channels[1] = {10, 0, 1.0f, 0.0f};
    r.channels[2] = {11, 3, 0.0f, 0.5f}; // the normal's alpha is 1
    r.channels[3] = {10, 0, 0.0f, 1.0f};
    r.levelsFlag = 1;
    unsigned out = 0;
    // A mip count of 0: the whole chain, which the end of the test checks down to its last level.
    ASSERT_EQ(substanceLinkerHandleCreateShuffledOutput(m_Linker, &out, 0, 0, 2, &r), 0u);
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectOne, 10), 0u);
    // Levels that map the normal's alpha (1) past either end saturate there.
    SubstanceShuffleRecord past{};
    // The source is 1 everywhere, so each channel shows its upper end: 2 is held at 1, -1 at 0,
    // 0.75 gives 191 and 1.5 is held at 1 again. The lower ends play no part.
    past.channels[0] = {11, 3, 0.0f, 2.0f};
    past.channels[1] = {11, 3, 1.0f, -1.0f};
    past.channels[2] = {11, 3, 0.25f, 0.75f};
    past.channels[3] = {11, 3, 3.0f, 1.5f};
    past.levelsFlag = 1;
    unsigned saturated = 0;
    ASSERT_EQ(substanceLinkerHandleCreateShuffledOutput(m_Linker, &saturated, 0, 1, 2, &past), 0u);
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectOne, 11), 0u);
    LinkAndInit();
    const std::vector<uint8_t> clamped = Compute(saturated);
    ASSERT_EQ(clamped.size(), size_t(16 * 4));
    for (size_t i = 0; i < clamped.size(); i += 4)
        EXPECT_EQ((std::vector<int>(clamped.begin() + i, clamped.begin() + i + 4)), (std::vector<int>{255, 0, 191, 255}))
            << "pixel " << i / 4;
    // Computed last, so that m_Computed[0] below belongs to this output and not to the saturated
    // one.
    std::vector<uint8_t> px = Compute(out);
    EXPECT_EQ(m_Computed[0].mips, 0) << "the mip count as asked";
    ASSERT_EQ(px.size(), size_t(4 * 4 + 2 * 2 + 1) * 4) << "full chain of 4 x 4";
    // Looks at the 16 pixels of the top level. A value and its inverse are rounded separately, so
    // their sum may miss 255 by one; alpha takes the same mapping as red and has to match it
    // exactly.
    for (size_t i = 0; i < 16 * 4; i += 4)
    {
        EXPECT_NEAR(px[i] + px[i + 1], 255, 1);
        EXPECT_EQ(px[i + 2], 128);
        EXPECT_EQ(px[i + 3], px[i]);
    }
    // The last level is the average of the level above it.
    int sum = 0;
    // Pixels 16 to 19 are the 2 x 2 level behind the 4 x 4 one, and pixel 20 is the 1 x 1 level.
    for (size_t i = 16 * 4; i < 20 * 4; i += 4)
        sum += px[i];
    EXPECT_NEAR(px[20 * 4], sum / 4, 1);
}

TEST_F(SubstanceKit, ShuffledOutputChecks)
{
    // Each refusal has a code of its own: format 3 is not supported, revision 1 is another
    // version, UID 77 is no output, channel 4 lies past alpha. The record is valid apart from the
    // one thing being tried.
    Push(SamplePackage());
    SubstanceShuffleRecord r{};
    for (unsigned c = 0; c < 4; ++c)
        r.channels[c] = {10, c, 0.0f, 1.0f};
    unsigned out;
    EXPECT_EQ(substanceLinkerHandleCreateShuffledOutput(m_Linker, &out, 3, 0, 2, &r), unsigned(kSubstanceErrUnsupported));
    EXPECT_EQ(substanceLinkerHandleCreateShuffledOutput(m_Linker, &out, 0, 0, 1, &r), unsigned(kSubstanceErrVersion));
    r.channels[2].sourceUid = 77;
    EXPECT_EQ(substanceLinkerHandleCreateShuffledOutput(m_Linker, &out, 0, 0, 2, &r), unsigned(kSubstanceErrNotFound));
    // Puts the good source back along with the bad channel, or the unknown UID would still be what
    // is refused.
    r.channels[2] = {10, 4, 0.0f, 1.0f};
    EXPECT_EQ(substanceLinkerHandleCreateShuffledOutput(m_Linker, &out, 0, 0, 2, &r), unsigned(kSubstanceErrInvalidParam));
    EXPECT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectOne, 99), unsigned(kSubstanceErrNotFound));
}

TEST_F(SubstanceKit, ALinkKeepsTheSelectedOutputsTheirRecompositionsAndTheirGraphsOnly)
{
    // Graph "a" (outputs 10, 11; inputs 1 to 3) and graph "b" (outputs 20,
    // 21; inputs renamed on push), a recomposition of each.
    Package p;
    p.graphs = {SampleGraph("a", 2), SampleGraph("b", 2)};
    // Output UIDs 20 and 21, so that this graph's outputs keep the numbers the test uses and are
    // not renamed on push.
    for (OutputDef& o : p.graphs[1].outputs)
        o.uid += 10;
    Push(WritePackage(p));
    const unsigned fromA = Shuffle(10), fromB = Shuffle(20);
    // Shuffle() selected 10 and 20 on a handle that keeps all; start a selection.
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectNone, 0), 0u);
    const void* block = nullptr;
    size_t size = 0;
    EXPECT_EQ(substanceLinkerHandleLink(m_Linker, &block, &size), unsigned(kSubstanceErrState)) << "nothing selected";
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectOne, 10), 0u);
    ASSERT_EQ(substanceLinkerHandleLink(m_Linker, &block, &size), 0u);
    ASSERT_EQ(substanceHandleInit(&m_Handle, m_Engine, block, size, nullptr), 0u);
    // Selecting 10 keeps 10 itself and the recomposition made from it. 11 is in the same graph but
    // was not selected, and 20 and its recomposition belong to a graph that was left out
    // altogether.
    const struct
    {
        unsigned uid;
        unsigned result;
    } pushes[] = {{10, kSubstanceOk}, {fromA, kSubstanceOk}, {11, kSubstanceErrNotFound},
                  {20, kSubstanceErrNotFound}, {fromB, kSubstanceErrNotFound}};
    for (const auto& push : pushes)
        EXPECT_EQ(substanceHandlePushOutputs(m_Handle, kSubstancePushOutputs, &push.uid, 1, nullptr), push.result)
            << push.uid;
    SubstanceInputDesc desc;
    EXPECT_EQ(substanceHandleGetInputDesc(m_Handle, 2, &desc), 0u);
    EXPECT_EQ(substanceHandleGetInputDesc(m_Handle, 3, &desc), unsigned(kSubstanceErrNotFound))
        << "graph b's inputs left out with it";
    // Selecting a recomposition's own UID keeps it and its graph.
    substanceHandleRelease(m_Handle);
    // Released on the line above; cleared because the next init may fail and leave TearDown to
    // look at this pointer.
    m_Handle = nullptr;
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectNone, 0), 0u);
    // The other way in: the recomposition is named and not its source. The link then has to bring
    // graph "b" along to compute it from, while the recomposition of "a" is gone.
    ASSERT_EQ(substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectOne, fromB), 0u);
    ASSERT_EQ(substanceLinkerHandleLink(m_Linker, &block, &size), 0u);
    ASSERT_EQ(substanceHandleInit(&m_Handle, m_Engine, block, size, nullptr), 0u);
    EXPECT_EQ(substanceHandlePushOutputs(m_Handle, kSubstancePushOutputs, &fromB, 1, nullptr), 0u);
    EXPECT_EQ(substanceHandlePushOutputs(m_Handle, kSubstancePushOutputs, &fromA, 1, nullptr),
              unsigned(kSubstanceErrNotFound));
    // 4 x 4 pixels in one level, so the kept graph does compute and is not merely listed.
    EXPECT_EQ(Compute(fromB).size(), 16u * 4u);
}

TEST_F(SubstanceKit, EveryOutputFormatDecodesToTheLevelsItCameFrom)
{
    // Each kit format as the engine's texture format of that kind reads it:
    // the chain's size, and every level decoded close to the RGBA8 one.
    const struct
    {
        // The kit's number for a format, the engine's number for the same data, and how far the
        // decoded picture may be off. The PVRTC data is read under two engine formats, with alpha
        // and without.
        unsigned kit;
        int texture;
        int tolerance; // mean absolute error per channel, of 255 (a noise image)
    } cases[] = {
        {kSubstanceFormatDXT1, kTexFormatDXT1, 20},
        {kSubstanceFormatDXT5, kTexFormatDXT5, 20},
        {kSubstanceFormatPVRTC4, kTexFormatPVRTC_RGBA4, 24},
        {kSubstanceFormatPVRTC4, kTexFormatPVRTC_RGB4, 24},
        {kSubstanceFormatETC1, kTexFormatETC_RGB4, 20},
    };
    Push(SamplePackage(5));
    // Alpha of its own (the normal's x) where the format keeps alpha.
    SubstanceShuffleRecord r{};
    // Red and green come from the diffuse and blue and alpha from the normal, so the channels do
    // not simply follow each other. That is hard on formats that keep two colours per block, hence
    // the wide tolerances.
    r.channels[0] = {10, 0, 0.0f, 1.0f};
    r.channels[1] = {10, 1, 0.0f, 1.0f};
    r.channels[2] = {11, 1, 0.0f, 1.0f};
    r.channels[3] = {11, 0, 0.0f, 1.0f};
    unsigned plain = 0;
    // The same record in RGBA8. It is what each compressed chain is measured against, level by
    // level.
    ASSERT_EQ(substanceLinkerHandleCreateShuffledOutput(m_Linker, &plain, 0, 0, 2, &r), 0u);
    std::vector<unsigned> uids;
    for (const auto& c : cases)
    {
        unsigned uid = 0;
        ASSERT_EQ(substanceLinkerHandleCreateShuffledOutput(m_Linker, &uid, c.kit, 0, 2, &r), 0u) << c.kit;
        uids.push_back(uid);
    }
    LinkAndInit();
    const std::vector<uint8_t> reference = Compute(plain);
    const int size = m_Computed[0].width, mips = CalculateMipMapCount(size, size, 1);
    for (size_t k = 0; k < uids.size(); ++k)
    {
        const auto& c = cases[k];
        SCOPED_TRACE(c.texture);
        const std::vector<uint8_t> blocks = Compute(uids[k]);
        // A texture of this format is uploaded by the engine's idea of its size, so the kit's
        // chain has to have exactly that many bytes.
        ASSERT_EQ(blocks.size(), CalculateImageChainSize(size, size, c.texture, mips));
        const bool alpha = c.texture == kTexFormatDXT5 || c.texture == kTexFormatPVRTC_RGBA4;
        size_t in = 0, ref = 0;
        for (int m = 0; m < mips; ++m)
        {
            // The side of level m: 32, 16, 8 and so on, never below 1.
            const int s = std::max(1, size >> m);
            std::vector<uint8_t> decoded(size_t(s) * s * 4);
            ASSERT_TRUE(DecompressImageToRGBA32(blocks.data() + in, s, s, c.texture, decoded.data(), s, s)) << m;
            long error = 0;
            // Adds up the differences of all bytes and leaves out alpha where the format has none.
            // The mean is taken over the channels counted: 48 for a 4 x 4 level without alpha, 64
            // with it.
            for (size_t i = 0; i < decoded.size(); ++i)
                if (i % 4 != 3 || alpha)
                    error += std::abs(int(decoded[i]) - int(reference[ref + i]));
            const long channels = long(s) * s * (alpha ? 4 : 3);
            EXPECT_LE(error / channels, c.tolerance) << "level " << m << " of " << s << " x " << s;
            in += CalculateImageSize(s, s, c.texture);
            // The two chains advance by different amounts: four bytes per pixel here, and on the
            // line above by the format's own size, which for small levels is still a whole block.
            ref += size_t(s) * s * 4;
        }
    }
}

TEST(SubstanceCompress, FlatColoursDecodeToThemselvesWithinTheFormatsPrecision)
{
    // 8 x 8 levels: one colour, translucent where the format keeps alpha, or
    // (ETC1, whose blocks hold a colour per half) a colour per 2 columns.
    // Every pixel decodes within the format's steps.
    const uint8_t warm[4] = {200, 100, 40, 255}, cool[4] = {30, 90, 220, 255}, glass[4] = {60, 180, 120, 96};
    // The colours for the left and right half of each block; the same pointer twice makes the
    // level flat. The tolerance is wider where a format keeps fewer bits, and widest for
    // translucent PVRTC colours.
    struct Case
    {
        const char* what;
        unsigned kit;
        int texture;
        const uint8_t* left;
        const uint8_t* right;
        int tolerance;
        bool alpha;
    };
    const Case cases[] = {
        {"DXT1", kSubstanceFormatDXT1, kTexFormatDXT1, warm, warm, 4, false},
        {"DXT5", kSubstanceFormatDXT5, kTexFormatDXT5, glass, glass, 4, true},
        {"PVRTC", kSubstanceFormatPVRTC4, kTexFormatPVRTC_RGBA4, warm, warm, 8, true},
        {"PVRTC, translucent", kSubstanceFormatPVRTC4, kTexFormatPVRTC_RGBA4, glass, glass, 18, true},
        {"ETC1", kSubstanceFormatETC1, kTexFormatETC_RGB4, warm, warm, 8, false},
        {"ETC1, two halves", kSubstanceFormatETC1, kTexFormatETC_RGB4, warm, cool, 8, false},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> rgba(8 * 8 * 4);
        // The level is 8 wide, so i % 4 is the column within a 4 x 4 block: columns 0 and 1 take
        // the left colour, 2 and 3 the right one. The change falls on the line between the two
        // halves of an ETC1 block, where each has its own base colour.
        for (int i = 0; i < 64; ++i)
            std::memcpy(&rgba[size_t(i) * 4], (i % 4) < 2 ? c.left : c.right, 4);
        ASSERT_TRUE(IsOutputFormat(c.kit)) << c.what;
        std::vector<uint8_t> blocks(LevelBytes(c.kit, 8, 8));
        // The kit and the engine each work out the size for themselves, and they have to agree
        // before the engine's decoder may read the kit's blocks.
        ASSERT_EQ(blocks.size(), CalculateImageSize(8, 8, c.texture)) << c.what;
        CompressLevel(c.kit, rgba.data(), 8, 8, blocks.data());
        std::vector<uint8_t> decoded(rgba.size());
        ASSERT_TRUE(DecompressImageToRGBA32(blocks.data(), 8, 8, c.texture, decoded.data(), 8, 8)) << c.what;
        for (size_t i = 0; i < decoded.size(); ++i)
        {
            if (i % 4 == 3 && !c.alpha)
                continue;
            ASSERT_NEAR(decoded[i], rgba[i], c.tolerance) << c.what << ", pixel " << i / 4 << ", channel " << i % 4;
        }
    }
    EXPECT_TRUE(IsOutputFormat(kSubstanceFormatRGBA8));
    // Numbers around and between the known formats. 17 is DXT5, so 16 and 18 show that its
    // neighbours are not taken for it.
    for (unsigned other : {2u, 5u, 16u, 18u})
        EXPECT_FALSE(IsOutputFormat(other)) << other;
    std::vector<uint8_t> rgba(2 * 2 * 4, 7), same(rgba.size());
    EXPECT_EQ(LevelBytes(kSubstanceFormatRGBA8, 2, 2), 16u);
    CompressLevel(kSubstanceFormatRGBA8, rgba.data(), 2, 2, same.data());
    EXPECT_EQ(same, rgba) << "RGBA8 levels are copied";
}

TEST(SubstanceCompress, EachPixelOfAColourBlockTakesTheNearestOfItsFourColours)
{
    // Red ramps: the block's end colours are the ramp's ends, the two between
    // them a third of the way from each, and each pixel decodes to the one
    // nearest its own red. The ends are exact in 5 bits; no red lies midway
    // between two of the four.
    struct Ramp
    {
        // The reds of a 4 x 4 block and the four values a DXT1 block can then show. For 99 to 255
        // the two in the middle are (2 * 99 + 255) / 3 = 151 and (99 + 2 * 255) / 3 = 203.
        const char* what;
        int reds[16];
        int palette[4];
    };
    const Ramp ramps[] = {
        {"0 to 255", {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255}, {0, 85, 170, 255}},
        {"99 to 255",
         {99, 105, 115, 120, 130, 140, 151, 160, 170, 185, 195, 203, 215, 225, 240, 255},
         {99, 151, 203, 255}},
    };
    for (const Ramp& ramp : ramps)
    {
        // Green and blue stay 0, so the fit is along one axis and the expected colour can be found
        // from red alone.
        uint8_t rgba[16 * 4] = {};
        for (int i = 0; i < 16; ++i)
        {
            rgba[i * 4] = uint8_t(ramp.reds[i]);
            rgba[i * 4 + 3] = 255;
        }
        std::vector<uint8_t> block(LevelBytes(kSubstanceFormatDXT1, 4, 4));
        ASSERT_EQ(block.size(), 8u);
        CompressLevel(kSubstanceFormatDXT1, rgba, 4, 4, block.data());
        uint8_t decoded[16 * 4] = {};
        ASSERT_TRUE(DecompressImageToRGBA32(block.data(), 4, 4, kTexFormatDXT1, decoded, 4, 4));
        for (int i = 0; i < 16; ++i)
        {
            const int red = ramp.reds[i];
            // For red 120 the distances are 21 to 99 and 31 to 151, so 99 is expected. Since no
            // red is equally far from two values, the answer does not depend on how ties are
            // broken.
            const int nearest = *std::min_element(std::begin(ramp.palette), std::end(ramp.palette), [red](int a, int b)
                                                   { return std::abs(a - red) < std::abs(b - red); });
            EXPECT_NEAR(decoded[i * 4], nearest, 1) << ramp.what << ", red " << red;
            EXPECT_EQ(decoded[i * 4 + 1], 0);
            EXPECT_EQ(decoded[i * 4 + 2], 0);
        }
    }
}

TEST(SubstanceCompress, EachAlphaOfADXT5BlockTakesTheNearestOfItsEightLevels)
{
    // Alphas 0, 17, ..., 255: the end alphas are 255 and 0 and the six
    // between them sevenths of the way.
    uint8_t rgba[16 * 4] = {};
    // Flat colour, so only alpha varies; the steps of 17 reach from 0 to exactly 255 in 16 pixels.
    for (int i = 0; i < 16; ++i)
    {
        rgba[i * 4] = 100;
        rgba[i * 4 + 3] = uint8_t(17 * i);
    }
    std::vector<uint8_t> block(LevelBytes(kSubstanceFormatDXT5, 4, 4));
    ASSERT_EQ(block.size(), 16u);
    CompressLevel(kSubstanceFormatDXT5, rgba, 4, 4, block.data());
    uint8_t decoded[16 * 4] = {};
    ASSERT_TRUE(DecompressImageToRGBA32(block.data(), 4, 4, kTexFormatDXT5, decoded, 4, 4));
    // The two ends and the six steps between them, in whole numbers: 218, 182, 145, 109, 72 and
    // 36. The decoder may round these another way, hence the tolerance of 1 below.
    std::vector<int> levels = {255, 0};
    for (int k = 1; k < 7; ++k)
        levels.push_back(((7 - k) * 255) / 7);
    for (int i = 0; i < 16; ++i)
    {
        const int alpha = 17 * i;
        // Alpha 51, for example, lies 15 from 36 and 21 from 72, so 36 is expected.
        const int nearest = *std::min_element(levels.begin(), levels.end(), [alpha](int a, int b)
                                               { return std::abs(a - alpha) < std::abs(b - alpha); });
        EXPECT_NEAR(decoded[i * 4 + 3], nearest, 1) << "alpha " << alpha;
    }
}

TEST(SubstanceCompress, AnETC1BlockGivesEachPixelItsOwnModifier)
{
    // Left half greys 100 and 140 in alternate rows, right half 200: each
    // half's base and table fit its pixels within a few levels, pixel by
    // pixel.
    uint8_t rgba[16 * 4] = {};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            uint8_t* p = rgba + (y * 4 + x) * 4;
            // The left half's mean is 120, which in 4 bits is 119. One base colour with steps of
            // 18 either way gives 101 and 137, close to 100 and 140, but only when each pixel
            // picks its own sign. The right half is flat.
            p[0] = p[1] = p[2] = uint8_t(x >= 2 ? 200 : (y % 2 ? 140 : 100));
            p[3] = 255;
        }
    std::vector<uint8_t> block(LevelBytes(kSubstanceFormatETC1, 4, 4));
    ASSERT_EQ(block.size(), 8u);
    CompressLevel(kSubstanceFormatETC1, rgba, 4, 4, block.data());
    uint8_t decoded[16 * 4] = {};
    ASSERT_TRUE(DecompressImageToRGBA32(block.data(), 4, 4, kTexFormatETC_RGB4, decoded, 4, 4));
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(decoded[i * 4 + c], rgba[i * 4 + c], 8) << "pixel " << i << " channel " << c;
}

// Each 2 x 4 half of an individual-mode block takes, for its base colour,
// the table whose modifiers (each colour held to 0..255 as a decoder does)
// come nearest its pixels, and each pixel the nearest colour of that
// table. Bright blocks, where the holding matters, wide ones, and blocks
// where two tables nearly tie.
TEST(SubstanceCompress, EachETC1HalfTakesTheTableAndEachPixelTheColourThatFitBest)
{
    // The modifier tables of the ETC1 format, each as small, large, and both negated. They serve
    // twice: to make test blocks that two tables fit almost equally well, and to work out by brute
    // force what the best choice is.
    const int modifiers[8][4] = {{2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
                                 {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183}};
    // A fixed start, so each run tries the same blocks and the block number in a failure message
    // leads back to the same pixels.
    uint32_t state = 12345;
    // The low bits of such a generator repeat after a few steps, so the lowest eight are dropped
    // before the callers take remainders.
    const auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
    // An even spread around 0: noise(6) takes a remainder of 13 and subtracts 6, which gives -6 to
    // 6.
    const auto noise = [&next](int spread) { return int(next() % uint32_t(2 * spread + 1)) - spread; };
    // Three kinds of block: 600 bright or wide, 1500 where two tables nearly tie, and 600 with a
    // few far pixels in each half.
    for (int trial = 0; trial < 2700; ++trial)
    {
        uint8_t rgba[16 * 4];
        for (int i = 0; i < 16; ++i)
            rgba[i * 4 + 3] = 255;
        if (trial < 600)
        {
            // Bright blocks, then blocks spread wide enough for the larger tables.
            const int low = trial < 300 ? 150 + int(next() % 100) : int(next() % 100);
            // The remainder is taken of 256 - low, so a value never passes 255: with low 200 it
            // lies from 200 to 255.
            for (int i = 0; i < 16; ++i)
                for (int c = 0; c < 3; ++c)
                    rgba[i * 4 + c] = uint8_t(low + int(next() % uint32_t(256 - low)));
        }
        else if (trial < 2100)
        {
            // Colours of two neighbouring tables around one centre: the two
            // tables come close, so a modifier off by one picks the wrong one.
            const int t = int(next() % 8);
            // The table next to t, above or below at random; tables 0 and 7 have a neighbour on
            // one side only.
            const int u = t == 0 ? 1 : t == 7 ? 6 : t + (next() % 2 ? 1 : -1);
            int centre[3];
            for (int& c : centre)
                c = int(next() % 256);
            for (int i = 0; i < 16; ++i)
            {
                // One modifier for all three channels of a pixel, as in the format itself, with a
                // little noise on top. Each pixel takes it from one of the two tables, so neither
                // fits the block perfectly.
                const int m = modifiers[next() % 2 ? t : u][next() % 4];
                for (int c = 0; c < 3; ++c)
                    rgba[i * 4 + c] = uint8_t(std::clamp(centre[c] + m + noise(6), 0, 255));
            }
        }
        else
        {
            // Dark (or bright) halves with one to three far pixels: the
            // widest tables compete without being held at 0 or 255.
            for (int half = 0; half < 2; ++half)
            {
                // Up to three far pixels per half, a low value from 0 to 59 and a high one from
                // 150 to 255. A bright half is the mirror image, 255 minus the value.
                const int far = 1 + int(next() % 3), low = int(next() % 60), high = 150 + int(next() % 106);
                const bool bright = next() % 2 != 0;
                int placed = 0;
                for (int y = 0; y < 4; ++y)
                    for (int x = half * 2; x < half * 2 + 2; ++x)
                    {
                        // Each pixel has one chance in three until the number is reached, so the
                        // far ones fall in different places; a half can also end with fewer than
                        // were drawn.
                        const bool isFar = placed < far && next() % 3 == 0;
                        placed += isFar ? 1 : 0;
                        for (int c = 0; c < 3; ++c)
                        {
                            const int v = std::clamp((isFar ? high : low) + noise(3), 0, 255);
                            rgba[(y * 4 + x) * 4 + c] = uint8_t(bright ? 255 - v : v);
                        }
                    }
            }
        }
        uint8_t block[8];
        CompressLevel(kSubstanceFormatETC1, rgba, 4, 4, block);
        // The two lowest bits of byte 3 say whether the second colour is stored as a difference
        // and whether the halves lie on top of each other. Both must be 0, since the code below
        // reads two separate 4-bit colours and takes the halves as left and right.
        ASSERT_EQ(block[3] & 3, 0) << "individual, not flipped";
        uint8_t decoded[16 * 4];
        ASSERT_TRUE(DecompressImageToRGBA32(block, 4, 4, kTexFormatETC_RGB4, decoded, 4, 4));
        for (int half = 0; half < 2; ++half)
        {
            // The upper four bits of bytes 0 to 2 hold the left half's colour, the lower four the
            // right half's. Times 17 spreads 0 .. 15 over 0 .. 255, so 7 is 119 and 15 is 255.
            int base[3];
            for (int c = 0; c < 3; ++c)
                base[c] = (half == 0 ? block[c] >> 4 : block[c] & 15) * 17;
            // The base is the half's mean colour in 4 bits: the level 17 k
            // nearest the mean, the upper one on a tie.
            for (int c = 0; c < 3; ++c)
            {
                int sum = 0;
                for (int y = 0; y < 4; ++y)
                    for (int x = half * 2; x < half * 2 + 2; ++x)
                        sum += rgba[(y * 4 + x) * 4 + c];
                int nearest = 0;
                // Compares eight times the level with the sum of the half's eight pixels, which
                // avoids dividing. A sum of 960, a mean of 120, is 8 from 952 (level 7) and 128
                // from 1088 (level 8), so level 7 wins. The "less or equal" lets the upper level
                // win a tie.
                for (int k = 1; k < 16; ++k)
                    if (std::abs(8 * 17 * k - sum) <= std::abs(8 * 17 * nearest - sum))
                        nearest = k;
                EXPECT_EQ(base[c], nearest * 17) << "block " << trial << ", half " << half << ", channel " << c;
            }
            // Byte 3 holds two table numbers of three bits each: the top three are the left half's
            // and the next three the right half's.
            const int chosen = half == 0 ? block[3] >> 5 : (block[3] >> 2) & 7;
            int errors[8];
            // Works out the error of every table for the base the block has. The test asks for the
            // best table and pixel choices given that base; whether another base would have done
            // better is not its question.
            for (int t = 0; t < 8; ++t)
            {
                errors[t] = 0;
                for (int y = 0; y < 4; ++y)
                    for (int x = half * 2; x < half * 2 + 2; ++x)
                    {
                        const uint8_t* px = rgba + (y * 4 + x) * 4;
                        int least = INT_MAX;
                        for (int k = 0; k < 4; ++k)
                        {
                            int d = 0;
                            for (int c = 0; c < 3; ++c)
                            {
                                // Held to 0..255 before it is compared, as the decoder shows it.
                                // With a base of 255 the modifiers 8 and 183 both end at 255, so
                                // large positive ones cost nothing in a bright half.
                                const int v = std::clamp(base[c] + modifiers[t][k], 0, 255);
                                d += (px[c] - v) * (px[c] - v);
                            }
                            least = std::min(least, d);
                        }
                        errors[t] += least;
                        // Only the chosen table can be compared with the decoded picture; for the
                        // others the error sum is all that is needed.
                        if (t != chosen)
                            continue;
                        int d = 0;
                        for (int c = 0; c < 3; ++c)
                            d += (px[c] - decoded[(y * 4 + x) * 4 + c]) * (px[c] - decoded[(y * 4 + x) * 4 + c]);
                        // Compares distances and not colours, because two colours of a table may
                        // lie equally near a pixel and either is right.
                        EXPECT_EQ(d, least) << "block " << trial << ", pixel " << x << ", " << y
                                            << ": the nearest of its table's colours";
                    }
            }
            // Compares the error and not the table's number, so that the kit may pick either of
            // two tables that fit equally well.
            ASSERT_EQ(errors[chosen], *std::min_element(errors, errors + 8))
                << "block " << trial << ", half " << half << ": table " << chosen;
        }
    }
}

// A PVRTC pixel's two modulation bits pick the one of its four weights
// whose colour, as the decoder blends it there, comes nearest the pixel:
// no other choice of those bits brings the decoded image closer. Blocks of
// opaque pixels keep their colours in the opaque mode.
TEST(SubstanceCompress, EachPVRTCPixelTakesTheWeightThatDecodesNearest)
{
    // Opaque pixels, and translucent ones whose colours keep 3 bits of alpha.
    for (const auto& [size, opaque] : {std::pair{8, true}, std::pair{16, true}, std::pair{8, false}})
    {
        SCOPED_TRACE(testing::Message() << size << (opaque ? " opaque" : " translucent"));
        std::vector<uint8_t> rgba(size_t(size * size * 4));
        // The start depends on the size, so the larger picture is not a repeat of the smaller one.
        // The top byte of each step is used.
        uint32_t state = 777u + uint32_t(size);
        for (size_t i = 0; i < rgba.size(); ++i)
        {
            state = state * 1664525u + 1013904223u;
            rgba[i] = i % 4 == 3 && opaque ? 255 : uint8_t(state >> 24);
        }
        std::vector<uint8_t> block(LevelBytes(kSubstanceFormatPVRTC4, size, size));
        CompressLevel(kSubstanceFormatPVRTC4, rgba.data(), size, size, block.data());
        // Squared error of the whole decoded picture. In PVRTC the colours of neighbouring blocks
        // flow into each pixel, so the decoder has to see all blocks, even when only one pixel's
        // bits have changed.
        const auto error = [&](const std::vector<uint8_t>& blocks)
        {
            std::vector<uint8_t> decoded(rgba.size());
            EXPECT_TRUE(DecompressImageToRGBA32(blocks.data(), size, size, kTexFormatPVRTC_RGBA4, decoded.data(), size,
                                                size));
            long sum = 0;
            for (size_t i = 0; i < rgba.size(); ++i)
                sum += long(rgba[i] - decoded[i]) * long(rgba[i] - decoded[i]);
            return sum;
        };
        for (size_t b = 0; b < block.size() / 8; ++b)
        {
            uint32_t colours;
            // A block is eight bytes: 32 bits of modulation, two per pixel, and then 32 bits with
            // the two colours. Each colour has 16 bits, and the top one of each says that it is
            // opaque, hence the mask 0x80008000.
            std::memcpy(&colours, &block[b * 8 + 4], 4);
            if (opaque)
            {
                EXPECT_EQ(colours & 0x80008000u, 0x80008000u) << "block " << b << ": both colours in the opaque mode";
            }
        }
        const long best = error(block);
        // Goes through each pixel of every block and tries the three other values of its two bits.
        // For 8 x 8 that is 4 * 16 * 3 = 192 pictures to decode, for 16 x 16 it is 768.
        for (size_t b = 0; b < block.size() / 8; ++b)
            for (int p = 0; p < 16; ++p)
                for (uint8_t m = 1; m < 4; ++m)
                {
                    // Starts from the kit's blocks each time, so one pixel differs at a time.
                    // Toggling with 1, 2 and 3 reaches each other value: 01 becomes 00, 11 and 10.
                    std::vector<uint8_t> other = block;
                    uint32_t modulation;
                    std::memcpy(&modulation, &other[b * 8], 4);
                    modulation ^= uint32_t(m) << (2 * p);
                    std::memcpy(&other[b * 8], &modulation, 4);
                    // Equal is allowed, since two weights can decode to colours equally far from
                    // the pixel.
                    ASSERT_GE(error(other), best) << "block " << b << ", pixel " << p;
                }
    }
    // Translucent pixels: colours with 3 bits of alpha.
    std::vector<uint8_t> half(8 * 8 * 4, 128);
    std::vector<uint8_t> block(LevelBytes(kSubstanceFormatPVRTC4, 8, 8));
    // An alpha of 128 throughout has to clear the top bit of both colours in every block, the
    // opposite of the opaque pictures above.
    CompressLevel(kSubstanceFormatPVRTC4, half.data(), 8, 8, block.data());
    for (size_t b = 0; b < block.size() / 8; ++b)
    {
        uint32_t colours;
        std::memcpy(&colours, &block[b * 8 + 4], 4);
        EXPECT_EQ(colours & 0x80008000u, 0u) << "block " << b;
    }
}

// A PVRTC block's two colours come from its own sixteen pixels only: over a
// hard edge between blocks, each block's colours are those of a flat image
// of its side's grey.
TEST(SubstanceCompress, EachPVRTCBlockTakesItsColoursFromItsOwnPixels)
{
    // Compresses an 8 x 8 grey picture and returns only the colour half of each of its four
    // blocks. The modulation half is left out, as it may differ near an edge.
    const auto colourWords = [](const std::function<uint8_t(int, int)>& grey)
    {
        std::vector<uint8_t> rgba(8 * 8 * 4);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
            {
                uint8_t* p = &rgba[size_t(y * 8 + x) * 4];
                p[0] = p[1] = p[2] = grey(x, y);
                p[3] = 255;
            }
        std::vector<uint8_t> blocks(LevelBytes(kSubstanceFormatPVRTC4, 8, 8));
        CompressLevel(kSubstanceFormatPVRTC4, rgba.data(), 8, 8, blocks.data());
        std::vector<uint32_t> words(blocks.size() / 8);
        for (size_t b = 0; b < words.size(); ++b)
            std::memcpy(&words[b], &blocks[b * 8 + 4], 4);
        return words;
    };
    // A flat picture has one grey in every block, so the first word stands for all four.
    const uint32_t dark = colourWords([](int, int) { return uint8_t(100); })[0];
    const uint32_t light = colourWords([](int, int) { return uint8_t(200); })[0];
    // If the two greys gave the same word, the counts below could not tell one side from the
    // other.
    ASSERT_NE(dark, light);
    const std::pair<const char*, std::function<uint8_t(int, int)>> edges[] = {
        {"across the rows", [](int, int y) { return uint8_t(y < 4 ? 100 : 200); }},
        {"across the columns", [](int x, int) { return uint8_t(x < 4 ? 100 : 200); }},
    };
    for (const auto& [what, grey] : edges)
    {
        const std::vector<uint32_t> words = colourWords(grey);
        ASSERT_EQ(words.size(), 4u) << what;
        // The edge runs between blocks, so two lie wholly on each side. They are counted and not
        // looked up by position, because PVRTC does not store its blocks row by row. A block that
        // took in pixels across the edge would match neither word.
        EXPECT_EQ(std::count(words.begin(), words.end(), dark), 2) << what;
        EXPECT_EQ(std::count(words.begin(), words.end(), light), 2) << what;
    }
}

TEST_F(SubstanceKit, ConstantInputLeavesTheDescriptorsAndFixesTheSize)
{
    Push(SamplePackage(4));
    // 2^3 by 2^2, so 8 x 4. It replaces the sample's 16 x 16, and the unequal sides show that both
    // components are used.
    const int32_t size[4] = {3, 2, 0, 0};
    EXPECT_EQ(substanceLinkerHandleSetConstantInput(nullptr, 1, size), unsigned(kSubstanceErrInvalidParam));
    EXPECT_EQ(substanceLinkerHandleSetConstantInput(m_Linker, 1, nullptr), unsigned(kSubstanceErrInvalidParam));
    // Before the link, as it changes what goes into the block. The input is named by its UID here;
    // the engine's calls use an index instead.
    ASSERT_EQ(substanceLinkerHandleSetConstantInput(m_Linker, 1, size), 0u);
    EXPECT_EQ(substanceLinkerHandleSetConstantInput(m_Linker, 42, size), unsigned(kSubstanceErrNotFound));
    unsigned out = Shuffle(10);
    LinkAndInit();
    SubstanceInputDesc desc;
    // The fixed input is gone from the list, so the others move up: the seed is 0, the tint 1, and
    // there is no 2 any more. Callers that keep indices have to ask for them again after fixing an
    // input.
    ASSERT_EQ(substanceHandleGetInputDesc(m_Handle, 0, &desc), 0u);
    EXPECT_EQ(desc.uid, 2u) << "the first descriptor is the seed now";
    EXPECT_EQ(substanceHandleGetInputDesc(m_Handle, 2, &desc), unsigned(kSubstanceErrNotFound));
    // The size is read from the delivery and not from the pixels; the fixed value still takes
    // effect though nobody can push it.
    Compute(out);
    EXPECT_EQ(m_Computed[0].width, 8);
    EXPECT_EQ(m_Computed[0].height, 4);
}

TEST_F(SubstanceKit, InputAndOutputPushChecks)
{
    Push(SamplePackage(2));
    unsigned out = Shuffle(10);
    LinkAndInit();
    // Values that would suit the tint. The first push fails on the type alone, 1 for an input of
    // type 2, and the second on the index, as the sample's inputs end at 2.
    const float v[4] = {1, 1, 1, 0};
    EXPECT_EQ(substanceHandlePushSetInput(m_Handle, 0, 2, 1, v, nullptr), unsigned(kSubstanceErrInvalidParam))
        << "type code differs";
    EXPECT_EQ(substanceHandlePushSetInput(m_Handle, 0, 3, 2, v, nullptr), unsigned(kSubstanceErrNotFound));
    EXPECT_EQ(substanceHandlePushSetInput(m_Handle, kSubstancePushHint, 2, 2, nullptr, nullptr), 0u);
    unsigned plain = 10; // a selected output is computable as it is
    EXPECT_EQ(substanceHandlePushOutputs(m_Handle, kSubstancePushOutputs, &plain, 1, nullptr), 0u);
    unsigned unknown = 500;
    EXPECT_EQ(substanceHandlePushOutputs(m_Handle, kSubstancePushOutputs, &unknown, 1, nullptr),
              unsigned(kSubstanceErrNotFound));
    // Its value is never looked at; any pointer that is not null is refused in the reserved place.
    const int reserved = 0;
    const struct
    {
        const char* what;
        SubstanceHandle* handle;
        unsigned flags;
        const unsigned* uids;
        unsigned count;
        const void* reserved;
    } refused[] = {
        {"no handle", nullptr, kSubstancePushOutputs, &plain, 1, nullptr},
        {"no UIDs to count", m_Handle, kSubstancePushOutputs, nullptr, 1, nullptr},
        {"reserved given", m_Handle, kSubstancePushOutputs, &plain, 1, &reserved},
        {"neither outputs nor their hint", m_Handle, 0, &plain, 1, nullptr},
        {"a hint alone", m_Handle, kSubstancePushHint, &plain, 1, nullptr},
    };
    // None of these may add to the outputs waiting or to the counts. The null UID list is refused
    // for its count of 1; with a count of 0 it is fine, as the next check shows.
    for (const auto& r : refused)
        EXPECT_EQ(substanceHandlePushOutputs(r.handle, r.flags, r.uids, r.count, r.reserved),
                  unsigned(kSubstanceErrInvalidParam))
            << r.what;
    EXPECT_EQ(substanceHandlePushOutputs(m_Handle, kSubstancePushOutputs, nullptr, 0, nullptr), 0u) << "nothing";
    // Output 10 was pushed further up and is still waiting. After the flush a computation succeeds
    // and has nothing to do.
    EXPECT_EQ(substanceHandleFlush(m_Handle), 0u);
    EXPECT_EQ(substanceHandleCompute(m_Handle, 0), 0u);
    EXPECT_TRUE(m_Computed.empty()) << "the flush dropped the pushed outputs";
    SubstanceHandleStats stats;
    ASSERT_EQ(substanceHandleGetStats(m_Handle, &stats), 0u);
    // Only the accepted hint counts. The refused hint without outputs and the two refused values
    // have left no trace.
    EXPECT_EQ(stats.pushedHints, 1u);
    EXPECT_EQ(stats.pushedValues, 0u);
    (void)out;
}

TEST_F(SubstanceKit, OutputsPushedAsAHintAreAcceptedAndGenerateNothing)
{
    Push(SamplePackage(2));
    Shuffle(10);
    LinkAndInit();
    unsigned uid = 10;
    m_Computed.clear();
    // The hint flag is accepted together with the outputs flag; alone it would be refused. The
    // computation then succeeds without delivering anything, and the count of computed outputs
    // stays 0.
    EXPECT_EQ(substanceHandlePushOutputs(m_Handle, kSubstancePushOutputs | kSubstancePushHint, &uid, 1, nullptr), 0u);
    EXPECT_EQ(substanceHandleCompute(m_Handle, 0), 0u);
    EXPECT_TRUE(m_Computed.empty()) << "a hint asks for nothing to be generated";
    SubstanceHandleStats stats;
    ASSERT_EQ(substanceHandleGetStats(m_Handle, &stats), 0u);
    EXPECT_EQ(stats.pushedHints, 1u);
    EXPECT_EQ(stats.computedOutputs, 0u);
}

TEST_F(SubstanceKit, MemoryBudgetBelowTheOutputFailsTheComputation)
{
    Push(SamplePackage(4));
    unsigned out = Shuffle(10);
    LinkAndInit();
    SubstanceHardResources res{};
    // One processor has to be given, or the resources are refused, as the end of the test shows.
    // The budget of 1 is too small for any output.
    res.processors[0] = 1;
    res.memoryBudget = 1;
    ASSERT_EQ(substanceHandleSetHardResources(m_Handle, &res), 0u);
    ASSERT_EQ(substanceHandleApplyHardResources(m_Handle), 0u);
    // The push itself succeeds; the budget is looked at only when the output is computed.
    EXPECT_EQ(substanceHandlePushOutputs(m_Handle, kSubstancePushOutputs, &out, 1, nullptr), 0u);
    EXPECT_EQ(substanceHandleCompute(m_Handle, 0), unsigned(kSubstanceErrMemory));
    EXPECT_TRUE(m_Computed.empty());
    // 0 is not a budget of nothing: the same output computes with it. Set and apply are two calls,
    // and both are made again for the change.
    res.memoryBudget = 0;
    ASSERT_EQ(substanceHandleSetHardResources(m_Handle, &res), 0u);
    ASSERT_EQ(substanceHandleApplyHardResources(m_Handle), 0u);
    // Compute expects exactly one delivery, so the output that failed above must not arrive as a
    // second one.
    Compute(out);
    SubstanceHardResources none{};
    // Differs from the resources just accepted only in that no processor is given, so that is what
    // is refused.
    EXPECT_EQ(substanceHandleSetHardResources(m_Handle, &none), unsigned(kSubstanceErrInvalidParam));
}

// An allocator with no memory to give fails the computation with Memory;
// no output arrives.
TEST_F(SubstanceKit, AnAllocatorWithoutMemoryFailsTheComputation)
{
    Push(SamplePackage(2));
    const unsigned out = Shuffle(10);
    // Linked by hand, because LinkAndInit would open the block in the fixture's engine, whose
    // allocator has memory.
    const void* block = nullptr;
    size_t size = 0;
    ASSERT_EQ(substanceLinkerHandleLink(m_Linker, &block, &size), 0u);
    // A lambda without captures turns into the plain function pointer the engine wants. With
    // nothing ever allocated, the release function has nothing to do.
    const SubstanceCallbacks empty{&OnOutput, [](size_t, size_t) -> void* { return nullptr; }, &std::free};
    SubstanceContext* context = nullptr;
    ASSERT_EQ(substanceContextInit(&context, &empty), 0u);
    SubstanceHandle* handle = nullptr;
    ASSERT_EQ(substanceHandleInit(&handle, context, block, size, nullptr), 0u);
    m_Computed.clear();
    ASSERT_EQ(substanceHandlePushOutputs(handle, kSubstancePushOutputs, &out, 1, nullptr), 0u);
    EXPECT_EQ(substanceHandleCompute(handle, 0), unsigned(kSubstanceErrMemory));
    EXPECT_TRUE(m_Computed.empty());
    substanceHandleRelease(handle);
    substanceContextRelease(context);
}

TEST_F(SubstanceKit, EngineRefusesDamagedBlocksAndTakesARecordedSize)
{
    Push(SamplePackage(2));
    m_ShuffledUid = Shuffle(10);
    const void* block = nullptr;
    size_t size = 0;
    ASSERT_EQ(substanceLinkerHandleLink(m_Linker, &block, &size), 0u);
    // A copy to damage; the block the linker returned stays as it is.
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(block), static_cast<const uint8_t*>(block) + size);
    SubstanceHandle* h = nullptr;
    // Starts at 1, because a size of 0 does not mean an empty block: it tells the engine to take
    // the size from the header, as the check after the loop does.
    for (size_t n = 1; n < bytes.size(); ++n)
    {
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(n)); // nothing past n to read
        EXPECT_EQ(substanceHandleInit(&h, m_Engine, cut.data(), n, nullptr), unsigned(kSubstanceErrBadData)) << n;
        EXPECT_EQ(h, nullptr);
    }
    ASSERT_EQ(substanceHandleInit(&h, m_Engine, bytes.data(), 0, nullptr), 0u) << "size 0 reads the header's";
    substanceHandleRelease(h);
    h = nullptr;
    // The header's tag "VSBL" and version 1, the size kept.
    const std::pair<const char*, size_t> header[] = {{"tag", 0}, {"tag's last letter", 3}, {"version", 4}};
    for (const auto& [what, offset] : header)
    {
        std::vector<uint8_t> damaged = bytes;
        // Changes one bit: version 1 becomes 3, and a letter of the tag becomes another. The size
        // in the header is still right, so only the changed field can be the reason.
        damaged[offset] ^= 0x02;
        EXPECT_EQ(substanceHandleInit(&h, m_Engine, damaged.data(), damaged.size(), nullptr),
                  unsigned(kSubstanceErrBadData))
            << what;
        EXPECT_EQ(h, nullptr);
    }
    // A graph whose name runs past the block, the block's size kept.
    std::vector<uint8_t> damagedGraph = bytes;
    const char name[] = "sample";
    // Finds the graph's name by its letters, so the test need not know how long the parts before
    // it are. The iterator points at the "s", with the 16-bit length in the two bytes before.
    const auto at = std::search(damagedGraph.begin(), damagedGraph.end(), name, name + 6);
    ASSERT_NE(at, damagedGraph.end());
    ASSERT_EQ(at[-2] | at[-1] << 8, 6) << "the name's length before it";
    // A length of 65535, far more than the block has left. The reader has to compare it with the
    // bytes remaining before it takes the name.
    at[-2] = at[-1] = 0xff;
    EXPECT_EQ(substanceHandleInit(&h, m_Engine, damagedGraph.data(), damagedGraph.size(), nullptr),
              unsigned(kSubstanceErrBadData));
    EXPECT_EQ(h, nullptr);
    // An input's fixed flag (after its name and four defaults) is 0 or 1.
    std::vector<uint8_t> damagedInput = bytes;
    const char inputName[] = "$outputsize";
    const auto input = std::search(damagedInput.begin(), damagedInput.end(), inputName, inputName + 11);
    ASSERT_NE(input, damagedInput.end());
    // Past the 11 letters of the name and four defaults of 4 bytes each. The check after it makes
    // sure that this is a flag before it is overwritten.
    uint8_t& fixed = input[11 + 16];
    ASSERT_LE(fixed, 1);
    fixed = 2;
    EXPECT_EQ(substanceHandleInit(&h, m_Engine, damagedInput.data(), damagedInput.size(), nullptr),
              unsigned(kSubstanceErrBadData))
        << "fixed flag 2";
    EXPECT_EQ(h, nullptr);
    // The recomposed output's record: UID, format, mip count, four channels
    // (source UID, channel, two levels) and the levels flag.
    struct Field
    {
        // A 32-bit value to write at an offset from the start of the output's record.
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // The first three fields of the record, UID, format 0 and one level. Twelve bytes together are
    // searched for, as the UID alone could also turn up elsewhere in the block.
    uint8_t head[12];
    const uint32_t shuffledUid = m_ShuffledUid, format = 0, mips = 1;
    std::memcpy(head, &shuffledUid, 4);
    std::memcpy(head + 4, &format, 4);
    std::memcpy(head + 8, &mips, 4);
    const auto record = std::search(bytes.begin(), bytes.end(), head, head + 12);
    ASSERT_NE(record, bytes.end());
    float nan = std::nanf("");
    uint32_t nanBits;
    std::memcpy(&nanBits, &nan, 4);
    // The channels start at 12 and take 16 bytes each: source, channel, low and high level. So 16
    // is the first channel's channel number, 20 its low level, 60 the fourth one's source and 76
    // the flag after all four.
    const Field fields[] = {
        {"a format the kit does not make", 4, 5},
        {"more levels than any chain", 8, 17},
        {"a source channel past alpha", 16, 4},
        {"a level that is not a number", 20, nanBits},
        {"a source that is no output", 12 + 16 * 3, 999},
        {"a levels flag past 1", 12 + 64, 2},
    };
    for (const Field& f : fields)
    {
        std::vector<uint8_t> damaged = bytes;
        // The offset is worked out from the position in `bytes`, since the iterator does not
        // belong to the copy.
        std::memcpy(&damaged[size_t(record - bytes.begin()) + f.offset], &f.value, 4);
        EXPECT_EQ(substanceHandleInit(&h, m_Engine, damaged.data(), damaged.size(), nullptr),
                  unsigned(kSubstanceErrBadData))
            << f.what;
    }
    // The same fields with values just inside what is allowed. They show that the offsets are
    // right and that the refusals above are about the values, not about the bytes having been
    // touched.
    const Field kept[] = {{"16 levels", 8, 16}, {"the levels flag set", 12 + 64, 1}, {"DXT5", 4, 17}};
    for (const Field& f : kept)
    {
        std::vector<uint8_t> changed = bytes;
        std::memcpy(&changed[size_t(record - bytes.begin()) + f.offset], &f.value, 4);
        ASSERT_EQ(substanceHandleInit(&h, m_Engine, changed.data(), changed.size(), nullptr), 0u) << f.what;
        substanceHandleRelease(h);
        h = nullptr;
    }
    bytes[bytes.size() - 1] ^= 0x40; // the plain output's UID
    EXPECT_EQ(substanceHandleInit(&h, m_Engine, bytes.data(), bytes.size(), nullptr), unsigned(kSubstanceErrBadData));
}

// Each call, given one missing pointer, a stray option or a flag it does not
// know while every other argument is good, refuses with InvalidParam and
// leaves the handles it was given working.
TEST_F(SubstanceKit, EveryCallRefusesAMissingPointerOrStrayArgumentAlone)
{
    // The package is kept, as two of the cases push it again with another argument missing.
    const std::vector<uint8_t> package = SamplePackage();
    Push(package);
    const unsigned out = Shuffle(10);
    const void* block = nullptr;
    size_t size = 0;
    ASSERT_EQ(substanceLinkerHandleLink(m_Linker, &block, &size), 0u);
    ASSERT_EQ(substanceHandleInit(&m_Handle, m_Engine, block, size, nullptr), 0u);

    // Each has two of the three functions. The output function is the one that may be left out, so
    // it has no case here.
    const SubstanceCallbacks noAllocate{&OnOutput, nullptr, &std::free}, noRelease{&OnOutput, &Allocate, nullptr};
    // The pointers that refused calls might have filled. They start as null and are checked after
    // the loop.
    SubstanceContext* engine = nullptr;
    SubstanceLinkerContext* linker = nullptr;
    SubstanceHandle* handle = nullptr;
    SubstanceLinkerHandle* linkerHandle = nullptr;
    SubstanceInputDesc desc{};
    SubstanceHandleStats stats{};
    SubstanceShuffleRecord record{};
    for (unsigned c = 0; c < 4; ++c)
        record.channels[c] = {10, c, 0.0f, 1.0f};
    // The good record with one field changed, so the flag is all that can be refused in it.
    SubstanceShuffleRecord levelsPastOne = record;
    levelsPastOne.levelsFlag = 2;
    const int32_t values[4] = {1, 1, 0, 0};
    // Only its address is used, wherever a call takes a pointer that has to be null.
    const int option = 0;
    const void* linked = nullptr;
    size_t linkedSize = 0;
    unsigned uid = 0;
    // Every case expects the same code, so each has to have a single fault; with two, a missing
    // check for one would be hidden by the other. The calls are wrapped in functions so that they
    // run one by one in the loop below, under their own names.
    const std::pair<const char*, std::function<unsigned()>> cases[] = {
        {"engine context, nowhere to put it",
         [&]
         {
             const SubstanceCallbacks good{&OnOutput, &Allocate, &std::free};
             return substanceContextInit(nullptr, &good);
         }},
        {"engine context, no callbacks", [&] { return substanceContextInit(&engine, nullptr); }},
        {"engine context, no allocator", [&] { return substanceContextInit(&engine, &noAllocate); }},
        {"engine context, no release", [&] { return substanceContextInit(&engine, &noRelease); }},
        {"engine context release, none", [] { return substanceContextRelease(nullptr); }},
        {"handle, nowhere to put it", [&] { return substanceHandleInit(nullptr, m_Engine, block, size, nullptr); }},
        {"handle, no context", [&] { return substanceHandleInit(&handle, nullptr, block, size, nullptr); }},
        {"handle, no block", [&] { return substanceHandleInit(&handle, m_Engine, nullptr, size, nullptr); }},
        {"handle, options", [&] { return substanceHandleInit(&handle, m_Engine, block, size, &option); }},
        {"handle release, none", [] { return substanceHandleRelease(nullptr); }},
        {"input description, no handle", [&] { return substanceHandleGetInputDesc(nullptr, 0, &desc); }},
        {"input description, nowhere to put it", [&] { return substanceHandleGetInputDesc(m_Handle, 0, nullptr); }},
        {"input, no handle", [&] { return substanceHandlePushSetInput(nullptr, 0, 0, 8, values, nullptr); }},
        {"input, hint data", [&] { return substanceHandlePushSetInput(m_Handle, 0, 0, 8, values, &option); }},
        {"input value, none", [&] { return substanceHandlePushSetInput(m_Handle, 0, 0, 8, nullptr, nullptr); }},
        {"input, unknown flags", [&] { return substanceHandlePushSetInput(m_Handle, 1, 0, 8, values, nullptr); }},
        {"outputs, no handle", [&] { return substanceHandlePushOutputs(nullptr, kSubstancePushOutputs, &out, 1, nullptr); }},
        {"outputs, a count without UIDs",
         [&] { return substanceHandlePushOutputs(m_Handle, kSubstancePushOutputs, nullptr, 1, nullptr); }},
        {"outputs, reserved", [&] { return substanceHandlePushOutputs(m_Handle, kSubstancePushOutputs, &out, 1, &option); }},
        {"compute, no handle", [] { return substanceHandleCompute(nullptr, 0); }},
        {"compute, unknown flags", [&] { return substanceHandleCompute(m_Handle, 1); }},
        {"flush, no handle", [] { return substanceHandleFlush(nullptr); }},
        {"apply resources, no handle", [] { return substanceHandleApplyHardResources(nullptr); }},
        {"statistics, no handle", [&] { return substanceHandleGetStats(nullptr, &stats); }},
        {"statistics, nowhere to put them", [&] { return substanceHandleGetStats(m_Handle, nullptr); }},
        {"linker context, nowhere to put it",
         [] { return substanceLinkerContextInit(nullptr, kSubstanceApiVersion, kSubstanceTargetRGBA8); }},
        {"linker context release, none", [] { return substanceLinkerContextRelease(nullptr); }},
        {"callback, no context",
         [] { return substanceLinkerContextSetCallback(nullptr, kSubstanceCallbackUIDCollision, nullptr); }},
        {"linker handle, no context", [&] { return substanceLinkerHandleInit(&linkerHandle, nullptr); }},
        {"package, no handle", [&] { return substanceLinkerHandlePushAssemblyMemory(nullptr, package.data(), unsigned(package.size())); }},
        {"package, no bytes", [&] { return substanceLinkerHandlePushAssemblyMemory(m_Linker, nullptr, unsigned(package.size())); }},
        {"shuffle, no handle", [&] { return substanceLinkerHandleCreateShuffledOutput(nullptr, &uid, 0, 0, 2, &record); }},
        {"shuffle, nowhere to put the UID", [&] { return substanceLinkerHandleCreateShuffledOutput(m_Linker, nullptr, 0, 0, 2, &record); }},
        {"shuffle, no record", [&] { return substanceLinkerHandleCreateShuffledOutput(m_Linker, &uid, 0, 0, 2, nullptr); }},
        {"shuffle, levels flag past 1",
         [&] { return substanceLinkerHandleCreateShuffledOutput(m_Linker, &uid, 0, 0, 2, &levelsPastOne); }},
        {"shuffle, 17 levels", [&] { return substanceLinkerHandleCreateShuffledOutput(m_Linker, &uid, 0, 17, 2, &record); }},
        {"select, no handle", [] { return substanceLinkerHandleSelectOutputs(nullptr, kSubstanceSelectOne, 10); }},
        {"select, unknown mode", [&] { return substanceLinkerHandleSelectOutputs(m_Linker, 7, 10); }},
        {"link, no handle", [&] { return substanceLinkerHandleLink(nullptr, &linked, &linkedSize); }},
        {"link, nowhere to put the block", [&] { return substanceLinkerHandleLink(m_Linker, nullptr, &linkedSize); }},
        {"link, nowhere to put the size", [&] { return substanceLinkerHandleLink(m_Linker, &linked, nullptr); }},
    };
    // No case may stop the others, hence EXPECT; the text tells which call answered differently.
    for (const auto& [what, call] : cases)
        EXPECT_EQ(call(), unsigned(kSubstanceErrInvalidParam)) << what;
    EXPECT_EQ(engine, nullptr);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(linkerHandle, nullptr);

    // What the refusals were given still works, and the good forms pass.
    EXPECT_EQ(substanceHandlePushSetInput(m_Handle, 0, 0, 8, values, nullptr), 0u);
    EXPECT_EQ(substanceHandlePushOutputs(m_Handle, kSubstancePushOutputs, nullptr, 0, nullptr), 0u)
        << "no UIDs with a count of 0";
    // The value pushed just above is {1, 1}, so 2^1 by 2^1. It shows that the good push took
    // effect and that none of the refused ones did.
    EXPECT_EQ(Compute(out).size(), size_t(2 * 2 * 4)) << "the size pushed: 2 x 2";
    EXPECT_EQ(substanceHandleGetInputDesc(m_Handle, 0, &desc), 0u);
    EXPECT_EQ(desc.type, 8u);
    EXPECT_EQ(substanceHandleGetStats(m_Handle, &stats), 0u);
    EXPECT_EQ(substanceHandleFlush(m_Handle), 0u);
    EXPECT_EQ(substanceHandleApplyHardResources(m_Handle), 0u);
    // The linker links again after all its refusals, and its state still has the package and the
    // selection.
    EXPECT_EQ(substanceLinkerHandleLink(m_Linker, &linked, &linkedSize), 0u);
    ASSERT_EQ(substanceLinkerContextInit(&linker, kSubstanceApiVersion, kSubstanceTargetRGBA8), 0u);
    EXPECT_EQ(substanceLinkerContextRelease(linker), 0u);
}

// Every output's pixels come from the allocator the context was given, in
// one block of the output's size, 16-byte aligned.
TEST_F(SubstanceKit, OutputPixelsComeFromTheContextsAllocatorSixteenByteAligned)
{
    Push(SamplePackage(3));
    // A full chain for the first and one level for the second, so that the two outputs need blocks
    // of different sizes.
    const unsigned diffuse = Shuffle(10, 0);
    const unsigned normal = Shuffle(11, 1);
    LinkAndInit();
    // Emptied after the set-up calls, so that only what this computation asks for is compared.
    g_Allocations.clear();
    m_Computed.clear();
    const unsigned uids[] = {diffuse, normal};
    // Both outputs in one push, which Compute cannot do, as it expects a single delivery.
    ASSERT_EQ(substanceHandlePushOutputs(m_Handle, kSubstancePushOutputs, uids, 2, nullptr), 0u);
    ASSERT_EQ(substanceHandleCompute(m_Handle, 0), 0u);
    ASSERT_EQ(m_Computed.size(), 2u);
    // The chain of 8 x 8 has 85 pixels and takes 340 bytes, the single level 64 pixels and 256
    // bytes. The comparison also fixes the order, the one the UIDs were pushed in, and that no
    // other memory is asked for through this allocator.
    const std::vector<std::pair<size_t, size_t>> expected = {{(64 + 16 + 4 + 1) * 4, 16}, {64 * 4, 16}};
    EXPECT_EQ(g_Allocations, expected) << "an 8 x 8 chain of 4 levels, then one level";
}

// An input's fixed flag past 1 is refused where it is read, also when the
// bytes after it would read as the rest of a graph without its values.
TEST_F(SubstanceKit, AFixedFlagPastOneIsRefusedWhateverFollowsIt)
{
    // A graph with one input, one node and one output, so that little follows the flag and the
    // effect of the damage is easy to follow.
    Package p;
    Graph g;
    g.name = "one";
    g.inputs = {OutputSizeInput(1, 1)};
    g.nodes = {NodeDef{}};
    g.outputs = {{30, 0, "o"}};
    p.graphs = {g};
    Push(WritePackage(p));
    Shuffle(30);
    const void* block = nullptr;
    size_t size = 0;
    ASSERT_EQ(substanceLinkerHandleLink(m_Linker, &block, &size), 0u);
    const std::vector<uint8_t> bytes(static_cast<const uint8_t*>(block), static_cast<const uint8_t*>(block) + size);
    const char inputName[] = "$outputsize";
    const auto name = std::search(bytes.begin(), bytes.end(), inputName, inputName + 11);
    ASSERT_NE(name, bytes.end());
    // The flag follows the name and four defaults; four values follow it.
    const size_t flag = size_t(name - bytes.begin()) + 11 + 16;
    // 0 means the input is not fixed and can still be pushed.
    ASSERT_EQ(bytes[flag], 0);
    // Opens a changed block and returns the code. The header stores the block's size at byte 8,
    // and it is written anew here: without that, a block made shorter would be refused for its
    // size and never get as far as the flag.
    const auto init = [&](std::vector<uint8_t> b)
    {
        const uint32_t total = uint32_t(b.size());
        std::memcpy(&b[8], &total, 4);
        SubstanceHandle* h = nullptr;
        const unsigned code = substanceHandleInit(&h, m_Engine, b.data(), b.size(), nullptr);
        // An accepted block gives a handle that only this function knows, so it is released here.
        if (h != nullptr)
            substanceHandleRelease(h);
        return code;
    };
    std::vector<uint8_t> fixed = bytes;
    // The same byte set to 1, with its values in place, is accepted. This shows that the offset is
    // right and that it is the 2 that gets refused below.
    fixed[flag] = 1;
    EXPECT_EQ(init(fixed), 0u) << "a fixed input";
    std::vector<uint8_t> past = bytes;
    past[flag] = 2;
    // Removes the 16 bytes of the four values after the flag. What is left would read well for a
    // reader that takes values only when the flag is 1, so the flag has to be checked for itself.
    past.erase(past.begin() + std::ptrdiff_t(flag) + 1, past.begin() + std::ptrdiff_t(flag) + 17);
    EXPECT_EQ(init(past), unsigned(kSubstanceErrBadData)) << "flag 2, no values after it";
}

// A linked block holds from one graph up to the limit, the count right after
// its 12-byte header.
TEST_F(SubstanceKit, ABlockWithoutGraphsOrPastTheirLimitIsRefused)
{
    // The sample's block is valid, and each case below changes one number in a copy of it.
    Push(SamplePackage(2));
    Shuffle(10);
    const void* block = nullptr;
    size_t size = 0;
    ASSERT_EQ(substanceLinkerHandleLink(m_Linker, &block, &size), 0u);
    const std::vector<uint8_t> bytes(static_cast<const uint8_t*>(block), static_cast<const uint8_t*>(block) + size);
    const auto patched = [&](size_t offset, uint32_t value)
    {
        std::vector<uint8_t> b = bytes;
        std::memcpy(&b[offset], &value, 4);
        return b;
    };
    // The size in the header is set to 12 and the block is cut to match, so the header agrees with
    // itself and only the missing graph count is wrong.
    std::vector<uint8_t> headerOnly = patched(8, 12);
    headerOnly.resize(12);
    // The count stands at byte 12, right behind the header. 0 and 65 lie just outside what is
    // allowed, while the rest of the block still describes one good graph.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"the header alone", headerOnly},
        {"no graphs", patched(12, 0)},
        {"graphs past the limit", patched(12, kMaxGraphs + 1)},
    };
    for (const auto& [what, b] : cases)
    {
        SubstanceHandle* h = nullptr;
        EXPECT_EQ(substanceHandleInit(&h, m_Engine, b.data(), b.size(), nullptr), unsigned(kSubstanceErrBadData)) << what;
        EXPECT_EQ(h, nullptr) << what;
    }
    // Reads the number from the untouched block to confirm that byte 12 is indeed the graph count,
    // without which the two patched cases would prove nothing.
    uint32_t count = 0;
    std::memcpy(&count, &bytes[12], 4);
    EXPECT_EQ(count, 1u) << "the sample's one graph";
}
} // namespace
