/*
 * Builds the menu's fonts and sprites as assets and enters them by name in refs.assets, where
 * later code looks them up. AddMenuLook makes the whole set, with the CJK font before the two
 * fonts that fall back on it. Sprites start as shape functions that give a point's grey, or a
 * negative value outside the shape, and MakeTexture turns these into pixels. The names in
 * refs.assets also keep an asset from being made twice.
 */
#include "tools/databuild/GameFonts.h"

#include "core/log/LogAssert.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/text/Font.h"
#include "Runtime/textures/Sprite.h"
#include "Runtime/textures/Texture2D.h"
#include "tools/databuild/ShaderContent.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace databuild
{
// Even-odd test: each outline edge crossed by a ray from the point towards greater x flips the
// result, so an odd count means inside.
bool InStar(float x, float y, float cx, float cy, float outer)
{
    const float inner = outer * 0.45f;
    float px[10], py[10];
    for (int i = 0; i < 10; ++i)
    {
        // Starts at 90 degrees and steps by 36, so point 0 is the tip at (cx, cy + outer) and
        // point 1 an inner corner at 126 degrees.
        const float angle = float(M_PI) / 2.0f + float(i) * float(M_PI) / 5.0f;
        const float r = i % 2 == 0 ? outer : inner;
        px[i] = cx + r * std::cos(angle);
        py[i] = cy + r * std::sin(angle);
    }
    bool inside = false;
    // j trails i, so the first edge closes the outline from point 9 to point 0. The first
    // condition skips level edges, which also keeps the division from having a zero divisor.
    for (int i = 0, j = 9; i < 10; j = i++)
        if ((py[i] > y) != (py[j] > y) && x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i])
            inside = !inside;
    return inside;
}

