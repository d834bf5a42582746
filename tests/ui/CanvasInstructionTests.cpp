// Render instructions of real canvases: the resort walk (hierarchy order,
// pop instructions, nested placeholders, absolute depths), the renderer sync
// (subsets, shares, colours) and the canvas update.
#include "Runtime/meshes/Mesh.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/ui/CanvasBatching.h"
#include "Runtime/ui/CanvasRenderInstructions.h"
#include "tests/ui/UITestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Builds real canvases, lets them settle, and then compares their instruction lists and batch data
// with the hierarchy they came from. Drawn makes a renderer with a mesh and materials of its own,
// InstructionOf follows the renderer's slot to its entry in the canvas's list, and Batches waits
// for the build before handing out its result. A change made through a setter reaches the
// instruction at a sync and the batches at a canvas update, so several tests stop between those
// steps to look at the state in the middle. The fixture owns the meshes and materials and destroys
// them at the end.
class CanvasInstructionTest : public ui_test::UITest
{
protected:
    // The base teardown comes first, so the meshes and materials still exist while it cleans up;
    // destroying them earlier would pull them from under renderers that use them.
    void TearDown() override
    {
        UITest::TearDown();
        for (Mesh* m : meshes)
            DestroySingleObject(m);
        for (Material* m : materials)
            DestroySingleObject(m);
    }
    // A mesh of `subMeshes` quads, one per sub-mesh.
    Mesh* MakeMesh(uint32_t subMeshes = 1)
    {
        Mesh* mesh = NewObject<Mesh>();
        std::vector<Vector3f> p;
        for (uint32_t s = 0; s < subMeshes; ++s)
        {
            // Quads are 10 wide and start 20 apart, so they never overlap: sub-mesh 2 covers x
            // from 40 to 50.
            const float x = float(s) * 20;
            p.insert(p.end(), {{x, 0, 0}, {x, 10, 0}, {x + 10, 10, 0}, {x + 10, 0, 0}});
        }
        mesh->SetVertices(p.data(), p.size());
        // The count must be set before the loop below, which writes indices into sub-meshes by
        // number.
        mesh->SetSubMeshCount(subMeshes, false);
        for (uint32_t s = 0; s < subMeshes; ++s)
        {
            // Indices count from the start of the shared vertex array, not from the sub-mesh:
            // sub-mesh 2 starts at vertex 8 and uses 8 to 11.
            const uint32_t b = s * 4;
            const uint32_t indices[6] = {b, b + 1, b + 2, b + 2, b + 3, b};
            mesh->SetIndices(indices, 6, s, kMeshTopologyTriangles, 0);
        }
        mesh->RecalculateBounds();
        meshes.push_back(mesh);
        return mesh;
    }
    Material* MakeMaterial()
    {
        materials.push_back(NewObject<Material>());
        return materials.back();
    }
    // Each renderer gets a new mesh and new materials, so no two renderers made here share either.
    // The sub-mesh and material counts are separate to let a test make them differ.
    UI::CanvasRenderer& Drawn(const char* name, Velto::GameObject& parent, uint32_t subMeshes = 1,
                              int materialCount = 1)
    {
        UI::CanvasRenderer& r = MakeRenderer(name, parent);
        r.SetMesh(MakeMesh(subMeshes));
        r.SetMaterialCount(materialCount);
        for (int i = 0; i < materialCount; ++i)
            r.SetMaterial(MakeMaterial(), i);
        return r;
    }
    // The renderer must already be attached to a list, so call this after the canvases have
    // settled. The reference points into the list's own storage; fetch it again after anything
    // that may rebuild the list.
    static const UI::CanvasInstruction& InstructionOf(UI::CanvasRenderer& r, bool pop = false)
    {
        UI::CanvasInstructionSlot& slot = pop ? r.GetPopSlot() : r.GetMainSlot();
        return slot.list->instructions[size_t(slot.instructionIndex)];
    }
    static UI::CanvasBatchData& Batches(UI::Canvas& canvas)
    {
        // A build may still be under way, and reading its batches before it ends would see
        // half-made data.
        UI::WaitForCanvasBatch(canvas.GetBatchData());
        return canvas.GetBatchData();
    }

