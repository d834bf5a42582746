// The outputs without a device: no sound, and the WAV file. Both run the
// mixer on a thread of their own at the pace of real time (a block per block
// length), or take the blocks MixBlocks hands them in manual mode; the
// non-real-time WAV file takes the blocks System::update mixes.
#include "Platform/fmod/internal/Core.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace FMOD
{
namespace
{
// Clamped to -1..1 (NaN as 1) and rounded to nearest, ties to even.
void ToPCM16(const float* in, int16_t* out, size_t n)
{
    // Both loops share i. The SSE2 loop takes whole groups of eight and the scalar loop finishes
    // the rest, or does everything where SSE2 is absent: with n = 20 the first covers 0 to 15 and
    // the second 16 to 19.
    size_t i = 0;
#if defined(__SSE2__)
    const __m128 low = _mm_set1_ps(-1.0f), high = _mm_set1_ps(1.0f), scale = _mm_set1_ps(32767.0f);
    for (; i + 8 <= n; i += 8)
    {
        // minps gives its second operand when the first is NaN.
        const __m128 a = _mm_max_ps(_mm_min_ps(_mm_loadu_ps(in + i), high), low);
        const __m128 b = _mm_max_ps(_mm_min_ps(_mm_loadu_ps(in + i + 4), high), low);
        // The conversion rounds in the current mode, by default to nearest with ties to even.
        // After the clamp no value exceeds 32767 in magnitude, so the saturation in the pack never
        // changes a sample.
        const __m128i packed =
            _mm_packs_epi32(_mm_cvtps_epi32(_mm_mul_ps(a, scale)), _mm_cvtps_epi32(_mm_mul_ps(b, scale)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
#endif
    for (; i < n; ++i)
    {
        const float b = in[i];
        // b != b holds only for NaN, which must become 1 here as well, so a sample converts the
        // same whichever loop takes it. An input of 0.5 gives 16383.5, and the tie goes to 16384.
        const float v = b < -1.0f ? -1.0f : b > 1.0f || b != b ? 1.0f : b;
        out[i] = static_cast<int16_t>(std::lrintf(v * 32767.0f));
    }
}

class TimedOutput : public Output
{
public:
    explicit TimedOutput(FMOD_OUTPUTTYPE type) : m_Type(type) {}
    ~TimedOutput() override { Stop(); }

    FMOD_RESULT Open(SystemImpl* system) override
    {
        m_System = system;
        // The remaining types have nothing to open. m_File stays null for them, and Consume then
        // drops every block.
        if (m_Type != FMOD_OUTPUTTYPE_WAVWRITER && m_Type != FMOD_OUTPUTTYPE_WAVWRITER_NRT)
            return FMOD_OK;
        if (system->outputPath[0] == 0)
            return FMOD_ERR_NO_OUTPUT_FILE;
        m_File = std::fopen(system->outputPath, "wb");
        if (m_File == nullptr)
            return FMOD_ERR_OUTPUT_INIT;
        // Copied once, so the header written now and the one written by Stop describe the same
        // layout.
        m_Format = static_cast<FMOD_SOUND_FORMAT>(system->format.load());
        m_Channels = system->outputChannels.load();
        m_Rate = system->sampleRate.load();
        m_Bytes = 0;
        // With m_Bytes at 0 this mainly claims the first 44 bytes, and samples follow behind them.
        // Stop writes the header again when the length is known.
        WriteHeader();
        return FMOD_OK;
    }

    FMOD_RESULT Start() override
    {
        m_Run = true;
        m_Thread = std::thread([this] { Run(); });
        return FMOD_OK;
    }

    void Stop() override
    {
        {
            // Changed under the lock so that Run cannot test m_Run, miss the notify and then sleep
            // until the next block is due.
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Run = false;
        }
        m_Wake.notify_all();
        // Joined before the file is closed, because a block still being mixed may be written to
        // it. A thread never started or already joined is skipped, so the destructor can call Stop
        // a second time.
        if (m_Thread.joinable())
            m_Thread.join();
        if (m_File != nullptr)
        {
            WriteHeader();
            std::fclose(m_File);
            m_File = nullptr;
        }
    }

    void Consume(const float* block, uint32_t frames, int channels) override
    {
        if (m_File == nullptr || m_Failed)
            return;
        const size_t samples = size_t(frames) * channels;
        size_t written;
        if (m_Format == FMOD_SOUND_FORMAT_PCMFLOAT)
            written = std::fwrite(block, sizeof(float), samples, m_File) * sizeof(float);
        else
        {
            // Everything but float is written as 16-bit PCM.
            int16_t pcm[1024];
            written = 0;
            for (size_t done = 0; done < samples;)
            {
                // samples counts single channel values, not frames: 1024 stereo frames are 2048
                // samples and go out in two full batches.
                const size_t n = std::min<size_t>(samples - done, 1024);
                ToPCM16(block + done, pcm, n);
                written += std::fwrite(pcm, sizeof(int16_t), n, m_File) * sizeof(int16_t);
                done += n;
            }
        }
        m_Bytes += written;
        // One short write, such as on a full disk, ends the writing for good, so no later block
        // lands behind a gap.
        if (written != samples * BytesPerSample())
            m_Failed = true;
    }

private:
    int BytesPerSample() const { return m_Format == FMOD_SOUND_FORMAT_PCMFLOAT ? 4 : 2; }

    void WriteHeader()
    {
        // The size fields hold 32 bits. The cap keeps 36 + bytes from wrapping in a very long
        // recording.
        const uint32_t bytes = static_cast<uint32_t>(std::min<uint64_t>(m_Bytes, 0xFFFFFFF0u - 36));
        const int bits = BytesPerSample() * 8;
        const uint32_t blockAlign = static_cast<uint32_t>(m_Channels * bits / 8);
        uint8_t h[44];
        auto put32 = [&h](int at, uint32_t v) {
            for (int i = 0; i < 4; ++i)
                h[at + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        auto put16 = [&h](int at, uint32_t v) {
            h[at] = static_cast<uint8_t>(v);
            h[at + 1] = static_cast<uint8_t>(v >> 8);
        };
        std::memcpy(h, "RIFF", 4);
        put32(4, 36 + bytes);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        put32(16, 16);
        put16(20, m_Format == FMOD_SOUND_FORMAT_PCMFLOAT ? 3 : 1);
        put16(22, static_cast<uint32_t>(m_Channels));
        put32(24, static_cast<uint32_t>(m_Rate));
        put32(28, static_cast<uint32_t>(m_Rate) * blockAlign);
        put16(32, blockAlign);
        put16(34, static_cast<uint32_t>(bits));
        std::memcpy(h + 36, "data", 4);
        put32(40, bytes);
        // On the first call the position is 0, and it is left at 44, where the samples begin. On a
        // later call it goes back to the end of the data.
        const long at = std::ftell(m_File);
        std::fseek(m_File, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof(h), m_File);
        if (at > 44)
            std::fseek(m_File, at, SEEK_SET);
        std::fflush(m_File);
    }

    void Run()
    {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(double(m_System->blockLength.load()) / m_System->sampleRate.load()));
        // next moves on by a fixed period, not from the time mixing ended, so the cost of mixing
        // does not build up as drift. A block of 1024 frames at 48000 Hz gives about 21.3 ms; a
        // delay of up to eight periods is made up by mixing without a wait.
        auto next = Clock::now();
        std::unique_lock<std::mutex> lock(m_Lock);
        while (m_Run)
        {
            // Mixing runs unlocked, so Stop can clear m_Run without waiting for the block to
            // finish.
            lock.unlock();
            m_System->MixBlock(nullptr);
            lock.lock();
            next += period;
            const auto now = Clock::now();
            if (now - next > period * 8)
                next = now; // far behind (a stall): catch up instead of racing
            m_Wake.wait_until(lock, next, [this] { return !m_Run; });
        }
    }

    FMOD_OUTPUTTYPE m_Type;
    SystemImpl* m_System = nullptr;
    std::FILE* m_File = nullptr;
    FMOD_SOUND_FORMAT m_Format = FMOD_SOUND_FORMAT_PCM16;
    int m_Channels = 2;
    int m_Rate = 48000;
    uint64_t m_Bytes = 0;
    bool m_Failed = false;
    std::thread m_Thread;
    std::mutex m_Lock;
    std::condition_variable m_Wake;
    bool m_Run = false;
};
} // namespace

Output* CreateTimedOutput(FMOD_OUTPUTTYPE type)
{
    return detail::New<TimedOutput>(FMOD_MEMORY_NORMAL, type);
}

void DestroyOutput(Output* output)
{
    if (output == nullptr)
        return;
    // The virtual destructor reaches the derived class, whose Stop ends its thread or device
    // before the memory goes back under the category it was allocated with.
    output->~Output();
    detail::Release(output, FMOD_MEMORY_NORMAL);
}
} // namespace FMOD
