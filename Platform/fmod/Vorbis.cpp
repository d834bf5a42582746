// Ogg Vorbis through libvorbisfile, reading its bytes from a source. The
// library's headers stay in this file.
#include "Platform/fmod/internal/Files.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace FMOD::detail
{
namespace
{
// libvorbisfile tells an error from the end of the data by errno: a return of 0 with errno set is
// a failed read, a plain 0 is the end. That is why a failing source sets EIO below.
size_t ReadCallback(void* ptr, size_t size, size_t count, void* source)
{
    if (size == 0)
        return 0;
    // The product is taken in 64 bits and capped at 2 GiB - 1, so the cast to uint32_t can't cut
    // it short.
    const uint64_t bytes = std::min<uint64_t>(uint64_t(size) * count, 0x7FFFFFFF);
    uint32_t got = 0;
    if (static_cast<ByteSource*>(source)->Read(ptr, static_cast<uint32_t>(bytes), &got) != FMOD_OK)
    {
        errno = EIO;
        return 0;
    }
    return got / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int whence)
{
    ByteSource* s = static_cast<ByteSource*>(source);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<int64_t>(s->Tell());
    else if (whence == SEEK_END)
        base = static_cast<int64_t>(s->Size());
    // With SEEK_END, size 1000 and offset -58 give 942. A negative target has to be refused before
    // the unsigned cast, which would turn -1 into a huge position.
    const int64_t to = base + offset;
    if (to < 0 || s->Seek(static_cast<uint64_t>(to)) != FMOD_OK)
        return -1;
    return 0;
}

long TellCallback(void* source)
{
    return static_cast<long>(static_cast<ByteSource*>(source)->Tell());
}

class VorbisDecoder final : public Decoder
{
public:
    explicit VorbisDecoder(ByteSource* source) : m_Source(source) {}
    ~VorbisDecoder() override
    {
        // ov_clear runs only after a successful open, and before the source that m_File reads from
        // is deleted.
        if (m_Open)
            ov_clear(&m_File);
        DeleteSource(m_Source);
    }

    FMOD_RESULT Open()
    {
        // The type sniffing read the first bytes: the decoder starts at the start.
        if (m_Source->Seek(0) != FMOD_OK)
            return FMOD_ERR_FILE_SEEK;
        // The close callback is null because the decoder owns the source: ov_clear leaves it alone
        // and the destructor deletes it.
        const ov_callbacks callbacks = {ReadCallback, SeekCallback, nullptr, TellCallback};
        if (ov_open_callbacks(m_Source, &m_File, nullptr, 0, callbacks) != 0)
            return FMOD_ERR_FORMAT;
        m_Open = true;
        const vorbis_info* info = ov_info(&m_File, -1);
        if (info == nullptr)
            return FMOD_ERR_CODEC_INIT;
        if (info->channels < 1 || info->channels > 16)
            return FMOD_ERR_FORMAT_CHANNELS;
        if (info->rate < 1 || info->rate > 768000)
            return FMOD_ERR_FORMAT_RATE;
        channels = info->channels;
        sampleRate = static_cast<int>(info->rate);
        const ogg_int64_t total = ov_pcm_total(&m_File, -1);
        if (total < 0)
            return FMOD_ERR_CODEC_INIT;
        frames = static_cast<uint64_t>(total);
        format = FMOD_SOUND_FORMAT_VORBIS;
        bits = 16;
        return FMOD_OK;
    }

    FMOD_RESULT Read(float* dst, uint32_t count, uint32_t* got) override
    {
        *got = 0;
        while (*got < count)
        {
            float** planes = nullptr;
            // One call may return fewer frames than asked for, hence the loop. The 4096 cap also
            // keeps the count within int.
            const long n = ov_read_float(&m_File, &planes, static_cast<int>(std::min<uint32_t>(count - *got, 4096)),
                                         &m_Section);
            if (n == OV_HOLE)
                continue; // a gap in the data: decoding goes on after it
            if (n < 0)
                return FMOD_ERR_CODEC_READ;
            if (n == 0)
                break;
            // A chained file may change its channel count: only the first layout is played.
            const vorbis_info* info = ov_info(&m_File, -1);
            const int have = info != nullptr ? info->channels : channels;
            // The output is interleaved: with 2 channels and 100 frames done, writing resumes at
            // float 200. If a later link is mono, channel 1 gets silence; channels beyond the
            // first layout are dropped.
            float* out = dst + size_t(*got) * channels;
            for (long f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c)
                    out[f * channels + c] = c < have ? planes[c][f] : 0.0f;
            *got += static_cast<uint32_t>(n);
        }
        return FMOD_OK;
    }

    FMOD_RESULT Seek(uint64_t frame) override
    {
        // A target past the end becomes the end, where the next Read returns FMOD_OK with 0
        // frames.
        if (frame > frames)
            frame = frames;
        return ov_pcm_seek(&m_File, static_cast<ogg_int64_t>(frame)) == 0 ? FMOD_OK : FMOD_ERR_CODEC_SEEK;
    }

private:
    ByteSource* m_Source;
    OggVorbis_File m_File{};
    bool m_Open = false;
    int m_Section = 0;
};
} // namespace

// Takes over the source whatever the result; on failure *decoder stays null and the caller must
// not delete the source.
FMOD_RESULT OpenVorbisDecoder(ByteSource* source, Decoder** decoder)
{
    *decoder = nullptr;
    VorbisDecoder* d = New<VorbisDecoder>(FMOD_MEMORY_STREAM_DECODE, source);
    if (d == nullptr)
    {
        // No decoder exists yet to own the source, so it is deleted directly.
        DeleteSource(source);
        return FMOD_ERR_MEMORY;
    }
    const FMOD_RESULT r = d->Open();
    if (r != FMOD_OK)
    {
        // The decoder's destructor deletes the source too, so a DeleteSource here would free it
        // twice.
        DeleteDecoder(d);
        return r;
    }
    *decoder = d;
    return FMOD_OK;
}
} // namespace FMOD::detail