    std::vector<Mesh*> meshes;
    std::vector<Material*> materials;
};
} // namespace

TEST_F(CanvasInstructionTest, TheResortAttachesInHierarchyOrderWithPopsPlaceholdersAndDepths)
{
    UI::Canvas& canvas = MakeCanvas("Root");
    Velto::GameObject& root = canvas.GetGameObject();
    UI::CanvasRenderer& a = Drawn("A", root);
    UI::CanvasRenderer& b = Drawn("B", a.GetGameObject());
    // Gives A a second instruction, placed after B because B is in A's subtree.
    a.SetHasPopInstruction(true);
    UI::Canvas& nested = MakeCanvas("Nested", &root);
    UI::CanvasRenderer& c = Drawn("C", nested.GetGameObject());
    UI::CanvasRenderer& d = Drawn("D", root);
    UI::Canvas& empty = MakeCanvas("Empty nested", &root);
    SettleCanvases();

    const UI::CanvasInstructionList& list = canvas.GetInstructionList();
    // The five are A, B, A's pop, the placeholder of Nested, and D. C is in Nested's own list, and
    // the canvas without renderers adds none.
    ASSERT_EQ(list.instructions.size(), 5u);
    EXPECT_EQ(a.GetMainSlot().instructionIndex, 0);
    EXPECT_EQ(b.GetMainSlot().instructionIndex, 1);
    EXPECT_EQ(a.GetPopSlot().instructionIndex, 2) << "the pop instruction comes after the subtree";
    EXPECT_TRUE(list.instructions[3].nested) << "the nested canvas stands where its first renderer is met";
    EXPECT_EQ(d.GetMainSlot().instructionIndex, 4);
    EXPECT_EQ(c.GetMainSlot().list, &nested.GetInstructionList());
    EXPECT_EQ(nested.GetOrderIndex(), 0.0f);
    EXPECT_EQ(empty.GetOrderIndex(), -1.0f) << "a nested canvas without renderers gets no placeholder";

    EXPECT_EQ(a.GetAbsoluteDepth(), 0);
    EXPECT_EQ(b.GetAbsoluteDepth(), 1);
    EXPECT_EQ(a.GetPopSlot().absoluteDepth, 2);
    // C is first in its own list, yet its depth continues the root's count at 3, and D follows
    // with 4. Depths are therefore comparable across the two canvases, while instruction indices
    // are not.
    EXPECT_EQ(c.GetAbsoluteDepth(), 3) << "numbered at its canvas's placeholder";
    EXPECT_EQ(d.GetAbsoluteDepth(), 4);

    // A pop instruction counts the renderer's vertices twice.
    EXPECT_EQ(list.vertexTotal, 16u);
    // A, B, A's pop and D draw one quad each: 4 * 6 = 24 indices, just as 4 * 4 = 16 vertices. The
    // placeholder adds nothing, and C's four vertices count in the nested list.
    EXPECT_EQ(list.indexTotal, 24u);
    EXPECT_EQ(nested.GetInstructionList().vertexTotal, 4u);
    // The nested canvas splits the root's batches; its own batch data draws C.
    UI::CanvasBatchData& rootBatches = Batches(canvas);
    bool placeholder = false;
    for (const UI::CanvasBatch& batch : rootBatches.batches)
        placeholder |= batch.nested != 0;
    EXPECT_TRUE(placeholder);
    EXPECT_EQ(Batches(nested).batches.size(), 1u);
}

