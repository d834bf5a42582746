// Writes the seed corpora of the sound fuzz targets with the writers (run by
// hand with --gtest_also_run_disabled_tests when the formats change), and
// checks that the stored seeds still read.
#include "tests/Platform/fmod/FMODTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace fmodtest;

namespace
{
// Builds small WAV and sound-bank byte images, stores them in one corpus directory per fuzz
// target, and reads the stored files back. The disabled test is the producer: it passes the signal
// writers' output, reshaped by the helpers here, to the save step. The enabled test only consumes
// what is on disk, so it runs without the other. The two are tied by seed names and by the total
// count, so adding, renaming or dropping a seed means changing both.
std::string Corpus(const char* target)
{
    return std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/" + target;
}

void Save(const char* target, const char* name, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(Corpus(target));
    std::ofstream out(Corpus(target) + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// For 16 bits the writer's bytes are returned as they are. For other sizes only the 44 header
// bytes are kept, the size fields are patched, and fresh sample bytes are appended.
std::vector<uint8_t> Pcm(int bits, uint32_t frames, int channels)
{
    // Hand-written headers for the sizes the writers do not make.
    std::vector<uint8_t> wav = Wav16(Sine(frames, channels, 440, 8000), channels, 8000);
    if (bits == 16)
        return wav;
    // Bytes per frame over all channels: 24-bit stereo gives 2 * 24 / 8 = 6, so 32 frames make 192
    // data bytes.
    const uint32_t blockAlign = static_cast<uint32_t>(channels * bits / 8);
    std::vector<uint8_t> out(wav.begin(), wav.begin() + 44);
    out[34] = static_cast<uint8_t>(bits);
    out[32] = static_cast<uint8_t>(blockAlign);
    const uint32_t data = frames * blockAlign;
    // Both sizes are stored low byte first. The one at offset 4 leaves out the first 8 bytes of
    // the file, hence 36 + data: 192 data bytes give 228.
    for (int i = 0; i < 4; ++i)
    {
        out[40 + i] = static_cast<uint8_t>(data >> (8 * i));
        out[4 + i] = static_cast<uint8_t>((36 + data) >> (8 * i));
    }
    for (uint32_t i = 0; i < data; ++i)
        out.push_back(static_cast<uint8_t>(i * 7));
    return out;
}

// The entries point into the items' vectors without copying them. That holds because the
// initializer list lives until the call has returned.
std::vector<uint8_t> Bank(std::initializer_list<std::pair<std::vector<uint8_t>, FMOD::files::SoundBankFormat>> items)
{
    std::vector<FMOD::files::SoundBankEntry> entries;
    for (const auto& item : items)
        entries.push_back({item.first.data(), static_cast<uint32_t>(item.first.size()), item.second, 0, 0});
    std::vector<uint8_t> out;
    EXPECT_TRUE(FMOD::files::WriteSoundBank(entries.data(), entries.size(), out));
    return out;
}

TEST(SoundFuzzSeeds, DISABLED_WriteSeeds)
{
    std::vector<uint8_t> looped = Wav16(Sine(200, 2, 300, 22050), 2, 22050);
    FMOD::files::AddWavLoop(looped, 20, 150);
    Save("wav_parse", "float_mono", WavFloat(Sine(100, 1, 440, 48000), 1, 48000));
    Save("wav_parse", "pcm16_stereo_loop", looped);
    Save("wav_parse", "pcm8", Pcm(8, 64, 1));
    Save("wav_parse", "pcm24_stereo", Pcm(24, 32, 2));
    Save("wav_parse", "pcm32", Pcm(32, 16, 1));
    // The cut at 80 bytes leaves a header that announces more sample data than follows.
    std::vector<uint8_t> truncated = Wav16(Sine(100, 1, 440, 8000), 1, 8000);
    truncated.resize(80);
    Save("wav_parse", "truncated", truncated);

    const std::vector<uint8_t> wav = WavFloat(Constant(64, 1, 0.5f), 1, 48000);
    const std::vector<uint8_t> ogg = OggVorbis(Sine(2000, 1, 440, 8000), 1, 8000);
    Save("sound_bank_parse", "three", Bank({{wav, FMOD::files::kBankEntryWav}, {looped, FMOD::files::kBankEntryWav},
                                            {ogg, FMOD::files::kBankEntryOggVorbis}}));
    Save("sound_bank_parse", "empty", Bank({}));
    Save("sound_bank_parse", "ogg", Bank({{ogg, FMOD::files::kBankEntryOggVorbis}}));
    // The entry says WAV but holds Ogg: that sub-sound fails, the bank opens.
    Save("sound_bank_parse", "mislabelled", Bank({{ogg, FMOD::files::kBankEntryWav}, {wav, FMOD::files::kBankEntryWav}}));
}

TEST(SoundFuzzSeeds, StoredSeedsStillRead)
{
    int files = 0;
    for (const char* target : {"wav_parse", "sound_bank_parse"})
        for (const auto& entry : std::filesystem::directory_iterator(Corpus(target)))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            // The extra parentheses keep this from being parsed as a function declaration.
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
            ++files;
            // Skipped after it is counted, since no particular result is expected of a cut file.
            if (entry.path().filename() == "truncated")
                continue;
            if (std::string(target) == "wav_parse")
            {
                FMOD::files::WavInfo info;
                EXPECT_EQ(FMOD_OK, FMOD::files::ParseWav(bytes.data(), bytes.size(), info)) << entry.path();
            }
            else
            {
                std::vector<FMOD::files::SoundBankRecord> records;
                EXPECT_EQ(FMOD_OK, FMOD::files::ParseSoundBank(bytes.data(), bytes.size(), records)) << entry.path();
            }
        }
    // Six WAV seeds and four banks. The count also catches a seed that was lost or added without
    // notice.
    EXPECT_EQ(10, files);
}
} // namespace
