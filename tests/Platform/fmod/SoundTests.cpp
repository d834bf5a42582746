// Sounds and files: WAV reading and writing, Ogg Vorbis in its three ways of
// keeping data, the sound bank, streams, and the WAV output file.
#include "tests/Platform/fmod/FMODTestSupport.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace fmodtest;
using FMOD::files::ParseSoundBank;
using FMOD::files::ParseWav;
using FMOD::files::SoundBankEntry;
using FMOD::files::SoundBankRecord;
using FMOD::files::WavInfo;

namespace
{
// Checks sound loading and output by sending generated signals through the system and comparing
// the samples that come out. Encoded bytes go into the MemoryFiles store under a name, a
// TestSystem opens that name, and Mix(n) returns n blocks of 256 interleaved stereo frames. The
// WAV writer tests go the other way: the system must be destroyed first, then the finished file is
// read back through ParseWav. MemoryFiles and EndLog are shared through Get(), so a test that
// counts ended channels in a loop has to clear the log between rounds.
class SoundTest : public FMODTest
{
};

// Overwrites four bytes, lowest byte first, the order in which RIFF and the bank header store
// their integers. Set32(b, 12, 17) leaves 11 00 00 00 (hex) in bytes 12 to 15. The offset is not
// checked, so at + 4 must not exceed the size of the vector.
void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST_F(SoundTest, WavFilesParseAndDamagedOnesAreRefused)
{
    // One hundred stereo frames of 16 bits give 400 data bytes behind a 44-byte header. AddWavLoop
    // leaves that start of the file in place, as the data offset of 44 below confirms, so the
    // damage table can patch header fields at fixed offsets.
    std::vector<uint8_t> good = Wav16(Sine(100, 2, 440, 22050), 2, 22050);
    FMOD::files::AddWavLoop(good, 10, 50);
    WavInfo info;
    ASSERT_EQ(FMOD_OK, ParseWav(good.data(), good.size(), info));
    EXPECT_EQ(2, info.channels);
    EXPECT_EQ(22050, info.sampleRate);
    EXPECT_EQ(16, info.bitsPerSample);
    EXPECT_EQ(100u, info.frames);
    EXPECT_EQ(44u, info.dataOffset);
    EXPECT_TRUE(info.hasLoop);
    EXPECT_EQ(10u, info.loopStart);
    EXPECT_EQ(50u, info.loopEnd);

    // The offsets follow the plain RIFF layout: fmt size at 16, format tag at 20, channels at 22,
    // rate at 24, block align at 32, bits at 34. One byte is enough to change the 16-bit fields
    // because their high bytes are zero here. Two channels of 16 bits need a block align of 4, so
    // 3 contradicts the other fields. Cutting the file to 36 bytes ends it right behind the fmt
    // chunk, before a data chunk can begin.
    const struct
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        FMOD_RESULT expected;
    } cases[] = {
        {"not riff", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, FMOD_ERR_FORMAT},
        {"adpcm", [](std::vector<uint8_t>& b) { b[20] = 2; }, FMOD_ERR_FORMAT},
        {"12 bits", [](std::vector<uint8_t>& b) { b[34] = 12; }, FMOD_ERR_FORMAT_BITS},
        {"no channels", [](std::vector<uint8_t>& b) { b[22] = 0; }, FMOD_ERR_FORMAT_CHANNELS},
        {"rate 0", [](std::vector<uint8_t>& b) { Set32(b, 24, 0); }, FMOD_ERR_FORMAT_RATE},
        {"block align", [](std::vector<uint8_t>& b) { b[32] = 3; }, FMOD_ERR_BAD_HEADER},
        {"no data", [](std::vector<uint8_t>& b) { b.resize(44 - 8); }, FMOD_ERR_WAV_DATA},
        {"fmt too short", [](std::vector<uint8_t>& b) { Set32(b, 16, 8); }, FMOD_ERR_BAD_HEADER},
    };
    for (const auto& c : cases)
    {
        // Damage is done to a fresh copy, so a case has only its own fault and the error code can
        // be traced to one field.
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        EXPECT_EQ(c.expected, ParseWav(bad.data(), bad.size(), info)) << c.what;
    }
    // A data chunk longer than the file counts the frames that are there; a loop beyond them is dropped.
    std::vector<uint8_t> cut(good.begin(), good.begin() + 44 + 4 * 30 + 2);
    // The prefix is 44 + 120 + 2 = 166 bytes: thirty whole frames of four bytes and half of
    // another. The half frame must not be counted, and the header still claims 400 data bytes.
    ASSERT_EQ(FMOD_OK, ParseWav(cut.data(), cut.size(), info));
    EXPECT_EQ(30u, info.frames);
    EXPECT_FALSE(info.hasLoop);
}