TEST_F(CanvasInstructionTest, SubsetsAreTheFewestOfSubMeshesMaterialsAndFive)
{
    UI::Canvas& canvas = MakeCanvas("Root");
    // Here the limit of five decides, min(7, 7, 5) = 5; for the next renderer the single material
    // does, min(3, 1, 5) = 1.
    UI::CanvasRenderer& seven = Drawn("Seven", canvas.GetGameObject(), 7, 7);
    UI::CanvasRenderer& three = Drawn("Three", canvas.GetGameObject(), 3, 1);
    SettleCanvases();
    EXPECT_EQ(InstructionOf(seven).subsetCount, 5u);
    EXPECT_EQ(InstructionOf(three).subsetCount, 1u);
    // The share follows the sub-meshes and not the materials, so Three reserves 12 vertices
    // although it draws 4. The total is 32 here against 24 drawn below.
    EXPECT_EQ(canvas.GetInstructionList().vertexTotal, 5u * 4 + 3u * 4) << "shares count the first five sub-meshes";
    uint32_t drawnVertices = 0;
    UI::CanvasBatchData& data = Batches(canvas);
    // Only the first usedSubBatches entries belong to this build, so the loop stops there and does
    // not go by the size of the array.
    for (uint32_t s = 0; s < data.usedSubBatches; ++s)
        drawnVertices += data.subBatches[s].range.vertexCount;
    EXPECT_EQ(drawnVertices, 5u * 4 + 4u) << "5 subsets of the first, 1 of the second";
}

TEST_F(CanvasInstructionTest, ColourChangesSyncAndRedrawEvenWhenTheColourIsTheSame)
{
    UI::Canvas& canvas = MakeCanvas("Root");
    UI::CanvasRenderer& r = Drawn("R", canvas.GetGameObject());
    SettleCanvases();
    const ColorRGBA tint(0.25f, 0.5f, 1, 1);
    r.SetColor(tint);
    // The setter only marks the renderer; the instruction keeps its old colour until the update
    // syncs it.
    EXPECT_FALSE(InstructionOf(r).color == tint) << "setters never rebuild";
    UI::UpdateCanvas(canvas, false);
    EXPECT_TRUE(InstructionOf(r).color == tint);
    EXPECT_EQ(r.GetDirtyFlags(), 0);
    EXPECT_EQ(ListFlags(canvas) & UI::kInstructionListRebatch, 0) << "the update built the batches";
    EXPECT_FLOAT_EQ(Batches(canvas).bounds.m_Max.x, 10.0f);

    // Only the colour changed: the instruction is listed for a rewrite in
    // place, which the update makes (a full build here, with no device).
    r.SetColor(tint);
    // Syncing without the update leaves the recolour entry in the list, where it can be counted;
    // UpdateCanvas would sync and use it up in one go. The count is 1 although the tint did not
    // change, so the setter does not skip equal values.
    UI::GetCanvasRegistry().SyncDirtyRenderers(canvas);
    EXPECT_EQ(canvas.GetInstructionList().recolored.size(), 1u);
    UI::UpdateCanvas(canvas, false);
    EXPECT_TRUE(canvas.GetInstructionList().recolored.empty());

    // An inactive renderer is not synced, unless forced.
    UI::UpdateCanvas(canvas, false);
    // The red set on the inactive renderer is kept by the renderer but not copied to its
    // instruction, which still holds the tint.
    r.GetGameObject().SetActive(false);
    r.SetColor(ColorRGBA(1, 0, 0, 1));
    UI::SyncRenderer(r);
    EXPECT_TRUE(InstructionOf(r).color == tint);
    // Forcing the sync brings over the red set earlier, without a second SetColor.
    r.MarkDirty(UI::kForceSync);
    UI::SyncRenderer(r);
    EXPECT_TRUE(InstructionOf(r).color == ColorRGBA(1, 0, 0, 1));
}

