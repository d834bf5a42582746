// Image mesh building: 1,000 images of a 32 x 32 sprite with 10-pixel
// borders under a canvas, rects from 80 x 40 to 159 x 79, each built through
// its OnPopulateMesh into one VertexHelper as the graphic rebuild does, drawn
// simple (4 vertices), sliced (36) and tiled (about 100 to 300). Time per
// image.
//
// The floor for each: the same quads written by a plain hand-written loop
// into one vertex array of 60-byte UI vertices and an index array, from the
// rects and sprite measures already in plain arrays. The ratio is what the
// managed path costs over writing the vertices: the dispatch to the image,
// the rect and sprite queries through the engine API, and the seven
// per-channel lists.
#include "bench/AllocationCounter.h"
#include "bench/ManagedUIScene.h"
#include "bench/support/BenchMain.h"

#include "managed/ui/CanvasUpdateRegistry.h"
#include "managed/ui/Image.h"
#include "managed/ui/VertexHelper.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
using namespace benchui;
namespace UIM = VE::UI;

// Work in one benchmark iteration: both sides build this many images, and the per-image figures
// divide by it.
constexpr int kImages = 1000;
constexpr float kSprite = 32.0f, kBorder = 10.0f;

ambrel::ArrayOf<UIM::Image*>* gImages = nullptr;
// One helper serves every image in turn. The vertex count read after a build is taken as that
// image's alone; SetUp's check of images 517 and 999 fails if vertices pile up from earlier
// builds.
UIM::VertexHelper* gHelper = nullptr;
// Texture coordinates of the sprite's outer edge and of its border lines: x, y hold the low u and
// v, z, w the high ones.
VE::Vector4 gOuter{}, gInner{};

// ---- the floor -------------------------------------------------------------------------------------------------
// Vertices and indices written in place into arrays that only grow.
struct Quads
{
    // The vectors' sizes are the room available; vertexCount and indexCount say how much of it the
    // current image uses.
    std::vector<VE::UIVertex> vertices;
    std::vector<int32_t> indices;
    size_t vertexCount = 0, indexCount = 0;

    // Only the counts go back to zero. The storage stays, so after the warm-up pass the same
    // images need no further allocation.
    void Clear() { vertexCount = indexCount = 0; }
    // Fills all six fields, since the slot may still hold a vertex of an earlier image.
    static void Put(VE::UIVertex& o, float x, float y, float u, float v, VE::Color32 c)
    {
        o.position = VE::Vector3{x, y, 0};
        o.normal = VE::Vector3{0, 0, -1};
        o.color = c;
        o.uv0 = VE::Vector2{u, v};
        o.uv1 = VE::Vector2{0, 0};
        o.tangent = VE::Vector4{1, 0, 0, -1};
    }
    void Add(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, VE::Color32 c)
    {
        // Grows before any pointer is taken, because resize moves the storage. Room goes 0, 64,
        // 192, 448 vertices, with 96, 288, 672 indices. The vertex room stays a multiple of 4, so
        // a quad that fits in the vertices also has its six indices.
        if (vertexCount + 4 > vertices.size())
        {
            vertices.resize(vertices.size() * 2 + 64);
            indices.resize(vertices.size() / 4 * 6);
        }
        VE::UIVertex* v = vertices.data() + vertexCount;
        Put(v[0], x0, y0, u0, v0, c);
        Put(v[1], x0, y1, u0, v1, c);
        Put(v[2], x1, y1, u1, v1, c);
        Put(v[3], x1, y0, u1, v0, c);
        int32_t* i = indices.data() + indexCount;
        const int32_t s = int32_t(vertexCount);
        // Two triangles share the diagonal from corner 0 to corner 2. The second quad, with s = 4,
        // gets 4, 5, 6, 6, 7, 4.
        i[0] = s, i[1] = s + 1, i[2] = s + 2, i[3] = s + 2, i[4] = s + 3, i[5] = s;
        vertexCount += 4;
        indexCount += 6;
    }
};
Quads gQuads;
// Index i here must be the same image as index i in gImages, or SetUp would compare different
// rects.
std::vector<VE::Rect> gRects; // each image's rect, as the image sees it

void PlainSimple(const VE::Rect& r, VE::Color32 c)
{
    gQuads.Add(r.x, r.y, r.x + r.width, r.y + r.height, gOuter.x, gOuter.y, gOuter.z, gOuter.w, c);
}

void PlainSliced(const VE::Rect& r, VE::Color32 c)
{
    // One pixel is one unit; the rects are larger than the borders.
    const float x[4] = {r.x, r.x + kBorder, r.x + r.width - kBorder, r.x + r.width};
    // Four grid lines per axis give 3 x 3 cells. An 80 x 40 rect gets columns 10, 60 and 10 wide
    // and rows 10, 20 and 10 high, so just the middle stretches.
    const float y[4] = {r.y, r.y + kBorder, r.y + r.height - kBorder, r.y + r.height};
    const float u[4] = {gOuter.x, gInner.x, gInner.z, gOuter.z};
    const float v[4] = {gOuter.y, gInner.y, gInner.w, gOuter.w};
    // Nine quads, 36 vertices, column by column from the bottom up. SetUp compares vertex by
    // vertex, so the order has to match the image's own.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            gQuads.Add(x[i], y[j], x[i + 1], y[j + 1], u[i], v[j], u[i + 1], v[j + 1], c);
}

