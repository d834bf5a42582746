// The text-mesh cache over a real dynamic font: a request that outgrows the
// atlas rebuilds it and flushes the cache in the middle of a frame, while a
// caller still holds a mesh it took earlier in that frame.
#include "core/utility/UTF16Buffer.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/text/TextMeshCache.h"
#include "tests/support/ScopedServiceTable.h"
#include "tests/text/FontTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
int gAtlasFrame = 0;
int gRebuilds = 0;

void CountRebuild(TextRenderingPrivate::Font&)
{
    ++gRebuilds;
}

class TextMeshCacheAtlasTest : public text_test::FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        ReleaseTextMeshCache();
        player.Override().getGameClock = []
        {
            GameClock clock;
            clock.frameCount = gAtlasFrame;
            return clock;
        };
        gAtlasFrame = 100;
        gRebuilds = 0;
        RegisterFontTextureRebuiltCallback(&CountRebuild);
    }
    void TearDown() override
    {
        UnregisterFontTextureRebuiltCallback(&CountRebuild);
        ReleaseTextMeshCache();
        player.Restore();
        FontTest::TearDown();
    }
    TextMeshCacheEntry* Get(TextRenderingPrivate::Font* font, const std::string& text)
    {
        return GetCachedTextMesh(UTF16Buffer(text.c_str()), font, 0, 0, true, true, Color32(255, 255, 255, 255), 0,
                                 0.0f, 4.0f, 1.0f, 1.0f, 0);
    }
    velto::test::ScopedServiceTable<PlayerServiceFunctions> player;
};

TEST_F(TextMeshCacheAtlasTest, AnAtlasRebuildInTheFrameLeavesAHeldMeshAliveUntilTheFrameEnds)
{
    TextRenderingPrivate::Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
    ASSERT_NE(font, nullptr);
    TextMeshCacheEntry* held = Get(font, "Velto <b>bold</b>");
    ASSERT_NE(held, nullptr);
    Mesh* heldMesh = held->mesh;
    const InstanceID heldID = held->meshID;
    const uint32_t heldVertices = heldMesh->GetVertexCount();
    ASSERT_GT(heldVertices, 0u);
    const unsigned int atlasBefore = font->GetAtlasWidth() * font->GetAtlasHeight();

    // Large glyphs of many letters do not fit the small atlas: it grows and
    // is rebuilt, which flushes the cache through the font's refresh.
    std::string big = "<size=120>";
    for (char c = 'A'; c <= 'Z'; ++c)
        big += c;
    for (char c = 'a'; c <= 'z'; ++c)
        big += c;
    big += "</size>";
    TextMeshCacheEntry* large = Get(font, big);
    ASSERT_NE(large, nullptr);
    ASSERT_GT(gRebuilds, 0) << "the request rebuilt the atlas";
    EXPECT_GT(font->GetAtlasWidth() * font->GetAtlasHeight(), atlasBefore);

    // The held entry and its mesh are intact for the rest of the frame.
    EXPECT_GT(GetRetiredTextMeshCount(), 0u);
    EXPECT_EQ(Object::IDToPointer(heldID), heldMesh);
    EXPECT_EQ(held->mesh, heldMesh);
    EXPECT_EQ(heldMesh->GetVertexCount(), heldVertices);
    EXPECT_EQ(held->text.GetLength(), 17);
    // The new request's entry is the live one, and the held text is laid
    // out anew (against the rebuilt atlas) when asked for again.
    EXPECT_NE(large->mesh, nullptr);
    TextMeshCacheEntry* again = Get(font, "Velto <b>bold</b>");
    EXPECT_NE(again, held);

    // The frame's end deletes what the rebuild flushed.
    gAtlasFrame = 101;
    AgeTextMeshCache();
    EXPECT_EQ(GetRetiredTextMeshCount(), 0u);
    EXPECT_EQ(Object::IDToPointer(heldID), nullptr);
}

TEST_F(TextMeshCacheAtlasTest, AParagraphInDejaVuWrapsIntoLinesWithinTheWidth)
{
    TextRenderingPrivate::Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
    ASSERT_NE(font, nullptr);
    const std::string paragraph = "Throw the ball at the target: the wind over the valley pushes it down, and the "
                                  "<b>bold</b> words are <i>wider</i> than the others.";
    const float width = 160.0f;
    TextMeshCacheEntry* e = GetCachedTextMesh(UTF16Buffer(paragraph.c_str()), font, 0, 0, true, true,
                                              Color32(255, 255, 255, 255), 0, width, 4.0f, 1.0f, 1.0f, 0);
    ASSERT_NE(e, nullptr);
    // A finished line's width counts the space it broke after.
    const float space = font->GetCharacterWidth(' ', 0, 0);
    EXPECT_LE(e->rect.width, width + space);
    // Lines: the distinct cursor heights, each line's words inside the width.
    std::vector<float> lineTops;
    for (const Vector2f& c : e->cursorPositions)
    {
        EXPECT_LE(c.x, width + 0.5f);
        if (std::find(lineTops.begin(), lineTops.end(), c.y) == lineTops.end())
            lineTops.push_back(c.y);
    }
    EXPECT_GE(lineTops.size(), 4u) << "about 28 characters a line at size 16";
    // Line heights are snapped to whole units.
    EXPECT_FLOAT_EQ(e->rect.height, float(lineTops.size()) * std::floor(font->GetLineSpacing() + 0.5f));
    // Every glyph's quad lies inside the block.
    VertexData& vd = e->mesh->GetWritableVertexData();
    StrideIterator<Vector3f> p = vd.MakeStrideIterator<Vector3f>(kShaderChannelVertex, kChannelFormatFloat, 3);
    for (uint32_t i = 0; i < e->mesh->GetVertexCount(); ++i, ++p)
        EXPECT_LE((*p).x, width + 1.0f) << i;
}
} // namespace
