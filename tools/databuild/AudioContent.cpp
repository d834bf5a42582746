/*
 * Builds short mono sounds as float samples, encodes them as 16-bit WAV or Ogg Vorbis, and writes
 * them below the data folder with an AudioClip over each sound. Samples go from a Synthesize
 * function, which ends with Fade, through an Encode function to WriteFile, and MakeClip comes
 * last. A clip is given the path, size and format of its file but no samples, so the file has to
 * be written for the clip to be of use.
 */
#include "tools/databuild/AudioContent.h"

#include "Platform/fmod/SoundFiles.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/objects/BaseObject.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace databuild
{
namespace
{
constexpr double kTwoPi = 6.283185307179586;

// A short fade at both ends keeps the start and the end from clicking.
void Fade(std::vector<float>& samples, int rate)
{
    // A two-hundredth of a second: 220 samples at 44100 Hz. Capping it at half the samples keeps
    // the two ramps from overlapping, so 10 samples get a ramp of 5 and an empty vector gets none.
    const size_t ramp = std::min<size_t>(samples.size() / 2, size_t(rate / 200));
    for (size_t i = 0; i < ramp; ++i)
    {
        const float g = float(i) / float(ramp);
        samples[i] *= g;
        samples[samples.size() - 1 - i] *= g;
    }
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // A failed open leaves the stream in a failed state in which write does nothing, so this test
    // also catches a path that cannot be opened.
    if (!out)
    {
        if (error)
            *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

// size is the byte count of the whole file, while frames counts the samples before encoding, so
// the length also holds for compressed sounds. Suits only mono sounds at kSampleSoundRate, since
// both are fixed here.
AudioClip* MakeClip(const char* name, const std::string& source, uint64_t size, size_t frames, int compression,
                    int subsound)
{
    AudioClip* clip = NewObject<AudioClip>(kMemAudio);
    clip->Reset();
    clip->SetName(name);
    clip->m_Frequency = kSampleSoundRate;
    clip->m_Channels = 1;
    clip->m_BitsPerSample = 16;
    clip->m_Length = float(double(frames) / kSampleSoundRate);
    clip->m_LoadType = kAudioClipDecompressOnLoad;
    clip->m_CompressionFormat = compression;
    // Clips over one bank share source, offset and size; only this index tells them apart.
    clip->m_SubsoundIndex = subsound;
    clip->m_PreloadAudioData = true;
    clip->m_Resource.m_Source = source.c_str();
    clip->m_Resource.m_Offset = 0;
    clip->m_Resource.m_Size = size;
    return clip;
}
} // namespace

std::vector<float> SynthesizeTone(float frequency, float seconds, float amplitude)
{
    std::vector<float> samples(size_t(seconds * kSampleSoundRate));
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // Decays to a quarter over its length.
        const double t = double(i) / kSampleSoundRate;
        // exp(-1.386) is about 0.25. Dividing by seconds gives the decay the same shape at any
        // length: half way through, the gain is about 0.5.
        const double envelope = std::exp(-1.386 * t / seconds);
        samples[i] = float(amplitude * envelope * std::sin(kTwoPi * frequency * t));
    }
    Fade(samples, kSampleSoundRate);
    return samples;
}

std::vector<float> SynthesizeNoiseBurst(float seconds, float amplitude, uint32_t seed)
{
    std::vector<float> samples(size_t(seconds * kSampleSoundRate));
    // xorshift can never leave a state of 0, which would turn the noise into a constant, so a seed
    // of 0 becomes 1.
    uint32_t state = seed != 0 ? seed : 1u;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // xorshift32: the same noise on every machine.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the 32-bit state onto -1 to 1: 0x80000000 gives 0 and 0xC0000000 gives 0.5.
        const float white = float(state) / 2147483648.0f - 1.0f;
        const double t = double(i) / kSampleSoundRate;
        samples[i] = float(amplitude * std::exp(-6.0 * t / seconds) * white);
    }
    Fade(samples, kSampleSoundRate);
    return samples;
}

std::vector<float> SynthesizeChirp(float fromFrequency, float toFrequency, float seconds, float amplitude)
{
    std::vector<float> samples(size_t(seconds * kSampleSoundRate));
    double phase = 0.0;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const double f = fromFrequency + (toFrequency - fromFrequency) * double(i) / double(samples.size());
        // The phase is summed step by step because f changes; sin(2 pi f t) with a moving f would
        // sweep too far, as the growing t multiplies each change. From 300 to 1200 Hz, f is 750
        // half way.
        phase += kTwoPi * f / kSampleSoundRate;
        samples[i] = float(amplitude * std::sin(phase));
    }
    Fade(samples, kSampleSoundRate);
    return samples;
}

std::vector<uint8_t> EncodeWav16(const std::vector<float>& mono, int rate)
{
    // Samples are clamped before the cast because 16 bits could not hold larger ones. With 32767
    // as the scale on both sides, -1 becomes -32767.
    std::vector<int16_t> pcm(mono.size());
    for (size_t i = 0; i < mono.size(); ++i)
        pcm[i] = int16_t(std::lrint(std::clamp(mono[i], -1.0f, 1.0f) * 32767.0f));
    std::vector<uint8_t> out;
    FMOD::files::WriteWav16(out, pcm.data(), uint32_t(pcm.size()), 1, rate);
    return out;
}

std::vector<uint8_t> EncodeWav16Stereo(const std::vector<float>& left, const std::vector<float>& right, int rate)
{
    const size_t frames = std::min(left.size(), right.size());
    std::vector<int16_t> pcm(frames * 2);
    for (size_t i = 0; i < frames; ++i)
    {
        pcm[2 * i] = int16_t(std::lrint(std::clamp(left[i], -1.0f, 1.0f) * 32767.0f));
        pcm[2 * i + 1] = int16_t(std::lrint(std::clamp(right[i], -1.0f, 1.0f) * 32767.0f));
    }
    std::vector<uint8_t> out;
    FMOD::files::WriteWav16(out, pcm.data(), uint32_t(frames), 2, rate);
    return out;
}

