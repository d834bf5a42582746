// The audio clip: its stored form with the streamed resource, the sound
// mode it picks, loading and unloading on demand, and its channels.
#include "Runtime/objects/serialize/StreamedReadTransfer.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "tests/Audio/AudioTestSupport.h"
#include "tests/player/PlayerTestSupport.h"

#include <cstring>

using namespace audio_test;
using velto::test::ScopedLogCapture;

namespace
{
// Adds nothing to AudioTest; it gives these tests a suite name of their own.
class AudioClipTest : public AudioTest
{
};

// The smallest object that can carry a StreamedResource through a transfer: one named field and a
// class ID. The same Transfer template serves writing and reading, so both sides agree on the
// field and its name.
struct ResourceHolder
{
    StreamedResource resource;
    ClassID GetClassID() const { return kClassAudioClip; }
    template <class T> void Transfer(T& t) { t.Transfer(resource, "m_Resource"); }
};

// Serializes the holder into memory with the plain binary writer. The bytes are returned after
// CompleteWriting has ended the transfer.
dynamic_array<uint8_t> WriteHolder(ResourceHolder& holder)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0, &sink);
    holder.Transfer(write);
    write.CompleteWriting();
    return bytes;
}

// The reader type is the template argument, so the same bytes can be read in native order or with
// swapping. The reader is given exactly the range from 0 to the size of the array.
template <class Read> StreamedResource ReadHolder(const dynamic_array<uint8_t>& bytes)
{
    ResourceHolder holder;
    MemoryCacheReader reader(bytes);
    Read read(0, kMemTempAlloc);
    read.GetReader().Init(&reader, 0, bytes.size());
    holder.Transfer(read);
    read.GetReader().End();
    return holder.resource;
}

// Reports the type name of the real resource while leaving out m_Size, so a file made from it
// looks like a StreamedResource with one field fewer.
struct ResourceWithoutSize
{
    std::string source = "res.bank";
    uint64_t offset = 640;
    static const char* GetTypeString() { return "StreamedResource"; }
    template <class T> void Transfer(T& t)
    {
        t.Transfer(source, "m_Source", 1);
        t.Transfer(offset, "m_Offset", 1);
    }
};

// A clip whose resource was stored without m_Size.
struct ClipWithoutSize
{
    // The values are chosen to be recognised after the read, such as compression 2 here and offset
    // 640 in the resource. The order of the transfers below is the stored order and must follow
    // the clip's own layout.
    std::string name = "old";
    int32_t loadType = 1, channels = 2, frequency = 22050, bits = 16;
    float length = 2.5f;
    bool tracker = false;
    int32_t subsound = 3;
    bool preload = false, background = true, legacy = false;
    ResourceWithoutSize resource;
    int32_t compression = 2;
    template <class T> void Transfer(T& t)
    {
        t.Transfer(name, "m_Name", 1);
        t.Transfer(loadType, "m_LoadType");
        t.Transfer(channels, "m_Channels");
        t.Transfer(frequency, "m_Frequency");
        t.Transfer(bits, "m_BitsPerSample");
        t.Transfer(length, "m_Length");
        t.Transfer(tracker, "m_IsTrackerFormat");
        // One bool takes one byte, so three bytes of padding follow before the next int. The three
        // bools further down take three bytes and need one. In the layout test the entries flagged
        // 0x4000 are the fields that have an Align after them here.
        t.Align();
        t.Transfer(subsound, "m_SubsoundIndex");
        t.Transfer(preload, "m_PreloadAudioData");
        t.Transfer(background, "m_LoadInBackground");
        t.Transfer(legacy, "m_Legacy3D");
        t.Align();
        t.Transfer(resource, "m_Resource");
        t.Transfer(compression, "m_CompressionFormat");
        t.Align();
    }
};
} // namespace

