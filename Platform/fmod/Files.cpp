// Sources, the WAV and sound-bank formats (readers and writers) and the PCM
// WAV decoder. Parsers trust nothing of the bytes: every size and offset is
// checked against the source before it is used.
#include "Platform/fmod/internal/Faults.h"
#include "Platform/fmod/internal/Files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace FMOD
{
namespace detail
{
namespace
{
// Builds the value from single bytes, so neither the host's byte order nor the alignment of p
// matters.
uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p)
{
    // Each byte is widened to unsigned before its shift; a plain int would push a top byte of 0x80
    // or more into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// A window of a file through the hooks (or stdio without hooks).
class FileSource final : public ByteSource
{
public:
    // Closes whatever Open managed to obtain. Open stores the handle as soon as it has one, so its
    // later error returns need no clean-up of their own.
    ~FileSource() override
    {
        if (m_Handle == nullptr)
            return;
        if (m_Hooks.close != nullptr)
            m_Hooks.close(m_Handle, m_UserData);
        else
            std::fclose(static_cast<std::FILE*>(m_Handle));
    }

    // Call once on a fresh object. A length of 0 means up to the end of the file, and a longer one
    // is cut to fit: in a 1000-byte file, offset 200 gives a window of 800 bytes for length 0 as
    // well as for length 900.
    FMOD_RESULT Open(const FileHooks& hooks, const char* path, uint32_t offset, uint32_t length)
    {
        m_Hooks = hooks;
        FMOD_RESULT fault;
        // Checked before any handle exists, so an armed failure leaves nothing to close.
        if (TakeFault(testing::kFaultFileOpen, fault))
            return fault;
        unsigned int fileSize = 0;
        if (hooks.open != nullptr)
        {
            void* handle = nullptr;
            const FMOD_RESULT r = hooks.open(path, &fileSize, &handle, &m_UserData);
            if (r != FMOD_OK)
                return r;
            if (handle == nullptr)
                return FMOD_ERR_FILE_NOTFOUND;
            m_Handle = handle;
        }
        else
        {
            std::FILE* f = std::fopen(path, "rb");
            if (f == nullptr)
                return FMOD_ERR_FILE_NOTFOUND;
            m_Handle = f;
            if (std::fseek(f, 0, SEEK_END) != 0)
                return FMOD_ERR_FILE_SEEK;
            const long end = std::ftell(f);
            // Positions in the file are passed to the hooks as 32-bit values, so larger files are
            // refused here.
            if (end < 0 || static_cast<unsigned long>(end) > 0xFFFFFFFFul)
                return FMOD_ERR_FILE_BAD;
            fileSize = static_cast<unsigned int>(end);
        }
        // Must come before the subtraction below, which would wrap for an offset past the end. An
        // offset equal to the size is accepted and gives an empty window.
        if (offset > fileSize)
            return FMOD_ERR_INVALID_POSITION;
        m_Base = offset;
        m_Size = length == 0 ? fileSize - offset : std::min<uint64_t>(length, fileSize - offset);
        // An impossible position marks the real one as unknown, which makes the first Read seek to
        // the start of the window.
        m_FilePosition = ~uint64_t(0);
        return FMOD_OK;
    }

    // Reads at most up to the end of the window. Reaching the end is not an error: the result is
    // FMOD_OK with a smaller count, or 0. On a failure m_Position does not move and got stays 0,
    // so the same read can be repeated.
    FMOD_RESULT Read(void* dst, uint32_t n, uint32_t* got) override
    {
        *got = 0;
        if (m_Position >= m_Size)
            return FMOD_OK;
        n = static_cast<uint32_t>(std::min<uint64_t>(n, m_Size - m_Position));
        FMOD_RESULT fault;
        // Sits after the end-of-window check, so a read that has nothing to fetch does not use up
        // an armed failure or its skip count.
        if (TakeFault(testing::kFaultFileRead, fault))
            return fault;
        const uint64_t at = m_Base + m_Position;
        // Sequential reads find the file already in place and skip the seek. Seek itself just
        // moves m_Position, so the cost of a real seek is paid here and only when the positions
        // differ.
        if (m_FilePosition != at)
        {
            const FMOD_RESULT r = SeekFile(at);
            if (r != FMOD_OK)
                return r;
        }
        uint32_t done = 0;
        // A hook may deliver fewer bytes than asked, so reading goes on until the request is
        // filled, the file ends or an error comes. FMOD_OK with no bytes counts as the end,
        // otherwise this loop would never finish.
        while (done < n)
        {
            unsigned int count = 0;
            FMOD_RESULT r;
            if (m_Hooks.read != nullptr)
                r = m_Hooks.read(m_Handle, static_cast<uint8_t*>(dst) + done, n - done, &count, m_UserData);
            else
            {
                count = static_cast<unsigned int>(
                    std::fread(static_cast<uint8_t*>(dst) + done, 1, n - done, static_cast<std::FILE*>(m_Handle)));
                r = count < n - done ? (std::ferror(static_cast<std::FILE*>(m_Handle)) ? FMOD_ERR_FILE_BAD
                                                                                      : FMOD_ERR_FILE_EOF)
                                     : FMOD_OK;
            }
            // A count larger than the request would make n - done wrap and push the next write
            // past dst.
            count = std::min(count, n - done);
            done += count;
            m_FilePosition += count;
            if (r == FMOD_ERR_FILE_EOF || (r == FMOD_OK && count == 0))
                break;
            if (r != FMOD_OK)
            {
                // After a failed read the real position is unknown, so the next Read has to seek
                // again.
                m_FilePosition = ~uint64_t(0);
                return r;
            }
        }
        m_Position += done;
        *got = done;
        return FMOD_OK;
    }

    FMOD_RESULT Seek(uint64_t position) override
    {
        if (position > m_Size)
            return FMOD_ERR_INVALID_POSITION;
        m_Position = position;
        return FMOD_OK;
    }
    uint64_t Size() const override { return m_Size; }
    uint64_t Tell() const override { return m_Position; }

private:
    // Takes a position in the file, not in the window; Read adds m_Base first. The seek hook takes
    // an unsigned int, hence the 32-bit limit.
    FMOD_RESULT SeekFile(uint64_t at)
    {
        if (at > 0xFFFFFFFFu)
            return FMOD_ERR_FILE_SEEK;
        FMOD_RESULT r;
        if (m_Hooks.seek != nullptr)
            r = m_Hooks.seek(m_Handle, static_cast<unsigned int>(at), m_UserData);
        else
            r = std::fseek(static_cast<std::FILE*>(m_Handle), static_cast<long>(at), SEEK_SET) == 0 ? FMOD_OK
                                                                                                    : FMOD_ERR_FILE_SEEK;
        m_FilePosition = r == FMOD_OK ? at : ~uint64_t(0);
        return r;
    }

    FileHooks m_Hooks;
    void* m_Handle = nullptr;
    void* m_UserData = nullptr;
    uint64_t m_Base = 0;
    uint64_t m_Size = 0;
    // Position within the window, moved by Seek and Read.
    uint64_t m_Position = 0;
    // Where the underlying file stands, counted from its start; all bits set means unknown.
    uint64_t m_FilePosition = 0;
};

// PCM WAV frames converted to float as they are read.
class WavDecoder final : public Decoder
{
public:
    // Takes ownership of source, which the destructor deletes. info must come from a successful
    // ParseWavFrom, whose checks keep channels and bits above zero and so frameBytes in Read as
    // well.
    WavDecoder(ByteSource* source, const files::WavInfo& info) : m_Source(source), m_Info(info)
    {
        channels = info.channels;
        sampleRate = info.sampleRate;
        frames = info.frames;
        bits = info.bitsPerSample;
        format = info.isFloat ? FMOD_SOUND_FORMAT_PCMFLOAT
                              : (bits == 8 ? FMOD_SOUND_FORMAT_PCM8
                                           : bits == 16 ? FMOD_SOUND_FORMAT_PCM16
                                                        : bits == 24 ? FMOD_SOUND_FORMAT_PCM24 : FMOD_SOUND_FORMAT_PCM32);
        hasLoop = info.hasLoop;
        loopStart = info.loopStart;
        loopEnd = info.loopEnd;
    }
    ~WavDecoder() override { DeleteSource(m_Source); }

    // Returns fewer frames than asked only at the end of the data or on an error. Frames converted
    // before an error are already counted in got, and m_Frame has moved past them.
    FMOD_RESULT Read(float* dst, uint32_t count, uint32_t* got) override
    {
        *got = 0;
        const uint32_t frameBytes = static_cast<uint32_t>(channels * (bits / 8));
        uint8_t raw[4096];
        // Whole frames that fit the buffer: 16-bit stereo has 4 bytes a frame, so 1024 frames. The
        // largest frame the parser lets through is 16 channels of 4 bytes, 64 bytes, which still
        // gives 64 frames.
        const uint32_t perChunk = std::max<uint32_t>(1, sizeof(raw) / frameBytes);
        while (*got < count && m_Frame < frames)
        {
            const uint32_t want =
                static_cast<uint32_t>(std::min<uint64_t>({uint64_t(count - *got), uint64_t(perChunk), frames - m_Frame}));
            // The position is derived from m_Frame each time, so a read that ended inside a frame
            // corrects itself. If 10 bytes arrive for 4-byte frames, two frames are used and the
            // next pass starts again at byte 8.
            const FMOD_RESULT seek = m_Source->Seek(m_Info.dataOffset + m_Frame * frameBytes);
            if (seek != FMOD_OK)
                return seek;
            uint32_t bytes = 0;
            const FMOD_RESULT r = m_Source->Read(raw, want * frameBytes, &bytes);
            if (r != FMOD_OK)
                return r;
            const uint32_t n = bytes / frameBytes;
            if (n == 0)
            {
                frames = m_Frame; // the file is shorter than its header said
                break;
            }
            Convert(raw, dst + size_t(*got) * channels, n * channels);
            *got += n;
            m_Frame += n;
        }
        return FMOD_OK;
    }

    // Positions past the end are clamped instead of refused. The source is not touched until the
    // next Read.
    FMOD_RESULT Seek(uint64_t frame) override
    {
        m_Frame = std::min(frame, frames);
        return FMOD_OK;
    }

private:
    // samples counts single values over all channels, not frames. Integer formats are divided by
    // half their range, so the lowest value becomes exactly -1 and the highest stays just below 1.
    void Convert(const uint8_t* p, float* out, uint32_t samples) const
    {
        for (uint32_t i = 0; i < samples; ++i)
        {
            switch (bits)
            {
                case 8:
                    // 8-bit WAV samples are unsigned with silence at 128, so 0 becomes -1 and 255
                    // becomes 127/128.
                    out[i] = (static_cast<int>(p[i]) - 128) / 128.0f;
                    break;
                case 16:
                    out[i] = static_cast<int16_t>(Le16(p + i * 2)) / 32768.0f;
                    break;
                case 24:
                {
                    // The three bytes go into the top of a 32-bit word so that the shift back down
                    // extends the sign. Bytes 00 00 80 give 0x80000000, which shifts to -8388608
                    // and becomes -1.
                    const int32_t v = static_cast<int32_t>((p[i * 3] << 8) | (p[i * 3 + 1] << 16) |
                                                           (static_cast<uint32_t>(p[i * 3 + 2]) << 24)) >>
                                      8;
                    out[i] = v / 8388608.0f;
                    break;
                }
                default:
                {
                    const uint32_t v = Le32(p + i * 4);
                    if (m_Info.isFloat)
                    {
                        float f;
                        // Copies the bit pattern; a cast would convert the integer's value
                        // instead.
                        std::memcpy(&f, &v, 4);
                        out[i] = f;
                    }
                    else
                        out[i] = static_cast<float>(static_cast<int32_t>(v) / 2147483648.0);
                }
            }
        }
    }

    ByteSource* m_Source;
    files::WavInfo m_Info;
    uint64_t m_Frame = 0;
};
} // namespace

// Reads exactly n bytes or fails, unlike Read, which may return fewer. A range outside the source
// is refused before anything is read, and the parsers build their bounds checks on this.
FMOD_RESULT ByteSource::ReadAt(uint64_t position, void* dst, uint32_t n)
{
    // The first test keeps the subtraction in the second from wrapping, and no sum of position and
    // n is formed that could overflow.
    if (position > Size() || n > Size() - position)
        return FMOD_ERR_FORMAT_TRUNCATED;
    FMOD_RESULT r = Seek(position);
    if (r != FMOD_OK)
        return r;
    uint32_t got = 0;
    r = Read(dst, n, &got);
    if (r != FMOD_OK)
        return r;
    return got == n ? FMOD_OK : FMOD_ERR_FORMAT_TRUNCATED;
}

FMOD_RESULT MemorySource::Read(void* dst, uint32_t n, uint32_t* got)
{
    const uint64_t left = m_Position < m_Size ? m_Size - m_Position : 0;
    *got = static_cast<uint32_t>(std::min<uint64_t>(n, left));
    if (*got != 0)
        std::memcpy(dst, m_Data + m_Position, *got);
    m_Position += *got;
    return FMOD_OK;
}

FMOD_RESULT MemorySource::Seek(uint64_t position)
{
    if (position > m_Size)
        return FMOD_ERR_INVALID_POSITION;
    m_Position = position;
    return FMOD_OK;
}

// On success the caller owns the source and frees it with DeleteSource. On failure source stays
// null and any opened file is closed by deleting the object.
FMOD_RESULT OpenFileSource(const FileHooks& hooks, const char* path, uint32_t offset, uint32_t length,
                           ByteSource** source)
{
    *source = nullptr;
    if (path == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    FileSource* file = New<FileSource>(FMOD_MEMORY_STREAM_FILE);
    if (file == nullptr)
        return FMOD_ERR_MEMORY;
    const FMOD_RESULT r = file->Open(hooks, path, offset, length);
    if (r != FMOD_OK)
    {
        Delete(file, FMOD_MEMORY_STREAM_FILE);
        return r;
    }
    *source = file;
    return FMOD_OK;
}

ByteSource* NewMemorySource(const uint8_t* data, uint64_t size)
{
    return New<MemorySource>(FMOD_MEMORY_STREAM_FILE, data, size);
}

// Runs the virtual destructor, which closes a file source's handle, and then returns the memory.
// The two steps undo New, so a plain delete must not be used.
void DeleteSource(ByteSource* source)
{
    if (source == nullptr)
        return;
    // Memory sources are made by New as well; both kinds share one memory type.
    source->~ByteSource();
    Release(source, FMOD_MEMORY_STREAM_FILE);
}

// Looks at the leading bytes only. Too short or unrecognised data is FMOD_OK with
// FMOD_SOUND_TYPE_UNKNOWN; an error means that reading itself failed.
FMOD_RESULT SniffType(ByteSource& source, FMOD_SOUND_TYPE& type)
{
    type = FMOD_SOUND_TYPE_UNKNOWN;
    uint8_t head[12];
    FMOD_RESULT r = source.ReadAt(0, head, 4);
    if (r == FMOD_ERR_FORMAT_TRUNCATED)
        return FMOD_OK;
    if (r != FMOD_OK)
        return r;
    if (std::memcmp(head, "VLSB", 4) == 0)
        type = FMOD_SOUND_TYPE_FSB;
    else if (std::memcmp(head, "OggS", 4) == 0)
        type = FMOD_SOUND_TYPE_OGGVORBIS;
    else if (std::memcmp(head, "RIFF", 4) == 0)
    {
        // RIFF is a container for other content too, so the form name at byte 8 decides.
        r = source.ReadAt(0, head, 12);
        if (r == FMOD_OK && std::memcmp(head + 8, "WAVE", 4) == 0)
            type = FMOD_SOUND_TYPE_WAV;
        else if (r != FMOD_OK && r != FMOD_ERR_FORMAT_TRUNCATED)
            return r;
    }
    return FMOD_OK;
}

// Walks the chunks in whatever order they come, then checks the results against each other. If fmt
// appears more than once the last one counts, while for data it is the first. On an error info may
// be partly filled.
FMOD_RESULT ParseWavFrom(ByteSource& source, files::WavInfo& info)
{
    info = files::WavInfo();
    uint8_t head[12];
    if (source.ReadAt(0, head, 12) != FMOD_OK || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return FMOD_ERR_FORMAT;
    const uint64_t size = source.Size();
    bool haveFormat = false;
    bool haveData = false;
    uint64_t dataBytes = 0;
    uint32_t blockAlign = 0;
    uint64_t at = 12;
    // Chunks are at least 8 bytes apart, so the walk ends; the cap bounds files of chunk spam.
    for (int chunks = 0; at + 8 <= size && chunks < 4096; ++chunks)
    {
        uint8_t ch[8];
        FMOD_RESULT r = source.ReadAt(at, ch, 8);
        if (r != FMOD_OK)
            return r;
        const uint32_t chunkSize = Le32(ch + 4);
        const uint64_t body = at + 8;
        // The part of the chunk that is really there. A data chunk that claims 1000 bytes with 400
        // left in the file is accepted as 400.
        const uint64_t available = std::min<uint64_t>(chunkSize, size - body);
        if (std::memcmp(ch, "fmt ", 4) == 0)
        {
            if (chunkSize < 16 || available < 16)
                return FMOD_ERR_BAD_HEADER;
            // Longer format chunks are read up to the 40 bytes of this buffer; the walk still
            // skips their full size.
            uint8_t f[40] = {};
            r = source.ReadAt(body, f, static_cast<uint32_t>(std::min<uint64_t>(available, sizeof(f))));
            if (r != FMOD_OK)
                return r;
            uint16_t tag = Le16(f);
            if (tag == 0xFFFE) // extensible: the sub-format's first two bytes are the tag
            {
                if (available < 26)
                    return FMOD_ERR_BAD_HEADER;
                tag = Le16(f + 24);
            }
            info.channels = Le16(f + 2);
            // Clamping keeps the cast from turning a huge rate negative; the range check below
            // then refuses it.
            info.sampleRate = static_cast<int>(std::min<uint32_t>(Le32(f + 4), 0x7FFFFFFF));
            blockAlign = Le16(f + 12);
            info.bitsPerSample = Le16(f + 14);
            if (tag == 3)
            {
                info.isFloat = true;
                if (info.bitsPerSample != 32)
                    return FMOD_ERR_FORMAT_BITS;
            }
            else if (tag == 1)
            {
                if (info.bitsPerSample != 8 && info.bitsPerSample != 16 && info.bitsPerSample != 24 &&
                    info.bitsPerSample != 32)
                    return FMOD_ERR_FORMAT_BITS;
            }
            else
                return FMOD_ERR_FORMAT;
            if (info.channels < 1 || info.channels > 16)
                return FMOD_ERR_FORMAT_CHANNELS;
            if (info.sampleRate < 1 || info.sampleRate > 768000)
                return FMOD_ERR_FORMAT_RATE;
            // Besides catching contradictory headers, this keeps blockAlign from being zero, since
            // channels and bits are already checked. The frame count below divides by it.
            if (blockAlign != static_cast<uint32_t>(info.channels * info.bitsPerSample / 8))
                return FMOD_ERR_BAD_HEADER;
            haveFormat = true;
        }
        else if (std::memcmp(ch, "data", 4) == 0 && !haveData)
        {
            haveData = true;
            info.dataOffset = body;
            dataBytes = available;
        }
        else if (std::memcmp(ch, "smpl", 4) == 0 && available >= 36 + 24)
        {
            uint8_t s[36 + 24];
            r = source.ReadAt(body, s, sizeof(s));
            if (r != FMOD_OK)
                return r;
            if (Le32(s + 28) >= 1)
            {
                info.hasLoop = true;
                info.loopStart = Le32(s + 36 + 8);
                info.loopEnd = Le32(s + 36 + 12);
            }
        }
        // Chunk bodies are padded to an even length: a 5-byte chunk at 12 has its body at 20 and
        // the next chunk at 26. The sum is 64-bit, so a huge chunkSize ends the walk instead of
        // wrapping back.
        at = body + chunkSize + (chunkSize & 1);
    }
    if (!haveFormat)
        return FMOD_ERR_BAD_HEADER;
    if (!haveData)
        return FMOD_ERR_WAV_DATA;
    // An incomplete frame at the end is dropped by the division.
    info.frames = dataBytes / blockAlign;
    // loopEnd is the last frame played, not one past it: with 100 frames, 99 is accepted and 100
    // is not.
    if (info.hasLoop && (info.loopStart > info.loopEnd || info.loopEnd >= info.frames))
        info.hasLoop = false; // a loop outside the data is ignored
    return FMOD_OK;
}

// Reads a 16-byte header and then 24 bytes for each entry; the entries' sound data is not
// examined. After an error, records still holds the entries accepted before the bad one.
FMOD_RESULT ParseBankFrom(ByteSource& source, Vector<files::SoundBankRecord>& records)
{
    records.clear();
    uint8_t head[16];
    // The magic is read alone first, so that a short file which does start with it is reported as
    // truncated and not as a foreign format.
    if (source.ReadAt(0, head, 4) != FMOD_OK || std::memcmp(head, "VLSB", 4) != 0)
        return FMOD_ERR_FORMAT;
    FMOD_RESULT r = source.ReadAt(0, head, 16);
    if (r != FMOD_OK)
        return r;
    if (Le32(head + 4) != files::kSoundBankVersion)
        return FMOD_ERR_VERSION;
    const uint32_t count = Le32(head + 8);
    const uint32_t headerSize = Le32(head + 12);
    // The cap comes before reserve, so a damaged count cannot ask for a huge allocation.
    if (count > files::kSoundBankMaxEntries)
        return FMOD_ERR_CONTAINER_ENTRY;
    // The stored size must match the count exactly: two entries need 16 + 48 = 64.
    if (headerSize != 16 + 24 * uint64_t(count))
        return FMOD_ERR_BAD_HEADER;
    if (headerSize > source.Size())
        return FMOD_ERR_FORMAT_TRUNCATED;
    records.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t e[24];
        r = source.ReadAt(16 + 24 * uint64_t(i), e, 24);
        if (r != FMOD_OK)
            return r;
        files::SoundBankRecord rec;
        rec.offset = Le32(e);
        rec.size = Le32(e + 4);
        const uint32_t format = Le32(e + 8);
        rec.loopStart = Le32(e + 12);
        rec.loopEnd = Le32(e + 16);
        if (format != files::kBankEntryWav && format != files::kBankEntryOggVorbis)
            return FMOD_ERR_CONTAINER_ENTRY;
        if (Le32(e + 20) != 0)
            return FMOD_ERR_CONTAINER_ENTRY;
        rec.format = static_cast<files::SoundBankFormat>(format);
        // Data may not overlap the header. The sum is widened to 64 bits because offset plus size
        // can exceed 32.
        if (rec.offset < headerSize || uint64_t(rec.offset) + rec.size > source.Size())
            return FMOD_ERR_CONTAINER_RANGE;
        // loopEnd 0 stands for no loop, and loopStart is then not checked.
        if (rec.loopEnd != 0 && rec.loopStart > rec.loopEnd)
            return FMOD_ERR_LOOP_POINTS;
        records.push_back(rec);
    }
    return FMOD_OK;
}

// Takes over source whatever the result: it is deleted on each failure here, and afterwards by the
// decoder's destructor. The caller must not use or free it after the call.
FMOD_RESULT OpenWavDecoder(ByteSource* source, Decoder** decoder)
{
    *decoder = nullptr;
    files::WavInfo info;
    const FMOD_RESULT r = ParseWavFrom(*source, info);
    if (r != FMOD_OK)
    {
        DeleteSource(source);
        return r;
    }
    WavDecoder* d = New<WavDecoder>(FMOD_MEMORY_STREAM_DECODE, source, info);
    if (d == nullptr)
    {
        DeleteSource(source);
        return FMOD_ERR_MEMORY;
    }
    *decoder = d;
    return FMOD_OK;
}

// Deleting the decoder also deletes the source it reads from, through its destructor.
void DeleteDecoder(Decoder* decoder)
{
    if (decoder == nullptr)
        return;
    decoder->~Decoder();
    Release(decoder, FMOD_MEMORY_STREAM_DECODE);
}
} // namespace detail

namespace files
{
namespace
{
// Appends the low 16 bits, low byte first; higher bits of v are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Overwrites four bytes already in the buffer, so at + 4 must not exceed its size.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Appends a 44-byte header. The RIFF size leaves out its own first 8 bytes, hence 36 plus the
// data: 100 frames of 16-bit stereo give blockAlign 4, dataBytes 400 and a RIFF size of 436.
void WriteWavHeader(std::vector<uint8_t>& out, uint32_t frames, int channels, int rate, int bits, bool isFloat)
{
    const uint32_t blockAlign = static_cast<uint32_t>(channels * bits / 8);
    const uint32_t dataBytes = frames * blockAlign;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    Put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, 16);
    Put16(out, isFloat ? 3 : 1);
    Put16(out, static_cast<uint32_t>(channels));
    Put32(out, static_cast<uint32_t>(rate));
    Put32(out, static_cast<uint32_t>(rate) * blockAlign);
    Put16(out, blockAlign);
    Put16(out, static_cast<uint32_t>(bits));
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataBytes);
}
} // namespace

// Runs the same parser as files do, over the caller's buffer.
FMOD_RESULT ParseWav(const uint8_t* data, size_t size, WavInfo& info)
{
    detail::MemorySource source(data, size);
    return detail::ParseWavFrom(source, info);
}

// Appends to out without clearing it. samples holds frames x channels interleaved values.
void WriteWav16(std::vector<uint8_t>& out, const int16_t* samples, uint32_t frames, int channels, int sampleRate)
{
    WriteWavHeader(out, frames, channels, sampleRate, 16, false);
    for (size_t i = 0; i < size_t(frames) * channels; ++i)
        Put16(out, static_cast<uint16_t>(samples[i]));
}

void WriteWavFloat(std::vector<uint8_t>& out, const float* samples, uint32_t frames, int channels, int sampleRate)
{
    WriteWavHeader(out, frames, channels, sampleRate, 32, true);
    for (size_t i = 0; i < size_t(frames) * channels; ++i)
    {
        uint32_t v;
        std::memcpy(&v, &samples[i], 4);
        Put32(out, v);
    }
}

// wav must hold one whole file starting at index 0, because the size field is patched at byte 4.
// The chunk adds 68 bytes: a 444-byte file grows to 512 and its size field becomes 504.
void AddWavLoop(std::vector<uint8_t>& wav, uint32_t loopStart, uint32_t loopEnd)
{
    if (wav.size() < 12)
        return;
    wav.insert(wav.end(), {'s', 'm', 'p', 'l'});
    Put32(wav, 36 + 24);
    // These seven fields fill 28 bytes, which puts the loop count where ParseWavFrom looks for it.
    for (int i = 0; i < 7; ++i)
        Put32(wav, 0); // manufacturer .. SMPTE offset
    Put32(wav, 1);     // loops
    Put32(wav, 0);     // sampler data
    Put32(wav, 0);     // cue id
    Put32(wav, 0);     // forward loop
    Put32(wav, loopStart);
    Put32(wav, loopEnd);
    Put32(wav, 0); // fraction
    Put32(wav, 0); // play count: forever
    Set32(wav, 4, static_cast<uint32_t>(wav.size() - 8));
}

// Appends the bank to out, with each entry's data on a 16-byte boundary. All checks run in the
// first loop before anything is written, so a false result leaves out unchanged.
bool WriteSoundBank(const SoundBankEntry* entries, size_t count, std::vector<uint8_t>& out)
{
    if (count > kSoundBankMaxEntries)
        return false;
    const size_t base = out.size();
    const uint64_t headerSize = 16 + 24 * uint64_t(count);
    uint64_t total = headerSize;
    for (size_t i = 0; i < count; ++i)
    {
        if (entries[i].format != kBankEntryWav && entries[i].format != kBankEntryOggVorbis)
            return false;
        if (entries[i].loopEnd != 0 && entries[i].loopStart > entries[i].loopEnd)
            return false;
        // Adds up the same padding that is written below: one entry has a header of 40 bytes, so
        // its data starts at 48; if it is 10 bytes long, total ends at 58.
        total = (total + 15) & ~uint64_t(15);
        total += entries[i].size;
    }
    if (total > 0xFFFFFFFFu)
        return false;
    out.insert(out.end(), {'V', 'L', 'S', 'B'});
    Put32(out, kSoundBankVersion);
    Put32(out, static_cast<uint32_t>(count));
    Put32(out, static_cast<uint32_t>(headerSize));
    uint64_t at = headerSize;
    for (size_t i = 0; i < count; ++i)
    {
        // Must round exactly as the copy loop pads, or the stored offsets would miss the data.
        at = (at + 15) & ~uint64_t(15);
        Put32(out, static_cast<uint32_t>(at));
        Put32(out, entries[i].size);
        Put32(out, entries[i].format);
        Put32(out, entries[i].loopStart);
        Put32(out, entries[i].loopEnd);
        Put32(out, 0);
        at += entries[i].size;
    }
    for (size_t i = 0; i < count; ++i)
    {
        // Measured from base, because offsets count from the start of the bank and out may already
        // hold other bytes.
        while ((out.size() - base) % 16 != 0)
            out.push_back(0);
        out.insert(out.end(), entries[i].data, entries[i].data + entries[i].size);
    }
    return true;
}

FMOD_RESULT ParseSoundBank(const uint8_t* data, size_t size, std::vector<SoundBankRecord>& records)
{
    detail::MemorySource source(data, size);
    detail::Vector<SoundBankRecord> parsed;
    const FMOD_RESULT r = detail::ParseBankFrom(source, parsed);
    // Copied even when parsing failed, so records then holds the entries before the bad one; check
    // the result first.
    records.assign(parsed.begin(), parsed.end());
    return r;
}
} // namespace files
} // namespace FMOD
