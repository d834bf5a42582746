// The text-mesh cache: keys, ageing, flushes that leave held entries alive
// for the frame, the mesh it builds, anchors and cursor queries; on a static
// font of fixed records (size 10, line spacing 12, letters advance 5).
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextMeshCache.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/support/ScopedServiceTable.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
int gFrame = 0;

class TextMeshCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ReleaseTextMeshCache();
        player.Override().getGameClock = []
        {
            GameClock clock;
            clock.frameCount = gFrame;
            return clock;
        };
        gFrame = 10;
        font = NewObject<Font>();
        font->Reset();
        font->SetFontSize(10);
        font->SetLineSpacing(12.0f);
        font->SetAscent(10.0f);
        std::vector<CharacterInfo> records;
        for (unsigned c = 32; c < 127; ++c)
        {
            CharacterInfo r;
            r.index = c;
            r.width = c == ' ' ? 3.0f : 5.0f;
            r.vert = Rectf(0.0f, 0.0f, c == ' ' ? 0.0f : 4.0f, -10.0f);
            r.uv = Rectf(0.0f, 1.0f, 0.5f, -1.0f);
            records.push_back(r);
        }
        font->SetCharacterRects(records);
    }
    void TearDown() override
    {
        ReleaseTextMeshCache();
        DestroySingleObject(font);
        player.Restore();
    }
    TextMeshCacheEntry* Get(const char* text, Color32 color = Color32(255, 255, 255, 255), int anchor = 0,
                            int alignment = 0, int size = 0, float wrap = 0.0f, bool pixelCorrect = false)
    {
        return GetCachedTextMesh(UTF16Buffer(text), font, anchor, alignment, false, pixelCorrect, color, size, wrap,
                                 4.0f, 1.0f, 1.0f, 0);
    }

    velto::test::ScopedServiceTable<PlayerServiceFunctions> player;
    Font* font = nullptr;
};
} // namespace

TEST_F(TextMeshCacheTest, SameKeysShareAnEntryAndAnyKeyChangeMakesAnother)
{
    TextMeshCacheEntry* a = Get("abc");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Get("abc"), a);
    EXPECT_NE(Get("abc", Color32(255, 255, 255, 254)), a) << "only the alpha differs";
    EXPECT_NE(Get("abd"), a);
    EXPECT_NE(Get("abc", Color32(255, 255, 255, 255), 0, 0, 0, 50.0f), a);
    EXPECT_EQ(GetTextMeshCacheSize(), 4u);
    // Anchor 9 matches any anchor; alignment 3 follows the anchor's column.
    EXPECT_EQ(Get("abc", Color32(255, 255, 255, 255), 9, 2), a);
    TextMeshCacheEntry* centred = Get("abc", Color32(255, 255, 255, 255), 4, 3);
    EXPECT_EQ(centred->alignment, 1);
}

TEST_F(TextMeshCacheTest, EntriesUnusedForMoreThanFiveFramesAreDeleted)
{
    TextMeshCacheEntry* e = Get("old");
    const InstanceID mesh = e->mesh->GetInstanceID();
    gFrame = 15;
    AgeTextMeshCache();
    EXPECT_EQ(GetTextMeshCacheSize(), 1u);
    gFrame = 16;
    AgeTextMeshCache();
    EXPECT_EQ(GetTextMeshCacheSize(), 0u);
    EXPECT_EQ(Object::IDToPointer(mesh), nullptr) << "the mesh goes with its entry";
}

TEST_F(TextMeshCacheTest, AFlushKeepsHeldEntriesAliveUntilTheFrameEnds)
{
    // An atlas rebuilt by a later request in the same frame flushes the cache
    // (RefreshAllTextMeshes); an entry taken before must stay usable.
    TextMeshCacheEntry* held = Get("held");
    Mesh* heldMesh = held->mesh;
    const InstanceID meshID = heldMesh->GetInstanceID();
    RefreshAllTextMeshes();
    EXPECT_EQ(GetTextMeshCacheSize(), 0u);
    EXPECT_EQ(Object::IDToPointer(meshID), heldMesh) << "the held entry's mesh is still alive";
    EXPECT_EQ(held->mesh, heldMesh);
    EXPECT_EQ(held->text.GetLength(), 4);
    EXPECT_EQ(heldMesh->GetVertexCount(), 5u * 4u);
    // The same request lays the text out again, into a new entry.
    TextMeshCacheEntry* again = Get("held");
    EXPECT_NE(again->mesh, heldMesh);
    // The next frame's ageing deletes what the flush took out.
    gFrame = 11;
    AgeTextMeshCache();
    EXPECT_EQ(GetRetiredTextMeshCount(), 0u);
    EXPECT_EQ(Object::IDToPointer(meshID), nullptr);
    EXPECT_EQ(GetTextMeshCacheSize(), 1u);
}

