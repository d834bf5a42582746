// Rich text and a wrapped paragraph in DejaVu Sans, laid out by the text-mesh
// cache and drawn with Font.shader on the real GLES driver (Mesa), against
// tests/text/golden/text_layout.png. The picture rendered is always left in
// VELTO_TEXT_GOLDEN_OUT/text_layout.png; only scripts/regen-goldens copies it
// over the golden one.
#include "Runtime/camera/effects/EffectsDrawing.h"
#include "core/math/Matrix4x4.h"
#include "core/utility/UTF16Buffer.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshDrawing.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/TextMeshCache.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/TextureFormat.h"
#include "tests/camera/CameraGLESSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace
{
namespace fs = std::filesystem;
using TextRenderingPrivate::Font;

// The golden picture must have exactly this size, so a change here needs a new one.
constexpr int kWidth = 360, kHeight = 200;
constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kName = "text_layout";
// Rasterisers differ in the last bit of a blend and along glyph edges.
constexpr int kChannelTolerance = 8;
// Of the 360 x 200 = 72000 pixels, at most 36 may differ.
constexpr double kMaxDifferentPixels = 0.0005;

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    // A file that cannot be opened gives an empty vector and no error, so callers have to notice
    // the emptiness or the failed decode.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool DecodePng(const std::vector<uint8_t>& png, int& width, int& height, std::vector<uint8_t>& rgba)
{
    PngDecoder decoder;
    decoder.SetInputFromMemory(png.data(), png.size());
    // Failure is asked for twice, before the sizes are used and again after decoding. In the
    // second case width, height and rgba have already been changed, so they count only when the
    // result is true.
    if (decoder.IsFailed())
        return false;
    width = int(decoder.GetWidth());
    height = int(decoder.GetHeight());
    rgba.resize(size_t(width) * height * 4);
    decoder.Decode(rgba.data(), width * 4, false, kTexFormatRGBA32);
    return !decoder.IsFailed();
}

void AppendBytes(void* sink, const uint8_t* bytes, size_t count)
{
    // The sink must point to a byte vector, as the cast cannot check it. Appending keeps the
    // output in order when it arrives in several pieces.
    auto* out = static_cast<std::vector<uint8_t>*>(sink);
    out->insert(out->end(), bytes, bytes + count);
}

// The entry's quads with their top-left at (x, y) pixels from the top-left
// of the target, as GUIText draws a pixel-correct text.
void DrawEntry(TextMeshCacheEntry& entry, Material& material, float x, float y)
{
    GfxDevice& device = GetGfxDevice();
    ScopedDeviceMatrices saved(device);
    Matrix4x4f projection, place, flip;
    // One unit is one pixel, with the origin at the bottom left and y pointing up. The given y
    // counts from the top, so y = 20 is placed at 200 - 20 = 180.
    projection.MakeOrthographic(0.0f, float(kWidth), 0.0f, float(kHeight), -1.0f, 100.0f);
    place.MakeTranslation(Vector3f(x, float(kHeight) - y, 0.0f));
    flip.MakeScale(Vector3f(1.0f, -1.0f, 1.0f));
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
    // The flip acts first and the move second. With y = 20, a point 10 below the text's top goes
    // to -10 and then to 170. The other order would flip the position as well and put the text
    // outside the picture.
    device.SetWorldMatrix(place * flip);
    // A pass that yields no channel bindings is left out. The colour channel is needed because the
    // red run has its colour in the vertices.
    for (int p = 0; p < material.GetPassCount(); ++p)
        if (const VertexChannelBindings* channels = material.SetPass(p, GetSharedPassContext()))
            DrawMeshDirect(*channels, *entry.mesh, kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0);
}

TextMeshCacheEntry* Lay(Font* font, const char* text, float wrapWidth)
{
    // The entry belongs to the cache, so callers must not free it, nor use it after
    // ReleaseTextMeshCache. A wrap width of 0 leaves the text on one line.
    return GetCachedTextMesh(UTF16Buffer(text), font, 0, 0, true, true, Color32(255, 255, 255, 255), 0, wrapWidth, 4.0f,
                             1.0f, 1.0f, 0);
}

TEST(TextGolden, RichTextAndAWrappedParagraphDrawAsTheGoldenPicture)
{
    camera_test::EnsureCameraWorld();
    std::string why;
    std::unique_ptr<camera_test::GLESTarget> target = camera_test::GLESTarget::Create(kWidth, kHeight, &why);
    // Without a usable GLES target the test is skipped with the reason, while a missing font file
    // further down fails it.
    if (target == nullptr)
        GTEST_SKIP() << why;
    std::vector<char> bytes;
    {
        std::ifstream in(kDejaVu, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_FALSE(bytes.empty()) << kDejaVu << " is missing (fonts-dejavu-core)";

    camera_test::SceneObjects scene;
    // Named, so that the bold and italic faces are DejaVu's wherever the
    // machine's font set maps the default name ("Arial") to another family.
    Font* font = Font::CreateDynamicFont({"DejaVu Sans"}, 16);
    ASSERT_NE(font, nullptr);
    font->SetFontData(bytes.data(), bytes.size());
    font->LoadDynamicFont();
    font->ResetCachedTexture();
    Material* material = font->GetMaterial();
    ASSERT_NE(material, nullptr);
    Shader* shader = scene.LoadBuiltinShader("Font.shader");
    ASSERT_NE(shader, nullptr);
    material->SetShader(shader);
    // The atlas is bound by hand after the shader has been set, and after ResetCachedTexture, so
    // that the font's current texture is used.
    material->SetTexture(FastPropertyName::IndexForName("_MainTex"), font->GetTexturePPtr().Get());

    // Entries from earlier tests are dropped, so both texts are laid out afresh with this font.
    ReleaseTextMeshCache();
    TextMeshCacheEntry* line = Lay(font, "Velto <b>bold</b> <i>italic</i> <color=#ff0000>red</color>", 0.0f);
    TextMeshCacheEntry* paragraph =
        Lay(font,
            "A wrapped paragraph: the ball flies through the wind over the valley, lands on the target and rolls "
            "back down to rest at the bottom, where it waits for the next throw.",
            320.0f);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(paragraph, nullptr);
    // The line above asked for glyphs the paragraph may have rebuilt the atlas
    // for: lay it out again against the atlas as it is now.
    line = Lay(font, "Velto <b>bold</b> <i>italic</i> <color=#ff0000>red</color>", 0.0f);
    // The width may pass the limit by one space, which leaves room for a blank that hangs over at
    // a line break.
    EXPECT_LE(paragraph->rect.width, 320.0f + font->GetCharacterWidth(' ', 0, 0));
    EXPECT_GE(paragraph->rect.height, 4.0f * 18.0f) << "four lines or more";

    GfxDevice& device = GetGfxDevice();
    device.BeginFrame();
    const float background[4] = {0.12f, 0.16f, 0.24f, 1.0f};
    device.Clear(kGfxClearAll, background, 1.0f, 0);
    DrawEntry(*line, *material, 20.0f, 20.0f);
    // Starting 20 pixels in, a 320 pixel paragraph ends at 340 of 360, and 40 pixels separate its
    // top from that of the line above.
    DrawEntry(*paragraph, *material, 20.0f, 60.0f);
    const std::vector<uint8_t> rgba = target->Present();

    const fs::path out = fs::path(VELTO_TEXT_GOLDEN_OUT);
    fs::create_directories(out);
    std::vector<uint8_t> png;
    // The picture is encoded and saved before any comparison, so a failed run or a missing golden
    // picture still leaves it behind for a look.
    ASSERT_TRUE(EncodePNG(rgba.data(), kWidth, kHeight, kWidth * 4, kTexFormatRGBA32, &png, &AppendBytes));
    std::ofstream(out / (std::string(kName) + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

    const fs::path goldenPath = fs::path(VELTO_SOURCE_DIR) / "tests/text/golden" / (std::string(kName) + ".png");
    int gw = 0, gh = 0;
    std::vector<uint8_t> golden;
    ASSERT_TRUE(DecodePng(ReadBytes(goldenPath), gw, gh, golden))
        << "no golden picture " << goldenPath << "; make it with scripts/regen-goldens";
    int aw = 0, ah = 0;
    std::vector<uint8_t> actual;
    // The new picture is decoded from its own PNG, so both sides of the comparison have been
    // through the same decoder.
    ASSERT_TRUE(DecodePng(png, aw, ah, actual));
    ASSERT_EQ(aw, gw);
    ASSERT_EQ(ah, gh);
    size_t different = 0;
    // Each step of 4 bytes is one pixel. The break counts a pixel once however many of its
    // channels are off. A channel difference of 8 still passes and 9 does not.
    for (size_t i = 0; i < actual.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(actual[i + c]) - int(golden[i + c])) > kChannelTolerance)
            {
                ++different;
                break;
            }
    EXPECT_LE(double(different), kMaxDifferentPixels * aw * ah)
        << different << " pixels differ from " << goldenPath << "; this run's picture is in " << out;

    // The laid-out entries go before the font they were made from.
    ReleaseTextMeshCache();
    // The texture is reached through the font, so its pointer must be fetched before the font is
    // destroyed.
    Object* texture = font->GetTexturePPtr().Get();
    DestroySingleObject(font);
    DestroySingleObject(material);
    if (texture != nullptr)
        DestroySingleObject(texture);
}
} // namespace
