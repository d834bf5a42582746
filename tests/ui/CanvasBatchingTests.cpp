// Canvas batch building over instructions made by hand: which elements the
// gather keeps, the depth sort and its grid, the batch and sub-batch merge
// and the per-draw properties.
#include "Runtime/shaders/ShaderPropertyBlock.h"
#include "tests/ui/CanvasDrawTestSupport.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace canvas_draw_test;
using UI::CanvasBatchData;
using UI::CanvasDrawEntry;
using UI::CanvasRenderElement;

namespace
{
// Gives each test two materials and a 100 by 100 quad at the origin, and runs the build steps in
// one thread, without the job queue.
class CanvasBatchingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        material = NewObject<Material>();
        other = NewObject<Material>();
        quad = MakeQuadMesh(0, 0, 100, 100);
    }
    void TearDown() override
    {
        DestroySingleObject(quad);
        DestroySingleObject(other);
        DestroySingleObject(material);
    }

    // Gather, sort and batch, as the jobs run them.
    uint32_t Build(InstructionSet& set, CanvasBatchData& data, dynamic_array<CanvasDrawEntry>& entries,
                   float groupAlpha = 1.0f)
    {
        // The elements live only for this call. What a test can look at afterwards is in data and
        // entries.
        dynamic_array<CanvasRenderElement> elements(kMemTempAlloc);
        // With false as the last argument the gather's elements are not released here. The test
        // that passes true gets a mesh reference with each valid element and has to give it back.
        const uint32_t n = UI::GatherCanvasElements(set.data(), set.size(), elements, false);
        UI::CanvasDepthGrid* grid = UI::CreateCanvasDepthGrid();
        UI::SortCanvasElements(*grid, elements.data(), n);
        UI::DestroyCanvasDepthGrid(grid);
        // Only the batches and the used count are reset. The sub-batch records stay in data, so a
        // further build can take them up again.
        data.batches.clear();
        data.usedSubBatches = 0;
        // The batch colour is white with the group alpha as its alpha, so it changes only the
        // alpha of the draw entries.
        UI::BuildCanvasBatches(data, elements.data(), n, ColorRGBA(1, 1, 1, groupAlpha), entries);
        return n;
    }

    Material* material = nullptr;
    Material* other = nullptr;
    Mesh* quad = nullptr;
};

// Returns the depth the sort gave each element, listed in the order the elements were passed in.
// The sort works on a copy and moves its elements about, so each one carries its input position in
// elementIndex to find its way back.
std::vector<int32_t> Depths(const std::vector<CanvasRenderElement>& in)
{
    std::vector<CanvasRenderElement> e = in;
    for (uint32_t i = 0; i < e.size(); ++i)
        e[i].elementIndex = i;
    UI::CanvasDepthGrid* grid = UI::CreateCanvasDepthGrid();
    UI::SortCanvasElements(*grid, e.data(), uint32_t(e.size()));
    UI::DestroyCanvasDepthGrid(grid);
    std::vector<int32_t> depths(e.size());
    // After the sort the position in e is the drawing position, so the depth is stored by
    // elementIndex instead.
    for (const CanvasRenderElement& x : e)
        depths[x.elementIndex] = x.depth;
    return depths;
}

// Returns the input positions in drawing order: a result of {1, 0} means that the second element
// passed in is drawn first. The parameter is a copy, so the caller's elements stay as they were.
std::vector<uint32_t> Order(std::vector<CanvasRenderElement> e)
{
    for (uint32_t i = 0; i < e.size(); ++i)
        e[i].elementIndex = i;
    UI::CanvasDepthGrid* grid = UI::CreateCanvasDepthGrid();
    UI::SortCanvasElements(*grid, e.data(), uint32_t(e.size()));
    UI::DestroyCanvasDepthGrid(grid);
    std::vector<uint32_t> order;
    for (const CanvasRenderElement& x : e)
        order.push_back(x.elementIndex);
    return order;
}
} // namespace

