#include "Runtime/core/log/CommandLine.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "tests/ios/InputTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class PlayerPrefsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/velto-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_File = m_Root + "/config/velto3d/PlayerPrefs.txt";
        PlayerPrefs::SetStorePath(m_File);
    }
    void TearDown() override
    {
        PlayerPrefs::SetStorePath("");
        std::error_code ec;
        std::filesystem::remove_all(m_Root, ec);
    }
    void Reopen() { PlayerPrefs::SetStorePath(m_File); }
    void WriteFile(const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(m_File).parent_path());
        std::ofstream(m_File, std::ios::binary) << text;
    }
    std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string m_Root;
    std::string m_File;
};

TEST_F(PlayerPrefsTest, KeysAndTypedReads)
{
    EXPECT_TRUE(PlayerPrefs::SetInt("best@score", 5));
    EXPECT_EQ(PlayerPrefs::GetInt("best_score", 0), 5);
    EXPECT_TRUE(PlayerPrefs::HasKey("best@score"));
    EXPECT_TRUE(PlayerPrefs::HasKey("best_score"));
    PlayerPrefs::SetInt("a@@b@", 1);
    EXPECT_EQ(PlayerPrefs::GetAllKeys(), (std::vector<std::string>{"a__b_", "best_score"}));

    PlayerPrefs::SetFloat("f", 1.5f);
    PlayerPrefs::SetInt("i", 3);
    PlayerPrefs::SetInt("neg", -1);
    PlayerPrefs::SetString("s", "text");
    EXPECT_EQ(PlayerPrefs::GetInt("f", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetFloat("i", 2.5f), 2.5f);
    EXPECT_EQ(PlayerPrefs::GetString("i", "dflt"), "dflt");
    EXPECT_EQ(PlayerPrefs::GetFloat("f", 0), 1.5f);
    EXPECT_EQ(PlayerPrefs::GetInt("neg", 0), -1);
    EXPECT_EQ(PlayerPrefs::GetString("absent", ""), "");
    EXPECT_EQ(PlayerPrefs::GetString("absent", "x"), "x");
    PlayerPrefs::SetString("i", "now a string"); // a write replaces any kind
    EXPECT_EQ(PlayerPrefs::GetInt("i", 9), 9);

    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("best_score"));
    EXPECT_FALSE(PlayerPrefs::HasKey("s"));
}

TEST_F(PlayerPrefsTest, ValuesSurviveASyncAndAReload)
{
    PlayerPrefs::SetInt("VeltoGraphicsQuality", 2);
    PlayerPrefs::SetFloat("volume", 0.1f);
    PlayerPrefs::SetString("name", "A b%c\nd\xc3\xa9");
    PlayerPrefs::SetString("key with spaces", "");
    ASSERT_TRUE(PlayerPrefs::Sync());
    EXPECT_FALSE(std::filesystem::exists(m_File + ".tmp-" + std::to_string(getpid())));
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("VeltoGraphicsQuality", 0), 2);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume", 0), 0.1f);
    EXPECT_EQ(PlayerPrefs::GetString("name", ""), "A b%c\nd\xc3\xa9");
    EXPECT_TRUE(PlayerPrefs::HasKey("key with spaces"));
    // Unsynced changes are not on disk yet; the old store is intact.
    PlayerPrefs::SetInt("VeltoGraphicsQuality", 5);
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("VeltoGraphicsQuality", 0), 2);
}

TEST_F(PlayerPrefsTest, StoredKindsFromTheFile)
{
    WriteFile("VeltoPrefs 1\nd pi 3.25\nb flag 1\ni big 4294967298\n");
    EXPECT_EQ(PlayerPrefs::GetFloat("pi", 0), 3.25f); // a double reads as a float
    EXPECT_EQ(PlayerPrefs::GetInt("flag", -3), -3);   // a bool is no integer
    EXPECT_TRUE(PlayerPrefs::HasKey("flag"));
    EXPECT_EQ(PlayerPrefs::GetInt("big", 0), 2); // the 32-bit reading
}

