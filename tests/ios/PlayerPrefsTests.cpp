/*
 * Runs PlayerPrefs against a real file in a throwaway folder and checks values, log messages and
 * the files left beside the store. A typical test writes raw text or calls the setters and Sync,
 * calls Reopen, and then reads. The store loads on the first read after its path is set, so a
 * LogRecorder made between Reopen and that read catches the messages of the load. The store is
 * static and shared by the whole process, which is why every test gets its own path.
 */
#include "core/log/CommandLine.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "tests/ios/InputTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
class PlayerPrefsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/velto-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        // The two folders in the middle do not exist yet. A test that calls Sync without WriteFile
        // therefore also proves that saving creates them.
        m_File = m_Root + "/config/velto3d/PlayerPrefs.txt";
        PlayerPrefs::SetStorePath(m_File);
    }
    void TearDown() override
    {
        // The static store outlives the fixture, so it must let go of this path before the folder
        // is removed.
        PlayerPrefs::SetStorePath("");
        std::error_code ec;
        // The overload with an error code does not throw, so a failed removal cannot turn a passed
        // test into a failed one.
        std::filesystem::remove_all(m_Root, ec);
    }
    // Setting the same path again makes the store forget what it holds in memory. The next read
    // loads the file, as a restart of the program would.
    void Reopen() { PlayerPrefs::SetStorePath(m_File); }
    void WriteFile(const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(m_File).parent_path());
        // The unnamed stream closes at the end of the statement, so the text is completely on disk
        // before the store looks at it. Binary mode keeps line ends and noise bytes as given.
        std::ofstream(m_File, std::ios::binary) << text;
    }
    std::string ReadFile(const std::string& path)
    {
        // A missing file gives an empty string here, just as an empty file does. Tests that care
        // about absence ask std::filesystem::exists instead.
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
    // The list is sorted, not in order of insertion: "best_score" was set first and comes second.
    // Each "@" is replaced on its own, so "a@@b@" becomes "a__b_".
    EXPECT_EQ(PlayerPrefs::GetAllKeys(), (std::vector<std::string>{"a__b_", "best_score"}));

    PlayerPrefs::SetFloat("f", 1.5f);
    PlayerPrefs::SetInt("i", 3);
    PlayerPrefs::SetInt("neg", -1);
    PlayerPrefs::SetString("s", "text");
    // A read of another kind returns the caller's default and converts nothing. The defaults are
    // picked to show it: a converted 1.5 would read as 1 and not 7, and a converted 3 would read
    // as 3 and not 2.5.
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
    // Each part strains the line format: the space separates fields, the percent sign starts an
    // escape, the newline ends a line, and the last two bytes are one UTF-8 character. All must
    // come back byte for byte.
    PlayerPrefs::SetString("name", "A b%c\nd\xc3\xa9");
    PlayerPrefs::SetString("key with spaces", "");
    ASSERT_TRUE(PlayerPrefs::Sync());
    // The temporary file carries the process id in its name. After a successful Sync it has been
    // renamed to the store, so nothing of that name may remain.
    EXPECT_FALSE(std::filesystem::exists(m_File + ".tmp-" + std::to_string(getpid())));
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("VeltoGraphicsQuality", 0), 2);
    // The comparison is exact. 0.1 has no finite binary form, so the file must hold enough digits
    // to give back the very same float.
    EXPECT_EQ(PlayerPrefs::GetFloat("volume", 0), 0.1f);
    EXPECT_EQ(PlayerPrefs::GetString("name", ""), "A b%c\nd\xc3\xa9");
    EXPECT_TRUE(PlayerPrefs::HasKey("key with spaces"));
    // Unsynced changes are not on disk yet; the old store is intact.
    PlayerPrefs::SetInt("VeltoGraphicsQuality", 5);
    // The 5 was set but not synced, so reopening drops it and the 2 from the file returns.
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("VeltoGraphicsQuality", 0), 2);
}

TEST_F(PlayerPrefsTest, StoredKindsFromTheFile)
{
    // A line is a kind letter, a key and a value, parted by spaces. 4294967298 is 2^32 + 2, so its
    // low 32 bits are 2, which is what GetInt returns for it below.
    WriteFile("VeltoPrefs 1\nd pi 3.25\nb flag 1\ni big 4294967298\n");
    EXPECT_EQ(PlayerPrefs::GetFloat("pi", 0), 3.25f); // a double reads as a float
    EXPECT_EQ(PlayerPrefs::GetInt("flag", -3), -3);   // a bool is no integer
    EXPECT_TRUE(PlayerPrefs::HasKey("flag"));
    EXPECT_EQ(PlayerPrefs::GetInt("big", 0), 2); // the 32-bit reading
}

