// The one-frame renderer of a canvas batch: where it is listed, what it draws
// and the state it is made with.
#include "Runtime/meshes/RendererScene.h"
#include "Runtime/shaders/ShaderPropertyBlock.h"
#include "Runtime/ui/CanvasBatchIntermediateRenderer.h"
#include "Runtime/ui/CanvasBatching.h"
#include "tests/gfx/GfxTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Makes a range with as many vertices as indices; the tests tell ranges apart by their first index
// byte.
DrawBuffersRange Range(uint32_t firstIndexByte, uint32_t count)
{
    DrawBuffersRange r;
    r.firstIndexByte = firstIndexByte;
    r.indexCount = count;
    r.vertexCount = count;
    return r;
}
} // namespace

class CanvasBatchRendererTest : public gfx_test::CurrentDeviceTest
{
};

TEST_F(CanvasBatchRendererTest, DrawsEveryRangeApplyingOnlyTheBlocksItHas)
{
    VertexBuffer* vb = device->CreateVertexBuffer();
    IndexBuffer* ib = device->CreateIndexBuffer();
    IntermediateRendererList& scene = GetRendererScene().GetIntermediateRenderers();
    // The scene's list is shared and may already hold nodes. The old count is both the index of
    // the new node and the length to cut the list back to at the end.
    const int32_t before = scene.GetCount();
    Matrix4x4f m;
    m.MakeTranslation(Vector3f(10, 0, 0));
    // The bounds are centred on 0 and the matrix moves them by 10 in x, which gives the world
    // centre of 10 checked below. The material is passed as a bare ID, 42, and only that ID is
    // compared.
    CanvasBatchIntermediateRenderer* r = CanvasBatchIntermediateRenderer::Create(
        vb, nullptr, 60, ib, m, 7, AABB(Vector3f(0, 0, 0), Vector3f(5, 5, 0)), 42, 40, false, false, nullptr);
    ASSERT_EQ(scene.GetCount(), before + 1) << "without a camera: the scene's list, for every camera";
    EXPECT_EQ(scene.GetNodes()[before].renderer, r);
    EXPECT_EQ(r->BaseGetLayer(), 0) << "a layer of 40 is stored as 0";
    EXPECT_EQ(r->GetLayerMask(), 1u);
    EXPECT_EQ(r->GetDrawItemTag(), 7) << "the sorting value";
    EXPECT_EQ(r->GetCastShadowsMode(), 0);
    EXPECT_FALSE(r->GetReceiveShadows());
    EXPECT_EQ(r->BaseGetMaterial(0).GetInstanceID(), 42);
    EXPECT_EQ(scene.GetBounds()[before].m_Center.x, 10.0f) << "world bounds through the model matrix";
    r->SetSortingKey(0x80018002u);
    EXPECT_EQ(r->GetSortingKey(), 0x80018002u);

    // The third block sets its value to 0 and still has to be applied: what counts is that a range
    // has a block, not what the block holds.
    ShaderPropertyBlock first, third;
    first.AddFloat(UI::CanvasUseClipRectProperty(), 1.0f);
    third.AddFloat(UI::CanvasUseClipRectProperty(), 0.0f);
    r->AddDrawRange(Range(0, 6), &first);
    r->AddDrawRange(Range(12, 6), nullptr);
    r->AddDrawRange(Range(24, 12), &third);
    // These three ranges start at bytes 48, 60 and 72, so the sixth draw must show 72.
    for (int i = 0; i < 3; ++i) // past the inline ranges
        r->AddDrawRange(Range(48 + 12 * uint32_t(i), 6), nullptr);
    ASSERT_EQ(r->GetDrawRangeCount(), 6u);

    device->ClearCalls();
    r->Render(0, VertexChannelBindings());
    ASSERT_EQ(device->draws.size(), 6u);
    // Six ranges are drawn but only the first and third have a block, hence two calls.
    EXPECT_EQ(device->Count("SetPropertyBlock"), 2u);
    EXPECT_FALSE(device->draws[0].properties.IsEmpty());
    EXPECT_TRUE(device->draws[1].properties.IsEmpty()) << "a range without a block draws with the pass's values";
    EXPECT_FALSE(device->draws[2].properties.IsEmpty());
    EXPECT_EQ(device->draws[2].ranges[0].firstIndexByte, 24u);
    EXPECT_EQ(device->draws[5].ranges[0].firstIndexByte, 72u);
    EXPECT_EQ(device->draws[0].streams[0].stride, 60u);
    EXPECT_EQ(device->draws[0].indexBuffer, ib);

    // Clearing the list destroys it (back into its pool).
    scene.Clear(size_t(before));
    EXPECT_EQ(scene.GetCount(), before);
    // The buffers are deleted after the renderer that was created with their pointers is gone; r
    // must not be used from here on.
    device->DeleteVertexBuffer(vb);
    device->DeleteIndexBuffer(ib);
}