TEST_F(SoundTest, SixteenBitAndFloatWavsPlayTheirSamples)
{
    TestSystem system;
    const std::vector<float> signal = Sine(512, 1, 1000, 48000);
    MemoryFiles::Get().Put("f.wav", WavFloat(signal, 1, 48000));
    MemoryFiles::Get().Put("i.wav", Wav16(signal, 1, 48000));
    for (const char* name : {"f.wav", "i.wav"})
    {
        FMOD::Sound* sound = system.Open(name);
        FMOD_SOUND_TYPE type;
        FMOD_SOUND_FORMAT format;
        int channels = 0, bits = 0;
        FMOD_ASSERT_OK(sound->getFormat(&type, &format, &channels, &bits));
        EXPECT_EQ(FMOD_SOUND_TYPE_WAV, type);
        EXPECT_EQ(1, channels);
        system.Play(sound);
        const std::vector<float> out = system.Mix(2);
        // A float file must come back bit for bit, so its tolerance is 0. Sixteen-bit samples lose
        // up to about one step of 1/32767, and 1/32000 is just wider than that. Two blocks are 512
        // frames, the whole signal, and out[2 * i] picks the left channel of the stereo mix.
        const float tolerance = bits == 16 ? 1.0f / 32000 : 0;
        for (size_t i = 0; i < 512; ++i)
            ASSERT_NEAR(signal[i], out[2 * i], tolerance) << name << " " << i;
        FMOD_ASSERT_OK(sound->release());
    }
}

TEST_F(SoundTest, OggVorbisDecodesTheSameInEveryWayOfKeepingIt)
{
    TestSystem system;
    const std::vector<float> signal = Sine(9600, 2, 440, 48000);
    MemoryFiles::Get().Put("tone.ogg", OggVorbis(signal, 2, 48000));
    // The three modes decode the whole file up front, keep the Vorbis data and decode it while
    // playing, or read it as a stream. Length, type, audio and end callback must not depend on the
    // choice. 9600 frames at 48000 Hz are 200 ms.
    for (FMOD_MODE mode : {FMOD_CREATESAMPLE, FMOD_CREATECOMPRESSEDSAMPLE, FMOD_CREATESTREAM})
    {
        FMOD::Sound* sound = system.Open("tone.ogg", FMOD_2D | mode);
        ASSERT_NE(nullptr, sound) << mode;
        unsigned int frames = 0, ms = 0;
        FMOD_ASSERT_OK(sound->getLength(&frames, FMOD_TIMEUNIT_PCM));
        FMOD_ASSERT_OK(sound->getLength(&ms, FMOD_TIMEUNIT_MS));
        EXPECT_EQ(9600u, frames) << mode;
        EXPECT_EQ(200u, ms) << mode;
        FMOD_SOUND_TYPE type;
        FMOD_ASSERT_OK(sound->getFormat(&type, nullptr, nullptr, nullptr));
        EXPECT_EQ(FMOD_SOUND_TYPE_OGGVORBIS, type);
        // Started paused so that the callback is in place before a single frame is mixed;
        // otherwise the end could pass unrecorded.
        FMOD::Channel* channel = system.Play(sound, true);
        FMOD_ASSERT_OK(channel->setCallback(EndLog::Callback));
        FMOD_ASSERT_OK(channel->setPaused(false));
        // Forty blocks are 10240 frames, 640 more than the sound has, so its end falls inside the
        // mix.
        const std::vector<float> out = system.Mix(40);
        double error = 0, energy = 0;
        for (size_t i = 0; i < signal.size(); ++i)
        {
            error += (out[i] - signal[i]) * (out[i] - signal[i]);
            energy += signal[i] * signal[i];
        }
        EXPECT_LT(error / energy, 0.01) << mode; // lossy, but the same tone
        // The signal holds 19200 interleaved values, so this index is the left sample of frame
        // 9605, just past the end. Silence here shows that the decoder gives no padding frames
        // after the real length.
        EXPECT_EQ(0.0f, out[signal.size() + 10]) << mode;
        // The update comes before the count because FMOD delivers the end callback of a sound that
        // has run out from there. The log is then cleared, or the next mode would find two
        // entries.
        FMOD_ASSERT_OK(system->update());
        EXPECT_EQ(1u, EndLog::Get().channels.size()) << mode;
        EndLog::Get().Clear();
        FMOD_ASSERT_OK(sound->release());
    }
}