TEST_F(AudioClipTest, AStreamedResourceStoresItsPathAlignedThenTwoUInt64sAndTheSwappedReaderReversesThem)
{
    ResourceHolder empty;
    empty.resource.m_Offset = 0x0102030405060708ull;
    empty.resource.m_Size = 9;
    dynamic_array<uint8_t> bytes = WriteHolder(empty);
    // Four bytes of string length and two eight-byte integers. An empty string ends on a four-byte
    // boundary already.
    ASSERT_EQ(bytes.size(), 4u + 16u) << "length 0, no padding needed, then the two values";
    ResourceHolder named;
    named.resource.m_Source = "abcde";
    named.resource.m_Offset = 0x0102030405060708ull;
    named.resource.m_Size = 0x1122334455667788ull;
    bytes = WriteHolder(named);
    ASSERT_EQ(bytes.size(), 4u + 8u + 16u) << "five characters padded to eight";
    // The length fills bytes 0 to 3 and the characters 4 to 8, so byte 9 is the first of three
    // padding bytes and the offset begins at byte 12. Its lowest byte, 0x08, comes first.
    EXPECT_EQ(bytes[9], 0u);
    EXPECT_EQ(bytes[12], 0x08u) << "little-endian as stored";
    const StreamedResource plain = ReadHolder<BinaryReadTransfer>(bytes);
    EXPECT_EQ(plain, named.resource);

    // The same bytes as a big-endian stream: the length swapped too.
    dynamic_array<uint8_t> big = bytes;
    // Only the length is reversed, so that the swapping reader sees 5 and not 0x05000000. The two
    // integers stay little-endian and therefore come back reversed: 0x0102030405060708 reads as
    // 0x0807060504030201.
    std::reverse(big.begin(), big.begin() + 4);
    const StreamedResource swapped = ReadHolder<SwappedReadTransfer>(big);
    EXPECT_EQ(swapped.m_Source, "abcde");
    EXPECT_EQ(swapped.m_Offset, __builtin_bswap64(plain.m_Offset));
    EXPECT_EQ(swapped.m_Size, __builtin_bswap64(plain.m_Size));
}

TEST_F(AudioClipTest, TheClipsStoredLayoutReadsBackAndAMissingSizeIsLeftAlone)
{
    AudioClip* clip = MakeClip("", kAudioClipStreaming, 3.0f, 2);
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, 0);
    build.TransferRoot(*clip);
    // Pins names, types, sizes, flags and order together, so a field that is added, moved or
    // aligned differently shows up here. Strings and the resource have size -1 because their
    // stored length varies.
    EXPECT_EQ(ChildLayout(tree.Root()),
              (std::vector<std::string>{"m_Name string -1 0x8001", "m_LoadType int 4 0x0", "m_Channels int 4 0x0",
                                        "m_Frequency int 4 0x0", "m_BitsPerSample int 4 0x0", "m_Length float 4 0x0",
                                        "m_IsTrackerFormat bool 1 0x4000", "m_SubsoundIndex int 4 0x0",
                                        "m_PreloadAudioData bool 1 0x0", "m_LoadInBackground bool 1 0x0",
                                        "m_Legacy3D bool 1 0x4000", "m_Resource StreamedResource -1 0x8000",
                                        "m_CompressionFormat int 4 0x4000"}));
    // Steps through the siblings by name to reach the resource, whose own children are then
    // checked in the same way.
    TypeTreeIterator resource = tree.Root().Children();
    while (std::string(resource.Name()) != "m_Resource")
        resource = resource.Next();
    EXPECT_EQ(ChildLayout(resource), (std::vector<std::string>{"m_Source string -1 0x8001", "m_Offset UInt64 8 0x1",
                                                               "m_Size UInt64 8 0x1"}));

    clip->m_Frequency = 44100;
    clip->m_BitsPerSample = 16;
    clip->m_SubsoundIndex = 2;
    clip->m_PreloadAudioData = false;
    clip->m_Resource.m_Source = "sharedassets0.resource";
    // Needs more than 32 bits, so an offset cut to 32 bits anywhere on the way would read back as
    // 0.
    clip->m_Resource.m_Offset = 1ull << 33;
    clip->m_Resource.m_Size = 4096;
    clip->m_CompressionFormat = 7;
    // Covers four files: both byte orders, each with and without type trees.
    for (const bool big : {false, true})
        for (const bool trees : {false, true})
        {
            SCOPED_TRACE(testing::Message() << big << trees);
            // A new clip for each round, so a value left over from the round before cannot satisfy
            // the checks.
            AudioClip* read = MakeClip("");
            ASSERT_TRUE(player_test::RoundTrip(*clip, *read, big, trees));
            EXPECT_EQ(read->m_LoadType, kAudioClipStreaming);
            EXPECT_EQ(read->m_Channels, 2);
            EXPECT_EQ(read->m_Frequency, 44100);
            EXPECT_EQ(read->m_Length, 3.0f);
            EXPECT_EQ(read->m_SubsoundIndex, 2);
            EXPECT_FALSE(read->m_PreloadAudioData);
            EXPECT_EQ(read->m_Resource, clip->m_Resource);
            EXPECT_EQ(read->GetCompressionFormat(), 7);
        }

    ClipWithoutSize old;
    AudioClip* read = MakeClip("");
    // Set before the read to a value the file does not hold. Finding 77 afterwards shows that a
    // missing field is neither zeroed nor given another default.
    read->m_Resource.m_Size = 77;
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassAudioClip, old), *read));
    EXPECT_EQ(read->m_Resource.m_Source, "res.bank");
    EXPECT_EQ(read->m_Resource.m_Offset, 640u);
    EXPECT_EQ(read->m_Resource.m_Size, 77u) << "not stored: kept";
    EXPECT_EQ(read->m_CompressionFormat, 2);
    EXPECT_TRUE(read->m_LoadInBackground);
}

