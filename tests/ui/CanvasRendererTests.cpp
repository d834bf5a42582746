// Canvas renderers: which bits each operation marks and that marking
// registers the renderer with its canvas, the material index check, the
// reaction to transform changes, and that the mesh data a renderer took
// never changes when the mesh is written afterwards.
#include "Runtime/meshes/Mesh.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/ui/CanvasRenderInstructions.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/ui/UITestSupport.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace ui_test;
using UI::Canvas;
using UI::CanvasRenderer;

namespace
{
// Drives a renderer attached to one canvas and compares its dirty bits, its entry in the registry
// and the canvas's instruction data before and after single operations. The fixture builds the
// canvas and the renderer anew for each test and settles them, so a test body starts without marks
// left from creation. Tests then change something, read the flags at once, and call SettleCanvases
// before the next step, because marks stay until a settle consumes them. Instruction matrices are
// likewise read after a settle. Meshes and materials from the two Make helpers belong to the
// fixture, which destroys them before the base class tears down the scene.
class CanvasRendererTest : public UITest
{
protected:
    void SetUp() override
    {
        // The base set-up runs before the helpers it provides are used. The settle comes last
        // because making a canvas and a renderer leaves marks that would mix with those a test
        // wants to see.
        UITest::SetUp();
        canvas = &MakeCanvas("Canvas");
        renderer = &MakeRenderer("Graphic", canvas->GetGameObject());
        SettleCanvases();
    }
    void TearDown() override
    {
        // Assets hang on no game object, so they are tracked here and destroyed one by one.
        // Clearing the list afterwards leaves no pointers to destroyed objects in the fixture.
        for (Object* o : m_Assets)
            DestroySingleObject(o);
        m_Assets.clear();
        UITest::TearDown();
    }
    // A 10 by 10 square in the plane z = 0, cut into two triangles that share corners 0 and 2.
    // Tests count on its numbers: 4 vertices, 6 indices, one submesh. The fixture owns the result,
    // so a caller must not destroy it.
    Mesh& MakeQuadMesh()
    {
        Mesh* mesh = NewObject<Mesh>();
        m_Assets.push_back(mesh);
        const Vector3f corners[4] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
        mesh->SetVertices(corners, 4);
        const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
        mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles, 0);
        // Gives the box from (0, 0, 0) to (10, 10, 0) that the SetMesh test reads back through the
        // renderer.
        mesh->RecalculateBounds();
        return *mesh;
    }
    // The fixture keeps ownership here too, so the pointer stays valid until TearDown.
    Material* MakeMaterial()
    {
        Material* material = NewObject<Material>();
        m_Assets.push_back(material);
        return material;
    }
    Canvas* canvas = nullptr;
    // Not listed in m_Assets. A test that destroys the renderer's game object must not use this
    // pointer afterwards.
    CanvasRenderer* renderer = nullptr;
    std::vector<Object*> m_Assets;
};
} // namespace