// A key the file stores with "@" (only damage writes one) names the same
// value as in every call: it is listed and read as the key with "_".
TEST_F(PlayerPrefsTest, AStoredKeyWithAnAtIsTheKeyWithAnUnderscore)
{
    WriteFile("VeltoPrefs 1\ni a@b 5\n");
    EXPECT_EQ(PlayerPrefs::GetAllKeys(), std::vector<std::string>{"a_b"});
    EXPECT_TRUE(PlayerPrefs::HasKey("a@b"));
    EXPECT_EQ(PlayerPrefs::GetInt("a_b", 0), 5);
}

// One unreadable line costs that line only: every line that reads is kept,
// the file as it was is kept aside, and the message names the bad line.
TEST_F(PlayerPrefsTest, AnUnreadableLineIsDroppedAndEveryOtherValueKept)
{
    // Each %22 decodes to a double quote, while brackets, colons and commas stand as they are.
    // This line sits next to the damage in every case and must survive it.
    const char* progress = "s progress [{%22number%22:1,%22state%22:5}]\n";
    struct Case
    {
        const char* name;
        std::string text;
        const char* named; // in the message
    };
    const std::string head = "VeltoPrefs 1\n";
    const Case cases[] = {
        {"bad number", head + progress + "i coins 12x\ni hints 3\n", "line 3"},
        {"unknown kind", head + "x odd 1\n" + progress + "i hints 3\n", "line 2"},
        {"no value", head + progress + "i coins\ni hints 3\n", "line 3"},
        {"bad escape", head + progress + "s name a%zz\ni hints 3\n", "line 3"},
        {"cut last line", head + progress + "i hints 3\ns nam", "line 4"},
        {"binary noise", head + progress + "\x01\xff\xfe garbage\ni hints 3\n", "line 3"},
        {"another version", "VeltoPrefs 2\n" + std::string(progress) + "i hints 3\n", "VeltoPrefs 2"},
        {"damaged header", "VeltoPrefz 1\n" + std::string(progress) + "i hints 3\n", "line 1"},
        {"no header", std::string(progress) + "i hints 3\n", "line 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removing the folder also removes the copy kept by the case before. Otherwise this case's
        // copy would get a numbered name and the comparison with ".corrupt" would see the older
        // text.
        std::filesystem::remove_all(std::filesystem::path(m_File).parent_path());
        WriteFile(c.text);
        Reopen();
        iostest::LogRecorder log;
        EXPECT_EQ(PlayerPrefs::GetString("progress", ""), "[{\"number\":1,\"state\":5}]");
        EXPECT_EQ(PlayerPrefs::GetInt("hints", 0), 3);
        // A value that is only partly a number is dropped whole: "12x" does not become 12.
        EXPECT_FALSE(PlayerPrefs::HasKey("coins"));
        // Several reads have happened by now, but the file is loaded once and so reported once.
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_NE(log.Messages()[0].find(c.named), std::string::npos) << log.Messages()[0];
        EXPECT_EQ(ReadFile(m_File + ".corrupt"), c.text);
        EXPECT_EQ(ReadFile(m_File), c.text) << "nothing is written before the next save";

        PlayerPrefs::SetInt("fresh", 1);
        ASSERT_TRUE(PlayerPrefs::Sync());
        Reopen();
        iostest::LogRecorder after;
        EXPECT_EQ(PlayerPrefs::GetInt("hints", 0), 3);
        EXPECT_EQ(PlayerPrefs::GetInt("fresh", 0), 1);
        EXPECT_TRUE(after.Messages().empty()) << "the saved store reads clean";
        EXPECT_EQ(ReadFile(m_File + ".corrupt"), c.text);
    }
}

// A later damage never replaces the copy an earlier one kept; the same
// damaged file met again is not copied twice.
TEST_F(PlayerPrefsTest, CopiesOfDamagedFilesAreNumberedAndNeverOverwritten)
{
    // Both files hold a good level next to their bad line, 5 in the first and 1 in the second, so
    // the value read tells which file was loaded.
    const std::string first = "VeltoPrefs 1\ni level 5\ni bad\n";
    const std::string second = "VeltoPrefs 1\ni level 1\nq bad\n";
    WriteFile(first);
    Reopen();
    {
        iostest::LogRecorder log;
        EXPECT_EQ(PlayerPrefs::GetInt("level", 0), 5);
    }
    WriteFile(second);
    Reopen();
    {
        iostest::LogRecorder log;
        EXPECT_EQ(PlayerPrefs::GetInt("level", 0), 1);
        ASSERT_EQ(log.Messages().size(), 1u);
        // ".corrupt" is taken by a different text, so the copy moves on to the next number, and
        // the message has to give the name really used.
        EXPECT_NE(log.Messages()[0].find(".corrupt.2"), std::string::npos) << log.Messages()[0];
    }
    // The damaged file is still in place because nothing was saved. Its text equals ".corrupt.2",
    // so loading it again must not produce a third copy.
    Reopen();
    {
        iostest::LogRecorder log;
        EXPECT_EQ(PlayerPrefs::GetInt("level", 0), 1);
    }
    EXPECT_EQ(ReadFile(m_File + ".corrupt"), first);
    EXPECT_EQ(ReadFile(m_File + ".corrupt.2"), second);
    EXPECT_FALSE(std::filesystem::exists(m_File + ".corrupt.3"));

    // A file this store wrote reads back unchanged and is never copied.
    PlayerPrefs::SetString("name", "x y");
    ASSERT_TRUE(PlayerPrefs::Sync());
    const std::string written = ReadFile(m_File);
    Reopen();
    iostest::LogRecorder log;
    EXPECT_EQ(PlayerPrefs::GetString("name", ""), "x y");
    PlayerPrefs::SetString("name", "x y");
    ASSERT_TRUE(PlayerPrefs::Sync());
    // Saving the same values again gives the same bytes, so the text of the store depends on its
    // contents alone.
    EXPECT_EQ(ReadFile(m_File), written);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_FALSE(std::filesystem::exists(m_File + ".corrupt.3"));
}

// A save killed between writing its temporary file and the rename leaves
// that file behind; the next start removes it, but never the one of a
// process that is still running, nor files of other names.
TEST_F(PlayerPrefsTest, StaleTemporaryFilesAreRemovedAtStart)
{
    // The child exits at once and only lends its process id. _Exit skips the exit handlers and
    // static destructors that the child shares with the test program.
    const pid_t dead = fork();
    ASSERT_GE(dead, 0);
    if (dead == 0)
        std::_Exit(0);
    int status = 0;
    // The child must be reaped first. Until then it is a zombie whose id still exists, and it
    // could pass for a running process.
    ASSERT_EQ(waitpid(dead, &status, 0), dead);
    const pid_t alive = getppid();

    const auto tmp = [&](const std::string& suffix) { return m_File + ".tmp-" + suffix; };
    // This process's own id counts as stale too: no save is under way while the store loads, so
    // such a file must come from an earlier process with the same id.
    const std::vector<std::string> stale = {tmp(std::to_string(dead)), tmp(std::to_string(getpid()))};
    // Kept are the file of the running parent, a suffix that is not purely a number, a damage
    // copy, and the temporary file of a different store.
    const std::vector<std::string> kept = {tmp(std::to_string(alive)), tmp("12ab"), m_File + ".corrupt",
                                           m_Root + "/config/velto3d/Other.txt.tmp-" + std::to_string(dead)};
    WriteFile("VeltoPrefs 1\ni n 1\n");
    for (const auto& lists : {stale, kept})
        for (const std::string& name : lists)
            std::ofstream(name) << "VeltoPrefs 1\n";
    Reopen();
    EXPECT_EQ(PlayerPrefs::GetInt("n", 0), 1);
    for (const std::string& name : stale)
        EXPECT_FALSE(std::filesystem::exists(name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(name)) << name;
}

TEST_F(PlayerPrefsTest, CrlfLineEndsRead)
{
    // The carriage return before a line feed belongs to the line end. Left on the value, it would
    // make "5" an unreadable number. The blank line is skipped without a message, and %0D is
    // decoded only after the line end is gone.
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
    // The link points to itself, so opening it fails. A folder can be opened for reading on Linux
    // and fails only at the read, so both steps need their check.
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
        // Every case starts with an empty folder, so the listing after the loop shows what the
        // last case left.
        std::filesystem::remove_all(std::filesystem::path(m_File).parent_path());
        std::filesystem::create_directories(std::filesystem::path(m_File).parent_path());
        c.make(m_File);
        // symlink_status looks at the link itself. Following it would end in an error for the
        // loop.
        const auto before = std::filesystem::symlink_status(m_File).type();
        Reopen();
        iostest::LogRecorder log;
        EXPECT_FALSE(PlayerPrefs::HasKey("kept"));
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_NE(log.Messages()[0].find("could not be read"), std::string::npos) << log.Messages()[0];
        PlayerPrefs::SetInt("new", 1);
        // A rename needs rights on the folder only, so it could replace the link or the file
        // without permissions. The refusal has to come from the store remembering the failed load.
        EXPECT_FALSE(PlayerPrefs::Sync());
        EXPECT_EQ(log.Messages().size(), 2u);
        EXPECT_EQ(std::filesystem::symlink_status(m_File).type(), before);
        EXPECT_EQ(PlayerPrefs::GetInt("new", 0), 1) << "the values stay in memory";
        std::error_code ec;
        // This follows links and so fails on the loop; the error code takes that failure.
        std::filesystem::permissions(m_File, std::filesystem::perms::owner_all, ec);
    }
    // Nothing left behind next to it either.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(m_File).parent_path()))
        EXPECT_EQ(entry.path().filename(), "PlayerPrefs.txt");
}

TEST_F(PlayerPrefsTest, UnwritableFolderFailsTheSyncAndKeepsTheValues)
{
    // Not even root can create folders under /proc, so the save fails whoever runs the test.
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
    // The block runs in a child process, so the changed environment and the installed setting
    // store do not reach other tests. The child reports through its exit code: 0 only if every
    // check held. A boolean setting is stored as a string, true as "yes".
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
