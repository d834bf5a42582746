// Cube map blending and mip filtering: mips and faces drawn, completion,
// and the refusals without shaders.
#include "Runtime/camera/effects/CubemapFilter.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/textures/RenderTexture.h"
#include "tests/camera/effects/EffectsTestSupport.h"

using namespace effects_test;

namespace
{
class CubemapFilterTest : public EffectsTest
{
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        for (const char* name : {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"})
            if (GetScriptMapper()->FindShader(name) == nullptr)
                RegisterShader(name, 1, "_MainTex (\"t\", CUBE) = \"\" {}");
    }
    void TearDown() override
    {
        for (RenderTexture* t : made)
            DestroySingleObject(t);
        EffectsTest::TearDown();
    }
    RenderTexture* Cube(int size)
    {
        RenderTexture* t = NewObject<RenderTexture>();
        t->Reset();
        t->SetDimension(4);
        t->SetWidth(size);
        t->SetHeight(size);
        t->SetMipMap(size > 1);
        made.push_back(t);
        return t;
    }
    std::vector<RenderTexture*> made;
};
} // namespace

TEST_F(CubemapFilterTest, BlendingDrawsEveryFaceOfEveryMip)
{
    struct Case
    {
        int size;
        size_t quads;
    };
    for (const Case c : {Case{1, 6}, Case{8, 4 * 6}})
    {
        device->ClearAll();
        EXPECT_TRUE(BlendCubemaps(Cube(c.size), Cube(c.size), Cube(c.size), 2.0f));
        EXPECT_EQ(device->immediate.size(), c.quads) << c.size;
    }
    // Texture coordinates are the face's corner directions, corners 0, 3, 2, 1.
    const auto& face0 = device->immediate[0];
    ASSERT_EQ(face0.vertices.size(), 4u);
    EXPECT_EQ(face0.texCoords[0][0], kCubeFaceCorners[0][0]);
    EXPECT_EQ(face0.texCoords[1][0], kCubeFaceCorners[0][3]);
    EXPECT_EQ(face0.texCoords[2][0], kCubeFaceCorners[0][2]);
    EXPECT_FLOAT_EQ(face0.vertices[1].y, 1.0f);
    EXPECT_FLOAT_EQ(face0.vertices[0].z, 1.0f - 1.0f / 65536.0f);
    EXPECT_EQ(GetActiveRenderTexture(), nullptr) << "back buffer active after";
}

TEST_F(CubemapFilterTest, FilteringCompletesOnlyWhenFaceFiveIsDoneAndDepthSteps)
{
    // 8 x 8: mips 1..3.
    RenderTexture* source = Cube(8);
    RenderTexture* scratch = Cube(8);
    device->ClearAll();
    EXPECT_EQ(FilterCubemapMips(source, scratch, 0, 0x1F, 1, 3, true), 0) << "face 5 left out";
    EXPECT_EQ(FilterCubemapMips(source, scratch, 0, 0x3F, 1, 1, false), 0) << "a window short of the end";
    EXPECT_EQ(source->GetFilterMode(), 0);
    device->ClearAll();
    EXPECT_EQ(FilterCubemapMips(source, scratch, 0, 0x20, 2, 3, false), 1);
    EXPECT_EQ(source->GetFilterMode(), 2) << "trilinear once complete";
    ASSERT_GE(device->immediate.size(), 2u);
    EXPECT_FLOAT_EQ(device->immediate[1].vertices[0].z, device->immediate[0].vertices[0].z - 1.0f / 65536.0f);
    EXPECT_FALSE(device->IsInsideFrame()) << "the frame it began is ended";
}

TEST_F(CubemapFilterTest, MissingTexturesOrShadersAreRefusedAndChangeNothing)
{
    RenderTexture* source = Cube(8);
    RenderTexture* scratch = Cube(8);
    source->SetFilterMode(1);
    EXPECT_EQ(FilterCubemapMips(nullptr, scratch, 0, 0x3F, 1, 3, true), -1);

    ForgetCubemapFilterMaterials();
    Object* saved = GetGlobalManagerPointer(kScriptMapperSlot);
    ScriptMapper* empty = NewObject<ScriptMapper>();
    empty->Reset();
    SetManagerSlot(kScriptMapperSlot, empty);
    device->ClearAll();
    EXPECT_EQ(FilterCubemapMips(source, scratch, 0, 0x3F, 1, 3, true), -1);
    EXPECT_FALSE(BlendCubemaps(source, scratch, source, 0.5f));
    EXPECT_EQ(source->GetFilterMode(), 1) << "left untouched";
    EXPECT_TRUE(device->immediate.empty());
    SetManagerSlot(kScriptMapperSlot, saved);
    DestroySingleObject(empty);
}