// Runs one table through the same cycle: reset the renderer, bring it into the wanted state,
// settle, do the one operation, compare. The rows share a single renderer, so each has to begin by
// undoing what the row before it left.
TEST_F(CanvasRendererTest, EachOperationMarksItsBitsAndRegistersWithTheCanvas)
{
    // Made ahead of the table because the lambdas capture them, and both have to live through the
    // whole loop.
    Material* material = MakeMaterial();
    Mesh& mesh = MakeQuadMesh();
    struct Case
    {
        const char* what;
        // Brings the renderer into the state the operation needs. It is null where the reset state
        // already serves, and its marks are settled away before act runs.
        std::function<void(CanvasRenderer&)> prepare;
        std::function<void(CanvasRenderer&)> act;
        // The complete mask, compared for equality, so an extra bit fails a row just as a missing
        // one does. Zero also means that the renderer must stay out of the registry.
        uint16_t bits;
    };
    // Each nonzero mask here contains 0x800. SetColor marks even with an equal colour, while an
    // equal rect, material count, material or cull state marks nothing. Clear combines several
    // rows: 0xc6d is 0x840, 0x808 and 0x825 together, plus 0x400. The SetMaterial rows first set a
    // count of 1, since index 0 would otherwise be out of range.
    const Case cases[] = {
        {"SetColor unchanged", nullptr, [](CanvasRenderer& r) { r.SetColor(ColorRGBA(1, 1, 1, 1)); }, 0x840},
        {"EnableRectClipping", nullptr, [](CanvasRenderer& r) { r.EnableRectClipping(Rectf(1, 2, 3, 4)); }, 0x810},
        {"EnableRectClipping same rect", [](CanvasRenderer& r) { r.EnableRectClipping(Rectf(1, 2, 3, 4)); },
         [](CanvasRenderer& r) { r.EnableRectClipping(Rectf(1, 2, 3, 4)); }, 0},
        {"DisableRectClipping while on", [](CanvasRenderer& r) { r.EnableRectClipping(Rectf(1, 2, 3, 4)); },
         [](CanvasRenderer& r) { r.DisableRectClipping(); }, 0x810},
        {"DisableRectClipping while off", nullptr, [](CanvasRenderer& r) { r.DisableRectClipping(); }, 0},
        {"SetMaterialCount", nullptr, [](CanvasRenderer& r) { r.SetMaterialCount(2); }, 0x808},
        {"SetMaterialCount unchanged", [](CanvasRenderer& r) { r.SetMaterialCount(2); },
         [](CanvasRenderer& r) { r.SetMaterialCount(2); }, 0},
        {"SetMaterial", [](CanvasRenderer& r) { r.SetMaterialCount(1); },
         [material](CanvasRenderer& r) { r.SetMaterial(material, 0); }, 0x808},
        {"SetMaterial same", [material](CanvasRenderer& r) { r.SetMaterialCount(1), r.SetMaterial(material, 0); },
         [material](CanvasRenderer& r) { r.SetMaterial(material, 0); }, 0},
        {"SetPopMaterialCount", nullptr, [](CanvasRenderer& r) { r.SetPopMaterialCount(1); }, 0x808},
        {"SetTexture null unchanged", nullptr, [](CanvasRenderer& r) { r.SetTexture(nullptr); }, 0},
        {"SetMesh", nullptr, [&mesh](CanvasRenderer& r) { r.SetMesh(&mesh); }, 0x825},
        {"SetMesh null", nullptr, [](CanvasRenderer& r) { r.SetMesh(nullptr); }, 0x825},
        {"SetCull", nullptr, [](CanvasRenderer& r) { r.SetCull(true); }, 0xa00},
        {"SetCull unchanged", nullptr, [](CanvasRenderer& r) { r.SetCull(false); }, 0},
        {"Clear", nullptr, [](CanvasRenderer& r) { r.Clear(); }, 0xc6d},
    };
    for (const Case& c : cases)
    {
        // Drops the rect, materials and mesh of the previous row. Culling is reset by its own call
        // because the "SetCull" row leaves it on, and the row after it needs it off to count as
        // unchanged.
        renderer->Clear();
        renderer->SetCull(false);
        if (c.prepare)
            c.prepare(*renderer);
        // The reset and the preparation mark the renderer themselves. Without this settle their
        // bits would be added to those of the operation, so the two asserts stop the test if
        // anything is left over.
        SettleCanvases();
        ASSERT_EQ(renderer->GetDirtyFlags(), 0) << c.what;
        ASSERT_FALSE(Registry().IsDirty(canvas, renderer)) << c.what;
        c.act(*renderer);
        EXPECT_EQ(renderer->GetDirtyFlags(), c.bits) << c.what;
        // Marks and registration go together: a renderer with bits set but not registered, or
        // registered without bits, fails here.
        EXPECT_EQ(Registry().IsDirty(canvas, renderer), c.bits != 0) << c.what;
    }
}