namespace
{
using TextRenderingPrivate::Font;

constexpr int kMenuFontSize = 32;
// The text shader's texture the atlas goes into.
constexpr const char* kMainTex = "_MainTex";

// A file that can't be opened gives an empty vector, just as an empty file does.
std::vector<char> ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A dynamic font over the file's bytes with its own atlas and material; the
// family goes first among the names when the font loads.
Font* MakeFileFont(SampleBuilder& b, SceneRefs& refs, const char* name, const char* path,
                   const std::vector<std::string>& names, Font* fallback)
{
    // Read before anything is created, so a missing file leaves neither assets nor an entry under
    // this name.
    const std::vector<char> bytes = ReadFile(path);
    if (bytes.empty())
    {
        ErrorString(std::string("The menu's font file is missing: ") + path);
        return nullptr;
    }
    // The first font makes the shader and the later ones find it here, so they share one.
    Shader* shader = static_cast<Shader*>(refs.Asset("Menu text shader"));
    if (shader == nullptr)
    {
        shader = b.MakeShader("GUI/Text Shader", FindBuiltinShaderSource("Font.shader"));
        refs.assets["Menu text shader"] = shader;
    }
    Texture2D* texture = b.Asset(CreateTexture2DObject(kMemTexture));
    texture->SetName(name);
    texture->InitTexture(kInitialFontAtlasSize, kInitialFontAtlasSize, kTexFormatAlpha8, 0, 1, -1, 0);
    Material* material = Material::CreateMaterial(shader, 0);
    material->SetName(name);
    // The font gets this same texture below: the material must sample the atlas that the font's
    // glyphs go into.
    material->SetTexture(FastPropertyName::IndexForName(kMainTex), texture);
    b.Asset(material);
    Font* font = b.Asset(NewObject<Font>());
    font->Reset();
    font->SetName(name);
    font->SetConvertCase(kDynamicFontConvertCase);
    font->SetFontSize(kMenuFontSize);
    font->SetFontData(bytes.data(), bytes.size());
    font->SetFontNames(names);
    if (fallback != nullptr)
        font->SetFallbackFonts({PPtr<Font>(fallback)});
    font->SetTexture(PPtr<Texture>(texture));
    font->SetMaterial(PPtr<Material>(material));
    refs.assets[name] = font;
    return font;
}

// The licence the CJK font is passed on under goes with it.
void WriteCjkFontNotice(const std::string& dataFolder)
{
    const std::filesystem::path folder = std::filesystem::path(dataFolder) / "Fonts";
    // With the error code the call doesn't throw, so a folder that can't be made doesn't stop the
    // build.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::ofstream out(folder / "wqy-microhei-copyright.txt", std::ios::binary);
    out << "The Chinese texts are drawn with WenQuanYi Micro Hei (fonts-wqy-microhei).\n\n";
    for (const char* path : {"/usr/share/doc/fonts-wqy-microhei/copyright", "/usr/share/common-licenses/Apache-2.0"})
    {
        const std::vector<char> text = ReadFile(path);
        out.write(text.data(), std::streamsize(text.size()));
        out << "\n";
    }
}

// ---- sprites ----------------------------------------------------------------------------------------
using Shape = SpriteShape;
// The shapes below measure themselves by this size, so they fill only a texture of 64 x 64.
constexpr int kSpriteSize = 64;

// Each texel samples the shape 4 x 4 times: alpha is the covered part, the
// grey the covered samples' mean. The images tint the white.
Texture2D* MakeTexture(const char* name, const Shape& shape, int n)
{
    constexpr int kSamples = 4;
    std::vector<Color32> pixels(size_t(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
        {
            int covered = 0;
            float grey = 0.0f;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                {
                    const float g =
                        shape(float(x) + (float(sx) + 0.5f) / kSamples, float(y) + (float(sy) + 0.5f) / kSamples);
                    if (g >= 0.0f)
                    {
                        ++covered;
                        grey += g;
                    }
                }
            // An uncovered texel stays white at alpha 0, which avoids a division by zero and keeps
            // dark fringes out of filtered edges. With 8 of 16 samples covered at grey 1, level is
            // 255 and alpha 128.
            const auto level = uint8_t(std::lround(255.0f * (covered > 0 ? grey / float(covered) : 1.0f)));
            const auto alpha = uint8_t(std::lround(255.0f * float(covered) / float(kSamples * kSamples)));
            pixels[size_t(y) * n + size_t(x)] = Color32(level, level, level, alpha);
        }
    Texture2D* texture = CreateTexture2DObject(kMemTexture);
    texture->SetName(name);
    texture->InitTexture(n, n, kTexFormatRGBA32);
    texture->SetPixels32(0, pixels.data(), int(pixels.size()));
    texture->Apply(false, false);
    return texture;
}

// A rounded box filling the sprite, its rim a band of another grey; a
// shaded one is darker in its lower half.
Shape RoundedBox(float radius, float rim, float rimGrey, bool shaded)
{
    return [=](float x, float y)
    {
        constexpr float n = float(kSpriteSize);
        // The nearest point of the box shrunk by radius, which must not exceed n / 2 or the
        // clamp's bounds cross. For radius 22, point (32, 1) gives (32, 22), distance 21 and
        // inside 1: within a rim of 3. A rim of 0 draws none.
        const float cx = std::clamp(x, radius, n - radius), cy = std::clamp(y, radius, n - radius);
        const float inside = radius - std::hypot(x - cx, y - cy);
        if (inside < 0.0f)
            return -1.0f;
        // Rows count from the bottom, so a small y is the lower half.
        const float shade = shaded && y < n * 0.5f ? 0.92f : 1.0f;
        return inside < rim ? rimGrey : shade;
    };
}

const Shape kDisc = [](float x, float y)
{
    // Radius 31 of 32 leaves a texel free, so the smoothed edge isn't cut off at the border.
    constexpr float r = float(kSpriteSize) / 2.0f;
    return std::hypot(x - r, y - r) <= r - 1.0f ? 1.0f : -1.0f;
};

// A five-pointed star over the whole sprite.
const Shape kStar = [](float x, float y)
{
    constexpr float c = float(kSpriteSize) / 2.0f;
    return InStar(x, y, c, c, c - 1.0f) ? 1.0f : -1.0f;
};

// A padlock: a rounded body with a keyhole and a shackle above it.
const Shape kLock = [](float x, float y)
{
    constexpr float n = float(kSpriteSize);
    const bool body = x >= n * 0.18f && x <= n * 0.82f && y >= n * 0.06f && y <= n * 0.54f;
    const float ring = std::hypot(x - n * 0.5f, y - n * 0.56f);
    // Only the part of the ring above the body's top edge counts, which makes it an arch.
    const bool shackle = y >= n * 0.54f && ring >= n * 0.16f && ring <= n * 0.26f;
    const bool keyhole = std::hypot(x - n * 0.5f, y - n * 0.34f) <= n * 0.07f ||
                         (std::abs(x - n * 0.5f) <= n * 0.03f && y >= n * 0.16f && y <= n * 0.34f);
    // Tested first, because the keyhole lies within the body and has to cut through it.
    if (keyhole)
        return -1.0f;
    return body || shackle ? 1.0f : -1.0f;
};

// The border is the margin in texels that slicing leaves unstretched; 0 means the sprite scales as
// a whole. Only the sprite is entered under the name, while its texture is just registered with
// the builder.
void MakeSprite(SampleBuilder& b, SceneRefs& refs, const char* name, const Shape& shape, float border,
                int size = kSpriteSize)
{
    Texture2D* texture = b.Asset(MakeTexture(name, shape, size));
    Sprite* sprite = NewObject<Sprite>();
    sprite->Reset();
    sprite->SetName(name);
    const float n = float(size);
    // The full-rect mesh covers the transparent corners too, as slicing needs. At 100 pixels per
    // unit, 64 texels span 0.64 units.
    sprite->Initialize(texture, Rectf(0, 0, n, n), Vector2f(0.5f, 0.5f), 100.0f, 0, kSpriteMeshFullRect,
                       Vector4f(border, border, border, border));
    refs.assets[name] = b.Asset(sprite);
}
} // namespace

// The first sprite under a name stays: a later call with another shape or size changes nothing.
// The shape is sampled over 0 to size on both axes.
void AddShapeSprite(SampleBuilder& b, SceneRefs& refs, const char* name, const SpriteShape& shape, int size)
{
    if (refs.Asset(name) == nullptr)
        MakeSprite(b, refs, name, shape, 0.0f, size);
}

// A system path: the font must be installed on the machine that runs the build, otherwise
// MakeFileFont reports it and returns null.
const char* MenuFontFilePath()
{
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

const char* MenuBoldFontFilePath()
{
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

const char* CjkFontFilePath()
{
    return "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
}

void AddMenuLook(SampleBuilder& b, SceneRefs& refs)
{
    if (refs.Asset(kMenuFont) != nullptr)
        return;
    // The Chinese glyphs come from the fallback: DejaVu has none of them.
    Font* cjk = MakeFileFont(b, refs, kMenuCjkFont, CjkFontFilePath(), {kCjkFontFamily}, nullptr);
    // Without the CJK file the two menu fonts are still made, only with no fallback, and no notice
    // is written.
    if (cjk != nullptr)
        WriteCjkFontNotice(refs.dataFolder);
    MakeFileFont(b, refs, kMenuFont, MenuFontFilePath(), {"DejaVu Sans", kCjkFontFamily}, cjk);
    MakeFileFont(b, refs, kMenuBoldFont, MenuBoldFontFilePath(), {"DejaVu Sans", kCjkFontFamily}, cjk);

    // A border of 24 holds the whole corner of radius 22 and leaves 64 - 48 = 16 texels in the
    // middle to stretch.
    MakeSprite(b, refs, kButtonSprite, RoundedBox(22.0f, 3.0f, 0.72f, true), 24.0f);
    MakeSprite(b, refs, kPanelSprite, RoundedBox(22.0f, 0.0f, 1.0f, false), kPanelSpriteBorder);
    MakeSprite(b, refs, kDiscSprite, kDisc, 0.0f);
    MakeSprite(b, refs, kStarSprite, kStar, 0.0f);
    MakeSprite(b, refs, kLockSprite, kLock, 0.0f);
}
} // namespace databuild