TEST_F(SoundTest, ACompressedOggLoopsAndEachChannelDecodesItsOwnCopy)
{
    TestSystem system;
    std::vector<float> ramp(2000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.5f * std::sin(i * 0.05f);
    MemoryFiles::Get().Put("loop.ogg", OggVorbis(ramp, 1, 48000));
    FMOD::Sound* sound = system.Open("loop.ogg", FMOD_2D | FMOD_LOOP_NORMAL | FMOD_CREATECOMPRESSEDSAMPLE);
    FMOD::Channel* a = system.Play(sound);
    system.Mix(2);
    // The second channel starts 512 frames after the first on the same compressed data. If the two
    // shared one decoder, either would disturb the position of the other.
    FMOD::Channel* b = system.Play(sound);
    system.Mix(10); // a: 3072 frames, b: 2560
    unsigned int pa = 0, pb = 0;
    FMOD_ASSERT_OK(a->getPosition(&pa, FMOD_TIMEUNIT_PCM));
    FMOD_ASSERT_OK(b->getPosition(&pb, FMOD_TIMEUNIT_PCM));
    // Both channels have wrapped once by now: 3072 leaves 1072 and 2560 leaves 560. The position
    // is counted within the sound, not from the start of playback.
    EXPECT_EQ(3072u % 2000, pa);
    EXPECT_EQ(2560u % 2000, pb);
    bool playing = false;
    FMOD_ASSERT_OK(a->isPlaying(&playing));
    EXPECT_TRUE(playing);
}

TEST_F(SoundTest, AStreamLoopsAndSeeksOnItsFiller)
{
    TestSystem system;
    std::vector<float> ramp(1000);
    // Each frame holds its own index divided by 1000, so an output sample tells which source frame
    // it came from.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 1000.0f;
    MemoryFiles::Get().Put("ramp.wav", WavFloat(ramp, 1, 48000));
    FMOD::Sound* stream = system.Open("ramp.wav", FMOD_2D | FMOD_LOOP_NORMAL | FMOD_CREATESTREAM);
    FMOD::Channel* channel = system.Play(stream);
    // Eight blocks are 2048 frames, which cross the loop end at 1000 and again at 2000. A frame
    // lost or repeated at either seam would shift the samples that follow.
    std::vector<float> out = system.Mix(8);
    for (size_t i = 0; i < 2048; ++i)
        ASSERT_FLOAT_EQ(ramp[i % 1000], out[2 * i]) << i;
    // The mix stood at frame 48 of the third pass. The first frame after the seek must be 500, so
    // stream data read ahead for the old position must not be heard.
    FMOD_ASSERT_OK(channel->setPosition(500, FMOD_TIMEUNIT_PCM));
    out = system.Mix(1);
    EXPECT_FLOAT_EQ(ramp[500], out[0]);
    // Playing the stream again ends the first channel and starts from the beginning.
    FMOD_ASSERT_OK(channel->setCallback(EndLog::Callback));
    FMOD::Channel* again = system.Play(stream);
    EXPECT_EQ(1u, EndLog::Get().channels.size());
    // Looping is switched off after the stream has started but before it is mixed. Frame 999 must
    // still sound and frame 1000 be silent, even if the stream had already read on past the loop
    // point.
    FMOD_ASSERT_OK(again->setMode(FMOD_LOOP_OFF));
    out = system.Mix(8);
    EXPECT_FLOAT_EQ(ramp[0], out[0]);
    EXPECT_FLOAT_EQ(ramp[999], out[2 * 999]);
    EXPECT_EQ(0.0f, out[2 * 1000]);
}

// The process id keeps test runs that share a temporary folder apart; within one process the name
// must differ. Process 1234 without TMPDIR gets "/tmp/velto_fmod_1234_out16.wav" for the 16-bit
// file.
std::string TempPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr ? dir : "/tmp") + "/velto_fmod_" + std::to_string(getpid()) + "_" + name;
}

