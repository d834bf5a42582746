// The GI kit's platform adapters: the file stream's aligned window, short
// reads and writes, and the dynamic cube maps handed to the kit.
#include "Runtime/GI/Enlighten/EnlightenPlatformAdapters.h"

#include "core/files/FileSystem.h"
#include "core/files/FileUtilities.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/textures/Cubemap.h"
#include "tests/support/ProcessTempFolder.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using velto::test::ScopedLogCapture;

namespace
{

uint8_t Pattern(size_t i)
{
    return uint8_t(i * 7 + (i >> 8));
}

std::string PatternFile(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = Pattern(i);
    const std::string path = velto::test::MakeProcessTempFolder("gi-stream").string() + "/pattern.bin";
    EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));
    return path;
}

// The file's bytes as they reached the disk.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::vector<uint8_t> read;
    FileAccessor check;
    EXPECT_TRUE(check.OpenPath(path.c_str(), kFileOpenRead, 0));
    read.resize(check.Size());
    uint64_t got = 0;
    EXPECT_TRUE(check.ReadAt(0, read.size(), read.data(), &got));
    check.Close();
    return read;
}

TEST(VeltoGeoStream, ReadsThroughAnAlignedWindowOrStraightFromTheFile)
{
    const std::string path = PatternFile(10000);
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath(path.c_str(), kFileOpenRead, 0));
    VeltoGeoStream stream(file);
    uint8_t four[4];
    // [4094, 4098) does not fit the window [0, 4096): read directly.
    ASSERT_TRUE(stream.Seek(4094));
    ASSERT_EQ(stream.Read(four, 1, 4), 4u);
    EXPECT_EQ(stream.GetWindowLength(), 0u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(four[i], Pattern(4094 + i));
    // The next read refills the window at 4096.
    ASSERT_EQ(stream.Read(four, 2, 2), 2u);
    EXPECT_EQ(stream.GetWindowStart(), 4096u);
    EXPECT_EQ(stream.GetWindowLength(), 4096u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(four[i], Pattern(4098 + i));
    EXPECT_EQ(stream.Tell(), 4102u);
    EXPECT_TRUE(stream.IsOk());

    // Past the end: the available elements, the ok flag cleared, the
    // position kept.
    stream.Seek(9996);
    uint32_t words[3] = {0, 0, 0};
    EXPECT_EQ(stream.Read(words, 4, 3), 1u);
    EXPECT_FALSE(stream.IsOk());
    EXPECT_FALSE(stream.IsEof());
    EXPECT_EQ(stream.Tell(), 9996u);
    file.Close();
}

// A range that fits the 4096-byte window aligned at or below its start is
// served from that window, up to and including its last byte; any other goes
// straight to the file and leaves the window as it was.
TEST(VeltoGeoStream, ARangeIsBufferedExactlyWhenItFitsItsAlignedWindow)
{
    const std::string path = PatternFile(10000);
    const struct
    {
        uint64_t at, bytes;
        uint64_t windowStart, windowLength;
    } cases[] = {
        {4092, 4, 0, 4096},     // ends on the window's last byte
        {0, 4096, 0, 4096},     // the whole window
        {4095, 1, 0, 4096},     // the last byte alone
        {4095, 2, 0, 0},        // one byte beyond it
        {0, 4097, 0, 0},        // larger than a window
        {8200, 8, 8192, 1808},  // the file's tail: fewer bytes than a window
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "at " << c.at << ", " << c.bytes << " bytes");
        FileAccessor file;
        ASSERT_TRUE(file.OpenPath(path.c_str(), kFileOpenRead, 0));
        VeltoGeoStream stream(file);
        std::vector<uint8_t> read(size_t(c.bytes), 0);
        ASSERT_TRUE(stream.Seek(c.at));
        ASSERT_EQ(stream.Read(read.data(), 1, read.size()), read.size());
        EXPECT_EQ(stream.GetWindowStart(), c.windowStart);
        EXPECT_EQ(stream.GetWindowLength(), c.windowLength);
        for (size_t i = 0; i < read.size(); ++i)
            ASSERT_EQ(read[i], Pattern(size_t(c.at) + i)) << i;
        EXPECT_EQ(stream.Tell(), c.at + c.bytes);
        EXPECT_TRUE(stream.IsOk());
        file.Close();
    }
}

// A size that overflows 64 bits, or a file that cannot be read, fails the
// stream with nothing transferred.
TEST(VeltoGeoStream, AnOverflowingSizeOrAnUnreadableFileFailsTheStream)
{
    const std::string path = PatternFile(100);
    const size_t huge = size_t(1) << 33;
    const struct
    {
        const char* what;
        FileOpenMode mode;
        bool write;
        size_t size, count;
    } cases[] = {
        {"read overflow", kFileOpenRead, false, huge, huge + 1},
        {"read overflow that wraps to no bytes", kFileOpenRead, false, huge, huge},
        {"write overflow", kFileOpenWrite, true, huge, huge + 1},
        {"read of a file open for writing", kFileOpenWrite, false, 1, 4},
    };
    for (const auto& c : cases)
    {
        FileAccessor file;
        ASSERT_TRUE(file.OpenPath(path.c_str(), c.mode, 0)) << c.what;
        {
            VeltoGeoStream stream(file);
            uint8_t buffer[4] = {0, 0, 0, 0};
            EXPECT_EQ(c.write ? stream.Write(buffer, c.size, c.count) : stream.Read(buffer, c.size, c.count), 0u)
                << c.what;
            EXPECT_FALSE(stream.IsOk()) << c.what;
            EXPECT_EQ(stream.Tell(), 0u) << c.what;
            EXPECT_EQ(stream.GetWindowLength(), 0u) << c.what;
        }
        file.Close();
    }
}