// Each row sets the inputs of GetOpenMode and names the exact FMOD flags and handle options
// expected from them.
TEST_F(AudioClipTest, TheSoundModeFollowsLoadTypeChannelsLengthAndCompression)
{
    struct Case
    {
        int loadType, channels;
        float length;
        int compression;
        bool tracker, background;
        FMOD_MODE mode;
        uint32_t options;
    };
    const FMOD_MODE base = FMOD_LOOP_NORMAL | FMOD_3D;
    // Rows one and two differ only in length: load type 2 gives a compressed sample at 0.4 and a
    // stream at 0.5. Rows three and four differ only in compression: format 1 streams with load
    // type 1, format 0 does not. In the last rows the tracker flag adds accurate time and, despite
    // the background flag in the first of the two, no non-blocking open.
    const Case cases[] = {
        {2, 2, 0.4f, 0, false, false, base | FMOD_SOFTWARE | FMOD_CREATECOMPRESSEDSAMPLE, 0},
        {2, 2, 0.5f, 0, false, false, base | FMOD_SOFTWARE | FMOD_CREATESTREAM, kSoundHandleInstancePerChannel},
        {1, 6, 1.0f, 1, false, false, base | FMOD_SOFTWARE | FMOD_CREATESTREAM, kSoundHandleInstancePerChannel},
        {1, 6, 1.0f, 0, false, false, base | FMOD_SOFTWARE | FMOD_CREATECOMPRESSEDSAMPLE, 0},
        {0, 1, 1.0f, 4, false, true, base | FMOD_HARDWARE | FMOD_NONBLOCKING | FMOD_CREATESAMPLE, 0},
        {0, 1, 1.0f, 8, false, false, base | FMOD_HARDWARE | FMOD_CREATESAMPLE, 0},
        {1, 2, 1.0f, 0, true, true, base | FMOD_SOFTWARE | FMOD_ACCURATETIME | FMOD_CREATECOMPRESSEDSAMPLE,
         kSoundHandleInstancePerChannel},
        {0, 2, 1.0f, 0, true, false, base | FMOD_SOFTWARE | FMOD_ACCURATETIME | FMOD_CREATESAMPLE, 0},
    };
    for (const Case& c : cases)
    {
        AudioClip* clip = MakeClip("", c.loadType, c.length, c.channels);
        clip->m_CompressionFormat = c.compression;
        clip->m_IsTrackerFormat = c.tracker;
        clip->m_LoadInBackground = c.background;
        FMOD_MODE mode = 0;
        // Starts at a value no row expects, so a row that wants 0 passes only if the call really
        // writes the options.
        uint32_t options = 99;
        ASSERT_TRUE(clip->GetOpenMode(mode, options));
        EXPECT_EQ(mode, c.mode) << c.loadType << "/" << c.channels << "/" << c.length << "/" << c.compression;
        EXPECT_EQ(options, c.options);
    }
    // A load type outside the handled ones is refused through the return value.
    AudioClip* unknown = MakeClip("", 5);
    FMOD_MODE mode = 0;
    uint32_t options = 0;
    EXPECT_FALSE(unknown->GetOpenMode(mode, options));
}