// The stream buffer iterator takes the bytes as they are, where a formatted read would skip white
// space. A file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

TEST_F(SoundTest, TheWavOutputHoldsWhatWasMixed)
{
    for (FMOD_SOUND_FORMAT format : {FMOD_SOUND_FORMAT_PCMFLOAT, FMOD_SOUND_FORMAT_PCM16})
    {
        const std::string path = TempPath(format == FMOD_SOUND_FORMAT_PCM16 ? "out16.wav" : "outf.wav");
        std::vector<float> mixed;
        {
            // The inner scope ends the system before the file is read, so that the writer has
            // finished with it. The options hold only a pointer into path, which is why path is
            // declared outside the scope.
            SystemOptions options;
            options.output = FMOD_OUTPUTTYPE_WAVWRITER;
            options.outputFile = path.c_str();
            options.format = format;
            TestSystem system(options);
            MemoryFiles::Get().Put("s.wav", WavFloat(Sine(1000, 1, 300, 48000), 1, 48000));
            system.Play(system.Open("s.wav"));
            mixed = system.Mix(5);
        }
        const std::vector<uint8_t> bytes = ReadFile(path);
        // Removed before the first assertion, since a failing ASSERT leaves the test at once and
        // would leave the file behind.
        std::remove(path.c_str());
        WavInfo info;
        ASSERT_EQ(FMOD_OK, ParseWav(bytes.data(), bytes.size(), info));
        EXPECT_EQ(2, info.channels);
        EXPECT_EQ(48000, info.sampleRate);
        ASSERT_EQ(5u * 256, info.frames);
        for (size_t i = 0; i < mixed.size(); ++i)
        {
            float v;
            if (format == FMOD_SOUND_FORMAT_PCMFLOAT)
            {
                ASSERT_EQ(32, info.bitsPerSample);
                // Copied with memcpy because the bytes carry no alignment for a float. The float
                // file must equal the mix exactly; the 16-bit branch scales by 32767 and allows
                // about one step.
                std::memcpy(&v, bytes.data() + info.dataOffset + 4 * i, 4);
                ASSERT_EQ(mixed[i], v) << i;
            }
            else
            {
                ASSERT_EQ(16, info.bitsPerSample);
                int16_t s;
                std::memcpy(&s, bytes.data() + info.dataOffset + 2 * i, 2);
                ASSERT_NEAR(mixed[i], s / 32767.0f, 1.0f / 32000) << i;
            }
        }
    }
}

