#pragma once
// The file formats the sound system reads, as readers over bytes in memory
// (the same code reads files through the file hooks) and writers for the
// data builder and tests: PCM WAV, and the sound bank, a container of
// sub-sounds each held as a complete WAV or Ogg Vorbis file
// (docs/sound-bank.md).
#include "Platform/fmod/FMOD.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace FMOD::files
{
struct WavInfo
{
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0; // 8, 16, 24 or 32
    bool isFloat = false;  // 32-bit IEEE float samples
    uint64_t dataOffset = 0; // of the first sample, from the start of the file
    uint64_t frames = 0;     // whole frames in the data chunk (a truncated chunk counts what is there)
    bool hasLoop = false;    // a "smpl" chunk's first loop, inclusive frames
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
};

// FMOD_OK, FMOD_ERR_FORMAT (not RIFF/WAVE), or the fault in a WAV that is.
FMOD_RESULT ParseWav(const uint8_t* data, size_t size, WavInfo& info);

// A 16-bit or float PCM WAV of interleaved samples, appended to out.
void WriteWav16(std::vector<uint8_t>& out, const int16_t* samples, uint32_t frames, int channels, int sampleRate);
void WriteWavFloat(std::vector<uint8_t>& out, const float* samples, uint32_t frames, int channels, int sampleRate);
// Appends a "smpl" chunk with one forward loop (inclusive frames) to a WAV.
void AddWavLoop(std::vector<uint8_t>& wav, uint32_t loopStart, uint32_t loopEnd);

enum SoundBankFormat : uint32_t
{
    kBankEntryWav = 1,
    kBankEntryOggVorbis = 2,
};

// One sub-sound as written: its file bytes and its loop (inclusive frames;
// loopEnd 0 means the whole sound).
struct SoundBankEntry
{
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    SoundBankFormat format = kBankEntryWav;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
};

// One sub-sound as read: offset and size from the start of the bank.
struct SoundBankRecord
{
    uint32_t offset = 0;
    uint32_t size = 0;
    SoundBankFormat format = kBankEntryWav;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
};

constexpr uint32_t kSoundBankVersion = 1;
constexpr uint32_t kSoundBankMaxEntries = 65536;

// Appends the bank to out. False for an unknown format or a bank over 4 GiB.
bool WriteSoundBank(const SoundBankEntry* entries, size_t count, std::vector<uint8_t>& out);
// FMOD_OK with every record inside the bank, FMOD_ERR_FORMAT when the bytes
// are not a bank, or the fault of a damaged one.
FMOD_RESULT ParseSoundBank(const uint8_t* data, size_t size, std::vector<SoundBankRecord>& records);
} // namespace FMOD::files
