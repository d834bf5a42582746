// Sprites: quads, texture coordinates under packing rotations, bounds and UV
// queries, tight meshes and outlines from alpha, the stored form, users; and
// the built-in textures.
#include "Runtime/Mono/InternalCallRegistry.h"
#include "core/math/Polygon2D.h"
#include "core/base/Service.h"
#include "Runtime/textures/BuiltinTextures.h"
#include "Runtime/textures/Cubemap.h"
#include "Runtime/textures/SharedTextureData.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Texture3D.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/textures/TextureTestSupport.h"

#include <cmath>
#include <cstring>

using namespace textures_test;
using velto::test::ScopedLogCapture;

namespace
{
// A readable RGBA texture, transparent except for an opaque square.
Texture2D* SquareTexture(int size, int x0, int y0, int side)
{
    Texture2D* t = CreateTexture2DObject(kMemTexture);
    t->InitTexture(size, size, kTexFormatRGBA32);
    uint8_t* p = t->GetPixelData()->GetData();
    // Everything starts as zero, alpha included, so only the square written below counts as
    // opaque.
    std::memset(p, 0, size_t(size) * size * 4);
    // A texel starts at (y * size + x) * 4. In a 64 wide texture the square at (16, 16) begins at
    // byte (16 * 64 + 16) * 4 = 4160. The square must lie inside the texture, as nothing is
    // clipped.
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x)
            std::memset(p + (size_t(y) * size + x) * 4, 255, 4);
    return t;
}

// Gives a sprite with default values, to be filled by Initialize or by a read from a stored form.
// The caller destroys it.
Sprite* NewSprite()
{
    Sprite* s = NewObject<Sprite>();
    s->Reset();
    return s;
}
} // namespace

class SpriteTest : public TexturesTest
{
};