TEST_F(AudioClipTest, LoadingFollowsTheClipsFlagsAndChannelsStartAtTheirClock)
{
    StartManager();
    // Without a file there is nothing to open: the reload reports failure and the state stays
    // unloaded.
    AudioClip* none = MakeClip("");
    EXPECT_FALSE(none->ReloadSound());
    EXPECT_EQ(none->GetLoadState(), SoundHandle::kLoadStateUnloaded);

    const std::string path = WriteFile("clip.wav", ConstantWav(4800));
    AudioClip* tracker = MakeClip(path);
    tracker->m_IsTrackerFormat = true;
    // The two flags conflict. The clip logs one message and opens at once, which is why the state
    // can be checked directly after PostLoad with no wait.
    tracker->m_LoadInBackground = true;
    {
        ScopedLogCapture log;
        tracker->PostLoad(kPostLoadFromFile);
        EXPECT_EQ(log.Count("At present background loading of tracked music files is not supported"), 1u);
        EXPECT_EQ(tracker->GetLoadState(), SoundHandle::kLoadStateLoaded) << "opened blocking";
    }

    AudioClip* clip = MakeClip(path);
    // The same clip is loaded twice, first with the extra bit and then without it, so the
    // difference in state comes from that bit alone.
    clip->PostLoad(kPostLoadFromFile | 0x20);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateUnloaded) << "bit 0x20 keeps the sound unmade";
    clip->PostLoad(kPostLoadFromFile);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    {
        ScopedLogCapture log;
        // Refused because this clip preloads: the call returns false, logs once and keeps the
        // sound.
        EXPECT_FALSE(clip->UnloadAudioData());
        EXPECT_EQ(log.CountExact("Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData()."),
                  1u);
        EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    }
    // A start clock just above 32 bits tests the split into FMOD's two halves: 2 to the power of
    // 32 plus 5 must arrive as high 1 and low 5.
    SoundChannel channel = clip->CreateChannel(true, (uint64_t(1) << 32) + 5);
    ASSERT_TRUE(channel.IsValid());
    unsigned int hi = 0, lo = 0;
    channel->GetFMODChannel()->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    EXPECT_EQ(hi, 1u);
    EXPECT_EQ(lo, 5u);
    EXPECT_GT(clip->GetSoundHandle()->GetLengthMS(), 99.0f);

    // On demand: loaded once, listed as modified, unloaded again.
    AudioClip* lazy = MakeClip(path);
    // Cleared before PostLoad, since PostLoad is the step that would otherwise load the sound.
    lazy->m_PreloadAudioData = false;
    lazy->PostLoad(kPostLoadFromFile);
    EXPECT_EQ(lazy->GetLoadState(), SoundHandle::kLoadStateUnloaded);
    // The first demand does the load and returns true; the second finds it already requested and
    // returns false. Unloading below follows the same pattern, true once and then false.
    EXPECT_TRUE(lazy->LoadAudioDataOnDemand());
    EXPECT_FALSE(lazy->LoadAudioDataOnDemand());
    EXPECT_EQ(lazy->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_TRUE(Sounds().IsModifiedClip(lazy));
    EXPECT_TRUE(lazy->UnloadAudioData());
    EXPECT_FALSE(Sounds().IsModifiedClip(lazy));
    EXPECT_EQ(lazy->GetLoadState(), SoundHandle::kLoadStateUnloaded);
    EXPECT_FALSE(lazy->UnloadAudioData());

    // A reset of the sound system opens every clip's sound again.
    manager->m_SampleRate = 44100;
    // The clip still has its sound here, as the unload above was refused. The reset must give it a
    // new one, while the channel made earlier does not carry over.
    manager->PostLoad(0);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_FALSE(channel.IsValid()) << "its channel ended with the old system";
}

// Leaving play mode gives up what the clips loaded on demand: an AudioClip's
// data is unloaded through the clip itself, a clip whose data stays (it
// preloads) only leaves the list.
TEST_F(AudioClipTest, LeavingPlayModeUnloadsTheClipsLoadedOnDemand)
{
    StartManager();
    const std::string path = WriteFile("clip.wav", ConstantWav(4800));
    AudioClip* lazy = MakeClip(path);
    lazy->m_PreloadAudioData = false;
    lazy->PostLoad(kPostLoadFromFile);
    ASSERT_TRUE(lazy->LoadAudioDataOnDemand());
    AudioClip* preloaded = MakeClip(path);
    preloaded->PostLoad(kPostLoadFromFile);
    // Put on the list by hand, so that the list holds both kinds of clip: one whose data may be
    // unloaded and one whose data must stay.
    Sounds().RegisterModifiedClip(preloaded);
    // These preconditions are asserted so that the checks after the exit prove a change and not a
    // state that was there all along.
    ASSERT_EQ(lazy->GetLoadState(), SoundHandle::kLoadStateLoaded);
    ASSERT_TRUE(Sounds().IsModifiedClip(lazy));
    ASSERT_TRUE(Sounds().IsModifiedClip(preloaded));

    Sounds().OnExitPlayMode();

    EXPECT_EQ(lazy->GetLoadState(), SoundHandle::kLoadStateUnloaded);
    EXPECT_FALSE(lazy->m_LoadRequested) << "loads again on the next demand";
    EXPECT_FALSE(Sounds().IsModifiedClip(lazy));
    EXPECT_EQ(preloaded->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_FALSE(Sounds().IsModifiedClip(preloaded));
}

TEST_F(AudioClipTest, WithAudioDisabledAClipHasNoSoundAndNoChannelButKeepsItsLength)
{
    // The callback sets the flag on the manager as part of starting it, so the clip below is
    // loaded with audio already disabled.
    StartManager([](AudioManager& m) { m.m_DisableAudio = true; });
    AudioClip* clip = MakeClip(WriteFile("clip.wav", ConstantWav(4800)), 0, 2.5f);
    clip->PostLoad(kPostLoadFromFile);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateUnloaded);
    EXPECT_FALSE(clip->CreateChannel(false, 0).IsValid());
    // The length comes from the clip's stored field, here 2.5, and so needs no opened sound.
    EXPECT_EQ(clip->GetLength(), 2.5f);
    // With audio disabled, loading and unloading on demand report success though no sound exists,
    // and the unload is not refused as it was for the preloading clip above. ReloadSound, which
    // has to produce a sound, still reports failure.
    EXPECT_TRUE(clip->LoadAudioDataOnDemand());
    EXPECT_TRUE(clip->UnloadAudioData());
    EXPECT_FALSE(clip->ReloadSound());
}