// What a colour change cannot rewrite in place rebuilds the canvas: an alpha
// reaching or leaving 0 (the element appears or goes), a colour synced with
// another change, or a colour after a change that asked for no rebatch (a
// full build would show that change too).
TEST_F(CanvasInstructionTest, ColourChangesThatChangeWhatIsDrawnRebuildTheCanvas)
{
    UI::Canvas& canvas = MakeCanvas("Root");
    UI::CanvasRenderer& r = Drawn("R", canvas.GetGameObject());
    SettleCanvases();
    const UI::CanvasInstructionList& list = canvas.GetInstructionList();
    // Makes one change, syncs it, and returns whether the next update has to build the canvas in
    // full. The answer must be read between the sync and the update, because the update clears the
    // flag, the recolour entries and the block. It also leaves a clean state for the next case.
    auto syncs = [&](auto change)
    {
        change();
        UI::GetCanvasRegistry().SyncDirtyRenderers(canvas);
        // A block alone does not force a full build: it counts only when a colour waits to be
        // rewritten, hence the test for a list that is not empty.
        const bool rebuilds = (ListFlags(canvas) & UI::kInstructionListRebatch) != 0 ||
                              (list.recolorBlocked && !list.recolored.empty());
        UI::UpdateCanvas(canvas, false);
        EXPECT_EQ(ListFlags(canvas) & UI::kInstructionListRebatch, 0);
        EXPECT_TRUE(list.recolored.empty());
        EXPECT_FALSE(list.recolorBlocked) << "a full build starts over";
        return rebuilds;
    };
    // The new alpha is 0.5, still above 0, so the element stays drawn and its colour can be
    // rewritten in place.
    EXPECT_FALSE(syncs([&] { r.SetColor(ColorRGBA(1, 0, 0, 0.5f)); }));
    EXPECT_TRUE(syncs([&] { r.SetColor(ColorRGBA(1, 0, 0, 0)); })) << "alpha reaching 0";
    // Starts from the alpha of 0 left by the case before, so the order of these cases matters. It
    // ends at alpha 1, which keeps the later colour changes from crossing 0 themselves.
    EXPECT_TRUE(syncs([&] { r.SetColor(ColorRGBA(1, 0, 0, 1)); })) << "alpha leaving 0";
    EXPECT_TRUE(syncs([&] {
        r.SetColor(ColorRGBA(0, 1, 0, 1));
        r.SetMaterial(MakeMaterial(), 0);
    })) << "with a material";
    EXPECT_TRUE(syncs([&] {
        r.MarkDirty(UI::kTransformDirty);
        // The transform change is synced alone, before the colour is set, so the two arrive in
        // separate syncs. Without this line it would be the case of a colour synced together with
        // another change.
        UI::GetCanvasRegistry().SyncDirtyRenderers(canvas);
        r.SetColor(ColorRGBA(0, 0, 1, 1));
    })) << "after a change that asked for no rebatch";
}

TEST_F(CanvasInstructionTest, ACanvasWhoseGroupAlphaIsZeroBuildsNoBatches)
{
    UI::Canvas& canvas = MakeCanvas("Root");
    Drawn("R", canvas.GetGameObject());
    UI::CanvasGroup& group = Add<UI::CanvasGroup>(canvas.GetGameObject());
    SettleCanvases();
    // Shows that the renderer draws one batch at full alpha, so the empty result below comes from
    // the group.
    EXPECT_EQ(Batches(canvas).batches.size(), 1u);
    group.SetAlpha(0.0f);
    // Asks for a new build outright, so this test does not depend on the alpha change starting
    // one.
    canvas.SetResortAndRebatch();
    SettleCanvases();
    EXPECT_TRUE(Batches(canvas).batches.empty());
}

