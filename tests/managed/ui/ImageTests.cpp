// Image: the simple, sliced, tiled and filled meshes of a sprite, the fill
// setters' clamping and origin reset, preferred and native sizes; and the
// tiled mesh stays bounded and finite whatever the tile size and rect.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/ui/Image.h"
#include "tests/managed/ui/GraphicTestSupport.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace
{
using namespace uitest;
using namespace graphictest;
using VE::Rect;
using VE::Vector2;
using VE::Vector3;
using VE::Vector4;
using VE::UI::FillMethod;
using VE::UI::Image;
using VE::UI::ImageType;
namespace ValueLists = VE::UI::ValueLists;

class ImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        canvas = scene.NewCanvas("Canvas");
        image = scene.NewGraphic<Image>("Image", canvas, Vector2{40, 20});
        RebuildPass();
        vh = VE::New<VertexHelper>();
        auto* t = static_cast<VE::Texture2D*>(ambrel::NewObject(VE::ManagedClassOf<VE::Texture2D>()));
        t->Ctor(64, 64, VE::TextureFormat::RGBA32, false);
        texture = t;
    }
    void TearDown() override { vh->Release(); }
    // A sprite of the lower-left w x h pixels of the 64 x 64 texture.
    VE::Sprite* NewSprite(float w, float h, Vector4 border = {0, 0, 0, 0}, float pixelsPerUnit = 100.0f)
    {
        Rect rect{0, 0, w, h};
        Vector2 pivot{0.5f, 0.5f};
        VE::Sprite* s = VE::Sprite::INTERNAL_CALL_Create(texture, rect, pivot, pixelsPerUnit, 0,
                                                         VE::SpriteMeshType::FullRect, border);
        EXPECT_NE(s, nullptr);
        return s;
    }
    void Build() { ambrel::CallVirtual<&Graphic::OnPopulateMesh>(image, vh); }
    std::vector<Vector3> Positions()
    {
        const Vector3* p = ValueLists::Items<Vector3>(vh->m_Positions);
        return std::vector<Vector3>(p, p + vh->get_vertexCount());
    }
    std::vector<Vector2> Uvs()
    {
        const Vector2* uv = ValueLists::Items<Vector2>(vh->m_Uv0S);
        return std::vector<Vector2>(uv, uv + vh->get_vertexCount());
    }
    // The area the triangles cover (they never overlap in these meshes).
    float Area()
    {
        const Vector3* p = ValueLists::Items<Vector3>(vh->m_Positions);
        const int32_t* idx = ValueLists::Items<int32_t>(vh->m_Indices);
        double area = 0;
        for (int32_t i = 0; i + 2 < vh->get_indexCount(); i += 3)
        {
            const Vector3 a = p[idx[i]], b = p[idx[i + 1]], c = p[idx[i + 2]];
            area += std::fabs(double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y)) / 2;
        }
        return float(area);
    }
    void Resize(Vector2 size) { image->get_rectTransform()->set_sizeDelta(size); }

    UIWorld world;
    GraphicScene scene{world};
    VE::GameObject* canvas = nullptr;
    Image* image = nullptr;
    VertexHelper* vh = nullptr;
    VE::Texture2D* texture = nullptr;
};