TEST_F(CanvasBatchingTest, TheGatherKeepsOnlyElementsThatWouldDrawSomething)
{
    // Each case starts from an instruction that would draw and spoils one thing about it, so a
    // wrong count points to a single rule. The spoilers are plain function pointers, so their
    // lambdas cannot capture anything.
    struct Case
    {
        const char* name;
        void (*spoil)(UI::CanvasInstruction&);
        uint32_t kept;
    };
    const Case cases[] = {
        {"whole", [](UI::CanvasInstruction&) {}, 1},
        {"zero area",
         [](UI::CanvasInstruction& in)
         {
             // Setting the right edge to the left one leaves a width of 0. The root bounds are
             // worked out from the local bounds, so they have to be updated after the change.
             in.localBounds.m_Max.x = in.localBounds.m_Min.x;
             UI::UpdateInstructionRootBounds(in);
         },
         0},
        {"no mesh",
         [](UI::CanvasInstruction& in)
         {
             // The instruction holds a reference to the mesh data. It is released before the
             // pointer is cleared, as nothing could give it back afterwards.
             in.sharedMesh->Release(kMemVertexData);
             in.sharedMesh = nullptr;
         },
         0},
        {"no vertices", [](UI::CanvasInstruction& in) { in.subMeshes[0].vertexCount = 0; }, 0},
        {"no indices", [](UI::CanvasInstruction& in) { in.subMeshes[0].indexCount = 0; }, 0},
        {"culled", [](UI::CanvasInstruction& in) { in.cull = 1; }, 0},
        {"transparent", [](UI::CanvasInstruction& in) { in.color.a = 0; }, 0},
        {"group alpha 0", [](UI::CanvasInstruction& in) { in.groupAlpha = 0; }, 0},
        {"no material", [](UI::CanvasInstruction& in) { in.materials[0] = 0; }, 0},
        {"no subsets", [](UI::CanvasInstruction& in) { in.subsetCount = 0; }, 0},
        {"placeholder without mesh",
         [](UI::CanvasInstruction& in)
         {
             // This one lacks a mesh, like the case above that is dropped, and its bounds are
             // reset as well. The nested flag alone makes the gather keep it.
             in.nested = 1;
             in.sharedMesh->Release(kMemVertexData);
             in.sharedMesh = nullptr;
             in.localBounds = MinMaxAABB();
             UI::UpdateInstructionRootBounds(in);
         },
         1},
    };
    for (const Case& c : cases)
    {
        // A fresh set for each case keeps one case's damage out of the next.
        InstructionSet set(1);
        FillInstruction(set[0], *quad, material->GetInstanceID());
        c.spoil(set[0]);
        dynamic_array<CanvasRenderElement> out(kMemTempAlloc);
        EXPECT_EQ(UI::GatherCanvasElements(set.data(), 1, out, false), c.kept) << c.name;
    }

    // A destroyed material is not drawn either.
    Material* doomed = NewObject<Material>();
    // The instruction stores the material's ID and not a pointer, so the material can be destroyed
    // after the instruction is filled. The gather then finds an ID that no longer leads to a
    // material.
    InstructionSet set(1);
    FillInstruction(set[0], *quad, doomed->GetInstanceID());
    DestroySingleObject(doomed);
    dynamic_array<CanvasRenderElement> out(kMemTempAlloc);
    EXPECT_EQ(UI::GatherCanvasElements(set.data(), 1, out, false), 0u);
}