TEST_F(SpriteTest, QuadsAroundThePivot)
{
    Sprite* s = NewSprite();
    // 100 x 50 pixels at 100 pixels to the unit make a quad of 1 x 0.5, and the pivot (0, 0) puts
    // its lower left corner on the origin.
    s->Initialize(nullptr, Rectf(0, 0, 100, 50), Vector2f(0, 0), 100.0f, 0, kSpriteMeshFullRect, Vector4f(0, 0, 0, 0));
    const std::vector<SpriteVertex>& v = s->GetRenderData().vertices;
    ASSERT_EQ(v.size(), 4u);
    // The vertices run top left, top right, bottom left, bottom right. Other tests in this file
    // rely on that: vertex 2 has the smallest coordinates and vertex 1 the largest.
    const float expected[4][2] = {{0, 0.5f}, {1, 0.5f}, {0, 0}, {1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(v[i].pos.x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].pos.y, expected[i][1]) << i;
    }
    // Two triangles that share the edge between vertices 1 and 2.
    EXPECT_EQ(s->GetRenderData().indices, (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    const AABB bounds = s->GetBounds();
    EXPECT_FLOAT_EQ(bounds.m_Center.x, 0.5f);
    // The quad is flat, but its bounds still get a half depth of 0.1 and are not empty along z.
    EXPECT_FLOAT_EQ(bounds.m_Extent.z, 0.1f);
    EXPECT_EQ(s->GetOuterUV(), Vector4f(0, 0, 1, 1)) << "no texture";
    EXPECT_EQ(s->GetInnerUV(), Vector4f(0, 0, 1, 1));
    DestroySingleObject(s);
}

TEST_F(SpriteTest, TextureCoordinatesUnderPackingRotations)
{
    // A full-rect sprite does not depend on the alpha, so here only the size of 256 matters, as
    // the divisor of the coordinates.
    Texture2D* texture = SquareTexture(256, 0, 0, 1);
    Sprite* s = NewSprite();
    s->Initialize(texture, Rectf(32, 64, 64, 64), Vector2f(0.5f, 0.5f), 100.0f, 0, kSpriteMeshFullRect,
                  Vector4f(4, 4, 4, 4));
    SpriteRenderData& rd = s->GetRenderData();
    // The rect starts at (32, 64) and is 64 wide and high: 32 / 256 is 0.125 and 64 / 256 is 0.25.
    // The far corner is 96 / 256 = 0.375 and 128 / 256 = 0.5.
    EXPECT_FLOAT_EQ(rd.vertices[2].uv.x, 0.125f);
    EXPECT_FLOAT_EQ(rd.vertices[2].uv.y, 0.25f);
    EXPECT_FLOAT_EQ(rd.vertices[1].uv.x, 0.375f);
    EXPECT_FLOAT_EQ(rd.vertices[1].uv.y, 0.5f);
    EXPECT_EQ(s->GetOuterUV(), Vector4f(0.125f, 0.25f, 0.375f, 0.5f));
    // The left border of 4 pixels moves the inner edge from 32 to 36.
    EXPECT_FLOAT_EQ(s->GetInnerUV().x, 36.0f / 256.0f);

    // Mirroring swaps the two columns; a quarter turn takes u from y.
    rd.SetPackingRotation(kSpriteRotationFlipHorizontal);
    rd.UpdateUVs(true, s->GetNormalizedPivot(), s->GetRect());
    EXPECT_FLOAT_EQ(rd.vertices[2].uv.x, 0.375f);
    EXPECT_FLOAT_EQ(rd.vertices[1].uv.x, 0.125f);
    // The transform holds scale and offset for u, then scale and offset for v. With the quarter
    // turn the vertex (1, 0) takes u from y, 0 * 100 + 64 = 64, and v from x, 1 * 100 + 32 = 132.
    rd.uvTransform = Vector4f(100, 64, 100, 32);
    rd.SetPackingRotation(kSpriteRotation90);
    // x and y differ here, so swapped axes show up in the result; equal values would hide them.
    rd.vertices[0].pos = Vector3f(1, 0, 0);
    rd.UpdateUVs(true, s->GetNormalizedPivot(), s->GetRect());
    EXPECT_FLOAT_EQ(rd.vertices[0].uv.x, 64.0f / 256.0f);
    EXPECT_FLOAT_EQ(rd.vertices[0].uv.y, (100.0f + 32.0f) / 256.0f);
    rd.SetPackingRotation(7);
    const Vector2f kept = rd.vertices[0].uv;
    rd.UpdateUVs(true, s->GetNormalizedPivot(), s->GetRect());
    EXPECT_EQ(rd.vertices[0].uv, kept) << "rotations above 4 leave the coordinates";
    DestroySingleObject(s);
    DestroySingleObject(texture);
}

TEST_F(SpriteTest, TightMeshesTraceTheAlpha)
{
    // The opaque square covers texels 16 to 47 on both axes, with a transparent margin of 16 all
    // round.
    Texture2D* texture = SquareTexture(64, 16, 16, 32);
    Sprite* tight = NewSprite();
    tight->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100.0f, 0, kSpriteMeshTight,
                      Vector4f(0, 0, 0, 0));
    const SpriteRenderData& rd = tight->GetRenderData();
    EXPECT_TRUE(rd.IsTightMesh());
    EXPECT_GE(rd.vertices.size(), 4u);
    // An index past the vertices would make the mesh unusable, whatever shape the tracing found.
    for (uint16_t i : rd.indices)
        ASSERT_LT(i, rd.vertices.size());
    // The outline may lie up to 2 texels outside the square: 16 - 2 is 14 on the left, and 32 + 2
    // + 2 is 36 for the width.
    EXPECT_GE(rd.textureRect.x, 14.0f);
    EXPECT_LE(rd.textureRect.width, 36.0f);

    Sprite* small = NewSprite();
    small->Initialize(texture, Rectf(0, 0, 16, 16), Vector2f(0.5f, 0.5f), 100.0f, 0, kSpriteMeshTight,
                      Vector4f(0, 0, 0, 0));
    EXPECT_EQ(small->GetRenderData().vertices.size(), 4u) << "below 32 x 32 a quad";
    EXPECT_TRUE(small->GetRenderData().IsTightMesh()) << "bit 6 still tells what was asked";

    std::vector<std::vector<Vector2f>> paths;
    EXPECT_TRUE(tight->GenerateOutline(0, 1, paths, -1, 0.0f));
    ASSERT_FALSE(paths.empty());
    Polygon2D polygon;
    // Takes the same outline through the polygon, shifted by (1, 0), which works only if the
    // sprite code has registered itself for physics.
    EXPECT_TRUE(polygon.GenerateFromSprite(*tight, Vector2f(1, 0), 0, 1, 0.0f)) << "the physics slot is filled";
    // The sprite is 0.64 units wide around its pivot, so no point lies further out than 0.32. With
    // the offset each x is at least 0.68; without it none could pass 0.5.
    EXPECT_GT(polygon.GetPath(0)[0].x, 0.5f) << "moved by the offset";

    // The second argument gives up the readable pixels. This has to come last, because each step
    // above still reads them.
    texture->Apply(false, true);
    ScopedLogCapture log;
    EXPECT_FALSE(tight->GenerateOutline(0, 1, paths, 0, 0.0f));
    EXPECT_TRUE(log.Contains("Sprite outline generation failed - could not read texture pixel data."));
    DestroySingleObject(tight);
    DestroySingleObject(small);
    DestroySingleObject(texture);
}

TEST_F(SpriteTest, PixelBoundsOfRectangles)
{
    int x0, y0, x1, y1;
    // The result and the bounds are separate answers. Half a texel below zero is accepted, while a
    // width of 64.5 is refused, and even then x1 is written, cut to 64.
    EXPECT_TRUE(RectToPixelBounds(64, 64, Rectf(-0.5f, 0, 10, 10), x0, y0, x1, y1));
    EXPECT_FALSE(RectToPixelBounds(64, 64, Rectf(0, 0, 64.5f, 10), x0, y0, x1, y1));
    EXPECT_EQ(x1, 64) << "clamped";
    EXPECT_TRUE(RectToPixelBounds(64, 64, Rectf(0, 0, 1e30f, 10), x0, y0, x1, y1));
}

TEST_F(SpriteTest, StoredFormRecomputesOrKeepsCoordinatesAndChecksIndices)
{
    Texture2D* texture = SquareTexture(128, 0, 0, 1);
    Sprite* a = NewSprite();
    // Scale, extrusion and border all have distinct values, so a field that is lost or swapped on
    // the way shows up.
    a->Initialize(texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 50.0f, 2, kSpriteMeshFullRect,
                  Vector4f(1, 2, 3, 4));
    Sprite* b = NewSprite();
    ASSERT_TRUE(player_test::RoundTrip(*a, *b));
    // The file holds no texture, so nothing is recomputed until one resolves.
    b->PostLoad(kPostLoadFromFile);
    EXPECT_TRUE(b->GetRenderData().uvsDirty);
    // Stands in for the texture reference being resolved. The second PostLoad finds a texture,
    // computes the coordinates and clears the dirty flag.
    b->GetRenderData().texture = PPtr<Texture2D>(texture);
    b->PostLoad(kPostLoadFromFile);
    EXPECT_FALSE(b->GetRenderData().uvsDirty);
    EXPECT_EQ(b->GetPixelsToUnits(), 50.0f);
    EXPECT_EQ(b->GetBorder(), Vector4f(1, 2, 3, 4));
    ASSERT_EQ(b->GetRenderData().vertices.size(), 4u);
    // The right edge lies at 64 of 128 texels, so both sprites should hold 0.5 here.
    EXPECT_FLOAT_EQ(b->GetRenderData().vertices[1].uv.x, a->GetRenderData().vertices[1].uv.x);

    // Indices past the vertices are refused at load.
    a->GetRenderData().indices = {0, 1, 9};
    ScopedLogCapture log;
    // The sprite has four vertices, so index 9 points past them. The read itself still succeeds;
    // the whole index list is dropped and the log tells why.
    ASSERT_TRUE(player_test::RoundTrip(*a, *b));
    EXPECT_TRUE(b->GetRenderData().indices.empty());
    EXPECT_TRUE(log.Contains("Sprite data is corrupt"));
    DestroySingleObject(a);
    DestroySingleObject(b);
    DestroySingleObject(texture);
}

namespace
{
// A sprite whose vertices are stored with node version 1 (pos and uv).
struct OldVertex
{
    Vector3f pos;
    Vector2f uv;
    // The written node carries the name of the real vertex type, although the struct here has
    // another.
    static const char* GetTypeString() { return "SpriteVertex"; }
    template <class T> void Transfer(T& t)
    {
        // Marks the node as version 1, which is what tells the reader that each vertex also holds
        // its uv.
        t.SetVersion(1);
        t.Transfer(pos, "pos");
        t.Transfer(uv, "uv");
    }
};
// Writes the sprite's fields from local values, and only the vertices come from outside. Order,
// names and alignment make up the stored layout, so moving a line changes the file that the reader
// sees.
struct OldSprite
{
    std::vector<OldVertex> vertices;
    template <class T> void Transfer(T& t)
    {
        SharedString name;
        t.Transfer(name, "m_Name", 1);
        Rectf rect(0, 0, 10, 10);
        t.Transfer(rect, "m_Rect");
        Vector2f offset(0, 0);
        t.Transfer(offset, "m_Offset");
        Vector4f border(0, 0, 0, 0);
        t.Transfer(border, "m_Border");
        float ppu = 100;
        t.Transfer(ppu, "m_PixelsToUnits");
        uint32_t extrude = 0;
        t.Transfer(extrude, "m_Extrude");
        Inner inner{vertices};
        t.Transfer(inner, "m_RD");
        t.Align();
    }
    struct Inner
    {
        // A reference, so Inner writes the vertices of the OldSprite that made it and must not
        // outlive it.
        std::vector<OldVertex>& vertices;
        static const char* GetTypeString() { return "SpriteRenderData"; }
        template <class T> void Transfer(T& t)
        {
            PPtr<Texture2D> texture, alpha;
            t.Transfer(texture, "texture");
            t.Transfer(alpha, "alphaTexture");
            t.Transfer(vertices, "vertices");
            // The indices are fixed, so a test has to supply at least three vertices or they would
            // be refused at load.
            std::vector<uint16_t> indices = {0, 1, 2};
            t.Transfer(indices, "indices");
            t.Align();
            Rectf rect(0, 0, 10, 10);
            t.Transfer(rect, "textureRect");
            Vector2f offset(0, 0);
            t.Transfer(offset, "textureRectOffset");
            uint32_t settings = 0;
            t.Transfer(settings, "settingsRaw");
            Vector4f uv(1, 0, 1, 0);
            t.Transfer(uv, "uvTransform");
        }
    };
};
} // namespace

TEST_F(SpriteTest, VersionOneVerticesKeepTheirStoredCoordinates)
{
    OldSprite old;
    // The first vertex sits at (0, 0), which the stored transform of scale 1 and offset 0 would
    // turn into (0, 0). Finding (0.25, 0.75) after the load thus proves that the stored pair was
    // kept.
    old.vertices = {{Vector3f(0, 0, 0), Vector2f(0.25f, 0.75f)}, {Vector3f(1, 0, 0), Vector2f(1, 0)},
                    {Vector3f(0, 1, 0), Vector2f(0, 1)}};
    Sprite* s = NewSprite();
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassSprite, old), *s));
    s->PostLoad(kPostLoadFromFile);
    ASSERT_EQ(s->GetRenderData().vertices.size(), 3u);
    EXPECT_EQ(s->GetRenderData().vertices[0].uv, Vector2f(0.25f, 0.75f)) << "no texture: stored uv stays";
    DestroySingleObject(s);
}