// The alpha a build uses is looked up when the build starts: a group above
// a nested canvas reaches the nested canvas's build through its parent's,
// a group between the two only the nested one's, and both come back.
TEST_F(CanvasInstructionTest, GroupsAboveANestedCanvasReachItsBuild)
{
    Velto::GameObject& top = MakeRect("Top");
    UI::CanvasGroup& outer = Add<UI::CanvasGroup>(top);
    UI::Canvas& canvas = MakeCanvas("Root", &top);
    Drawn("R", canvas.GetGameObject());
    // The chain from the top is Top with outer, Root, Holder with between, then Nested and its
    // renderer. Root's walk up meets only outer, while Nested lies below both groups.
    Velto::GameObject& holder = MakeRect("Holder", &canvas.GetGameObject());
    UI::CanvasGroup& between = Add<UI::CanvasGroup>(holder);
    UI::Canvas& nested = MakeCanvas("Nested", &holder);
    Drawn("N", nested.GetGameObject());
    SettleCanvases();
    ASSERT_EQ(Batches(nested).batches.size(), 1u);
    struct Case
    {
        const char* what;
        float outer, between;
        bool rootDraws, nestedDraws;
    };
    // The rows run in order on the same canvases. Each row that hides something is followed by one
    // that restores both alphas, so a canvas that stayed empty would fail there.
    const Case cases[] = {
        {"a group above the root", 0.0f, 1.0f, false, false},
        {"both back", 1.0f, 1.0f, true, true},
        {"a group between the canvases", 1.0f, 0.0f, true, false},
        {"both back again", 1.0f, 1.0f, true, true},
    };
    for (const Case& c : cases)
    {
        outer.SetAlpha(c.outer);
        between.SetAlpha(c.between);
        // No rebuild is asked for by hand here, so the alpha changes alone must lead to new
        // builds.
        SettleCanvases();
        bool rootDraws = false;
        // Placeholder batches are left out, since they stand for the nested canvas and do not show
        // that the root draws anything of its own.
        for (const UI::CanvasBatch& b : Batches(canvas).batches)
            rootDraws |= !b.nested;
        EXPECT_EQ(rootDraws, c.rootDraws) << c.what;
        EXPECT_EQ(!Batches(nested).batches.empty(), c.nestedDraws) << c.what;
    }
}

TEST_F(CanvasInstructionTest, DestroyingARendererDetachesItAndGivesBackItsMesh)
{
    UI::Canvas& canvas = MakeCanvas("Root");
    UI::CanvasRenderer& r = Drawn("R", canvas.GetGameObject());
    SettleCanvases();
    SharedMeshData* data = InstructionOf(r).sharedMesh;
    ASSERT_NE(data, nullptr);
    const int32_t held = data->GetRefCount();
    // Keeps the data alive past the destruction, so its count can still be read. With held = 3 it
    // goes to 4 here, and the two references given up leave 2, which is held - 1.
    data->AddRef();
    DestroyGameObjectHierarchy(r.GetGameObject());
    EXPECT_EQ(data->GetRefCount(), held - 1) << "the instruction's and the renderer's references are gone";
    SettleCanvases();
    EXPECT_TRUE(canvas.GetInstructionList().instructions.empty());
    EXPECT_TRUE(Batches(canvas).batches.empty());
    // Gives back the reference taken above; without this the mesh data would leak.
    data->Release(kMemVertexData);
}

// A transform that lost its game object (a damaged scene) among a canvas's
// children: the resort walks past it and still orders the renderers after it.
TEST_F(CanvasInstructionTest, TheResortPassesATransformWithoutAGameObject)
{
    UI::Canvas& canvas = MakeCanvas("Root");
    Velto::GameObject& root = canvas.GetGameObject();
    Transform& rootTransform = *root.GetTransformPtr();
    UI::RectTransform* loose = NewObject<UI::RectTransform>();
    loose->Reset();
    // Both directions of the link are set by hand, child list here and father next. It is added
    // before A is made, so the walk meets it first and has to get past it to reach A.
    rootTransform.GetChildrenInternal().push_back(loose);
    loose->SetFatherInternal(&rootTransform);
    UI::CanvasRenderer& a = Drawn("A", root);
    canvas.SetResortAndRebatch();
    SettleCanvases();

    EXPECT_EQ(a.GetMainSlot().list, &canvas.GetInstructionList());
    EXPECT_EQ(a.GetMainSlot().instructionIndex, 0);
    // Must come before the destruction, or the root's child list would keep a pointer to a freed
    // transform.
    loose->UnlinkFromHierarchy();
    DestroySingleObject(loose);
}