TEST_F(PlayerPrefsTest, CorruptFileIsReportedAndKeptAside)
{
    const char* bad[] = {"not a store\n", "VeltoPrefs 1\ni n notanumber\n", "VeltoPrefs 1\nx k v\n",
                         "VeltoPrefs 1\ns k bad%zzescape\n", "VeltoPrefs 1\ni half"};
    for (const char* text : bad)
    {
        SCOPED_TRACE(text);
        WriteFile(text);
        Reopen();
        iostest::LogRecorder log;
        EXPECT_FALSE(PlayerPrefs::HasKey("n"));
        EXPECT_TRUE(PlayerPrefs::GetAllKeys().empty());
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_NE(log.Messages()[0].find("is corrupt"), std::string::npos);
        EXPECT_EQ(ReadFile(m_File + ".corrupt"), text);
        EXPECT_FALSE(std::filesystem::exists(m_File));
        PlayerPrefs::SetInt("fresh", 1);
        ASSERT_TRUE(PlayerPrefs::Sync());
        Reopen();
        EXPECT_EQ(PlayerPrefs::GetInt("fresh", 0), 1);
    }
}

TEST_F(PlayerPrefsTest, CrlfLineEndsRead)
{
    WriteFile("VeltoPrefs 1\r\ni n 5\r\ns t a%0Db\r\n\r\nf v 0.5\r\n");
    iostest::LogRecorder log;
    EXPECT_EQ(PlayerPrefs::GetInt("n", 0), 5);
    EXPECT_EQ(PlayerPrefs::GetString("t", ""), "a\rb"); // an escaped one stays
    EXPECT_EQ(PlayerPrefs::GetFloat("v", 0), 0.5f);
    EXPECT_TRUE(log.Messages().empty());
}

// A store that is there but cannot be opened or read is not "no store": it is
// reported, and a later save refuses rather than replace it.
TEST_F(PlayerPrefsTest, AFileThatCannotBeReadIsReportedAndNeverWrittenOver)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string& file)> make;
    };
    std::vector<Case> cases = {
        {"symlink loop", [](const std::string& file) { std::filesystem::create_symlink(file, file); }},
        {"folder", [](const std::string& file) { std::filesystem::create_directory(file); }},
    };
    // Permissions do not stop root.
    if (geteuid() != 0)
        cases.push_back({"no permission", [](const std::string& file)
                         {
                             std::ofstream(file) << "VeltoPrefs 1\ni kept 1\n";
                             chmod(file.c_str(), 0);
                         }});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(std::filesystem::path(m_File).parent_path());
        std::filesystem::create_directories(std::filesystem::path(m_File).parent_path());
        c.make(m_File);
        const auto before = std::filesystem::symlink_status(m_File).type();
        Reopen();
        iostest::LogRecorder log;
        EXPECT_FALSE(PlayerPrefs::HasKey("kept"));
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_NE(log.Messages()[0].find("could not be read"), std::string::npos) << log.Messages()[0];
        PlayerPrefs::SetInt("new", 1);
        EXPECT_FALSE(PlayerPrefs::Sync());
        EXPECT_EQ(log.Messages().size(), 2u);
        EXPECT_EQ(std::filesystem::symlink_status(m_File).type(), before);
        EXPECT_EQ(PlayerPrefs::GetInt("new", 0), 1) << "the values stay in memory";
        std::error_code ec;
        std::filesystem::permissions(m_File, std::filesystem::perms::owner_all, ec);
    }
    // Nothing left behind next to it either.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(m_File).parent_path()))
        EXPECT_EQ(entry.path().filename(), "PlayerPrefs.txt");
}

TEST_F(PlayerPrefsTest, UnwritableFolderFailsTheSyncAndKeepsTheValues)
{
    PlayerPrefs::SetStorePath("/proc/velto-no-such/PlayerPrefs.txt");
    PlayerPrefs::SetInt("k", 4);
    iostest::LogRecorder log;
    EXPECT_FALSE(PlayerPrefs::Sync());
    EXPECT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(PlayerPrefs::GetInt("k", 0), 4);
}

TEST_F(PlayerPrefsTest, DefaultPathAndSettingFlags)
{
    const std::string root = m_Root;
    EXPECT_EXIT(
        {
            setenv("XDG_CONFIG_HOME", (root + "/xdg").c_str(), 1);
            PlayerPrefs::SetStorePath("");
            bool ok = PlayerPrefs::GetStorePath() == root + "/xdg/velto3d/PlayerPrefs.txt";
            PlayerPrefs::InstallAsSettingStore();
            SetSettingBool("StatsDone", true);
            ok = ok && PlayerPrefs::GetString("StatsDone", "") == "yes" && GetSettingBool("StatsDone", false);
            ok = ok && PlayerPrefs::Sync() && std::filesystem::exists(root + "/xdg/velto3d/PlayerPrefs.txt");
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
} // namespace