void PlainTiled(const VE::Rect& r, VE::Color32 c)
{
    // The part between the borders, 32 - 20 = 12 units, is what repeats.
    const float tile = kSprite - 2 * kBorder;
    // Measured from the rect's low corner; quad adds r.x and r.y.
    const float xMin = kBorder, xMax = r.width - kBorder, yMin = kBorder, yMax = r.height - kBorder;
    const float u0 = gInner.x, u1 = gInner.z, v0 = gInner.y, v1 = gInner.w;
    auto quad = [&](float a, float b, float e, float f, float s0, float t0, float s1, float t1)
    { gQuads.Add(r.x + a, r.y + b, r.x + e, r.y + f, s0, t0, s1, t1, c); };
    // The centre. An 80 x 40 rect leaves 60 x 20 to fill: five columns of 12, and two rows, 12 and
    // 8 high.
    for (float y = yMin; y < yMax; y += tile)
    {
        // A cut tile shows a matching part of the texture instead of squeezing it: the row 8 high
        // ends at v0 plus 8/12 of the way to v1.
        const float y2 = std::min(y + tile, yMax), cv = v0 + (v1 - v0) * (y2 - y) / tile;
        for (float x = xMin; x < xMax; x += tile)
        {
            const float x2 = std::min(x + tile, xMax), cu = u0 + (u1 - u0) * (x2 - x) / tile;
            quad(x, y, x2, y2, u0, v0, cu, cv);
        }
    }
    // Left and right borders repeat in step with the centre's rows, while their width stays 10.
    for (float y = yMin; y < yMax; y += tile)
    {
        const float y2 = std::min(y + tile, yMax), cv = v0 + (v1 - v0) * (y2 - y) / tile;
        quad(0, y, xMin, y2, gOuter.x, v0, u0, cv);
        quad(xMax, y, r.width, y2, u1, v0, gOuter.z, cv);
    }
    // Bottom and top borders, in step with the centre's columns.
    for (float x = xMin; x < xMax; x += tile)
    {
        const float x2 = std::min(x + tile, xMax), cu = u0 + (u1 - u0) * (x2 - x) / tile;
        quad(x, 0, x2, yMin, u0, gOuter.y, cu, v0);
        quad(x, yMax, x2, r.height, u0, v1, cu, gOuter.w);
    }
    // The corners come last and are not repeated. The 80 x 40 rect totals 10 + 4 + 10 + 4 = 28
    // quads, 112 vertices.
    quad(0, 0, xMin, yMin, gOuter.x, gOuter.y, u0, v0);
    quad(xMax, 0, r.width, yMin, u1, gOuter.y, gOuter.z, v0);
    quad(0, yMax, xMin, r.height, gOuter.x, v1, u0, gOuter.w);
    quad(xMax, yMax, r.width, r.height, u1, v1, gOuter.z, gOuter.w);
}

void PlainMesh(UIM::ImageType type, const VE::Rect& r)
{
    const VE::Color32 c{255, 255, 255, 255};
    gQuads.Clear();
    if (type == UIM::ImageType::Simple)
        PlainSimple(r, c);
    else if (type == UIM::ImageType::Sliced)
        PlainSliced(r, c);
    else
        PlainTiled(r, c);
}

// ---- the cases ---------------------------------------------------------------------------------------------------
void UseType(UIM::ImageType type)
{
    for (int i = 0; i < kImages; ++i)
        (*gImages)[size_t(i)]->set_type(type);
    // Runs the pending rebuilds here, so that they stay out of the timed loop.
    UIM::CanvasRebuildRegistry::RunRebuild();
}

// One call of build covers all the images, so the two allocation counters are per 1,000 images,
// while the items processed are single images.
template <typename Build> void Count(benchmark::State& state, Build build)
{
    build(); // warm-up: the lists and arrays reach their size
    g_Allocations = 0;
    const int64_t managed = ambrel::GetTotalAllocatedBytes();
    StartCounting();
    for (auto _ : state)
        build();
    // Stops before the counters are written, as adding them to the state may itself allocate.
    StopCounting();
    const double n = double(state.iterations());
    state.counters["native_allocs/iteration"] = double(g_Allocations.load()) / n;
    state.counters["managed_bytes/iteration"] = double(ambrel::GetTotalAllocatedBytes() - managed) / n;
    state.SetItemsProcessed(state.iterations() * kImages);
}