// With two slots the valid indices are 0 and 1. The loop tries 2 as the first one past the end, -1
// as a negative one, and 100 as one far outside.
TEST_F(CanvasRendererTest, MaterialIndexOutOfBoundsIsRefusedWithTheMessage)
{
    Material* material = MakeMaterial();
    renderer->SetMaterialCount(2);
    SettleCanvases();
    for (const int index : {2, -1, 100})
    {
        // A new capture for each index, so the expected two entries are those of the two calls
        // below, one from each setter.
        velto::test::ScopedLogCapture log;
        renderer->SetMaterial(material, index);
        renderer->SetPopMaterial(material, index);
        ASSERT_EQ(log.Entries().size(), 2u) << index;
        EXPECT_EQ(log.Entries()[0].message, "Failed setting material. Index is out of bounds.");
        EXPECT_EQ(log.Entries()[1].message, "Failed setting material. Index is out of bounds.");
    }
    // A refused call has no partial effect: both slots still report 0 and the renderer carries no
    // marks.
    EXPECT_EQ(renderer->GetMaterialID(0), 0);
    EXPECT_EQ(renderer->GetMaterialID(1), 0);
    EXPECT_EQ(renderer->GetDirtyFlags(), 0);
    renderer->SetMaterialCount(-5);
    EXPECT_EQ(renderer->GetMaterialCount(), 0) << "a negative count is no count";
}

// This setting reports to the canvas's instruction list and not to the renderer's own bits, so the
// test watches both sides.
TEST_F(CanvasRendererTest, PopInstructionChangeResortsTheCanvasWithoutMarking)
{
    SettleCanvases();
    ASSERT_FALSE(ListFlags(*canvas) & UI::kInstructionListResort);
    renderer->SetHasPopInstruction(true);
    EXPECT_TRUE(ListFlags(*canvas) & UI::kInstructionListResort);
    EXPECT_EQ(renderer->GetDirtyFlags(), 0);
    // Takes the resort flag away again. Setting true a second time can then show that an equal
    // value does not raise it.
    SettleCanvases();
    renderer->SetHasPopInstruction(true);
    EXPECT_FALSE(ListFlags(*canvas) & UI::kInstructionListResort) << "unchanged: nothing";
}

TEST_F(CanvasRendererTest, NeverAttachedRendererHasNoDepth)
{
    // Made without a parent, so there is no canvas above it to find. A depth of -1 tells this
    // state apart from a real position.
    Velto::GameObject& loose = MakeRect("Loose");
    CanvasRenderer& alone = Add<CanvasRenderer>(loose);
    EXPECT_EQ(alone.GetAbsoluteDepth(), -1);
    EXPECT_EQ(alone.GetCanvas(), nullptr);
    alone.SetColor(ColorRGBA(1, 0, 0, 1)); // no canvas: no registration, no crash
    // The same mask as with a canvas: the bits are kept on the renderer even though there is no
    // canvas to register with.
    EXPECT_EQ(alone.GetDirtyFlags(), 0x840);
}

// The instructions are in the root canvas's space: a move of the root
// canvas leaves its renderers unmarked.
TEST_F(CanvasRendererTest, WholeCanvasMoveMarksNothingButTheRenderersOwnMoveRebatches)
{
    ASSERT_EQ(renderer->GetCanvas(), canvas);
    SettleCanvases();
    // The renderer's world position changes along with the canvas, but its place within the canvas
    // does not, so what was batched in canvas space still holds.
    canvas->GetTransform().SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(renderer->GetDirtyFlags(), 0) << "inherited move on a canvas that is not pixel perfect";
    EXPECT_FALSE(Registry().IsDirty(canvas, renderer));

    SettleCanvases();
    // The canvas stands at x = 5 by now, so the world position (1, 1, 0) is (-4, 1, 0) as seen
    // from the canvas. That is a real change of the instruction's matrix.
    renderer->GetTransform().SetPosition(Vector3f(1.0f, 1.0f, 0.0f));
    EXPECT_EQ(renderer->GetDirtyFlags(), 0x813) << "its own move rebatches";
}