TEST_F(SpriteTest, UsersHearOfTheDestructionAfterTheFence)
{
    Sprite* s = NewSprite();
    static int heard = 0;
    // The static keeps its value between runs in one process, so a repeated test has to start
    // again from 0.
    heard = 0;
    // The user lives on the stack and outlasts the sprite, which calls it back while being
    // destroyed.
    SpriteUser user;
    user.onSpriteDestroyed = [](SpriteUser& u) {
        // The link is cleared before the callback runs, so a user cannot reach the dying sprite
        // through it.
        EXPECT_EQ(u.sprite, nullptr);
        ++heard;
    };
    s->AddUser(user);
    s->SetRenderFence(5);
    DestroySingleObject(s);
    EXPECT_EQ(heard, 1);
    // 0xD | 0x82 is 0x8F, and the 0xDF in front takes nothing more away. Of the eight bits asked
    // for, 4, 5 and 6 are dropped.
    EXPECT_EQ(GetSpriteChannelMask(0xFF), 0xDFu & (0xD | 0x82));
}

class BuiltinTextureTest : public TexturesTest
{
};

TEST_F(BuiltinTextureTest, MadeOnceWithTheirContents)
{
    // The binder indexes this list without a check, so 20 slots have to cover each index it is
    // given.
    static std::vector<Texture*> bound(20, nullptr);
    static const BuiltinTextureBinder kRecordingBinder{[](int i, Texture* t) { bound[size_t(i)] = t; }};
    // The binder has to be in place before the textures are created, since the slots checked below
    // are filled through it.
    Service<const BuiltinTextureBinder>::Set(&kRecordingBinder);
    CreateBuiltinTextures();
    CreateBuiltinTextures();
    // Dimensions 2 and 5 share one default texture, while 0 and 1 have none and answer with ID 0.
    EXPECT_EQ(GetDefaultTextureIDForDimension(2), GetDefaultTextureIDForDimension(5));
    EXPECT_NE(GetDefaultTextureIDForDimension(2), 0u);
    EXPECT_EQ(GetDefaultTextureIDForDimension(0), 0u);
    EXPECT_EQ(GetDefaultTextureIDForDimension(1), 0u);
    ASSERT_NE(GetWhiteTexture(), nullptr);
    EXPECT_EQ(GetWhiteTexture()->GetHideFlags(), 61);
    EXPECT_EQ(std::string(GetWhiteTexture()->GetName()), "VeltoWhite");
    EXPECT_EQ(bound[0], GetWhiteTexture());
    EXPECT_EQ(bound[8], GetBlackCubeTexture());
    EXPECT_EQ(GetBlackCubeTexture()->GetWrapMode(), 1);

    Texture2D* rotation = static_cast<Texture2D*>(GetBuiltinTexture("VeltoRandomRotation"));
    ASSERT_NE(rotation, nullptr);
    // Repeats the first step of the random sequence to predict the first texel. The low 23 bits
    // divided by 8388607 give 0 to 1, and the last factor turns that into an angle of up to a full
    // circle.
    const uint32_t w = 0x714ACB3Fu ^ (0x714ACB3Fu >> 19);
    const float a = float(w & 0x7FFFFF) * (1.0f / 8388607.0f) * 6.2831855f;
    // 0.5 - sin(a) * 0.5 moves the range of -1 to 1 into 0 to 1, and adding 0.5 after the scaling
    // rounds to the nearest byte. Index 1 is the second byte of the first texel.
    EXPECT_EQ(rotation->GetPixelData()->GetData()[1], uint8_t(std::min(1.0f, std::max(0.0f, 0.5f - std::sin(a) * 0.5f)) *
                                                                  255.0f + 0.5f));

    Texture2D* halo = GetHaloTexture();
    // The halo is 64 texels wide with one byte each: (31, 31) lies next to the centre and is full,
    // and the corner is 0.
    EXPECT_EQ(halo->GetPixelData()->GetData()[31 * 64 + 31], 255);
    EXPECT_EQ(halo->GetPixelData()->GetData()[0], 0);
    Texture2D* attenuation = GetAttenuationTexture();
    // 8 or 16 bits a texel, as the device's caps allowed when the set was made.
    const SharedTextureData* falloff = attenuation->GetPixelData();
    const bool wide = falloff->GetFormat() == kTexFormatR16;
    // Brings both widths to 0 to 1, so the checks below need not know the format. The 16-bit value
    // is copied out because the byte pointer promises no alignment.
    auto level = [&](size_t x) {
        if (!wide)
            return falloff->GetData()[x] / 255.0f;
        uint16_t v;
        std::memcpy(&v, falloff->GetData() + 2 * x, 2);
        return v / 65535.0f;
    };
    EXPECT_EQ(level(0), 1.0f);
    // In 8 bits only 0 passes, as 1 / 255 is already about 0.0039. In 16 bits values up to 13
    // pass.
    EXPECT_LT(level(1023), 0.0002f);
    EXPECT_GT(level(512), level(700));

    Texture2D* dither = static_cast<Texture2D*>(GetBuiltinTexture("VeltoDitherMask2D"));
    const uint8_t* layers = dither->GetPixelData()->GetData();
    // A layer is 4 x 4 texels of one byte, so layer n starts at byte 16 * n.
    auto opaque = [&](int layer) {
        int n = 0;
        for (int j = 0; j < 16; ++j)
            n += layers[layer * 16 + j] == 255;
        return n;
    };
    EXPECT_EQ(opaque(0), 0);
    EXPECT_EQ(opaque(15), 16);
    // 16 layers have to span the 17 counts from 0 to 16, so one count is left out. Scaling by 16 /
    // 15 gives 7.47 for layer 7 and 8.53 for layer 8, which round to 7 and 9.
    EXPECT_EQ(opaque(7), 7);
    EXPECT_EQ(opaque(8), 9);
    Service<const BuiltinTextureBinder>::Set(nullptr);
}

