// Text layout: 1,000 distinct strings with mixed markup laid out with a
// dynamic DejaVu font through the text-mesh cache, cold (glyph rendering,
// packing, atlas growth, layout, meshes) and warm (cache hits), against
// FreeType rendering the same glyphs into a plain buffer plus a naive layout
// loop (the peer); the layout alone with every glyph in the atlas; and best
// fit over sizes 1-300, counted in layouts per fit.
#include "core/utility/UTF16Buffer.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextGenerator.h"
#include "Runtime/text/TextMeshCache.h"
#include "Runtime/text/TextMeshGeneratorFont.h"
#include "bench/AllocationCounter.h"
#include "bench/support/BenchMain.h"
#include "tests/support/RecordingGfxDevice.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Also the divisor of the per-string counters, so it must equal the number of texts made.
const int kStrings = 1000;
const int kFontSize = 16;

velto::test::RecordingGfxDevice* gDevice = nullptr;
// FreeType does not copy a memory face's bytes, so this vector must stay unchanged while a peer
// face is open. MakeFont reads it again for each new font.
std::vector<char> gFontBytes;
std::vector<std::string> gTexts;
// The strings of gTexts in the same order as UTF-16, so that the engine and the peer lay out the
// same text.
std::vector<UTF16Buffer> gBuffers;
// TextLayoutCold replaces this font in each iteration, so no pointer to it may be kept from one
// benchmark to the next.
Font* gFont = nullptr;

// The index is printed in each string, which keeps all of them distinct, and nothing is random, so
// runs are comparable. For i = 9 the words are score, score and throw, the numbers 9 and 63, the
// colour 4d6380 (9 * 37 = 333, less 256 is 77), the size 16 and the letter J.
std::vector<std::string> MakeTexts()
{
    static const char* const kWords[] = {"level", "score", "bubble", "throw", "stick", "menu", "table", "group"};
    static const int kSizes[] = {12, 16, 20, 24};
    std::vector<std::string> out;
    for (int i = 0; i < kStrings; ++i)
    {
        char text[256];
        std::snprintf(text, sizeof(text),
                      "%s %d: <b>%s</b> and <i>%s %d</i> <color=#%02x%02x%02x>coloured</color> "
                      "<size=%d>sized %c</size>",
                      kWords[i % 8], i, kWords[(i / 8) % 8], kWords[(i / 3) % 8], i * 7, (i * 37) & 0xFF,
                      (i * 11) & 0xFF, 0x80, kSizes[i % 4], char('A' + i % 26));
        out.push_back(text);
    }
    return out;
}

// Gives a font with no glyphs rendered yet. The file's bytes are handed over before the load that
// needs them.
Font* MakeFont()
{
    Font* font = Font::CreateDynamicFont({}, kFontSize);
    font->SetFontData(gFontBytes.data(), gFontBytes.size());
    font->SetAscent(0.0f);
    font->LoadDynamicFont();
    font->ResetCachedTexture();
    return font;
}

// The material and texture are looked up first because they are reached through the font, which is
// destroyed before them. Either may be absent, hence the null tests.
void DestroyFont(Font* font)
{
    Object* material = font->GetMaterial().Get();
    Object* texture = font->GetTexturePPtr().Get();
    DestroySingleObject(font);
    if (material != nullptr)
        DestroySingleObject(material);
    if (texture != nullptr)
        DestroySingleObject(texture);
}

// Everything but the text and gFont is constant, so a second call with the same string and font is
// the same request and can be answered from the cache.
TextMeshCacheEntry* Lay(const UTF16Buffer& text)
{
    return GetCachedTextMesh(text, gFont, 0, 0, true, true, Color32(255, 255, 255, 255), 0, 0.0f, 4.0f, 1.0f, 1.0f, 0);
}

// Registers the classes and installs the device before the font is made, since the font is an
// engine object with a texture. Returning false leaves gFont null, which TearDown allows for.
bool SetUp()
{
    std::ifstream in(kFontPath, std::ios::binary);
    gFontBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that can't be opened also ends here, because reading from the failed stream yields no
    // bytes.
    if (gFontBytes.empty())
    {
        std::fprintf(stderr, "text bench: %s is missing (fonts-dejavu-core)\n", kFontPath);
        return false;
    }
    StartObjectModelClasses();
    gDevice = new velto::test::RecordingGfxDevice();
    SetGfxDevice(gDevice);
    gTexts = MakeTexts();
    for (const std::string& t : gTexts)
        gBuffers.emplace_back(t.c_str());
    gFont = MakeFont();
    return true;
}

