#pragma once
// The sample sounds of the Data folder, synthesized here: a tone written as
// PCM WAV, a noise burst written as Ogg Vorbis, and a sound bank whose
// sub-sounds are a rising chirp (WAV) and a second, lower burst (Ogg Vorbis).
// Each file lands in the folder's "Audio/" and gets a clip over it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class AudioClip;

namespace databuild
{
constexpr int kSampleSoundRate = 44100;

// Mono samples in [-1, 1].
std::vector<float> SynthesizeTone(float frequency, float seconds, float amplitude);
// A decaying burst of white noise from a fixed seed: the same bytes every build.
std::vector<float> SynthesizeNoiseBurst(float seconds, float amplitude, uint32_t seed);
// A tone whose pitch glides from one frequency to another.
std::vector<float> SynthesizeChirp(float fromFrequency, float toFrequency, float seconds, float amplitude);

std::vector<uint8_t> EncodeWav16(const std::vector<float>& mono, int rate);
// Two channels, interleaved in the file; the shorter one sets the length.
std::vector<uint8_t> EncodeWav16Stereo(const std::vector<float>& left, const std::vector<float>& right, int rate);
// Empty when the encoder refuses the format.
std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& mono, int rate);

struct SampleSounds
{
    AudioClip* tone = nullptr;  // "Audio/tone.wav"
    AudioClip* burst = nullptr; // "Audio/burst.ogg"
    AudioClip* chirp = nullptr; // sub-sound 0 of "Audio/sounds.bank"
    AudioClip* thud = nullptr;  // sub-sound 1 of "Audio/sounds.bank"
    std::vector<AudioClip*> All() const { return {tone, burst, chirp, thud}; }
};

// Writes the tone as PCM WAV into dataFolder/Audio/<file> and makes a clip
// of that name over it; null with *error set when the file cannot be written.
AudioClip* MakeToneClip(const std::filesystem::path& dataFolder, const char* name, const char* file, float frequency,
                        float seconds, std::string* error);

// Writes the sound files into dataFolder/Audio and makes a clip over each
// (paths relative to the data folder, where the player runs). False with
// *error set when a file cannot be written or encoded; no clips are left then.
bool MakeSampleSounds(const std::filesystem::path& dataFolder, SampleSounds& sounds, std::string* error);
} // namespace databuild