TEST_F(ImageTest, SimpleAndSlicedMeshesPlaceTheGridOnTheRect)
{
    // Pixels per unit 100 on a canvas of 100: one pixel is one unit.
    struct Case
    {
        const char* what;
        ImageType type;
        Vector4 border;
        Vector2 size;
        bool centre;
        int32_t vertices;
        float xs[4]; // the distinct x positions, left to right
        float us[4]; // their u
    } cases[] = {
        {"simple", ImageType::Simple, {4, 4, 4, 4}, {40, 20}, true, 4, {-20, 20, 20, 20}, {0, 0.5f, 0.5f, 0.5f}},
        {"sliced without border is simple",
         ImageType::Sliced,
         {0, 0, 0, 0},
         {40, 20},
         true,
         4,
         {-20, 20, 20, 20},
         {0, 0.5f, 0.5f, 0.5f}},
        {"sliced",
         ImageType::Sliced,
         {4, 2, 8, 2},
         {40, 20},
         true,
         36,
         {-20, -16, 12, 20},
         {0, 4 / 64.0f, 24 / 64.0f, 0.5f}},
        {"sliced without centre",
         ImageType::Sliced,
         {4, 2, 8, 2},
         {40, 20},
         false,
         32,
         {-20, -16, 12, 20},
         {0, 4 / 64.0f, 24 / 64.0f, 0.5f}},
        // 6 units of rect against 12 of border: both halve and meet.
        {"sliced smaller than its borders",
         ImageType::Sliced,
         {4, 2, 8, 2},
         {6, 20},
         true,
         36,
         {-3, -1, -1, 3},
         {0, 4 / 64.0f, 24 / 64.0f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        image->set_sprite(NewSprite(32, 32, c.border));
        image->set_type(c.type);
        image->set_fillCenter(c.centre);
        Resize(c.size);
        Build();
        ASSERT_EQ(vh->get_vertexCount(), c.vertices) << c.what;
        EXPECT_EQ(vh->get_indexCount(), c.vertices / 4 * 6) << c.what;
        const std::vector<Vector3> p = Positions();
        const std::vector<Vector2> uv = Uvs();
        std::vector<std::pair<float, float>> columns;
        for (size_t i = 0; i < p.size(); ++i)
            columns.emplace_back(p[i].x, uv[i].x);
        std::sort(columns.begin(), columns.end());
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
        const size_t distinct = c.vertices == 4 ? 2 : 4;
        ASSERT_EQ(columns.size(), distinct) << c.what;
        for (size_t i = 0; i < distinct; ++i)
        {
            EXPECT_FLOAT_EQ(columns[i].first, c.xs[i]) << c.what << " column " << i;
            EXPECT_FLOAT_EQ(columns[i].second, c.us[i]) << c.what << " column " << i;
        }
    }
}

// Without its sides a sliced image keeps its four corners whole (and its
// centre when that is on): the area left is theirs, nothing of a side.
TEST_F(ImageTest, SlicedMeshWithoutSidesKeepsOnlyCornersAndCentre)
{
    // 40 x 20 with borders 4 | 8 across and 2 | 2 up: corners 48, centre 28 x 16.
    image->set_sprite(NewSprite(32, 32, Vector4{4, 2, 8, 2}));
    image->set_type(ImageType::Sliced);
    struct Case
    {
        bool centre, sides;
        int32_t vertices;
        float area;
    } cases[] = {
        {true, true, 36, 800},
        {false, true, 32, 352},
        {true, false, 20, 496},
        {false, false, 16, 48},
    };
    for (const Case& c : cases)
    {
        image->set_fillCenter(c.centre);
        image->set_fillSides(c.sides);
        EXPECT_EQ(image->get_fillSides(), c.sides);
        Build();
        const std::string what = std::string(c.centre ? "centre" : "no centre") + (c.sides ? ", sides" : ", no sides");
        ASSERT_EQ(vh->get_vertexCount(), c.vertices) << what;
        EXPECT_FLOAT_EQ(Area(), c.area) << what;
        // Every quad spans a corner cell or the centre cell, never a side's.
        const std::vector<Vector3> p = Positions();
        for (size_t q = 0; q + 3 < p.size(); q += 4)
        {
            float x = 0, y = 0;
            for (size_t k = q; k < q + 4; ++k)
            {
                x += p[k].x / 4;
                y += p[k].y / 4;
            }
            const bool middleColumn = x > -16 && x < 12, middleRow = y > -8 && y < 8;
            EXPECT_TRUE(c.sides || middleColumn == middleRow) << what << " quad at " << x << ", " << y;
        }
    }
    // A simple image ignores it.
    image->set_type(ImageType::Simple);
    Build();
    EXPECT_EQ(vh->get_vertexCount(), 4);
}

TEST_F(ImageTest, TiledMeshRepeatsTheCentreAndCutsTheLastTiles)
{
    // A 12-pixel sprite with 4-pixel borders: 4-unit tiles.
    image->set_sprite(NewSprite(12, 12, Vector4{4, 4, 4, 4}));
    image->set_type(ImageType::Tiled);
    struct Case
    {
        Vector2 size;
        int32_t columns, rows;
        float lastU; // u of the right edge of the last tile column
    } cases[] = {
        {{40, 20}, 8, 3, 8 / 64.0f}, // 32 x 12 of centre: whole tiles
        {{38, 20}, 8, 3, 6 / 64.0f}, // 30 wide: the last tile is half cut
    };
    for (const Case& c : cases)
    {
        Resize(c.size);
        Build();
        const int32_t quads = c.columns * c.rows + 2 * c.rows + 2 * c.columns + 4;
        ASSERT_EQ(vh->get_vertexCount(), quads * 4) << c.size.x;
        // The centre's last quad: bottom-left row-major order, its top-right UV.
        const int32_t last = (c.columns * c.rows - 1) * 4;
        const std::vector<Vector3> p = Positions();
        const std::vector<Vector2> uv = Uvs();
        EXPECT_FLOAT_EQ(p[last + 2].x, c.size.x / 2 - 4) << c.size.x;
        EXPECT_FLOAT_EQ(uv[last + 2].x, c.lastU) << c.size.x;
        EXPECT_FLOAT_EQ(Area(), c.size.x * c.size.y) << "tiles, strips and corners cover the rect once";
    }
    // No centre left between the borders (tile size 0): one tile spans it.
    image->set_sprite(NewSprite(8, 8, Vector4{4, 4, 4, 4}));
    Resize(Vector2{40, 20});
    Build();
    EXPECT_EQ(vh->get_vertexCount(), (1 + 2 + 2 + 4) * 4);
    EXPECT_FLOAT_EQ(Area(), 800.0f);
}

// Tilings the vertex limit has room for come out tile for tile at the
// sprite's size; only past the limit do the tiles grow to cover the rect.
TEST_F(ImageTest, TiledMeshTilesAtTheSpritesSizeUpToTheVertexLimit)
{
    struct Case
    {
        const char* what;
        Vector2 spriteSize;
        Vector4 border;
        Vector2 rect;
        int32_t columns, rows; // centre tiles of 0.25 x 0.25; 0: past the limit
    } cases[] = {
        // 16 pixels per canvas unit: 4-pixel tiles and borders are 0.25 units.
        {"100 x 100 tiles and the border", {12, 12}, {4, 4, 4, 4}, {25.5f, 25.5f}, 100, 100},
        {"a row of 16249 tiles: 64996 vertices", {4, 4}, {0, 0, 0, 0}, {16249 * 0.25f, 0.25f}, 16249, 1},
        {"a row of 16250 tiles", {4, 4}, {0, 0, 0, 0}, {16250 * 0.25f, 0.25f}, 0, 0},
    };
    image->set_type(ImageType::Tiled);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        image->set_sprite(NewSprite(c.spriteSize.x, c.spriteSize.y, c.border, 1600.0f));
        Resize(c.rect);
        Build();
        EXPECT_LT(vh->get_vertexCount(), VertexHelper::kVertexLimit);
        EXPECT_NEAR(Area(), c.rect.x * c.rect.y, 1e-4f * c.rect.x * c.rect.y);
        if (c.columns == 0)
            continue;
        const bool border = c.border.x > 0;
        const int32_t centre = c.columns * c.rows;
        const int32_t vertices = (centre + (border ? 2 * (c.columns + c.rows) + 4 : 0)) * 4;
        EXPECT_EQ(vh->get_vertexCount(), vertices);
        if (vh->get_vertexCount() != vertices)
            continue;
        const std::vector<Vector3> p = Positions();
        int32_t resized = 0;
        for (int32_t q = 0; q < centre; ++q)
            if (p[q * 4 + 2].x - p[q * 4].x != 0.25f || p[q * 4 + 2].y - p[q * 4].y != 0.25f)
                ++resized;
        EXPECT_EQ(resized, 0) << "centre tiles not at the sprite's size";
    }
}

// Every tile size and rect gives a finite mesh under the vertex limit that
// still covers the rect: tile counts are bounded before tiles are emitted.
TEST_F(ImageTest, TiledMeshIsBoundedForAnyTileSizeAndRect)
{
    struct Case
    {
        const char* what;
        Vector2 spriteSize;
        Vector4 border;
        float pixelsPerUnit;
        Vector2 rect;
    } cases[] = {
        // 0.1-unit tiles: 80000 of them unbounded.
        {"tiny tiles", {3, 3}, {1, 1, 1, 1}, 1000, {40, 20}},
        {"tiny tiles, no border", {1, 1}, {0, 0, 0, 0}, 1000, {40, 20}},
        {"huge rect", {12, 12}, {4, 4, 4, 4}, 100, {1e9f, 1e9f}},
        {"borders beyond the sprite", {8, 8}, {6, 6, 6, 6}, 100, {40, 20}},
        {"negative borders", {8, 8}, {-6, -6, 2, 2}, 100, {40, 20}},
        {"zero rect", {12, 12}, {4, 4, 4, 4}, 100, {0, 0}},
        // No centre column: 30000 rows of side strips unbounded.
        {"tiny rows beside no centre", {9, 3}, {4, 1, 4, 1}, 1000, {0.8f, 3000}},
    };
    image->set_type(ImageType::Tiled);
    for (const Case& c : cases)
    {
        image->set_sprite(NewSprite(c.spriteSize.x, c.spriteSize.y, c.border, c.pixelsPerUnit));
        Resize(c.rect);
        Build();
        EXPECT_LT(vh->get_vertexCount(), VertexHelper::kVertexLimit) << c.what;
        const Rect r = image->SnappedRect();
        bool finite = true, inside = true;
        for (const Vector3& p : Positions())
        {
            finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
            inside = inside && p.x >= r.x - 1e-3f * std::fabs(r.x) && p.y >= r.y - 1e-3f * std::fabs(r.y);
        }
        EXPECT_TRUE(finite) << c.what;
        EXPECT_TRUE(inside) << c.what;
        if (r.width < 1000)
        {
            EXPECT_NEAR(Area(), r.width * r.height, 0.01f * r.width * r.height + 1e-3f) << c.what;
        }
    }
}

TEST_F(ImageTest, FilledMeshCoversTheFilledFraction)
{
    image->set_sprite(NewSprite(32, 32));
    image->set_type(ImageType::Filled);
    Resize(Vector2{40, 20});
    struct Case
    {
        FillMethod method;
        float amount;
        int32_t origin;
        bool clockwise;
        int32_t vertices;
        float area; // fraction of the rect
    } cases[] = {
        {FillMethod::Horizontal, 0.25f, 0, true, 4, 0.25f},  {FillMethod::Horizontal, 0.25f, 1, true, 4, 0.25f},
        {FillMethod::Vertical, 0.5f, 1, true, 4, 0.5f},      {FillMethod::Sweep90, 0.5f, 0, true, 4, 0.5f},
        {FillMethod::Sweep90, 0.5f, 3, false, 4, 0.5f},      {FillMethod::Sweep180, 0.25f, 0, true, 4, 0.25f},
        {FillMethod::Sweep180, 0.75f, 1, false, 8, 0.75f},   {FillMethod::Sweep360, 0.25f, 0, true, 4, 0.25f},
        {FillMethod::Sweep360, 0.125f, 2, false, 4, 0.125f}, {FillMethod::Sweep360, 0.625f, 1, true, 12, 0.625f},
        {FillMethod::Sweep360, 0.0005f, 0, true, 0, 0.0f},   {FillMethod::Sweep90, 1.0f, 2, true, 4, 1.0f},
        {FillMethod::Sweep180, 1.0f, 3, true, 4, 1.0f},      {FillMethod::Sweep360, 1.0f, 1, false, 4, 1.0f},
    };
    for (const Case& c : cases)
    {
        image->set_fillMethod(c.method);
        image->set_fillOrigin(c.origin);
        image->set_fillClockwise(c.clockwise);
        image->set_fillAmount(c.amount);
        Build();
        const std::string what =
            std::to_string(int(c.method)) + " at " + std::to_string(c.amount) + " origin " + std::to_string(c.origin);
        EXPECT_EQ(vh->get_vertexCount(), c.vertices) << what;
        EXPECT_NEAR(Area(), c.area * 800.0f, 0.01f) << what;
    }
    // Sweep360 at a quarter, clockwise from the bottom: the lower-left quarter.
    image->set_fillMethod(FillMethod::Sweep360);
    image->set_fillOrigin(0);
    image->set_fillClockwise(true);
    image->set_fillAmount(0.25f);
    Build();
    ASSERT_EQ(vh->get_vertexCount(), 4);
    for (const Vector3& p : Positions())
        EXPECT_TRUE(p.x <= 0.0f && p.y <= 0.0f) << p.x << "," << p.y;
}

TEST_F(ImageTest, FillSettersClampAndTheMethodResetsTheOrigin)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float given, stored;
    } cases[] = {{0.5f, 0.5f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {nan, 0.0f}};
    for (const Case& c : cases)
    {
        image->set_fillAmount(c.given);
        EXPECT_EQ(image->get_fillAmount(), c.stored) << c.given;
    }
    image->set_fillOrigin(2);
    RebuildPass();
    image->set_fillMethod(FillMethod::Sweep360); // the default: no change
    EXPECT_EQ(image->get_fillOrigin(), 2);
    EXPECT_FALSE(QueuedForGraphic(image));
    image->set_fillMethod(FillMethod::Sweep90);
    EXPECT_EQ(image->get_fillOrigin(), 0);
    EXPECT_TRUE(QueuedForGraphic(image));

    // Loading mends origins and amounts out of range.
    struct Loaded
    {
        FillMethod method;
        int32_t origin;
        float amount;
        int32_t origin2;
        float amount2;
    } loaded[] = {
        {FillMethod::Horizontal, 2, 1.5f, 0, 1.0f},
        {FillMethod::Sweep360, 3, -0.5f, 3, 0.0f},
        {FillMethod::Sweep90, 4, 0.5f, 0, 0.5f},
        {FillMethod::Vertical, -1, 0.5f, 0, 0.5f},
    };
    for (const Loaded& l : loaded)
    {
        image->m_FillShape = l.method;
        image->m_FillStart = l.origin;
        image->m_FillFraction = l.amount;
        image->OnAfterDeserialize();
        EXPECT_EQ(image->m_FillStart, l.origin2) << l.origin;
        EXPECT_EQ(image->m_FillFraction, l.amount2) << l.amount;
    }
}