TEST_F(CanvasBatchingTest, AtMostFiveSubsetsDrawAndValidElementsHoldTheirMesh)
{
    InstructionSet set(2);
    FillInstruction(set[0], *quad, material->GetInstanceID());
    // Every subset that may draw gets a valid sub-mesh and material, so the limit on the count is
    // the only thing that can drop a subset. The first pass copies subset 0 onto itself.
    for (uint32_t k = 0; k < UI::kMaxCanvasSubsets; ++k)
    {
        set[0].subMeshes[k] = set[0].subMeshes[0];
        set[0].materials[k] = material->GetInstanceID();
    }
    set[0].subsetCount = 7; // as many as a renderer with 7 sub-meshes and materials asks for
    FillInstruction(set[1], *quad, other->GetInstanceID());
    // Counted after both instructions are filled, since both hold the same quad and their own
    // references must not show up in the difference.
    const int32_t before = set[0].sharedMesh->GetRefCount();

    dynamic_array<CanvasRenderElement> out(kMemTempAlloc);
    // The first instruction asks for 7 subsets and gets 5, the second adds 1, which makes 6.
    ASSERT_EQ(UI::GatherCanvasElements(set.data(), 2, out, true), 6u);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(out[i].elementIndex, i) << "renumbered in gathered order";
    EXPECT_EQ(out[5].material, other->GetInstanceID());
    // Both instructions draw the same quad, so all six references land on one count.
    EXPECT_EQ(set[0].sharedMesh->GetRefCount(), before + 6) << "one reference per valid element";
    // The references now belong to the caller. Without these releases the quad's data would
    // outlive the test.
    for (uint32_t i = 0; i < 6; ++i)
        out[i].sharedMesh->Release(kMemVertexData);
}

// MakeElement takes the left, bottom, right and top edges, then the material, then the texture.
// The expected depths are in the order of the elements passed in, not in drawing order.
TEST(CanvasDepthSort, OverlapDecidesDepthAndNonOverlappingLikesShareIt)
{
    // Two like images apart, a third in between (another material): all at 0.
    EXPECT_EQ(Depths({MakeElement(0, 0, 100, 100, 1), MakeElement(200, 0, 300, 100, 2),
                      MakeElement(400, 0, 500, 100, 1)}),
              (std::vector<int32_t>{0, 0, 0}));
    // Over an earlier element with another texture: one deeper, drawn after.
    EXPECT_EQ(Depths({MakeElement(0, 0, 100, 100, 1, 1), MakeElement(50, 50, 150, 150, 1, 2)}),
              (std::vector<int32_t>{0, 1}));
    // The same draw state overlapping batches at the same depth.
    EXPECT_EQ(Depths({MakeElement(0, 0, 100, 100, 1), MakeElement(50, 50, 150, 150, 1)}),
              (std::vector<int32_t>{0, 0}));
    // Touching along an edge is no overlap.
    EXPECT_EQ(Depths({MakeElement(0, 0, 100, 100, 1, 1), MakeElement(100, 0, 200, 100, 1, 2)}),
              (std::vector<int32_t>{0, 0}));
    // Deeper elements stack: each over the one before it.
    EXPECT_EQ(Depths({MakeElement(0, 0, 100, 100, 1, 1), MakeElement(10, 10, 90, 90, 2, 1),
                      MakeElement(20, 20, 80, 80, 1, 1)}),
              (std::vector<int32_t>{0, 1, 2}));
    // Overlap across cells (the second element starts in the first's
    // neighbour cell) is still found.
    EXPECT_EQ(Depths({MakeElement(0, 0, 250, 250, 1, 1), MakeElement(240, 240, 400, 400, 1, 2)}),
              (std::vector<int32_t>{0, 1}));
}