TEST_F(TextMeshCacheTest, AnEntryWhoseMeshIsAlreadyDestroyedIsReleasedAndRebuiltSafely)
{
    // Engine shutdown destroys every object before the cache's cleanup runs;
    // the entry must not destroy its mesh a second time, and a request for an
    // entry whose mesh went away makes a new mesh.
    TextMeshCacheEntry* entry = Get("gone");
    DestroySingleObject(entry->mesh);
    {
        velto::test::ScopedLogCapture capture;
        TextMeshCacheEntry* again = Get("gone");
        ASSERT_EQ(again, entry);
        again->Generate(*font);
        ASSERT_NE(again->mesh, nullptr);
        EXPECT_EQ(Object::IDToPointer(again->meshID), again->mesh);
        DestroySingleObject(again->mesh);
        ReleaseTextMeshCache();
        EXPECT_TRUE(capture.Messages().empty());
    }
}

TEST_F(TextMeshCacheTest, TheMeshHoldsTheLaidOutQuads)
{
    TextMeshCacheEntry* e = Get("ab\nc", Color32(9, 8, 7, 255));
    Mesh& mesh = *e->mesh;
    EXPECT_EQ(mesh.GetVertexCount(), 5u * 4u);
    EXPECT_EQ(mesh.GetHideFlags(), 61);
    EXPECT_EQ(mesh.GetSubMeshCount(), 1u);
    std::vector<uint32_t> triangles;
    mesh.GetTriangles(triangles, 0);
    EXPECT_EQ(triangles.size(), 3u * 6u);
    std::vector<Vector3f> positions;
    mesh.GetVertices(positions);
    EXPECT_FLOAT_EQ(positions[4].x, 5.0f);
    EXPECT_FLOAT_EQ(positions[12].y, 12.0f) << "c on the second line";
    std::vector<Color32> colours;
    mesh.GetColors32(colours);
    EXPECT_EQ(colours[0].r, 9);
    EXPECT_FLOAT_EQ(e->rect.width, 10.0f);
    EXPECT_FLOAT_EQ(e->rect.height, 24.0f);
    EXPECT_FLOAT_EQ(mesh.GetLocalAABB().m_Center.x, 5.0f);
    EXPECT_FLOAT_EQ(mesh.GetLocalAABB().m_Extent.y, 12.0f);
    EXPECT_EQ(e->cursorPositions.size(), 5u);
}

TEST_F(TextMeshCacheTest, StaticFontsIgnoreSizeAndStyleOverridesWithAWarning)
{
    velto::test::ScopedLogCapture log;
    TextMeshCacheEntry* e = Get("abc", Color32(255, 255, 255, 255), 0, 0, 800);
    EXPECT_EQ(e->size, 0);
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 1u);
    EXPECT_EQ(Get("abc", Color32(255, 255, 255, 255), 0, 0, 800), e) << "a hit warns no more";
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 1u);
}

TEST_F(TextMeshCacheTest, AnchorOffsetsAndCursorQueries)
{
    // The text is 15 wide and 12 high; the rectangle (100, 200, 50, 40).
    const Rectf r(100.0f, 200.0f, 50.0f, 40.0f);
    struct Case
    {
        int anchor;
        float x, y;
    } cases[] = {{0, 100, 200}, {1, 125, 200}, {2, 150, 200}, {3, 100, 214}, {4, 125, 214},
                 {5, 150, 214}, {6, 100, 228}, {7, 125, 228}, {8, 150, 228}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.anchor);
        TextMeshCacheEntry* e = Get("abc", Color32(255, 255, 255, 255), c.anchor);
        const Vector2f o = e->GetAnchorOffset(r);
        EXPECT_FLOAT_EQ(o.x, c.x);
        EXPECT_FLOAT_EQ(o.y, c.y);
    }

    TextMeshCacheEntry* e = Get("ab\ncd");
    const Rectf origin(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(e->GetCursorPosition(origin, -3).x, 0.0f);
    EXPECT_FLOAT_EQ(e->GetCursorPosition(origin, 99).x, 10.0f) << "past the end: after the last character";
    EXPECT_FLOAT_EQ(e->GetCursorPosition(origin, 99).y, 12.0f);
    EXPECT_FLOAT_EQ(e->GetCursorPosition(r, 1).x, 105.0f);
    // Left of a line's first character: that character; right of a line
    // followed by another: the position that ends the line.
    EXPECT_EQ(e->GetCursorIndexAtPosition(origin, Vector2f(-20.0f, 18.0f)), 3);
    EXPECT_EQ(e->GetCursorIndexAtPosition(origin, Vector2f(60.0f, 6.0f)), 2);
    EXPECT_EQ(e->GetCursorIndexAtPosition(origin, Vector2f(6.0f, 6.0f)), 1);
    EXPECT_EQ(e->GetCursorIndexAtPosition(origin, Vector2f(4.0f, 6.0f)), 1);
    EXPECT_EQ(e->GetCursorIndexAtPosition(origin, Vector2f(2.0f, 6.0f)), 0);
}