TEST_F(ImageTest, PreferredAndNativeSizesFollowTheSprite)
{
    struct Case
    {
        ImageType type;
        float ppu;
        Vector2 preferred;
        Vector2 native;
    } cases[] = {
        {ImageType::Simple, 100, {32, 16}, {32, 16}},
        {ImageType::Sliced, 100, {6, 10}, {32, 16}}, // the border sums
        {ImageType::Tiled, 200, {3, 5}, {16, 8}},
        {ImageType::Filled, 50, {64, 32}, {64, 32}},
    };
    EXPECT_EQ(image->get_widthPreferred(), 0.0f) << "no sprite";
    for (const Case& c : cases)
    {
        image->set_sprite(NewSprite(32, 16, Vector4{2, 4, 4, 6}, c.ppu));
        image->set_type(c.type);
        EXPECT_FLOAT_EQ(image->get_widthPreferred(), c.preferred.x) << int(c.type);
        EXPECT_FLOAT_EQ(image->get_heightPreferred(), c.preferred.y) << int(c.type);
        VE::RectTransform* rect = image->get_rectTransform();
        rect->set_anchorMin(Vector2{0.25f, 0.5f});
        rect->set_anchorMax(Vector2{0.75f, 1.0f});
        ambrel::CallVirtual<&Graphic::FitToContent>(image);
        EXPECT_EQ(rect->get_sizeDelta(), c.native) << int(c.type);
        EXPECT_EQ(rect->get_anchorMax(), (Vector2{0.25f, 0.5f}));
    }
    // The override is drawn and measured while it exists.
    image->set_type(ImageType::Simple);
    image->set_overrideSprite(NewSprite(8, 4));
    EXPECT_FLOAT_EQ(image->get_widthPreferred(), 8.0f / 0.5f) << "pixels per unit stay the sprite's";
    EXPECT_TRUE(image->IsRaycastLocationValid(Vector2{0, 0}, nullptr)) << "threshold 1 reads no texture";
}