// Samples beyond full scale, infinities and NaN are clamped, the rest
// rounded to nearest; every position of a block converts alike.
TEST_F(SoundTest, TheSixteenBitWavOutputClampsAndRoundsEverySample)
{
    // Full scale is 32767 in both directions, so -1.0 and anything below it give -32767, not
    // -32768, and NaN goes to the positive limit. 0.5 lies exactly between two steps and comes out
    // as 16384, the even neighbour. The table is static because the member function of the local
    // struct below could not use an automatic variable.
    static const struct
    {
        float sample;
        int16_t written;
    } kCases[] = {
        {0.0f, 0},
        {1.0f, 32767},
        {-1.0f, -32767},
        {2.0f, 32767},
        {-3.0f, -32767},
        {INFINITY, 32767},
        {-INFINITY, -32767},
        {NAN, 32767},
        {0.5f, 16384}, // 16383.5
        {-0.5f, -16384},
        {0.25f, 8192}, // 8191.75
        {1.0f / 32767 * 0.4f, 0},
        {-1.0f / 32767 * 0.6f, -1},
    };
    constexpr size_t kCount = sizeof(kCases) / sizeof(kCases[0]);
    struct Table
    {
        // Ignores its input and writes the table over and over, so no sound has to be played. The
        // index starts at 0 in each call, hence the table starts anew with each block. With 13
        // entries, a case moves through different positions of a power-of-two group of samples.
        static FMOD_RESULT Read(FMOD_DSP_STATE*, float*, float* out, unsigned int length, int, int channels)
        {
            for (unsigned int i = 0; i < length * channels; ++i)
                out[i] = kCases[i % kCount].sample;
            return FMOD_OK;
        }
    };
    const std::string path = TempPath("table16.wav");
    {
        SystemOptions options;
        options.output = FMOD_OUTPUTTYPE_WAVWRITER;
        options.outputFile = path.c_str();
        options.format = FMOD_SOUND_FORMAT_PCM16;
        TestSystem system(options);
        FMOD_DSP_DESCRIPTION d{};
        d.read = &Table::Read;
        FMOD::DSP* dsp = nullptr;
        FMOD_ASSERT_OK(system->createDSP(&d, &dsp));
        FMOD::ChannelGroup* master = nullptr;
        FMOD_ASSERT_OK(system->getMasterChannelGroup(&master));
        FMOD_ASSERT_OK(master->addDSP(dsp));
        system.Mix(2);
    }
    const std::vector<uint8_t> bytes = ReadFile(path);
    std::remove(path.c_str());
    WavInfo info;
    ASSERT_EQ(FMOD_OK, ParseWav(bytes.data(), bytes.size(), info));
    ASSERT_EQ(16, info.bitsPerSample);
    ASSERT_EQ(2u * 256, info.frames);
    for (size_t i = 0; i < 2 * 2 * 256; ++i)
    {
        int16_t s;
        std::memcpy(&s, bytes.data() + info.dataOffset + 2 * i, 2);
        // A block has 512 samples, which is not a multiple of 13, so the index is first reduced to
        // its place in the block. Sample 512 is entry 0 again, whereas 512 % 13 alone would give
        // entry 5.
        ASSERT_EQ(kCases[(i % 512) % kCount].written, s) << "sample " << i << " of " << kCases[(i % 512) % kCount].sample;
    }
}

// Not in real time: no thread mixes; each update adds one block to the file,
// whatever the time between updates.
TEST_F(SoundTest, TheNonRealTimeWavOutputMixesOneBlockPerUpdate)
{
    const std::string path = TempPath("nrt.wav");
    const std::vector<float> source = Constant(2000, 1, 0.5f);
    {
        SystemOptions options;
        // Unlike the tests that pull blocks with Mix, this one leaves mixing to the output, and
        // the two checks below establish that nothing has run before the first update.
        options.manual = false;
        options.output = FMOD_OUTPUTTYPE_WAVWRITER_NRT;
        options.outputFile = path.c_str();
        TestSystem system(options);
        EXPECT_FALSE(FMOD::testing::OnMixerThread(system.get()));
        EXPECT_EQ(0u, FMOD::testing::BlocksMixed(system.get())) << "nothing mixes before an update";
        MemoryFiles::Get().Put("s.wav", WavFloat(source, 1, 48000));
        system.Play(system.Open("s.wav"));
        // Seven updates give 1792 frames, fewer than the 2000 of the source, so the sound plays
        // through the whole file.
        for (int i = 0; i < 7; ++i)
            FMOD_EXPECT_OK(system->update());
        EXPECT_EQ(7u, FMOD::testing::BlocksMixed(system.get()));
        unsigned long long clock = 0;
        unsigned int hi = 0, lo = 0;
        FMOD_EXPECT_OK(system->getDSPClock(&hi, &lo));
        // The clock comes in two 32-bit halves. The high half is widened before the shift, because
        // shifting a 32-bit value by 32 is undefined.
        clock = (static_cast<unsigned long long>(hi) << 32) | lo;
        EXPECT_EQ(7u * 256, clock);
    }
    const std::vector<uint8_t> bytes = ReadFile(path);
    std::remove(path.c_str());
    WavInfo info;
    ASSERT_EQ(FMOD_OK, ParseWav(bytes.data(), bytes.size(), info));
    ASSERT_EQ(7u * 256, info.frames) << "the blocks of the updates and no more";
    float first = 0.0f;
    std::memcpy(&first, bytes.data() + info.dataOffset, 4);
    EXPECT_NEAR(0.5f, first, 1e-6f) << "the sound from the first update's block";
}