TEST(CanvasDepthSort, PlaceholdersAndNonFlatElementsKeepHierarchyOrder)
{
    // The placeholder and the tilted element both lie within A's rectangle, while B is far from
    // all of them. B's depth therefore cannot come from an overlap.
    CanvasRenderElement nested = MakeElement(0, 0, 10, 10, 0);
    nested.nested = 1;
    CanvasRenderElement tilted = MakeElement(0, 0, 10, 10, 1);
    tilted.flat = 0;
    // A, placeholder, tilted, B: B like A and apart from it, yet never batched
    // with it across the run.
    const std::vector<int32_t> d = Depths({MakeElement(0, 0, 100, 100, 1), nested, tilted,
                                           MakeElement(500, 0, 600, 100, 1)});
    // Without the two elements between them, A and B would share depth 0, as they have the same
    // draw state and do not touch. Here each step of the run goes one deeper, and B starts after
    // it at 3.
    EXPECT_EQ(d, (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST(CanvasDepthSort, EqualDepthsOrderByMaterialThenTextureThenGatheredOrder)
{
    // None of the four overlap, so all have the same depth. Material 3 comes before 5; its two
    // elements share texture 9 and keep their order, 1 then 3. Within material 5, texture 1
    // (element 2) comes before texture 2 (element 0).
    EXPECT_EQ(Order({MakeElement(0, 0, 10, 10, 5, 2), MakeElement(20, 0, 30, 10, 3, 9),
                     MakeElement(40, 0, 50, 10, 5, 1), MakeElement(60, 0, 70, 10, 3, 9)}),
              (std::vector<uint32_t>{1, 3, 2, 0}));
    // Texture IDs compare unsigned.
    EXPECT_EQ(Order({MakeElement(0, 0, 10, 10, 1, 0x80000000u), MakeElement(20, 0, 30, 10, 1, 1)}),
              (std::vector<uint32_t>{1, 0}));
}

// The grid's cells are 120 units: bounds that are huge, infinite or NaN
// must not make the sort walk or allocate cells without end. Such elements
// sort like non-flat ones, alone and in hierarchy order.
TEST(CanvasDepthSort, HugeInfiniteAndNaNBoundsLeaveTheGridBounded)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The case just over the cap covers 65 by 64 cells, 4160 in all. The others cover far more
    // cells or have an edge that cannot be turned into a cell; one bad edge out of four is enough,
    // as in the half infinite and NaN cases.
    const struct
    {
        const char* name;
        float x0, y0, x1, y1;
    } cases[] = {
        {"huge", -1e30f, -1e30f, 1e30f, 1e30f},
        {"wide", -1e9f, 0, 1e9f, 100},
        {"just over the cap", 0, 0, 120.0f * 65, 120.0f * 64},
        {"infinite", -inf, -inf, inf, inf},
        {"half infinite", 0, 0, inf, 100},
        {"NaN", nan, 0, 100, 100},
    };
    for (const auto& c : cases)
    {
        UI::CanvasDepthGrid* grid = UI::CreateCanvasDepthGrid();
        // All three elements have the same draw state, so with ordinary bounds they could share a
        // depth. Different depths below show that the middle one was set apart from both
        // neighbours.
        std::vector<CanvasRenderElement> e = {MakeElement(0, 0, 100, 100, 1), MakeElement(c.x0, c.y0, c.x1, c.y1, 1),
                                              MakeElement(500, 0, 600, 100, 1)};
        for (uint32_t i = 0; i < e.size(); ++i)
            e[i].elementIndex = i;
        const auto start = std::chrono::steady_clock::now();
        UI::SortCanvasElements(*grid, e.data(), uint32_t(e.size()));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The time limit catches a sort that walks the cells of a huge rectangle one by one. An
        // ordinary sort of three elements takes a tiny part of it.
        EXPECT_LT(seconds, 1.0) << c.name;
        // The capacity is checked as well as the time, because a grid could also be allocated
        // quickly and still be far too large. It has to be read before the grid is destroyed.
        EXPECT_LE(UI::GetCanvasDepthGridCapacity(*grid), size_t(4096)) << c.name << ": the grid stays small";
        std::vector<int32_t> depths(3);
        for (const CanvasRenderElement& x : e)
            depths[x.elementIndex] = x.depth;
        EXPECT_EQ(depths, (std::vector<int32_t>{0, 1, 2})) << c.name << ": drawn between its neighbours";
        UI::DestroyCanvasDepthGrid(grid);
    }
}

TEST(CanvasDepthSort, ManyLargeElementsCapTheGridEntries)
{
    // Each element covers 60 x 60 cells (under the per-element cap); their sum
    // would pass the entry cap, after which the grid starts over.
    std::vector<CanvasRenderElement> e;
    // The textures alternate between 1 and 2, so no element can share a depth with the one before
    // it. Each covers 3600 cells, and 200 of them would make 720000 grid entries.
    for (uint32_t i = 0; i < 200; ++i)
        e.push_back(MakeElement(0, 0, 120.0f * 60, 120.0f * 60, 1, 1 + i % 2));
    for (uint32_t i = 0; i < e.size(); ++i)
        e[i].elementIndex = i;
    UI::CanvasDepthGrid* grid = UI::CreateCanvasDepthGrid();
    UI::SortCanvasElements(*grid, e.data(), uint32_t(e.size()));
    EXPECT_LE(UI::GetCanvasDepthGridCapacity(*grid), size_t(2) * UI::kMaxCanvasGridEntries + 8192);
    // Every element overlaps the one before with another texture: strictly
    // deeper each time, whether it went through the grid or not.
    std::vector<int32_t> depths(e.size());
    for (const CanvasRenderElement& x : e)
        depths[x.elementIndex] = x.depth;
    // The order must hold across the point where the grid starts over: an element placed after it
    // may not fall back to a shallower depth than those already sorted.
    for (size_t i = 1; i < depths.size(); ++i)
        ASSERT_GT(depths[i], depths[i - 1]) << i;
    UI::DestroyCanvasDepthGrid(grid);
}

TEST_F(CanvasBatchingTest, LikeElementsApartShareOneSubBatchAcrossAnotherMaterial)
{
    // The quads span 0 to 100, 200 to 300 and 500 to 600 in x. With no overlap all three get depth
    // 0, and sorting by material then brings the two like ones together.
    Mesh* right = MakeQuadMesh(500, 0, 100, 100);
    Mesh* middle = MakeQuadMesh(200, 0, 100, 100);
    InstructionSet set(3);
    FillInstruction(set[0], *quad, material->GetInstanceID());
    FillInstruction(set[1], *middle, other->GetInstanceID());
    FillInstruction(set[2], *right, material->GetInstanceID());
    CanvasBatchData data;
    dynamic_array<CanvasDrawEntry> entries(kMemTempAlloc);
    ASSERT_EQ(Build(set, data, entries), 3u);
    // Batches at the same depth are ordered by material ID. The test does not rely on which of its
    // two materials got the lower ID, so it works out where the batch of two must stand.
    const bool materialFirst = material->GetInstanceID() < other->GetInstanceID();
    ASSERT_EQ(data.batches.size(), 2u);
    const UI::CanvasBatch& like = data.batches[materialFirst ? 0 : 1];
    EXPECT_EQ(like.material, material->GetInstanceID());
    ASSERT_EQ(like.subBatchCount, 1);
    const DrawBuffersRange& r = data.subBatches[size_t(like.firstSubBatch)].range;
    // Two quads of 4 vertices and 6 indices each give 8 and 12.
    EXPECT_EQ(r.vertexCount, 8u);
    EXPECT_EQ(r.indexCount, 12u);
    EXPECT_EQ(data.bounds.m_Min.x, 0.0f);
    // The right quad starts at 500 and is 100 wide, so the bounds of the whole build end at 600.
    EXPECT_EQ(data.bounds.m_Max.x, 600.0f);
    DestroySingleObject(right);
    DestroySingleObject(middle);
}

TEST_F(CanvasBatchingTest, NestedCanvasesSplitBatchingAndHaveABatchOfTheirOwn)
{
    Mesh* right = MakeQuadMesh(500, 0, 100, 100);
    InstructionSet set(3);
    FillInstruction(set[0], *quad, material->GetInstanceID());
    // The placeholder gets only the flag and its bounds, with no mesh or material. The root bounds
    // are updated by hand because FillInstruction is not called for it.
    set[1].nested = 1;
    set[1].localBounds = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(10, 10, 0));
    UI::UpdateInstructionRootBounds(set[1]);
    FillInstruction(set[2], *right, material->GetInstanceID());
    CanvasBatchData data;
    dynamic_array<CanvasDrawEntry> entries(kMemTempAlloc);
    ASSERT_EQ(Build(set, data, entries), 3u);
    // The first and last elements have the same material and would make one batch on their own.
    // The placeholder between them forces three.
    ASSERT_EQ(data.batches.size(), 3u);
    EXPECT_FALSE(data.batches[0].nested);
    EXPECT_TRUE(data.batches[1].nested);
    EXPECT_EQ(data.batches[1].subBatchCount, 0);
    EXPECT_FALSE(entries[1].valid) << "a placeholder's draw entry is empty";
    EXPECT_FALSE(data.batches[2].nested);
    // The first quad's 4 vertices come before this one. The placeholder adds none, so the last
    // batch starts at vertex 4.
    EXPECT_EQ(data.subBatches[size_t(data.batches[2].firstSubBatch)].range.baseVertex, 4u);
    DestroySingleObject(right);
}

TEST_F(CanvasBatchingTest, ClipRectsWithinAMillionthShareASubBatch)
{
    // The middle difference is below a millionth and must be ignored; the last, a hundredth, must
    // split the sub-batch.
    const struct
    {
        float delta;
        int subBatches;
    } cases[] = {{0.0f, 1}, {0.0000005f, 1}, {0.01f, 2}};
    for (const auto& c : cases)
    {
        Mesh* right = MakeQuadMesh(500, 0, 100, 100);
        InstructionSet set(2);
        FillInstruction(set[0], *quad, material->GetInstanceID());
        FillInstruction(set[1], *right, material->GetInstanceID());
        for (int i = 0; i < 2; ++i)
        {
            set[i].clip = 1;
            set[i].clipRect = Rectf(0.5f, 10, 300, 300);
        }
        // The rectangle starts at 0.5 so that the small difference is not lost: floats near 0.5
        // are about 0.00000006 apart, and 0.0000005 is still there after the addition. At an x of
        // 300 it would be rounded away and the case would test equal values.
        set[1].clipRect.x += c.delta;
        CanvasBatchData data;
        dynamic_array<CanvasDrawEntry> entries(kMemTempAlloc);
        Build(set, data, entries);
        // A different clip rectangle splits the sub-batch but never the batch, which stays at one
        // in all three cases.
        ASSERT_EQ(data.batches.size(), 1u) << c.delta;
        EXPECT_EQ(data.batches[0].subBatchCount, c.subBatches) << c.delta;
        DestroySingleObject(right);
    }
}

TEST(CanvasBatches, SubBatchesHoldAtMost65535Vertices)
{
    std::vector<CanvasRenderElement> e;
    // Three elements of 30000 vertices: two make 60000, and the third would bring the sub-batch to
    // 90000, over the limit. It has to open a second sub-batch within the same batch.
    for (int i = 0; i < 3; ++i)
        e.push_back(MakeElement(float(i) * 200, 0, float(i) * 200 + 100, 100, 1, 1, 30000));
    CanvasBatchData data;
    dynamic_array<CanvasDrawEntry> entries(kMemTempAlloc);
    UI::BuildCanvasBatches(data, e.data(), 3, ColorRGBA(1, 1, 1, 1), entries);
    ASSERT_EQ(data.batches.size(), 1u);
    ASSERT_EQ(data.batches[0].subBatchCount, 2);
    EXPECT_EQ(data.subBatches[0].range.vertexCount, 60000u);
    EXPECT_EQ(data.subBatches[1].range.vertexCount, 30000u);
    EXPECT_EQ(data.subBatches[1].range.baseVertex, 60000u);
    // The offset is in bytes: the first two elements have 90000 indices between them, at 2 bytes
    // each. An index of that size cannot reach past 65535, which is why the second range needs a
    // base vertex of its own.
    EXPECT_EQ(data.subBatches[1].range.firstIndexByte, 2u * 90000u);
    EXPECT_EQ(entries[2].baseVertex, 60000u);
}

TEST(CanvasBatches, SubBatchPropertiesAndColoursComeFromTheElements)
{
    // The first element uses every property under test, while the second keeps what MakeElement
    // gives it. Their textures, 7 and 8, differ, so each gets a sub-batch and a property block of
    // its own.
    CanvasRenderElement a = MakeElement(0, 0, 100, 100, 1, 7);
    a.alphaTexture = 1;
    a.clip = 1;
    a.clipRect = Rectf(1, 2, 3, 4);
    a.color = ColorRGBA(0.5f, 1, 1, 0.5f);
    a.groupAlpha = 0.5f;
    CanvasRenderElement b = MakeElement(200, 0, 300, 100, 1, 8);
    const CanvasRenderElement e[2] = {a, b};
    CanvasBatchData data;
    dynamic_array<CanvasDrawEntry> entries(kMemTempAlloc);
    // The elements go straight to the batching without a sort, so sub-batch 0 belongs to a and
    // sub-batch 1 to b.
    UI::BuildCanvasBatches(data, e, 2, ColorRGBA(1, 1, 1, 128.0f / 255.0f), entries);
    ASSERT_EQ(data.usedSubBatches, 2u);
    // This reference is used again after the second build, which works only because that build
    // keeps the same block.
    const ShaderPropertyBlock& p = *data.subBatches[0].properties;
    const uint32_t* tex = p.Find(UI::CanvasMainTexProperty(), 1, 1);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(*tex, 7u);
    EXPECT_EQ(p.FindVector(UI::CanvasTextureSampleAddProperty())[0], 1.0f);
    EXPECT_EQ(p.FindVector(UI::CanvasTextureSampleAddProperty())[3], 0.0f);
    EXPECT_EQ(*p.FindFloat(UI::CanvasUseClipRectProperty()), 1.0f);
    const float* clip = p.FindVector(UI::CanvasClipRectProperty());
    // The rectangle is given as position and size but passed on as two corners: 1 + 3 = 4 and 2 +
    // 4 = 6.
    EXPECT_EQ(std::vector<float>(clip, clip + 4), (std::vector<float>{1, 2, 4, 6}));
    const ShaderPropertyBlock& q = *data.subBatches[1].properties;
    EXPECT_EQ(q.FindVector(UI::CanvasTextureSampleAddProperty())[0], 0.0f);
    // The element without clipping still writes a 0 for the switch instead of leaving it out.
    EXPECT_EQ(*q.FindFloat(UI::CanvasUseClipRectProperty()), 0.0f);
    // Batch alpha x element alpha x group alpha; colour channels multiplied.
    EXPECT_FLOAT_EQ(entries[0].color.a, 128.0f / 255.0f * 0.25f);
    // The batch's red is 1 and the element's is 0.5. The group alpha of 0.5 must not darken the
    // colour, or this would be 0.25.
    EXPECT_FLOAT_EQ(entries[0].color.r, 0.5f);

    // A second build reuses the records and their blocks.
    const ShaderPropertyBlock* first = data.subBatches[0].properties;
    // Both resets are needed before a rebuild, and the sub-batch list is left alone. That is why
    // its size is still 2 afterwards and not 4.
    data.batches.clear();
    data.usedSubBatches = 0;
    UI::BuildCanvasBatches(data, e, 2, ColorRGBA(1, 1, 1, 1), entries);
    EXPECT_EQ(data.subBatches.size(), 2u);
    EXPECT_EQ(data.subBatches[0].properties, first);
    // The four are the texture, the sample add, the clip switch and the clip rectangle. Had the
    // second build appended its values, there would be more.
    EXPECT_EQ(p.GetDescriptorCount(), 4u) << "values overwritten, not added";
}