std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& mono, int rate)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    // Only info has been set up at this point, so it alone is cleared before the empty result goes
    // back.
    if (vorbis_encode_init_vbr(&info, 1, rate, 0.5f) != 0)
    {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // A fixed serial number: the same bytes every build.
    ogg_stream_init(&stream, 0x56454c54);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &comments, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &comments);
    ogg_stream_packetin(&stream, &codebooks);
    ogg_page page;
    auto write = [&out](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    // Flushing forces the three header packets out although their page is not full, because Vorbis
    // audio has to begin on a fresh page.
    while (ogg_stream_flush(&stream, &page) != 0)
        write(page);
    size_t done = 0;
    bool end = false;
    while (!end)
    {
        // Feeds at most 1024 samples a round: 2500 samples go in as 1024, 1024, 452 and then 0.
        // The 0 tells libvorbis that the input is over; without it no page would carry the
        // end-of-stream mark that stops the outer loop.
        const size_t n = std::min<size_t>(1024, mono.size() - done);
        if (n == 0)
            vorbis_analysis_wrote(&dsp, 0);
        else
        {
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            std::copy(mono.begin() + std::ptrdiff_t(done), mono.begin() + std::ptrdiff_t(done + n), buffer[0]);
            vorbis_analysis_wrote(&dsp, int(n));
            done += n;
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            // The packet argument is null because finished packets are fetched from the bitrate
            // manager below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                {
                    write(page);
                    if (ogg_page_eos(&page))
                        end = true;
                }
            }
        }
    }
    // Cleared in the reverse order of setup; info goes last because the dsp state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

AudioClip* MakeToneClip(const std::filesystem::path& dataFolder, const char* name, const char* file, float frequency,
                        float seconds, std::string* error)
{
    // The error code keeps create_directories from throwing. It is not looked at, since a missing
    // folder shows up as a failed write.
    std::error_code ec;
    std::filesystem::create_directories(dataFolder / "Audio", ec);
    const std::vector<float> tone = SynthesizeTone(frequency, seconds, 0.5f);
    const std::vector<uint8_t> wav = EncodeWav16(tone, kSampleSoundRate);
    if (!WriteFile(dataFolder / "Audio" / file, wav, error))
        return nullptr;
    return MakeClip(name, std::string("Audio/") + file, wav.size(), tone.size(), 0, 0);
}

bool MakeSampleSounds(const std::filesystem::path& dataFolder, SampleSounds& sounds, std::string* error)
{
    sounds = SampleSounds();
    std::error_code ec;
    std::filesystem::create_directories(dataFolder / "Audio", ec);

    // All encoding comes before the first write, and the clips are made after the last one, so a
    // failure part way can leave files behind but no clips.
    const std::vector<float> tone = SynthesizeTone(660.0f, 0.6f, 0.6f);
    const std::vector<float> burst = SynthesizeNoiseBurst(0.35f, 0.7f, 0x1234567u);
    const std::vector<float> chirp = SynthesizeChirp(300.0f, 1200.0f, 0.4f, 0.5f);
    const std::vector<float> thud = SynthesizeNoiseBurst(0.25f, 0.5f, 0x89abcdefu);
    const std::vector<uint8_t> toneWav = EncodeWav16(tone, kSampleSoundRate);
    const std::vector<uint8_t> burstOgg = EncodeOggVorbis(burst, kSampleSoundRate);
    const std::vector<uint8_t> chirpWav = EncodeWav16(chirp, kSampleSoundRate);
    const std::vector<uint8_t> thudOgg = EncodeOggVorbis(thud, kSampleSoundRate);
    if (burstOgg.empty() || thudOgg.empty())
    {
        if (error)
            *error = "the Ogg Vorbis encoder refused the sample sounds";
        return false;
    }
    // The order here sets the sub-sound index that the clips below pass: chirp 0, thud 1. The
    // entries point into chirpWav and thudOgg, which must stay alive until the bank is built.
    const FMOD::files::SoundBankEntry entries[] = {
        {chirpWav.data(), uint32_t(chirpWav.size()), FMOD::files::kBankEntryWav, 0, 0},
        {thudOgg.data(), uint32_t(thudOgg.size()), FMOD::files::kBankEntryOggVorbis, 0, 0},
    };
    std::vector<uint8_t> bank;
    if (!FMOD::files::WriteSoundBank(entries, 2, bank))
    {
        if (error)
            *error = "cannot make the sample sound bank";
        return false;
    }
    if (!WriteFile(dataFolder / "Audio" / "tone.wav", toneWav, error) ||
        !WriteFile(dataFolder / "Audio" / "burst.ogg", burstOgg, error) ||
        !WriteFile(dataFolder / "Audio" / "sounds.bank", bank, error))
        return false;

    // Compression formats as the clips store them: 0 PCM, 1 Vorbis.
    sounds.tone = MakeClip("Sample Tone", "Audio/tone.wav", toneWav.size(), tone.size(), 0, 0);
    sounds.burst = MakeClip("Sample Burst", "Audio/burst.ogg", burstOgg.size(), burst.size(), 1, 0);
    sounds.chirp = MakeClip("Sample Chirp", "Audio/sounds.bank", bank.size(), chirp.size(), 0, 0);
    sounds.thud = MakeClip("Sample Thud", "Audio/sounds.bank", bank.size(), thud.size(), 1, 1);
    return true;
}
} // namespace databuild