// Builds a bank of three unlike entries: a mono float WAV, a looped stereo 16-bit WAV at 44100 Hz
// and an Ogg Vorbis file. The entries point into the buffers of files, which must live until
// WriteSoundBank returns. The caller keeps files and can compare the stored bytes with them;
// earlier contents are discarded.
std::vector<uint8_t> MakeBank(std::vector<std::vector<uint8_t>>& files)
{
    files.clear();
    files.push_back(WavFloat(Constant(300, 1, 0.25f), 1, 48000));
    files.push_back(Wav16(Constant(500, 2, 0.5f), 2, 44100));
    files.push_back(OggVorbis(Sine(4800, 1, 440, 48000), 1, 48000));
    SoundBankEntry entries[3];
    entries[0] = {files[0].data(), static_cast<uint32_t>(files[0].size()), FMOD::files::kBankEntryWav, 0, 0};
    entries[1] = {files[1].data(), static_cast<uint32_t>(files[1].size()), FMOD::files::kBankEntryWav, 100, 199};
    entries[2] = {files[2].data(), static_cast<uint32_t>(files[2].size()), FMOD::files::kBankEntryOggVorbis, 0, 0};
    std::vector<uint8_t> bank;
    EXPECT_TRUE(FMOD::files::WriteSoundBank(entries, 3, bank));
    return bank;
}