TEST_F(ImageTest, AlphaHitTestReadsTheSpritePixelUnderThePoint)
{
    // Left half of the 32 x 32 sprite opaque, right half clear.
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            texture->SetPixel(x, y, VE::Color{1, 1, 1, x < 16 ? 1.0f : 0.0f});
    texture->Apply();
    image->set_sprite(NewSprite(32, 32));
    Resize(Vector2{40, 20});
    struct Case
    {
        float threshold;
        float localX; // from the rect's left edge
        bool hit;
    } cases[] = {
        {1.0f, 35, true}, // the default reads no pixel
        {0.5f, 5, true},
        {0.5f, 35, false},
        {0.0f, 35, true},
    };
    VE::Camera* noCamera = nullptr;
    for (const Case& c : cases)
    {
        image->set_eventAlphaThreshold(c.threshold);
        // Overlay canvas without scaling: screen points are world points.
        const Vector3 centre = image->get_rectTransform()->get_position();
        const Vector2 screen{centre.x - 20 + c.localX, centre.y};
        EXPECT_EQ(image->IsRaycastLocationValid(screen, noCamera), c.hit) << c.threshold << " at " << c.localX;
    }
    // A texture scripts cannot read: an error names it and the ray hits.
    texture->Apply(false, true);
    LogRecorder log;
    image->set_eventAlphaThreshold(0.5f);
    const Vector3 centre = image->get_rectTransform()->get_position();
    EXPECT_TRUE(image->IsRaycastLocationValid(Vector2{centre.x + 15, centre.y}, noCamera));
    EXPECT_EQ(log.Count("is not readable"), 1u);
}
} // namespace

