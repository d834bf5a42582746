// The player on damaged copies of the sample Data folder: a missing shader,
// a truncated scene file, a corrupt texture. Each ends with its message and
// exit code, or plays on without what was lost; none crashes. Then the
// game's Data folder with a level file cut in half, the English texts
// missing and the launcher's animator controller damaged: each is named in
// a message and the game plays on (a broken level goes back to the menu).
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

namespace
{
uint32_t Little32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

// The object table entry (path ID, offset, size, type, class) of the
// object of that class whose data spans [start, end) of the file; the offset
// to its size field, or 0.
size_t ObjectSizeField(const std::vector<uint8_t>& b, uint16_t classID, size_t start, size_t end)
{
    if (b.size() < 20)
        return 0;
    const size_t dataOffset = BigEndian32(b, 12);
    const size_t metadataEnd = std::min<size_t>(20 + BigEndian32(b, 0), b.size());
    for (size_t at = 20; at + 22 <= metadataEnd; at += 4)
    {
        uint16_t cls;
        std::memcpy(&cls, &b[at + 20], 2);
        if (cls == classID && dataOffset + Little32(b, at + 8) == start && start + Little32(b, at + 12) == end)
            return at + 12;
    }
    return 0;
}

size_t Aligned4(size_t at) { return (at + 3) & ~size_t(3); }

// Cuts the stored text of the level file named level (a text asset: its
// name, the text, an empty path name) to its first half, as a file that
// ends half-way; the object shrinks with it.
bool CutLevelFile(const fs::path& file, const std::string& level)
{
    std::vector<uint8_t> b = ReadBytes(file);
    const std::string head = "{\"name\":\"" + level + "\"";
    auto found = std::search(b.begin(), b.end(), head.begin(), head.end());
    if (found == b.end() || found - b.begin() < 4)
        return false;
    const size_t text = size_t(found - b.begin());
    const uint32_t length = Little32(b, text - 4);
    if (text + length + 8 > b.size())
        return false;
    // The object ends with the path name's length after the aligned text;
    // it starts with the name's length and the name.
    const size_t end = Aligned4(text + length) + 4;
    for (size_t start = text - 4; start >= 8 && start + 64 > text; start -= 4)
    {
        const size_t sizeField = ObjectSizeField(b, kTextAssetClass, start - 4 - Aligned4(level.size()), end);
        if (sizeField == 0)
            continue;
        const uint32_t half = length / 2;
        std::memcpy(&b[text - 4], &half, 4);
        const uint32_t emptyPath = 0;
        std::memcpy(&b[Aligned4(text + half)], &emptyPath, 4);
        const uint32_t size = uint32_t(Aligned4(text + half) + 4 - (start - 4 - Aligned4(level.size())));
        std::memcpy(&b[sizeField], &size, 4);
        WriteBytes(file, b);
        return true;
    }
    return false;
}

// Renames the resource path (as the resource table stores it, lower case)
// to one nothing asks for; the asset stays in the file.
bool LoseResource(const fs::path& file, const std::string& path, const std::string& other)
{
    std::vector<uint8_t> b = ReadBytes(file);
    bool renamed = false;
    // The table's entry is the length-prefixed path.
    std::string entry(4, '\0');
    const uint32_t length = uint32_t(path.size());
    std::memcpy(entry.data(), &length, 4);
    entry += path;
    for (auto at = std::search(b.begin(), b.end(), entry.begin(), entry.end()); at != b.end();
         at = std::search(at + 1, b.end(), entry.begin(), entry.end()))
    {
        std::copy(other.begin(), other.end(), at + 4);
        renamed = true;
    }
    if (renamed)
        WriteBytes(file, b);
    return renamed;
}

constexpr uint16_t kAnimatorControllerClass = 91;

// Fills the second half of the named animator controller's data (its
// compiled state machine) with 0xff bytes: counts and offsets past any end.
bool GarbleController(const fs::path& file, const std::string& name)
{
    std::vector<uint8_t> b = ReadBytes(file);
    if (b.size() < 20)
        return false;
    const size_t dataOffset = BigEndian32(b, 12);
    const size_t metadataEnd = std::min<size_t>(20 + BigEndian32(b, 0), b.size());
    std::string named(4, '\0');
    const uint32_t length = uint32_t(name.size());
    std::memcpy(named.data(), &length, 4);
    named += name;
    for (size_t at = 20; at + 22 <= metadataEnd; at += 4)
    {
        uint16_t cls;
        std::memcpy(&cls, &b[at + 20], 2);
        const size_t start = dataOffset + Little32(b, at + 8), size = Little32(b, at + 12);
        if (cls != kAnimatorControllerClass || start + size > b.size() || size < named.size() + 16 ||
            !std::equal(named.begin(), named.end(), b.begin() + long(start)))
            continue;
        std::fill(b.begin() + long(start + Aligned4(size / 2)), b.begin() + long(start + size), uint8_t(0xff));
        WriteBytes(file, b);
        return true;
    }
    return false;
}

// The game's Data folder, damaged copies of it played with the README's
// touches for a new game.
class DamagedGameData : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Work = new TemporaryFolder("velto-damaged-game");
    }
    static void TearDownTestSuite()
    {
        delete s_Work;
        s_Work = nullptr;
    }
    void SetUp() override { ASSERT_EQ(GameData().build.exitCode, 0) << GameData().build.output; }

    static TemporaryFolder* s_Work;
};
TemporaryFolder* DamagedGameData::s_Work = nullptr;
} // namespace