TEST_F(SoundTest, ASoundBankRoundTripsAndItsSubSoundsPlay)
{
    std::vector<std::vector<uint8_t>> files;
    const std::vector<uint8_t> bank = MakeBank(files);
    std::vector<SoundBankRecord> records;
    ASSERT_EQ(FMOD_OK, ParseSoundBank(bank.data(), bank.size(), records));
    ASSERT_EQ(3u, records.size());
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(files[i].size(), records[i].size);
        EXPECT_EQ(0, std::memcmp(bank.data() + records[i].offset, files[i].data(), files[i].size()));
        EXPECT_EQ(0u, records[i].offset % 16);
    }
    EXPECT_EQ(FMOD::files::kBankEntryOggVorbis, records[2].format);
    EXPECT_EQ(100u, records[1].loopStart);

    // Inside a larger file, opened with the bank hint at its offset.
    TestSystem system;
    // The bank starts at 123, which is not a multiple of 16, and is followed by foreign bytes.
    // Record offsets must therefore count from the start of the bank, and length must bound it.
    std::vector<uint8_t> resource(123, 0xEE);
    resource.insert(resource.end(), bank.begin(), bank.end());
    resource.insert(resource.end(), 50, 0xEE);
    MemoryFiles::Get().Put("resources.resource", resource);
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.length = static_cast<unsigned int>(bank.size());
    exinfo.fileoffset = 123;
    exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
    int tag = 0;
    exinfo.userdata = &tag;
    FMOD::Sound* sound = nullptr;
    FMOD_ASSERT_OK(system->createSound("resources.resource", FMOD_3D | FMOD_CREATESAMPLE, &exinfo, &sound));
    int count = 0;
    FMOD_ASSERT_OK(sound->getNumSubSounds(&count));
    EXPECT_EQ(3, count);
    void* userData = nullptr;
    FMOD_ASSERT_OK(sound->getUserData(&userData));
    EXPECT_EQ(&tag, userData);
    FMOD::Channel* channel = nullptr;
    // The bank itself is only a container: playing it is refused, while its sub-sounds carry the
    // audio and report the parent's user data.
    EXPECT_EQ(FMOD_ERR_NOT_PLAYABLE, system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel));
    const unsigned int lengths[] = {300, 500, 4800};
    FMOD::Sound* subs[3];
    for (int i = 0; i < 3; ++i)
    {
        FMOD_ASSERT_OK(sound->getSubSound(i, &subs[i]));
        unsigned int length = 0;
        FMOD_ASSERT_OK(subs[i]->getLength(&length, FMOD_TIMEUNIT_PCM));
        EXPECT_EQ(lengths[i], length);
        FMOD_ASSERT_OK(subs[i]->getUserData(&userData));
        EXPECT_EQ(&tag, userData);
    }
    FMOD::Sound* none = nullptr;
    EXPECT_EQ(FMOD_ERR_INVALID_SUBSOUND, sound->getSubSound(3, &none));
    unsigned int start = 0, end = 0;
    FMOD_ASSERT_OK(subs[1]->getLoopPoints(&start, FMOD_TIMEUNIT_PCM, &end, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(100u, start);
    EXPECT_EQ(199u, end);
    float frequency = 0;
    FMOD_ASSERT_OK(subs[1]->getDefaults(&frequency, nullptr));
    EXPECT_EQ(44100.0f, frequency);
    FMOD::Channel* first = system.Play(subs[0]);
    // The bank was opened as 3D. A pan level of 0 takes position and distance out of the mix, so
    // the constant 0.25 arrives unscaled.
    FMOD_ASSERT_OK(first->set3DPanLevel(0));
    const std::vector<float> out = system.Mix(1);
    EXPECT_FLOAT_EQ(0.25f, out[0]);
    // A sub-sound belongs to its parent and cannot be released alone. Releasing the parent takes
    // the sub-sounds with it.
    EXPECT_EQ(FMOD_ERR_SUBSOUND_PARENT, subs[0]->release());
    FMOD_ASSERT_OK(first->setCallback(EndLog::Callback));
    FMOD_ASSERT_OK(sound->release()); // ends the sub-sound's channel
    EXPECT_EQ(1u, EndLog::Get().channels.size());
}

TEST_F(SoundTest, TheBankHintOnAPlainFileIsAFormatErrorAndTheUnhintedRetryOpensIt)
{
    TestSystem system;
    MemoryFiles::Get().Put("plain.wav", WavFloat(Constant(100, 1, 1.0f), 1, 48000));
    FMOD_CREATESOUNDEXINFO exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
    FMOD::Sound* sound = nullptr;
    // The hint limits the open to the bank format, so a valid WAV is refused and the out pointer
    // stays null. With the type unknown, the same structure opens the file by its contents.
    EXPECT_EQ(FMOD_ERR_FORMAT, system->createSound("plain.wav", FMOD_2D, &exinfo, &sound));
    EXPECT_EQ(nullptr, sound);
    exinfo.suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_ASSERT_OK(system->createSound("plain.wav", FMOD_2D, &exinfo, &sound));
    // Starts at -1 so that the 0 of a sound without sub-sounds must really have been written.
    int count = -1;
    FMOD_ASSERT_OK(sound->getNumSubSounds(&count));
    EXPECT_EQ(0, count);
    exinfo.cbsize = 100;
    EXPECT_EQ(FMOD_ERR_INVALID_PARAM, system->createSound("plain.wav", FMOD_2D, &exinfo, &sound));
    MemoryFiles::Get().Put("junk.bin", std::vector<uint8_t>(64, 7));
    EXPECT_EQ(FMOD_ERR_FORMAT, system->createSound("junk.bin", FMOD_2D, nullptr, &sound));
}

TEST_F(SoundTest, DamagedBanksAreRefusedAndADamagedEntryFailsAlone)
{
    std::vector<std::vector<uint8_t>> files;
    const std::vector<uint8_t> bank = MakeBank(files);
    // The bank has a 16-byte header followed by 24-byte records, so 16 + 24 + 12 is the loop start
    // of the second entry; 500 puts it behind its loop end of 199. A size of 0xFFFFFFF0 would wrap
    // a 32-bit sum of offset and size to a small number, and the huge count would overflow a
    // 32-bit table size, yet both must be refused.
    const struct
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        FMOD_RESULT expected;
    } cases[] = {
        {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, FMOD_ERR_FORMAT},
        {"version", [](std::vector<uint8_t>& b) { Set32(b, 4, 2); }, FMOD_ERR_VERSION},
        {"count", [](std::vector<uint8_t>& b) { Set32(b, 8, 0x7FFFFFFF); }, FMOD_ERR_CONTAINER_ENTRY},
        {"header size", [](std::vector<uint8_t>& b) { Set32(b, 12, 17); }, FMOD_ERR_BAD_HEADER},
        {"truncated header", [](std::vector<uint8_t>& b) { b.resize(30); }, FMOD_ERR_FORMAT_TRUNCATED},
        {"entry past end", [](std::vector<uint8_t>& b) { Set32(b, 16 + 4, 0xFFFFFFF0); }, FMOD_ERR_CONTAINER_RANGE},
        {"entry in header", [](std::vector<uint8_t>& b) { Set32(b, 16, 4); }, FMOD_ERR_CONTAINER_RANGE},
        {"format", [](std::vector<uint8_t>& b) { Set32(b, 16 + 8, 9); }, FMOD_ERR_CONTAINER_ENTRY},
        {"flags", [](std::vector<uint8_t>& b) { Set32(b, 16 + 20, 1); }, FMOD_ERR_CONTAINER_ENTRY},
        {"loop", [](std::vector<uint8_t>& b) { Set32(b, 16 + 24 + 12, 500); }, FMOD_ERR_LOOP_POINTS},
    };
    std::vector<SoundBankRecord> records;
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bad = bank;
        c.damage(bad);
        EXPECT_EQ(c.expected, ParseSoundBank(bad.data(), bad.size(), records)) << c.what;
    }
    // An entry whose bytes are not what its format says: that sub-sound is in error.
    std::vector<uint8_t> bad = bank;
    // Parsed anew from an intact copy, because the offsets are needed and the failed parses above
    // leave nothing to rely on in records.
    ASSERT_EQ(FMOD_OK, ParseSoundBank(bad.data(), bad.size(), records));
    // Only the first byte of the second entry's WAV changes. The bank's own table stays valid, so
    // the bank opens and the fault shows up in that one sub-sound.
    bad[records[1].offset] = 'X';
    TestSystem system;
    MemoryFiles::Get().Put("bad.bank", bad);
    FMOD::Sound* sound = system.Open("bad.bank");
    ASSERT_NE(nullptr, sound);
    FMOD::Sound* sub = nullptr;
    FMOD_OPENSTATE state;
    const FMOD_OPENSTATE expected[] = {FMOD_OPENSTATE_READY, FMOD_OPENSTATE_ERROR, FMOD_OPENSTATE_READY};
    for (int i = 0; i < 3; ++i)
    {
        FMOD_ASSERT_OK(sound->getSubSound(i, &sub));
        FMOD_ASSERT_OK(sub->getOpenState(&state));
        EXPECT_EQ(expected[i], state) << i;
    }
    FMOD::Sound* broken = nullptr;
    FMOD_ASSERT_OK(sound->getSubSound(1, &broken));
    FMOD::Channel* channel = nullptr;
    // Playing the broken sub-sound returns the error its loading met, not a general refusal.
    EXPECT_EQ(FMOD_ERR_FORMAT, system->playSound(FMOD_CHANNEL_FREE, broken, true, &channel));
}