// Sprite seeds of fuzz/texture_transfer (current forms and version-1
// vertices). Run on demand: --gtest_also_run_disabled_tests.
TEST_F(SpriteTest, DISABLED_WriteTransferFuzzSeeds)
{
    const std::string folder = std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/texture_transfer/";
    auto save = [&](const std::string& name, const dynamic_array<uint8_t>& bytes) {
        FILE* f = std::fopen((folder + name).c_str(), "wb");
        // Inside the lambda a failed ASSERT leaves only the lambda, so the test goes on to the
        // next seed.
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    Sprite* s = NewSprite();
    s->Initialize(nullptr, Rectf(0, 0, 64, 32), Vector2f(0.5f, 0.5f), 100.0f, 0, kSpriteMeshFullRect,
                  Vector4f(1, 1, 1, 1));
    // Both byte orders, each with and without type trees, make four files, from
    // Sprite_little_plain to Sprite_big_trees.
    for (const bool big : {false, true})
        for (const bool trees : {false, true})
        {
            SerializedFileWriterOptions options;
            options.bigEndian = big;
            options.typeTrees = trees;
            SerializedFileWriter writer(options);
            writer.AddObject(s, 1);
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            ASSERT_TRUE(writer.Write(bytes));
            save(std::string("Sprite") + (big ? "_big" : "_little") + (trees ? "_trees" : "_plain"), bytes);
        }
    OldSprite old;
    old.vertices = {{Vector3f(0, 0, 0), Vector2f(0.25f, 0.75f)}, {Vector3f(1, 0, 0), Vector2f(1, 0)},
                    {Vector3f(0, 1, 0), Vector2f(0, 1)}};
    save("Sprite_v1_vertices", player_test::FileWithLayout(kClassSprite, old));
    DestroySingleObject(s);
}

TEST(TextureBindings, TheInternalCallsAreRegistered)
{
    RegisterAllInternalCalls();
    // The calls are found by these exact strings, so a changed spelling would compile and show up
    // only in a lookup such as this.
    for (const char* name : {"VeltoEngine.Texture2D::Internal_Create", "VeltoEngine.Texture3D::Internal_Create",
                             "VeltoEngine.Texture2D::LoadImage", "VeltoEngine.Texture2D::INTERNAL_CALL_ReadPixels",
                             "VeltoEngine.Texture::set_filterMode", "VeltoEngine.Sprite::INTERNAL_CALL_Create"})
        EXPECT_NE(LookupInternalCall(name), nullptr) << name;
}
