/*
 * Gives the text tests real font files in faked surroundings: SetUp installs a device that records
 * partial texture uploads and a font source that answers from a fixed table, and TearDown puts the
 * earlier source and texture caps back. Fonts made through the fixture are listed for TearDown to
 * destroy. AtlasTexels later replays the recorded uploads into a picture of the atlas.
 */
#include "tests/text/FontTestSupport.h"

#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/textures/Texture2D.h"

#include <cstdio>
#include <cstring>

namespace text_test
{
std::string DejaVuPath(const char* file)
{
    return std::string("/usr/share/fonts/truetype/dejavu/") + file;
}

std::vector<char> ReadFile(const std::string& path)
{
    // Stays empty when the file can't be opened, so a caller can't tell a missing file from an
    // empty one.
    std::vector<char> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

void AtlasDevice::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t size, int mipLevel, int x,
                                         int y, int width, int height, int format, int colorSpace)
{
    RecordingGfxDevice::UploadTextureSubData2D(texture, data, size, mipLevel, x, y, width, height, format, colorSpace);
    // Takes a copy of the bytes, so the record still holds after the caller's buffer is gone.
    subUploads.push_back(SubUpload{x, y, width, height, format, std::vector<uint8_t>(data, data + size)});
}

int FakeSystemFonts::findCalls = 0;
bool FakeSystemFonts::substitute = true;

namespace
{
struct Installed
{
    const char* family;
    const char* file;
    bool bold, italic;
};
const Installed kInstalled[] = {
    {"DejaVu Sans", "DejaVuSans.ttf", false, false},        {"DejaVu Sans", "DejaVuSans-Bold.ttf", true, false},
    {"DejaVu Sans", "DejaVuSans-Oblique.ttf", false, true}, {"DejaVu Sans", "DejaVuSans-BoldOblique.ttf", true, true},
    {"DejaVu Serif", "DejaVuSerif.ttf", false, false},
};

SystemFontInfo InfoOf(const Installed& f)
{
    SystemFontInfo info;
    info.family = f.family;
    info.postScriptName = std::string(f.family) + (f.bold ? "-Bold" : "") + (f.italic ? "-Oblique" : "");
    info.style = f.bold ? (f.italic ? "Bold Oblique" : "Bold") : (f.italic ? "Oblique" : "Book");
    info.path = DejaVuPath(f.file);
    info.bold = f.bold;
    info.italic = f.italic;
    return info;
}
} // namespace

SystemFontInfo FakeSystemFonts::Find(const char* family, bool bold, bool italic)
{
    ++findCalls;
    const Installed* best = nullptr;
    // The first entry of the family is taken whatever its style, and a later one replaces it only
    // on an exact style match. DejaVu Serif asked for in bold therefore gives its regular file.
    for (const Installed& f : kInstalled)
        if (std::strcmp(f.family, family) == 0 && (best == nullptr || (f.bold == bold && f.italic == italic)))
            best = &f;
    if (best == nullptr && substitute)
        best = &kInstalled[0];
    return best != nullptr ? InfoOf(*best) : SystemFontInfo();
}

std::vector<SystemFontInfo> FakeSystemFonts::Enumerate()
{
    std::vector<SystemFontInfo> out;
    for (const Installed& f : kInstalled)
        out.push_back(InfoOf(f));
    return out;
}

void FontTest::SetUp()
{
    objects_test::EnsureObjectModel();
    savedCaps = GetTextureCaps();
    SetGfxDevice(&device);
    // Static because the service is given its address, which has to outlive this call.
    static const SystemFontSource kFakeSource{&FakeSystemFonts::Find, &FakeSystemFonts::Enumerate};
    savedSource = Service<const SystemFontSource>::Get();
    Service<const SystemFontSource>::Set(&kFakeSource);
    ResetSystemFontState();
    FakeSystemFonts::findCalls = 0;
    FakeSystemFonts::substitute = true;
}

void FontTest::TearDown()
{
    // Newest first: MakeDynamicFont lists the material and texture before the font, so the font
    // goes before the objects it refers to.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        DestroySingleObject(*it);
    made.clear();
    ResetSystemFontState();
    Service<const SystemFontSource>::Set(savedSource);
    SetGfxDevice(nullptr);
    GetTextureCaps() = savedCaps;
}

Font* FontTest::MakeDynamicFont(const char* file, int size)
{
    Font* font = Font::CreateDynamicFont({}, size);
    made.push_back(font->GetMaterial().Get());
    made.push_back(font->GetTexturePPtr().Get());
    made.push_back(font);
    const std::vector<char> bytes = ReadFile(DejaVuPath(file));
    font->SetFontData(bytes.data(), bytes.size());
    font->SetAscent(0.0f);
    font->LoadDynamicFont();
    font->ResetCachedTexture();
    return font;
}

Font* FontTest::MakeStaticFont(const std::vector<CharacterInfo>& records)
{
    Font* font = Font::CreateFont("static");
    made.push_back(font);
    font->SetCharacterRects(records);
    return font;
}

std::vector<uint8_t> FontTest::AtlasTexels(const Font& font) const
{
    const int w = int(font.GetAtlasWidth()), h = int(font.GetAtlasHeight());
    std::vector<uint8_t> texels(size_t(w) * h, 0);
    // Replays in upload order, so a later glyph overwrites an earlier one at the same place. Each
    // texel is one byte, and parts beyond the font's present atlas size are dropped. The records
    // carry no texture id, so partial uploads to other textures would show up here too.
    for (const SubUpload& u : device.subUploads)
        for (int row = 0; row < u.height; ++row)
            for (int col = 0; col < u.width; ++col)
                if (u.x + col < w && u.y + row < h)
                    texels[size_t(u.y + row) * w + u.x + col] = u.bytes[size_t(row) * u.width + col];
    return texels;
}
} // namespace text_test
