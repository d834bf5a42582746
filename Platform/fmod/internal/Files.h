#pragma once
// Byte sources (a window of a file read through the hooks, or memory), the
// parsers of the file formats over them, and the decoders that turn a
// source's bytes into float frames.
#include "Platform/fmod/FMOD.h"
#include "Platform/fmod/SoundFiles.h"
#include "Platform/fmod/internal/Memory.h"

#include <cstdint>

namespace FMOD::detail
{
struct FileHooks
{
    FMOD_FILE_OPENCALLBACK open = nullptr;
    FMOD_FILE_CLOSECALLBACK close = nullptr;
    FMOD_FILE_READCALLBACK read = nullptr;
    FMOD_FILE_SEEKCALLBACK seek = nullptr;
};

// Sequential reads with seeks inside a window [0, Size()).
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Up to n bytes; *got < n only at the end of the window (FMOD_OK) or on an error.
    virtual FMOD_RESULT Read(void* dst, uint32_t n, uint32_t* got) = 0;
    virtual FMOD_RESULT Seek(uint64_t position) = 0;
    virtual uint64_t Size() const = 0;
    virtual uint64_t Tell() const = 0;
    // All n bytes at position, or an error (FMOD_ERR_FORMAT_TRUNCATED past the end).
    FMOD_RESULT ReadAt(uint64_t position, void* dst, uint32_t n);
};

class MemorySource final : public ByteSource
{
public:
    MemorySource(const uint8_t* data, uint64_t size) : m_Data(data), m_Size(size) {}
    FMOD_RESULT Read(void* dst, uint32_t n, uint32_t* got) override;
    FMOD_RESULT Seek(uint64_t position) override;
    uint64_t Size() const override { return m_Size; }
    uint64_t Tell() const override { return m_Position; }

private:
    const uint8_t* m_Data;
    uint64_t m_Size;
    uint64_t m_Position = 0;
};

// A window of a file: from offset on, length bytes (0: to the end).
FMOD_RESULT OpenFileSource(const FileHooks& hooks, const char* path, uint32_t offset, uint32_t length,
                           ByteSource** source);
// Over bytes that outlive it.
ByteSource* NewMemorySource(const uint8_t* data, uint64_t size);
void DeleteSource(ByteSource* source);

FMOD_RESULT ParseWavFrom(ByteSource& source, files::WavInfo& info);
FMOD_RESULT ParseBankFrom(ByteSource& source, Vector<files::SoundBankRecord>& records);
// The type of the data from its first bytes (FMOD_SOUND_TYPE_UNKNOWN if
// none); a failing read is the result.
FMOD_RESULT SniffType(ByteSource& source, FMOD_SOUND_TYPE& type);

// Float frames out of a source. Owns its source.
class Decoder
{
public:
    virtual ~Decoder() = default;
    // Up to frames interleaved frames; *got == 0 only at the end.
    virtual FMOD_RESULT Read(float* dst, uint32_t frames, uint32_t* got) = 0;
    virtual FMOD_RESULT Seek(uint64_t frame) = 0;

    int channels = 0;
    int sampleRate = 0;
    uint64_t frames = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int bits = 0;
    bool hasLoop = false;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
};

// On success the decoder owns the source; on failure the source is deleted.
FMOD_RESULT OpenWavDecoder(ByteSource* source, Decoder** decoder);
FMOD_RESULT OpenVorbisDecoder(ByteSource* source, Decoder** decoder);
void DeleteDecoder(Decoder* decoder);
} // namespace FMOD::detail