// Writes the seed corpora of fuzz/audio_transfer (the manager and a clip in
// their current forms, both byte orders, with and without type trees, and a
// clip stored without its resource size) and fuzz/streamed_resource (plain
// and swapped streams). Run on demand: --gtest_also_run_disabled_tests.
TEST_F(AudioClipTest, DISABLED_WriteTransferFuzzSeeds)
{
    // Writes one seed file, replacing any old one; the folder must exist, as fopen does not create
    // it. A prefix, when given, becomes one byte ahead of the data. A failed assertion leaves only
    // this lambda, so the remaining seeds are still written.
    auto save = [](const std::string& folder, const std::string& name, const uint8_t* prefix,
                   const dynamic_array<uint8_t>& bytes) {
        const std::string path = std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/" + folder + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        if (prefix != nullptr)
            std::fputc(*prefix, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    AudioManager* settings = NewObject<AudioManager>();
    made.push_back(settings);
    // Reset comes first, so that the two settings changed below survive into the seed.
    settings->Reset();
    settings->m_SpatializerPlugin = "Spatial";
    settings->m_DSPBufferSize = 1024;
    AudioClip* clip = MakeClip("", kAudioClipStreaming, 2.5f, 2);
    clip->SetName("seed");
    clip->m_Resource.m_Source = "sharedassets0.resource";
    clip->m_Resource.m_Offset = 4096;
    clip->m_Resource.m_Size = 65536;
    clip->m_CompressionFormat = 7;
    // Two objects, two byte orders and two tree settings make eight files, each with its
    // combination in its name.
    for (Object* object : std::initializer_list<Object*>{settings, clip})
        for (const bool big : {false, true})
            for (const bool trees : {false, true})
            {
                SerializedFileWriterOptions options;
                options.bigEndian = big;
                options.typeTrees = trees;
                SerializedFileWriter writer(options);
                writer.AddObject(object, 1);
                dynamic_array<uint8_t> bytes(kMemTempAlloc);
                ASSERT_TRUE(writer.Write(bytes));
                save("audio_transfer",
                     std::string(object->GetClassName()) + (big ? "_big" : "_little") + (trees ? "_trees" : "_plain"),
                     nullptr, bytes);
            }
    ClipWithoutSize old;
    save("audio_transfer", "AudioClip_without_size", nullptr, player_test::FileWithLayout(kClassAudioClip, old));

    ResourceHolder holder;
    holder.resource = clip->m_Resource;
    const dynamic_array<uint8_t> plain = WriteHolder(holder);
    // The lead byte marks the byte order of the stream behind it: 0 for the plain and empty seeds,
    // 1 for the swapped one.
    const uint8_t little = 0, swapped = 1;
    save("streamed_resource", "plain", &little, plain);
    dynamic_array<uint8_t> big = plain;
    std::reverse(big.begin(), big.begin() + 4);
    // Unlike the first test, this reverses both integers as well, giving a full big-endian stream.
    // They are addressed from the end because the padded string before them varies in length,
    // while the integers are the last sixteen bytes.
    std::reverse(big.end() - 16, big.end() - 8);
    std::reverse(big.end() - 8, big.end());
    save("streamed_resource", "swapped", &swapped, big);
    // A default resource adds the shortest form, with an empty path.
    holder.resource = StreamedResource();
    save("streamed_resource", "empty", &little, WriteHolder(holder));
}