// The cache goes before the font its meshes were laid out with, and the device is taken away last,
// so it is still installed while the texture is destroyed.
void TearDown()
{
    ReleaseTextMeshCache();
    if (gFont != nullptr)
        DestroyFont(gFont);
    SetGfxDevice(nullptr);
}

// ---- The engine -------------------------------------------------------------

// Every string from an empty atlas and an empty cache.
void TextLayoutCold(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Dropping the old cache and font and loading the new one is left out of the time. What is
        // timed starts with the first glyph request.
        state.PauseTiming();
        ReleaseTextMeshCache();
        DestroyFont(gFont);
        gFont = MakeFont();
        state.ResumeTiming();
        for (const UTF16Buffer& text : gBuffers)
            benchmark::DoNotOptimize(Lay(text));
    }
    // Read from the last iteration's font, which has laid out every string once from an empty
    // atlas, so this is the size that the whole set needs.
    state.counters["atlas_width"] = double(gFont->GetAtlasWidth());
    state.counters["atlas_height"] = double(gFont->GetAtlasHeight());
    state.SetItemsProcessed(state.iterations() * kStrings);
}

// Every string again: cache hits.
void TextLayoutWarm(benchmark::State& state)
{
    // Starting from an empty cache, one untimed pass enters all the strings, so that the timed
    // loop only asks for texts already laid out with this font.
    ReleaseTextMeshCache();
    for (const UTF16Buffer& text : gBuffers)
        Lay(text);
    long allocations = 0;
    for (auto _ : state)
    {
        // Reset in every iteration, so the counter reports the last one alone and not a sum.
        // One-off allocations of earlier iterations don't show in it.
        g_Allocations = 0;
        StartCounting();
        for (const UTF16Buffer& text : gBuffers)
            benchmark::DoNotOptimize(Lay(text));
        StopCounting();
        allocations = g_Allocations.load();
    }
    state.counters["allocations_per_string"] = double(allocations) / kStrings;
    state.SetItemsProcessed(state.iterations() * kStrings);
}

// The layout alone, every glyph already in the atlas (what a cache miss costs
// once the glyphs are there), with its allocations.
void TextLayoutGlyphsCached(benchmark::State& state)
{
    using namespace TextRenderingPrivate;
    // Drives the generator directly instead of going through Lay, so the mesh cache can't answer
    // and each string is really laid out.
    FontLayoutSource source(*gFont);
    dynamic_array<UIVertex> vertices;
    TextMeshGeneratorWorkspace workspace;
    TextMeshGeneratorSettings s;
    s.richText = true;
    s.pixelCorrect = true;
    // In effect no height limit.
    s.height = 1e30f;
    // The untimed pass requests every glyph and lets the vertex array and the shared workspace
    // grow, so the timed loop measures neither.
    for (const UTF16Buffer& text : gBuffers)
    {
        // Room for one quad per UTF-16 unit, markup included, and one quad more: 10 units give 44
        // vertices. The generator writes into this array, so it is sized before each layout.
        vertices.resize_uninitialized(size_t(text.GetLength()) * 4 + 4);
        TextMeshGenerator gen(text.GetCharacters(), text.GetLength(), source, s, vertices, &workspace);
        gen.Prepare();
        gen.Generate();
    }
    long allocations = 0;
    for (auto _ : state)
    {
        g_Allocations = 0;
        StartCounting();
        for (const UTF16Buffer& text : gBuffers)
        {
            vertices.resize_uninitialized(size_t(text.GetLength()) * 4 + 4);
            TextMeshGenerator gen(text.GetCharacters(), text.GetLength(), source, s, vertices, &workspace);
            gen.Prepare();
            benchmark::DoNotOptimize(gen.Generate());
        }
        StopCounting();
        allocations = g_Allocations.load();
    }
    state.counters["allocations_per_layout"] = double(allocations) / kStrings;
    state.SetItemsProcessed(state.iterations() * kStrings);
}