// Only a move the canvas itself heard keeps the batches: a move of a group
// between the canvas and the renderer rebatches (also once the canvas has
// moved before), a nested canvas's renderers move with whatever moves it
// below the root, and a move of the root marks none of them.
TEST_F(CanvasRendererTest, OnlyAMoveOfTheWholeCanvasKeepsTheBatches)
{
    // Two branches under one root: Group holds a renderer directly, while Holder holds a nested
    // canvas that has a renderer of its own. Moving Group or Holder therefore reaches exactly one
    // of the two renderers.
    Velto::GameObject& group = MakeRect("Group", &canvas->GetGameObject());
    CanvasRenderer& grouped = MakeRenderer("Grouped", group);
    Velto::GameObject& holder = MakeRect("Holder", &canvas->GetGameObject());
    Canvas& inner = MakeCanvas("Inner", &holder);
    CanvasRenderer& nested = MakeRenderer("Nested", inner.GetGameObject());
    struct Case
    {
        const char* what;
        std::vector<Transform*> moved;
        // Masks expected on the two renderers after the move. A zero proves that the move did not
        // spill over into the other branch.
        uint16_t grouped, nested;
    };
    // The order of the rows matters: the root moves first, so the group's row also covers a canvas
    // with an earlier move behind it. The two nonzero masks share 0x13, and the nested renderer's
    // lacks 0x800.
    const Case cases[] = {
        {"the canvas", {&canvas->GetTransform()}, 0, 0},
        {"the group", {&group.GetTransform()}, 0x813, 0},
        {"the nested canvas's father", {&holder.GetTransform()}, 0, 0x13},
    };
    float x = 0.0f;
    for (const Case& c : cases)
    {
        SettleCanvases();
        ASSERT_EQ(grouped.GetDirtyFlags(), 0) << c.what;
        ASSERT_EQ(nested.GetDirtyFlags(), 0) << c.what;
        // The step grows by one with each move (1, then 2, then 3) and is added to the current
        // position, so no SetPosition repeats the old value and passes as unchanged.
        for (Transform* t : c.moved)
            t->SetPosition(t->GetPosition() + Vector3f(x += 1.0f, 0.0f, 0.0f));
        EXPECT_EQ(grouped.GetDirtyFlags(), c.grouped) << c.what;
        EXPECT_EQ(nested.GetDirtyFlags(), c.nested) << c.what;
    }
}

// The instruction's matrix is in the canvas's space: a move of the whole
// canvas leaves it, the renderer's own move changes it by the local offset.
TEST_F(CanvasRendererTest, InstructionMatricesStayInTheCanvasSpaceAcrossCanvasMoves)
{
    renderer->GetTransform().SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    SettleCanvases();
    // Finds the renderer's instruction anew on each call, because a settle in between may have
    // rebuilt the list and changed the index.
    const auto where = [&]
    {
        const int index = renderer->GetMainSlot().instructionIndex;
        const UI::CanvasInstructionList& list = canvas->GetInstructionList();
        EXPECT_GE(index, 0);
        // An index outside the list gives (-1, -1, -1), which none of the checks below accept, so
        // a lost instruction shows as a failed comparison and not as a read past the end.
        return index >= 0 && size_t(index) < list.instructions.size() ? list.instructions[size_t(index)].matrix.GetPosition()
                                                                       : Vector3f(-1.0f, -1.0f, -1.0f);
    };
    ASSERT_NEAR(where().x, 1.0f, 1e-5f);
    canvas->GetTransform().SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    canvas->GetTransform().SetPosition(Vector3f(8.0f, 0.0f, 0.0f));
    SettleCanvases();
    EXPECT_NEAR(where().x, 1.0f, 1e-5f) << "two moves of the canvas in one frame";
    // The canvas is at 8 after its second move, so the world position 11 leaves a local offset of
    // 3. A matrix computed against the canvas's old position 5 would give 6.
    renderer->GetTransform().SetPosition(Vector3f(11.0f, 0.0f, 0.0f));
    SettleCanvases();
    EXPECT_NEAR(where().x, 3.0f, 1e-5f) << "the renderer's own move after the canvas's";
}

