// Arbitrary bytes as a dynamic font's file, through the engine's own path:
// the memory face (FT_New_Memory_Face on the engine allocator), its family
// and metrics, glyph rendering in every rendering mode and style, and the
// glyphs packed into the atlas's CPU image. Nothing may read or write
// outside FreeType's bitmaps or the atlas.
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/text/DynamicFontAtlas.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/SystemFonts.h"
#include "Runtime/textures/Texture2D.h"

#include <cstdint>
#include <cstdlib>

namespace
{
Font* gFont = nullptr;

void Setup()
{
    if (gFont != nullptr)
        return;
    StartObjectModelClasses();
    // No installed fonts: every glyph comes from the input or from nowhere.
    Service<const SystemFontSource>::Set(nullptr);
    SetFontAtlasUsesCPUImage(true);
    gFont = Font::CreateDynamicFont({"Fuzz"}, 16);
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    if (size < 2)
        return 0;
    // The first byte picks the size and mode; the rest is the file.
    const int fontSize = 4 + (data[0] & 63);
    gFont->SetFontRenderingMode(data[0] >> 6);
    gFont->SetFontNames({"Fuzz"});
    gFont->SetFontData(reinterpret_cast<const char*>(data + 1), size - 1);
    gFont->SetFontSize(fontSize);
    gFont->SetAscent(0.0f);
    gFont->LoadDynamicFont();
    gFont->ResetCachedTexture();
    for (unsigned int c : {0x20u, 0x41u, 0x67u, 0x2014u, 0x141u})
        for (int style = 0; style < 4; ++style)
        {
            RenderedGlyph glyph;
            if (gFont->RenderGlyph(c, 0, style, glyph) && glyph.bitmap != nullptr)
            {
                Require(glyph.width > 0 && glyph.rows > 0 && glyph.pitch >= glyph.width);
                unsigned sum = 0;
                for (int y = 0; y < glyph.rows; ++y)
                    for (int x = 0; x < glyph.width; ++x)
                        sum += glyph.bitmap[y * glyph.pitch + x];
                (void)sum;
            }
        }
    const uint16_t text[] = {'V', 'e', 'l', 't', 'o', ' ', 0x2014, 0x141};
    gFont->RequestCharactersInTexture(text, 8, 0, 0);
    gFont->RequestCharactersInTexture(text, 8, 120, 3);
    Texture2D* texture = static_cast<Texture2D*>(gFont->GetTexturePPtr().Get());
    Require(texture == nullptr || (texture->GetDataWidth() == int(gFont->GetAtlasWidth()) &&
                                   texture->GetDataHeight() == int(gFont->GetAtlasHeight())));
    // The input's faces, glyph entries, packed blocks, family name and the
    // installed-font look-ups of its names go with it, so an input ends
    // holding what it started with: the fuzzer's leak check (a scan of the
    // whole heap) then runs only when an input really kept memory.
    gFont->SetFontData(nullptr, 0);
    gFont->ResetCachedTexture();
    gFont->ResetPacker();
    gFont->SetFontNames({"Fuzz"});
    ResetSystemFontState();
    return 0;
}