// Best fit of a paragraph over sizes 1-300 into rectangles of many heights.
void BestFit(benchmark::State& state)
{
    using namespace TextRenderingPrivate;
    // The source, the generator and its settings are made once and reused, so only the extents
    // change between fits.
    FontLayoutSource source(*gFont);
    const UTF16Buffer text("Best fit lays this paragraph out at the largest size that fits the rectangle.");
    TextGenerator gen;
    TextGeneratorSettings s;
    s.bestFit = true;
    s.minSize = 1;
    s.maxSize = 300;
    s.fontSize = 300;
    // Passes and fits add up over all rounds, but allocations only over the rounds after the
    // first. That is why countedFits is kept apart from fits as their divisor.
    long passes = 0, fits = 0, allocations = 0, countedFits = 0;
    int worst = 0;
    bool first = true;
    for (auto _ : state)
    {
        // After the first round the generator's arrays have grown: count.
        g_Allocations = 0;
        if (!first)
            StartCounting();
        // 45 heights, from 20 to exactly 2000 (20 + 44 * 45). Low ones force a small size and high
        // ones allow a large one, so the search ends at different places in the range.
        for (int h = 20; h <= 2000; h += 45)
        {
            s.extents = Vector2f(400.0f, float(h));
            gen.Populate(text.GetCharacters(), text.GetLength(), &source, s);
            passes += gen.GetLayoutPassCount();
            worst = std::max(worst, gen.GetLayoutPassCount());
            ++fits;
            if (!first)
                ++countedFits;
        }
        StopCounting();
        if (!first)
            allocations += g_Allocations.load();
        first = false;
    }
    // With a single round nothing was counted, and the guard reports 0 instead of dividing by
    // zero.
    state.counters["allocations_per_fit"] = countedFits > 0 ? double(allocations) / double(countedFits) : 0.0;
    state.counters["layouts_per_fit"] = double(passes) / double(fits);
    state.counters["layouts_per_fit_worst"] = double(worst);
    // The cost of halving the 299 steps between sizes 1 and 300, plus one layout: about 8.22 + 1 =
    // 9.22. It is a yardstick for the two counters above and is not measured.
    state.counters["goal_log2_range_plus_1"] = std::log2(299.0) + 1.0;
    // An item is one fit, so a round adds 45.
    state.SetItemsProcessed(fits);
}

// ---- The peer: FreeType into a plain buffer and a naive layout loop ----------

struct PeerGlyph
{
    // x and y are the glyph's top left texel in the atlas; left and top are its offsets from the
    // pen and the baseline, in pixels.
    int x, y, width, rows, left, top;
    float advance;
};

// One 1024 x 1024 coverage byte map filled in rows from left to right. penX and penY are where the
// next glyph goes, and rowHeight is the tallest glyph of the current row.
struct PeerAtlas
{
    std::vector<uint8_t> texels = std::vector<uint8_t>(1024 * 1024);
    int penX = 0, penY = 0, rowHeight = 0;
    std::map<uint64_t, PeerGlyph> glyphs;
};

struct PeerVertex
{
    float x, y, u, v;
    uint32_t color;
};

// Markup is skipped as any '<' ... '>' run; sizes follow size tags only.
void PeerLayout(FT_Face face, PeerAtlas& atlas, const std::string& text, std::vector<PeerVertex>& out)
{
    // The pen only moves right: there is no wrapping, kerning or line break, and the baseline
    // stays at y = 0.
    float pen = 0.0f;
    int size = kFontSize;
    out.clear();
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '<')
        {
            const size_t end = text.find('>', i);
            // The number starts six characters after the opening bracket, and atoi stops at the
            // closing one. Other tags fall through both tests and change nothing, so bold and
            // italic text uses the plain glyphs.
            if (text.compare(i, 6, "<size=") == 0)
                size = std::atoi(text.c_str() + i + 6);
            else if (text.compare(i, 7, "</size>") == 0)
                size = kFontSize;
            i = end;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The size is in the upper half and the character in the lower, so a letter at sizes 16
        // and 24 takes two atlas entries.
        const uint64_t key = (uint64_t(size) << 32) | c;
        auto it = atlas.glyphs.find(key);
        if (it == atlas.glyphs.end())
        {
            // The face is shared by all sizes, so the size is set again on each miss. The rendered
            // bitmap belongs to the face and is overwritten by the next load, so it is copied out
            // at once below.
            FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
            FT_Load_Char(face, c, FT_LOAD_RENDER);
            const FT_Bitmap& b = face->glyph->bitmap;
            // A glyph that would cross the right edge starts a new row, one texel below the
            // tallest glyph of the old one. With penX 1015 a width of 9 still fits, while 10 moves
            // down.
            if (atlas.penX + int(b.width) > 1024)
            {
                atlas.penX = 0;
                atlas.penY += atlas.rowHeight + 1;
                atlas.rowHeight = 0;
            }
            // FreeType gives the advance in 64ths of a pixel: 640 becomes 10.
            PeerGlyph g{atlas.penX,
                        atlas.penY,
                        int(b.width),
                        int(b.rows),
                        face->glyph->bitmap_left,
                        face->glyph->bitmap_top,
                        float(face->glyph->advance.x) / 64.0f};
            // Copied row by row because the bitmap's pitch can differ from its width. Rows past
            // the atlas's last line are left out.
            for (unsigned r = 0; r < b.rows && atlas.penY + int(r) < 1024; ++r)
                std::memcpy(&atlas.texels[size_t(atlas.penY + r) * 1024 + size_t(atlas.penX)],
                            b.buffer + size_t(r) * size_t(b.pitch), b.width);
            atlas.penX += int(b.width) + 1;
            atlas.rowHeight = std::max(atlas.rowHeight, int(b.rows));
            it = atlas.glyphs.emplace(key, g).first;
        }
        const PeerGlyph& g = it->second;
        // y grows downwards from the baseline, so a glyph with top 12 and 12 rows spans -12 to 0.
        const float x0 = pen + float(g.left), y0 = float(-g.top);
        const float x1 = x0 + float(g.width), y1 = y0 + float(g.rows);
        const float u0 = float(g.x) / 1024.0f, v0 = float(g.y) / 1024.0f;
        const float u1 = float(g.x + g.width) / 1024.0f, v1 = float(g.y + g.rows) / 1024.0f;
        // Four corners in order around the quad. A space has no bitmap but still adds its four
        // vertices.
        out.push_back({x0, y0, u0, v0, 0xFFFFFFFFu});
        out.push_back({x1, y0, u1, v0, 0xFFFFFFFFu});
        out.push_back({x1, y1, u1, v1, 0xFFFFFFFFu});
        out.push_back({x0, y1, u0, v1, 0xFFFFFFFFu});
        pen += g.advance;
    }
}