namespace
{
// Random degenerate sprites, borders, rects and fills through every mesh
// type: each mesh ends finite, under the vertex limit, inside its rect.
TEST_F(ImageTest, EveryMeshOfDegenerateInputsIsFiniteAndBounded)
{
    std::mt19937 random(46);
    auto pick = [&](std::initializer_list<float> values)
    { return values.begin()[std::uniform_int_distribution<size_t>(0, values.size() - 1)(random)]; };
    for (int round = 0; round < 200; ++round)
    {
        const float w = pick({1, 2, 3, 8, 32, 64}), h = pick({1, 2, 3, 8, 32, 64});
        const Vector4 border{pick({0, 1, 4, 40, -3}), pick({0, 1, 4, 40, -3}), pick({0, 1, 4, 40, -3}),
                             pick({0, 1, 4, 40, -3})};
        image->set_sprite(NewSprite(w, h, border, pick({1, 100, 1000, 1e6f})));
        image->set_type(ImageType(round % 4));
        image->set_fillMethod(FillMethod(int32_t(pick({0, 1, 2, 3, 4}))));
        image->set_fillOrigin(int32_t(pick({0, 1, 2, 3, -1, 7})));
        image->set_fillClockwise(round % 3 != 0);
        image->set_fillAmount(pick({0, 0.0005f, 0.3f, 0.5f, 0.999f, 1, 2, -1}));
        image->set_preserveAspect(round % 5 == 0);
        image->set_fillCenter(round % 7 != 0);
        const Vector2 size{pick({0, 0.5f, 5, 40, 1e7f}), pick({0, 0.5f, 5, 20, 1e7f})};
        Resize(size);
        Build();
        const Rect r = image->SnappedRect();
        const std::string what = "round " + std::to_string(round);
        EXPECT_LT(vh->get_vertexCount(), VertexHelper::kVertexLimit) << what;
        const float slack = 1e-3f * (1 + std::fabs(r.width) + std::fabs(r.height));
        for (const Vector3& p : Positions())
        {
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << what;
            ASSERT_TRUE(p.x >= r.x - slack && p.x <= r.x + r.width + slack) << what << " x " << p.x;
            ASSERT_TRUE(p.y >= r.y - slack && p.y <= r.y + r.height + slack) << what << " y " << p.y;
        }
    }
}
} // namespace