TEST(VeltoGeoStream, WritesReachTheFileAcrossWindowsAndOnDestruction)
{
    const std::string path = velto::test::MakeProcessTempFolder("gi-stream").string() + "/written.bin";
    std::vector<uint8_t> expected(9000);
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = Pattern(i);
    {
        FileAccessor file;
        ASSERT_TRUE(file.OpenPath(path.c_str(), kFileOpenWrite, 0));
        {
            VeltoGeoStream stream(file);
            // Small writes fill the window; one larger than it goes straight
            // to the file; the rest stays buffered until the stream ends.
            ASSERT_EQ(stream.Write(expected.data(), 1, 100), 100u);
            ASSERT_EQ(stream.Write(expected.data() + 100, 4, 25), 25u);
            ASSERT_EQ(stream.Write(expected.data() + 200, 1, 5000), 5000u);
            ASSERT_EQ(stream.Write(expected.data() + 5200, 100, 38), 38u);
            EXPECT_TRUE(stream.IsOk());
        }
        file.Close();
    }
    EXPECT_EQ(FileBytes(path), expected);
}

// Writes after a seek land where the position says, before the window as
// well as inside it.
TEST(VeltoGeoStream, WritesAfterASeekOverwriteInPlace)
{
    const std::string path = velto::test::MakeProcessTempFolder("gi-stream").string() + "/rewritten.bin";
    std::vector<uint8_t> expected(6000);
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = Pattern(i);
    {
        FileAccessor file;
        ASSERT_TRUE(file.OpenPath(path.c_str(), kFileOpenWrite, 0));
        {
            VeltoGeoStream stream(file);
            for (size_t at = 0; at < expected.size(); at += 1000)
                ASSERT_EQ(stream.Write(expected.data() + at, 1, 1000), 1000u);
            const uint8_t mark[4] = {0xA1, 0xA2, 0xA3, 0xA4};
            for (uint64_t at : {uint64_t(10), uint64_t(5990), uint64_t(4200), uint64_t(3000)})
            {
                ASSERT_TRUE(stream.Seek(at));
                ASSERT_EQ(stream.Write(mark, 1, 4), 4u) << at;
                std::copy(mark, mark + 4, expected.begin() + long(at));
                EXPECT_EQ(stream.Tell(), at + 4);
            }
            EXPECT_TRUE(stream.IsOk());
        }
        file.Close();
    }
    EXPECT_EQ(FileBytes(path), expected);
}

// Bytes written into the window reach the file before a read moves the
// window away, so reading them back later finds them; when they cannot be
// written out, that read transfers nothing, as a write would.
TEST(VeltoGeoStream, AReadThatMovesTheWindowWritesItsPendingBytesOutFirst)
{
    const std::string path = PatternFile(10000);
    const uint8_t mark[4] = {0xA1, 0xA2, 0xA3, 0xA4};
    {
        FileAccessor file;
        ASSERT_TRUE(file.OpenPath(path.c_str(), kFileOpenReadWrite, 0));
        VeltoGeoStream stream(file);
        ASSERT_TRUE(stream.Seek(100));
        ASSERT_EQ(stream.Write(mark, 1, 4), 4u);
        uint8_t four[4] = {0, 0, 0, 0};
        ASSERT_TRUE(stream.Seek(5000));
        ASSERT_EQ(stream.Read(four, 1, 4), 4u) << "the window moves to 4096";
        EXPECT_EQ(stream.GetWindowStart(), 4096u);
        EXPECT_EQ(four[0], Pattern(5000));
        ASSERT_TRUE(stream.Seek(100));
        ASSERT_EQ(stream.Read(four, 1, 4), 4u) << "back to the window at 0, read from the file";
        EXPECT_EQ(std::vector<uint8_t>(four, four + 4), std::vector<uint8_t>(mark, mark + 4));
        EXPECT_TRUE(stream.IsOk());
        file.Close();
    }
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath(path.c_str(), kFileOpenRead, 0));
    VeltoGeoStream stream(file);
    ASSERT_EQ(stream.Write(mark, 1, 4), 4u) << "buffered";
    uint8_t four[4] = {0, 0, 0, 0};
    ASSERT_TRUE(stream.Seek(5000));
    EXPECT_EQ(stream.Read(four, 1, 4), 0u) << "the read-only file refuses the pending bytes";
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(four[0], 0);
    EXPECT_EQ(stream.Tell(), 5000u);
    file.Close();
}