TEST_F(SoundTest, ANonBlockingBanksSubSoundsAreReadyOnlyAfterTheBank)
{
    using namespace FMOD::testing;
    std::vector<std::vector<uint8_t>> files;
    MemoryFiles::Get().Put("b.bank", MakeBank(files));
    TestSystem system;
    // Makes an open report LOADING for two state queries before READY. The test can then see the
    // loading state even though WaitForAsyncLoads has already let the background work finish.
    SetOpenPolls(system.get(), 2);
    FMOD::Sound* sound = nullptr;
    FMOD_ASSERT_OK(system->createSound("b.bank", FMOD_2D | FMOD_NONBLOCKING | FMOD_CREATESTREAM, nullptr, &sound));
    WaitForAsyncLoads(system.get());
    FMOD::Sound* sub = nullptr;
    FMOD_OPENSTATE state;
    FMOD_ASSERT_OK(sound->getOpenState(&state));
    EXPECT_EQ(FMOD_OPENSTATE_LOADING, state);
    EXPECT_EQ(FMOD_ERR_NOTREADY, sound->getSubSound(0, &sub));
    FMOD_ASSERT_OK(sound->getOpenState(&state));
    FMOD_ASSERT_OK(sound->getOpenState(&state));
    EXPECT_EQ(FMOD_OPENSTATE_READY, state);
    FMOD_ASSERT_OK(sound->getSubSound(2, &sub));
    // The sub-sound counts its own two polls, starting after the bank became ready. The loop
    // queries the state exactly three times, so an extra query here would shift the sequence.
    for (FMOD_OPENSTATE want : {FMOD_OPENSTATE_LOADING, FMOD_OPENSTATE_LOADING, FMOD_OPENSTATE_READY})
    {
        FMOD_ASSERT_OK(sub->getOpenState(&state));
        EXPECT_EQ(want, state);
    }
    FMOD::Channel* channel = system.Play(sub);
    ASSERT_NE(nullptr, channel);
    system.Mix(4);
    unsigned int position = 0;
    FMOD_ASSERT_OK(channel->getPosition(&position, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(1024u, position);
}
} // namespace