void BM_ImageMesh(benchmark::State& state)
{
    const auto type = UIM::ImageType(state.range(0));
    // SetUp leaves the images tiled, so each run has to choose its own type before Count's
    // warm-up.
    UseType(type);
    int64_t vertices = 0;
    Count(state,
          [&]
          {
              // Starts again on each pass, so the value left at the end is one pass's total and
              // not the sum of all iterations.
              vertices = 0;
              for (int i = 0; i < kImages; ++i)
              {
                  ambrel::CallVirtual<&UIM::Graphic::OnPopulateMesh>((*gImages)[size_t(i)], gHelper);
                  vertices += gHelper->get_vertexCount();
              }
              benchmark::DoNotOptimize(vertices);
          });
    state.counters["vertices/image"] = double(vertices) / kImages;
}
BENCHMARK(BM_ImageMesh)->ArgName("type")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_HandWrittenQuads(benchmark::State& state)
{
    const auto type = UIM::ImageType(state.range(0));
    int64_t vertices = 0;
    Count(state,
          [&]
          {
              vertices = 0;
              for (const VE::Rect& r : gRects)
              {
                  PlainMesh(type, r);
                  vertices += int64_t(gQuads.vertexCount);
              }
              // Exposes the array to the compiler so that the vertex writes are not dropped as
              // unused.
              benchmark::DoNotOptimize(gQuads.vertices.data());
              benchmark::DoNotOptimize(vertices);
          });
    state.counters["vertices/image"] = double(vertices) / kImages;
}
BENCHMARK(BM_HandWrittenQuads)->ArgName("type")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The names must match the registered ones, with the argument as /type:N; 0, 1 and 2 stand for
// simple, sliced and tiled.
const BenchPair kPairs[] = {
    {"simple image mesh vs hand-written quad", "BM_ImageMesh/type:0", "BM_HandWrittenQuads/type:0"},
    {"sliced image mesh vs hand-written quads", "BM_ImageMesh/type:1", "BM_HandWrittenQuads/type:1"},
    {"tiled image mesh vs hand-written quads", "BM_ImageMesh/type:2", "BM_HandWrittenQuads/type:2"},
};

bool SetUp()
{
    if (!StartManagedUI("velto-bench-ui-meshes"))
        return false;
    VE::Texture2D* atlas = NewTexture(64, 64);
    VE::Sprite* sprite = NewSprite(atlas, kSprite, kSprite, VE::Vector4{kBorder, kBorder, kBorder, kBorder});
    gOuter = VE::Sprites::DataUtility::GetOuterUV(sprite);
    gInner = VE::Sprites::DataUtility::GetInnerUV(sprite);
    gImages = KeptArray<UIM::Image>(kImages);
    gHelper = ambrel::New<UIM::VertexHelper>();
    VE::Canvas* canvas = NewCanvas("Canvas");
    for (int i = 0; i < kImages; ++i)
    {
        VE::RectTransform* rect = NewUIObject("Image" + std::to_string(i), canvas->get_gameObject(), true);
        // Sizes repeat every 80 images. Image 517 is 80 + 37 = 117 wide and 40 + 19 = 59 high.
        rect->set_sizeDelta(VE::Vector2{80.0f + float(i % 80), 40.0f + float((i * 7) % 40)});
        auto* image = rect->get_gameObject()->AddComponent<UIM::Image>();
        image->set_sprite(sprite);
        (*gImages)[size_t(i)] = image;
        // Copied once the size is set; the hand-written side never asks the object again.
        gRects.push_back(rect->get_rect());
    }
    UIM::CanvasRebuildRegistry::RunRebuild();
    // Both sides build the same vertices.
    for (auto type : {UIM::ImageType::Simple, UIM::ImageType::Sliced, UIM::ImageType::Tiled})
    {
        UseType(type);
        // Image 0 fits five whole tiles across, while 517 and 999 end in cut columns 1 and 3 wide,
        // so both cases are compared.
        for (int i : {0, 517, 999})
        {
            ambrel::CallVirtual<&UIM::Graphic::OnPopulateMesh>((*gImages)[size_t(i)], gHelper);
            PlainMesh(type, gRects[size_t(i)]);
            const auto* p = UIM::ValueLists::Items<VE::Vector3>(gHelper->m_Positions);
            const int32_t n = gHelper->get_vertexCount();
            // The counts are compared first: when they differ, the loop below does not run and
            // cannot read past the hand-written vertices.
            bool same = n == int32_t(gQuads.vertexCount) && gHelper->get_indexCount() == int32_t(gQuads.indexCount);
            for (int32_t k = 0; same && k < n; ++k)
                same = std::fabs(p[k].x - gQuads.vertices[size_t(k)].position.x) < 1e-3f &&
                       std::fabs(p[k].y - gQuads.vertices[size_t(k)].position.y) < 1e-3f;
            if (!same)
            {
                std::fprintf(stderr, "image %d, type %d: %d vertices built, %zu by hand, or they differ\n", i,
                             int(type), n, gQuads.vertexCount);
                return false;
            }
        }
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    program.setUp = &SetUp;
    program.tearDown = &StopManagedUI;
    return RunBenchmarkProgram(argc, argv, program);
}