TEST_F(DamagedGameData, EachDamagedGameFileGivesAMessageNamingItAndThePlayGoesOn)
{
    struct Case
    {
        const char* name;
        std::function<bool(const fs::path& data)> damage;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"the first level's file is cut in half",
         [](const fs::path& d) { return CutLevelFile(d / "mainData", "G1_1"); },
         {"PlayLevelLoader: the level was not loaded: ",
          "LevelFileLevel: the level file \"G1_1\" is damaged; back to the menu."}},
        {"the English texts are missing",
         [](const fs::path& d) { return LoseResource(d / "mainData", "localization/en", "localization/e_"); },
         {"LanguageManager: no language data for \"en\" at \"Localization/en\""}},
        {"the launcher's animator controller is damaged",
         [](const fs::path& d) { return GarbleController(d / "mainData", "Launcher"); },
         {"The animation data 'm_Controller' is damaged", "Failed to read object ",
          "Data/mainData': its data could not be read."}},
    };
    // Past the touch on Play, into the first level.
    constexpr int kFrames = 330;
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path copy = s_Work->Path() / ("case" + std::to_string(index++));
        fs::create_directories(copy / "config");
        fs::copy(GameData().folder, copy / "Data", fs::copy_options::recursive);
        ASSERT_TRUE(c.damage(copy / "Data"));
        const ProgramRun run = RunProgram(
            "env", {"XDG_CONFIG_HOME=" + (copy / "config").string(), VELTO_PLAYER_PATH, "--data",
                    (copy / "Data").string(), "--frames", std::to_string(kFrames), "--fixed-fps", "60",
                    "-screenWidth", "640", "-screenHeight", "960", "--input",
                    (fs::path(VELTO_SOURCE_DIR) / "tools/databuild/GameTouches.txt").string(), "--capture",
                    (copy / "frames").string(), "--capture-every", "10"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        for (const std::string& text : c.texts)
            EXPECT_NE(run.output.find(text), std::string::npos) << "no \"" << text << "\" in:\n" << run.output;
        // A script that fails each frame on what was lost is no clean message.
        for (const char* crash : {"Segmentation", "Sanitizer", "Aborted", "Uncaught exception", "NullReferenceException"})
            EXPECT_EQ(run.output.find(crash), std::string::npos) << run.output;
        EXPECT_TRUE(fs::exists(copy / "frames" / "frame_00321.png")) << run.output;
    }
}
