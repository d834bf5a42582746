#pragma once
// The text tests' fixture: the object model with a device that keeps every
// atlas upload (so tests can read the atlas back), a fixed installed-font
// list over the DejaVu files, and fonts made from those files.
#include "Runtime/gfx/TextureCaps.h"
#include "Runtime/text/Font.h"
#include "Runtime/text/SystemFonts.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace text_test
{
// The DejaVu files the tests use (fonts-dejavu-core).
std::string DejaVuPath(const char* file);
std::vector<char> ReadFile(const std::string& path);

struct SubUpload
{
    int x, y, width, height, format;
    std::vector<uint8_t> bytes;
};

class AtlasDevice : public velto::test::RecordingGfxDevice
{
public:
    std::vector<SubUpload> subUploads;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t size, int mipLevel, int x, int y,
                                int width, int height, int format, int colorSpace) override;
};

// The installed fonts the glyph search sees: DejaVu Sans (four styles) and
// DejaVu Serif (regular); any other family is answered with DejaVu Sans, as
// a system that substitutes does. Counts the lookups.
struct FakeSystemFonts
{
    static int findCalls;
    static bool substitute;
    static SystemFontInfo Find(const char* family, bool bold, bool italic);
    static std::vector<SystemFontInfo> Enumerate();
};

class FontTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A dynamic font over a DejaVu file at the size.
    Font* MakeDynamicFont(const char* file, int size);
    // A static font with the records.
    Font* MakeStaticFont(const std::vector<CharacterInfo>& records);
    // The atlas's current texels, replayed from the uploads.
    std::vector<uint8_t> AtlasTexels(const Font& font) const;

    AtlasDevice device;
    TextureCaps savedCaps;
    const SystemFontSource* savedSource = nullptr;
    std::vector<Object*> made;
};
} // namespace text_test