// A nested canvas's instructions are in its root's space too: after moves
// of the root that marked nothing, a move of the nested canvas below the
// root gives its renderer the offset from the root.
TEST_F(CanvasRendererTest, NestedInstructionMatricesAreInTheRootsSpaceAfterRootMoves)
{
    // The chain is root, Holder, Inner, Nested. Holder lies between the canvases so that the
    // nested one can be displaced against its root without touching either canvas's own transform.
    Velto::GameObject& holder = MakeRect("Holder", &canvas->GetGameObject());
    Canvas& inner = MakeCanvas("Inner", &holder);
    CanvasRenderer& nested = MakeRenderer("Nested", inner.GetGameObject());
    SettleCanvases();
    const auto x = [&]
    {
        const int index = nested.GetMainSlot().instructionIndex;
        // The instruction sits in the nested canvas's own list, though its matrix is measured from
        // the root. The fallback of -100 is far from both expected values, 0 and 2.
        const UI::CanvasInstructionList& list = inner.GetInstructionList();
        return index >= 0 && size_t(index) < list.instructions.size()
                   ? list.instructions[size_t(index)].matrix.GetPosition().x
                   : -100.0f;
    };
    ASSERT_NEAR(x(), 0.0f, 1e-5f);
    canvas->GetTransform().SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    SettleCanvases();
    EXPECT_NEAR(x(), 0.0f, 1e-5f) << "the root moved";
    // Holder goes to 2 inside the root, then the root goes from 5 to 9 before anything settles.
    // Holder ends at world x = 11, and 11 - 9 gives the expected 2. Using the root's position from
    // before its move would give 6.
    holder.GetTransform().SetLocalPosition(Vector3f(2.0f, 0.0f, 0.0f));
    canvas->GetTransform().SetPosition(Vector3f(9.0f, 0.0f, 0.0f));
    SettleCanvases();
    EXPECT_NEAR(x(), 2.0f, 1e-5f) << "the nested canvas moved, then the root";
}