// The library and face are opened once, outside the timing. Each iteration gets a new atlas, so
// every glyph is rendered again, and allocating and zeroing the texels is not timed.
void PeerCold(benchmark::State& state)
{
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(gFontBytes.data()), FT_Long(gFontBytes.size()), 0,
                       &face);
    std::vector<PeerVertex> vertices;
    for (auto _ : state)
    {
        state.PauseTiming();
        PeerAtlas atlas;
        state.ResumeTiming();
        for (const std::string& text : gTexts)
        {
            PeerLayout(face, atlas, text, vertices);
            benchmark::DoNotOptimize(vertices.data());
        }
    }
    // The face goes before the library that owns it.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    state.SetItemsProcessed(state.iterations() * kStrings);
}

void PeerWarm(benchmark::State& state)
{
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(gFontBytes.data()), FT_Long(gFontBytes.size()), 0,
                       &face);
    std::vector<PeerVertex> vertices;
    // Enough for any of the texts: MakeTexts' buffer holds at most 255 characters, or 1020
    // vertices, so the array never grows.
    vertices.reserve(1024);
    PeerAtlas atlas;
    // Renders all the glyphs beforehand, so that the timed loop finds each one in the map and does
    // layout only.
    for (const std::string& text : gTexts)
        PeerLayout(face, atlas, text, vertices);
    long allocations = 0;
    for (auto _ : state)
    {
        g_Allocations = 0;
        StartCounting();
        for (const std::string& text : gTexts)
        {
            PeerLayout(face, atlas, text, vertices);
            benchmark::DoNotOptimize(vertices.data());
        }
        StopCounting();
        allocations = g_Allocations.load();
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    state.counters["allocations_per_string"] = double(allocations) / kStrings;
    state.SetItemsProcessed(state.iterations() * kStrings);
}

// Each row names an engine benchmark and its peer by function name, so renaming a function means
// changing it here too. PeerWarm serves two rows, and BestFit has none because it is judged by its
// own goal counter.
const BenchPair kPairs[] = {
    {"1,000 markup strings, cold (glyphs, atlas, layout, meshes)", "TextLayoutCold", "PeerCold"},
    {"1,000 markup strings, warm (engine: cache hits)", "TextLayoutWarm", "PeerWarm"},
    {"1,000 markup strings, layout with the glyphs in the atlas", "TextLayoutGlyphsCached", "PeerWarm"},
};
} // namespace

BENCHMARK(TextLayoutCold)->Unit(benchmark::kMillisecond);
BENCHMARK(PeerCold)->Unit(benchmark::kMillisecond);
BENCHMARK(TextLayoutWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(PeerWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(TextLayoutGlyphsCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BestFit)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    BenchProgram program = BenchProgramWithPairs(kPairs);
    // SetUp makes the font and texts that the engine benchmarks and the peer share, so it has to
    // run before any of them.
    program.setUp = &SetUp;
    program.tearDown = &TearDown;
    return RunBenchmarkProgram(argc, argv, program);
}
