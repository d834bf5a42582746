/*
 * Checks how names under "archive:/" are turned into other paths by a table of redirects. A test
 * adds redirects to the shared archive file system and then builds a FilePathEntry, which follows
 * them and binds to the handler of the final target. File reads through such a name then go to
 * that handler. Because binding happens when the entry is built, the order of AddRedirect and
 * entry construction decides what an entry points to.
 */
#include "core/files/ArchiveFileSystem.h"
#include "core/files/FileUtilities.h"
#include "core/files/LocalFileSystem.h"
#include "core/files/MemoryFileSystem.h"
#include "tests/core/files/FilesTestSupport.h"

#include <gtest/gtest.h>
#include <string>

// An alias gives these tests the FilesTest fixture under a suite name of their own.
typedef FilesTest ArchiveTest;

TEST_F(ArchiveTest, RedirectsBindToTheTargetHandler)
{
    AssetBundleFileSystem* archive = GetArchiveFileSystem();
    EXPECT_EQ(GetArchiveFileSystem(), archive);
    EXPECT_STREQ(archive->GetName(), "ArchiveRedirect");
    EXPECT_FALSE(GetFileSystem().IsMounted(archive)); // mounted by the first redirect

    WriteFile(Path("level1.assets"), "level one");
    archive->AddRedirect("archive:/level1.assets", Path("level1.assets").c_str());
    EXPECT_TRUE(GetFileSystem().IsMounted(archive));

    // One slash or two after the colon must lead to the same redirect.
    for (const char* name : {"archive:/level1.assets", "archive://level1.assets"})
    {
        FilePathEntry entry(name);
        EXPECT_STREQ(entry.GetPath(), Path("level1.assets").c_str()) << name;
        EXPECT_EQ(entry.GetHandler(), GetFileSystem().GetLocalHandler()) << name;
        EXPECT_EQ(entry.GetAccessorHandler(), static_cast<FileAccessorHandler*>(GetFileSystem().GetLocalHandler()));
    }
    EngineString bytes;
    EXPECT_TRUE(ReadFileToString(bytes, "archive:/level1.assets"));
    EXPECT_EQ(bytes, "level one");

    // A later redirect moves later bindings; earlier ones keep their path.
    FilePathEntry before("archive:/level1.assets");
    MemoryFileSystem* memory = GetFileSystem().MountMemoryFileSystem();
    ASSERT_TRUE(WriteBytesToFile("in memory", 9, "mem:/level1.assets"));
    // The key is given without its prefix here and still replaces the redirect added as
    // "archive:/level1.assets".
    archive->AddRedirect("level1.assets", "mem:/level1.assets");
    FilePathEntry after("archive:/level1.assets");
    EXPECT_EQ(after.GetHandler(), memory);
    EXPECT_STREQ(before.GetPath(), Path("level1.assets").c_str());
    EXPECT_TRUE(ReadFileToString(bytes, "archive:/level1.assets"));
    EXPECT_EQ(bytes, "in memory");

    EXPECT_EQ(archive->ToAbsolutePath("x"), "archive:/x");
    EXPECT_EQ(archive->ToAbsolutePath("archive:/x"), "archive:/x");
}

TEST_F(ArchiveTest, NamesWithoutRedirectAreNotFound)
{
    AssetBundleFileSystem* archive = GetArchiveFileSystem();
    archive->AddRedirect("present", Path("present").c_str());
    FilePathEntry entry("archive:/absent");
    EXPECT_STREQ(entry.GetPath(), "archive:/absent");
    // With no redirect the name stays as written and falls to the local handler, so the failure
    // appears at Open and not at binding.
    EXPECT_EQ(entry.GetHandler(), GetFileSystem().GetLocalHandler());
    FileAccessor file;
    EXPECT_FALSE(file.Open(entry, kFileOpenRead, 0));
    EXPECT_EQ(file.GetEntry().GetLastError(), kFileErrorNotFound);
}

TEST_F(ArchiveTest, RedirectLoopsAndOverlongTargetsBindNothing)
{
    AssetBundleFileSystem* archive = GetArchiveFileSystem();
    archive->AddRedirect("a", "archive:/b");
    archive->AddRedirect("b", "archive:/a");
    // a leads to b and b back to a, so following them must give up; a null handler is the sign of
    // that.
    FilePathEntry loop("archive:/a");
    EXPECT_EQ(loop.GetHandler(), nullptr);

    WriteFile(Path("real"), "r");
    archive->AddRedirect("chain", "archive:/hop");
    archive->AddRedirect("hop", Path("real").c_str());
    FilePathEntry chain("archive:/chain");
    EXPECT_STREQ(chain.GetPath(), Path("real").c_str());

    // The slash plus kFilePathBufferSize characters makes a path one longer than that size.
    archive->AddRedirect("long", ("/" + EngineString(kFilePathBufferSize, 'x')).c_str());
    FilePathEntry overlong("archive:/long");
    EXPECT_EQ(overlong.GetHandler(), nullptr);
    EXPECT_FALSE(overlong.Exists());

    archive->AddRedirect("archive:/", "/ignored"); // no key: nothing to redirect
    EXPECT_EQ(archive->GetRedirect("archive:/"), "");
}