TEST(VeltoGeoStream, AWriteTheFileRefusesClearsTheOkFlag)
{
    const std::string path = PatternFile(100);
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath(path.c_str(), kFileOpenRead, 0));
    {
        VeltoGeoStream stream(file);
        // Larger than the window: straight to the file, which is read-only.
        const std::vector<uint8_t> big(10000, 0x5A);
        EXPECT_EQ(stream.Write(big.data(), 1, big.size()), 0u);
        EXPECT_FALSE(stream.IsOk());
        EXPECT_EQ(stream.Tell(), 0u);
    }
    {
        // A small write waits in the window; the write that moves the window
        // on must write it out first, and fails with it.
        VeltoGeoStream stream(file);
        const uint8_t bytes[4] = {1, 2, 3, 4};
        EXPECT_EQ(stream.Write(bytes, 1, 4), 4u);
        EXPECT_TRUE(stream.IsOk()) << "buffered, not yet written";
        ASSERT_TRUE(stream.Seek(8000));
        EXPECT_EQ(stream.Write(bytes, 1, 4), 0u);
        EXPECT_FALSE(stream.IsOk());
    }
    for (const uint64_t start : {uint64_t(0), uint64_t(5000)})
    {
        // Writes appended up to the window's very end still wait in it (a
        // window begun after a seek too); the first byte beyond it needs the
        // window written out.
        SCOPED_TRACE(start);
        VeltoGeoStream stream(file);
        ASSERT_TRUE(stream.Seek(start));
        const std::vector<uint8_t> half(2048, 0x33);
        EXPECT_EQ(stream.Write(half.data(), 1, half.size()), half.size());
        EXPECT_EQ(stream.Write(half.data(), 2, half.size() / 2), half.size() / 2);
        EXPECT_TRUE(stream.IsOk());
        EXPECT_EQ(stream.GetWindowStart(), start);
        EXPECT_EQ(stream.GetWindowLength(), 4096u);
        EXPECT_EQ(stream.Write(half.data(), 1, 1), 0u);
        EXPECT_FALSE(stream.IsOk());
    }
    file.Close();
}

TEST(VeltoGPUTextureAllocator, CubeMapsHandTheKitTheirFacesAndDieWithTheTexture)
{
    VeltoGPUTextureAllocator allocator;
    EXPECT_EQ(allocator.CreateTexture2D(8, 8, 6), nullptr);
    Enlighten::IGpuTexture* texture = allocator.CreateCubeMapTexture(8, 6);
    ASSERT_NE(texture, nullptr);
    auto* updater = static_cast<VeltoGPUCubeMapTextureUpdater*>(texture->GetTextureUpdater());
    Cubemap* cubemap = dynamic_instanceid_cast<Cubemap>(InstanceIDToObject(updater->GetCubemapID()));
    ASSERT_NE(cubemap, nullptr);
    // A run-time texture of the kit's: hidden and never saved, filtered.
    EXPECT_EQ(cubemap->GetHideFlags(), 61);
    EXPECT_EQ(std::string(cubemap->GetName()), "Velto GI cubemap");
    EXPECT_EQ(cubemap->GetFilterMode(), 2);
    EXPECT_EQ(cubemap->GetUsageMode(), 2) << "the lightmap format the allocator asks for";
    EXPECT_EQ(updater->GetRowPitch(), 8 * 4);
    EXPECT_EQ(updater->GetMipCount(), 4);
    EXPECT_EQ(updater->GetSlicePitch(), -1);
    const size_t faceBytes = static_cast<uint8_t*>(updater->GetFacePointer(1)) -
                             static_cast<uint8_t*>(updater->GetFacePointer(0));
    EXPECT_GE(faceBytes, 8u * 8u * 4u);
    for (int face = 0; face < 6; ++face)
    {
        uint8_t* pixels = static_cast<uint8_t*>(updater->GetFacePointer(face));
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels, static_cast<uint8_t*>(updater->GetFacePointer(0)) + face * faceBytes);
        EXPECT_EQ(pixels[0], 0);
        pixels[0] = uint8_t(face + 1);
    }
    EXPECT_EQ(updater->GetFacePointer(6), nullptr);
    updater->Upload();
    EXPECT_TRUE(updater->IsOutputFormat(6));
    EXPECT_FALSE(updater->IsOutputFormat(5));
    EXPECT_TRUE(Enlighten::AcceptCubeMapGpuTexture(texture, 6));
    {
        ScopedLogCapture log;
        EXPECT_FALSE(Enlighten::AcceptCubeMapGpuTexture(texture, 7));
        EXPECT_EQ(log.CountExact("SetGpuTexture: incompatible cube map texture format"), 1u);
    }
    const InstanceID id = updater->GetCubemapID();
    texture->Release();
    EXPECT_EQ(InstanceIDToObject(id), nullptr);

    ScopedLogCapture log;
    EXPECT_EQ(allocator.CreateCubeMapTexture(0, 6), nullptr);
    EXPECT_EQ(log.CountExact("Error allocating texture for dynamic cubemap."), 1u);
}

} // namespace
