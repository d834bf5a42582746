// The player on damaged copies of the sample Data folder: a missing shader,
// a truncated scene file, a corrupt texture. Each ends with its message and
// exit code, or plays on without what was lost; none crashes.
#include "Runtime/player/BuiltinResourceManager.h"
#include "tests/end-to-end/EndToEndSupport.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>

namespace fs = std::filesystem;
using namespace endtoend;

namespace
{
std::vector<uint8_t> ReadBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

constexpr uint16_t kTextAssetClass = 49;

uint32_t BigEndian32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

int64_t LocalIDOf(const char* resource)
{
    size_t count = 0;
    const BuiltinResourceRow* rows = GetBuiltinResourceRows(count);
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(rows[i].name, resource) == 0)
            return rows[i].localID;
    return 0;
}

// Turns the object of that path ID and class in the file's object table
// (path ID, offset, size, type, class) into one of another class, so that
// nothing looking for it finds it any more. The table stays in path order.
bool HideObject(const fs::path& file, int64_t pathID, uint16_t classID)
{
    std::vector<uint8_t> b = ReadBytes(file);
    if (b.size() < 20)
        return false;
    const size_t metadataEnd = std::min<size_t>(20 + BigEndian32(b, 0), b.size());
    for (size_t at = 20; at + 22 <= metadataEnd; at += 4)
    {
        int64_t id;
        uint16_t cls;
        std::memcpy(&id, &b[at], 8);
        std::memcpy(&cls, &b[at + 20], 2);
        if (id == pathID && cls == classID)
        {
            const int32_t type = kTextAssetClass;
            const uint16_t other = kTextAssetClass;
            std::memcpy(&b[at + 16], &type, 4);
            std::memcpy(&b[at + 20], &other, 2);
            WriteBytes(file, b);
            return true;
        }
    }
    return false;
}

// Sets the width the named texture stores (it follows the name) to -5.
bool BreakTextureWidth(const fs::path& file, const std::string& name, int32_t width, int32_t height)
{
    std::vector<uint8_t> b = ReadBytes(file);
    auto at = std::search(b.begin(), b.end(), name.begin(), name.end());
    if (at == b.end())
        return false;
    for (size_t p = (size_t(at - b.begin()) + name.size() + 3) & ~size_t(3); p + 8 <= b.size() && p < 64 + size_t(at - b.begin()); p += 4)
    {
        int32_t w, h;
        std::memcpy(&w, &b[p], 4);
        std::memcpy(&h, &b[p + 4], 4);
        if (w == width && h == height)
        {
            const int32_t broken = -5;
            std::memcpy(&b[p], &broken, 4);
            WriteBytes(file, b);
            return true;
        }
    }
    return false;
}

class DamagedData : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Work = new TemporaryFolder("velto-damaged-data");
        s_Built = RunProgram(VELTO_DATABUILD_PATH, {"--sample", (s_Work->Path() / "whole" / "Data").string()});
    }
    static void TearDownTestSuite()
    {
        delete s_Work;
        s_Work = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_Built.exitCode, 0) << s_Built.output; }

    static TemporaryFolder* s_Work;
    static ProgramRun s_Built;
};
TemporaryFolder* DamagedData::s_Work = nullptr;
ProgramRun DamagedData::s_Built;

constexpr uint16_t kShaderClass = 48;
} // namespace

TEST_F(DamagedData, EachDamageEndsWithItsMessageAndExitCodeNeverACrash)
{
    struct Case
    {
        const char* name;
        std::function<bool(const fs::path& data)> damage;
        int exitCode;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"the error shader is missing",
         [](const fs::path& d)
         { return HideObject(d / "velto default resources", LocalIDOf("Internal-ErrorShader.shader"), kShaderClass); },
         1,
         {"The resource Internal-ErrorShader.shader could not be loaded from the resource file!",
          "PlayerInitEngineGraphics: the built-in resources hold no \"Internal-ErrorShader.shader\"",
          "\n   gfx intialization failed\n"}},
        {"the sprite shader is missing",
         [](const fs::path& d)
         { return HideObject(d / "velto default resources", LocalIDOf("Sprites-Default.shader"), kShaderClass); },
         0,
         {}},
        {"the built-in resources file is missing",
         [](const fs::path& d) { return fs::remove(d / "velto default resources"); },
         1,
         {"\n   gfx intialization failed\n"}},
        {"the scene file is truncated",
         [](const fs::path& d)
         {
             std::vector<uint8_t> b = ReadBytes(d / "mainData");
             b.resize(b.size() * 3 / 4);
             WriteBytes(d / "mainData", b);
             return true;
         },
         1,
         {"\n   engine intialization failed\n"}},
        {"the sample texture is corrupt",
         [](const fs::path& d) { return BreakTextureWidth(d / "mainData", "Sample Shapes", 64, 32); },
         0,
         {"Texture data is corrupt: invalid size, format or counts"}},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path copy = s_Work->Path() / ("case" + std::to_string(index++));
        fs::copy(s_Work->Path() / "whole", copy, fs::copy_options::recursive);
        ASSERT_TRUE(c.damage(copy / "Data"));
        const ProgramRun run =
            RunPlayer({"--data", (copy / "Data").string(), "--frames", "5", "--capture", (copy / "frames").string()});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        for (const std::string& text : c.texts)
            EXPECT_NE(run.output.find(text), std::string::npos) << "no \"" << text << "\" in:\n" << run.output;
        for (const char* crash : {"Segmentation", "Sanitizer", "Aborted", "Uncaught exception"})
            EXPECT_EQ(run.output.find(crash), std::string::npos) << run.output;
        // A run that plays on presents its frames.
        if (c.exitCode == 0)
        {
            EXPECT_TRUE(fs::exists(copy / "frames" / "frame_00005.png")) << run.output;
        }
    }
}