// The renderers a canvas lists are exactly those naming it, through moves
// between canvases, a nested canvas and the destruction of either side.
TEST_F(CanvasRendererTest, ACanvasListsExactlyTheRenderersNamingIt)
{
    Canvas& other = MakeCanvas("Other");
    Canvas& inner = MakeCanvas("Inner", &canvas->GetGameObject());
    CanvasRenderer& child = MakeRenderer("Child", inner.GetGameObject());
    CanvasRenderer& second = MakeRenderer("Second", canvas->GetGameObject());
    SettleCanvases();
    // Checks the link in both directions: the canvas's list is read, and each renderer in it must
    // name that canvas. Sorting by address takes the order of the list out of the comparison.
    const auto listed = [](const Canvas& c)
    {
        std::vector<const CanvasRenderer*> found(c.GetRenderers().begin(), c.GetRenderers().end());
        for (const CanvasRenderer* r : found)
            EXPECT_EQ(r->GetCanvas(), &c) << "a listed renderer names another canvas";
        std::sort(found.begin(), found.end());
        return found;
    };
    const auto sorted = [](std::vector<const CanvasRenderer*> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(listed(*canvas), sorted({renderer, &second}));
    EXPECT_EQ(listed(inner), sorted({&child}));
    EXPECT_TRUE(listed(other).empty());

    // No settle stands between the new parent and the checks, so both lists have to be right as
    // soon as SetParent returns.
    renderer->GetTransform().SetParent(other.GetTransformPtr(), kWorldPositionStays);
    EXPECT_EQ(listed(*canvas), sorted({&second})) << "moved to the other canvas";
    EXPECT_EQ(listed(other), sorted({renderer}));
    // Goes through a foreign canvas and back in two steps. An entry left behind in Other, or a
    // duplicate in Inner, would make one of the two lists differ.
    child.GetTransform().SetParent(other.GetTransformPtr(), kWorldPositionStays);
    child.GetTransform().SetParent(inner.GetTransformPtr(), kWorldPositionStays);
    EXPECT_EQ(listed(inner), sorted({&child})) << "out of the nested canvas and back";
    EXPECT_EQ(listed(other), sorted({renderer}));

    // The game object goes while its canvas lives on, so the canvas has to drop the entry. The
    // fixture's pointer is cleared because it no longer refers to a live renderer.
    DestroyGameObjectHierarchy(renderer->GetGameObject());
    renderer = nullptr;
    EXPECT_TRUE(listed(other).empty()) << "the renderer destroyed first";
    DestroyObjectImmediate(&other, false);

    // Now the other way round: the canvas component goes while the child's game object stays. The
    // child first names no canvas, and the outer one is expected to list it after the settle.
    DestroyObjectImmediate(&inner, false);
    EXPECT_EQ(child.GetCanvas(), nullptr) << "the canvas destroyed first";
    SettleCanvases();
    EXPECT_EQ(listed(*canvas), sorted({&second, &child})) << "the outer canvas takes the orphan";
}

TEST_F(CanvasRendererTest, MovingUnderAnotherCanvasLooksTheCanvasUpAgain)
{
    Canvas& other = MakeCanvas("Other");
    SettleCanvases();
    // Leaves a pending mark registered under the old canvas. The later check then shows that
    // changing the canvas takes this entry out, and does not merely find it missing.
    renderer->SetColor(ColorRGBA(0, 1, 0, 1));
    ASSERT_TRUE(Registry().IsDirty(canvas, renderer));
    renderer->GetTransform().SetParent(other.GetTransformPtr(), kWorldPositionStays);
    EXPECT_EQ(renderer->GetCanvas(), &other);
    EXPECT_FALSE(Registry().IsDirty(canvas, renderer));
    // The new canvas has to place an additional renderer in its order, hence the resort request.
    EXPECT_TRUE(ListFlags(other) & UI::kInstructionListResort);
}

TEST_F(CanvasRendererTest, DestroyedRendererLeavesTheDirtySet)
{
    renderer->SetColor(ColorRGBA(0, 0, 1, 1));
    ASSERT_EQ(Registry().GetDirtyRendererCount(canvas), 1u);
    // The count has to fall without a settle, since an entry that stayed until then would point to
    // a destroyed renderer.
    DestroyGameObjectHierarchy(renderer->GetGameObject());
    EXPECT_EQ(Registry().GetDirtyRendererCount(canvas), 0u);
}

TEST_F(CanvasRendererTest, DestroyedCanvasIsForgottenByItsRenderers)
{
    Canvas& inner = MakeCanvas("Inner", &canvas->GetGameObject());
    CanvasRenderer& child = MakeRenderer("Child", inner.GetGameObject());
    ASSERT_EQ(child.GetCanvas(), &inner);
    DestroyObjectImmediate(&inner, false);
    // Accepts either no canvas or the outer one, since this test is just about the old pointer
    // being gone.
    EXPECT_NE(child.GetCanvas(), &inner);
    // Chosen because it writes to the canvas's list flags at once, so a leftover pointer would be
    // followed right here.
    child.SetHasPopInstruction(true); // must not reach the destroyed canvas
}

// Graphics share one mesh and hand it to many renderers: a write to the
// mesh after SetMesh gives the mesh its own copy and leaves what the
// renderer took as it was.
TEST_F(CanvasRendererTest, MeshWritesAfterSetMeshLeaveTheRenderersDataAlone)
{
    struct Write
    {
        const char* what;
        std::function<void(Mesh&)> write;
    };
    // Covers writes to vertices, indices, submeshes and the block as a whole. The values differ
    // from the quad's, and several rows also change a count, such as 3 indices for 6 or 3
    // submeshes for 1, so a write that reached the held data would show in the comparisons.
    const Write writes[] = {
        {"SetVertices",
         [](Mesh& m)
         {
             const Vector3f v[4] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
             m.SetVertices(v, 4);
         }},
        {"SetColors32",
         [](Mesh& m)
         {
             const Color32 c[4] = {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}};
             m.SetColors32(c, 4);
         }},
        {"SetIndices",
         [](Mesh& m)
         {
             const uint32_t i[3] = {3, 2, 1};
             m.SetIndices(i, 3, 0, kMeshTopologyTriangles, 0);
         }},
        {"SetSubMeshCount", [](Mesh& m) { m.SetSubMeshCount(3, false); }},
        {"SetNormals",
         [](Mesh& m)
         {
             const Vector3f n[4] = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
             m.SetNormals(n, 4);
         }},
        {"SetTangents",
         [](Mesh& m)
         {
             const Vector4f t[4] = {{0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}};
             m.SetTangents(t, 4);
         }},
        {"SetUv",
         [](Mesh& m)
         {
             const float uv[8] = {1, 1, 1, 1, 1, 1, 1, 1};
             m.SetUv(1, uv, 4, 2);
         }},
        {"SetColors",
         [](Mesh& m)
         {
             const ColorRGBA c[4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
             m.SetColors(c, 4);
         }},
        {"CopyTransformed",
         [](Mesh& m)
         {
             Matrix4x4f twice;
             twice.MakeScale(Vector3f(2, 2, 2));
             // Three vertices against the quad's four, so a copy into the held data would also
             // change its vertex count. The source is not in m_Assets and is destroyed here.
             Mesh* source = NewObject<Mesh>();
             const Vector3f v[3] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
             source->SetVertices(v, 3);
             m.CopyTransformed(*source, twice);
             DestroySingleObject(source);
         }},
        {"Clear", [](Mesh& m) { m.Clear(false); }},
        {"RecalculateNormals", [](Mesh& m) { m.RecalculateNormals(); }},
        {"GetWritableVertexData", [](Mesh& m) { m.GetWritableVertexData().GetDataPtr()[0] ^= 0xff; }},
    };
    for (const Write& w : writes)
    {
        // A new quad for each row, because the write of the previous row has already changed its
        // mesh.
        Mesh& mesh = MakeQuadMesh();
        renderer->SetMesh(&mesh);
        // A plain pointer without a reference of its own. It stays valid through the write because
        // the renderer still holds the data, and it is not used after SetMesh(nullptr) at the end
        // of the row.
        SharedMeshData* held = renderer->GetSharedMeshData();
        ASSERT_NE(held, nullptr);
        ASSERT_EQ(held->vertexData.GetVertexCount(), 4u);
        const uint32_t heldIndexCount = held->GetIndexCount();
        // Copies the bytes before the write. At this point the mesh and the renderer still share
        // the block, so a second pointer would merely compare the memory with itself.
        const std::vector<uint8_t> before(held->vertexData.GetDataPtr(),
                                          held->vertexData.GetDataPtr() + held->vertexData.GetDataSize());
        const std::vector<SubMesh> subMeshes = held->subMeshes;
        const std::vector<uint8_t> indexBytes(held->indexBuffer.begin(), held->indexBuffer.end());

        w.write(mesh);

        // The renderer must keep the same block, and the checks that follow show that its contents
        // are unchanged as well. Either one alone would miss a case.
        EXPECT_EQ(renderer->GetSharedMeshData(), held) << w.what;
        EXPECT_EQ(held->vertexData.GetVertexCount(), 4u) << w.what;
        EXPECT_EQ(held->GetIndexCount(), heldIndexCount) << w.what;
        // Stops on a different size, because memcmp reads the old number of entries from both
        // arrays.
        ASSERT_EQ(held->subMeshes.size(), subMeshes.size()) << w.what;
        EXPECT_EQ(std::memcmp(held->subMeshes.data(), subMeshes.data(), subMeshes.size() * sizeof(SubMesh)), 0)
            << w.what;
        EXPECT_EQ(std::vector<uint8_t>(held->indexBuffer.begin(), held->indexBuffer.end()), indexBytes) << w.what;
        ASSERT_EQ(held->vertexData.GetDataSize(), before.size()) << w.what;
        EXPECT_EQ(std::vector<uint8_t>(held->vertexData.GetDataPtr(),
                                       held->vertexData.GetDataPtr() + held->vertexData.GetDataSize()),
                  before)
            << w.what;
        EXPECT_NE(&mesh.GetSharedData(), held) << w.what << ": the mesh writes into a copy of its own";
        renderer->SetMesh(nullptr);
    }
}

TEST_F(CanvasRendererTest, SetMeshTakesBoundsAndSubMeshesAndOneReference)
{
    Mesh& mesh = MakeQuadMesh();
    // Takes the current count as the base, so the test depends on the difference of one and not on
    // how many references a new mesh starts with.
    const int32_t before = mesh.GetSharedData().GetRefCount();
    renderer->SetMesh(&mesh);
    EXPECT_EQ(mesh.GetSharedData().GetRefCount(), before + 1);
    EXPECT_EQ(renderer->GetLocalBounds().m_Min, Vector3f(0, 0, 0));
    EXPECT_EQ(renderer->GetLocalBounds().m_Max, Vector3f(10, 10, 0));
    ASSERT_EQ(renderer->GetSubMeshes().size(), 1u);
    EXPECT_EQ(renderer->GetSubMeshes()[0].indexCount, 6u);
    renderer->SetMesh(nullptr);
    // Letting the mesh go returns exactly the one reference taken above.
    EXPECT_EQ(mesh.GetSharedData().GetRefCount(), before);
    EXPECT_TRUE(renderer->GetSubMeshes().empty());
    // The quad has a single submesh, so 0 is the valid index that 4 is brought back to.
    EXPECT_EQ(UI::ClampSubMeshIndex(mesh, 4), 0);
}
