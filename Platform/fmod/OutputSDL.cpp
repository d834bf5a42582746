// The SDL2 audio device. SDL's audio thread asks for bytes; it mixes as many
// blocks as that takes, so the device's thread is the mixer thread. SDL's
// headers stay in this file.
#include "Platform/fmod/internal/Core.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace FMOD
{
namespace
{
// The audio subsystem, started once when a driver list or device is asked for.
bool StartAudio()
{
    // The result is kept for the life of the process: a failed start is not tried again, and later
    // calls return false at once.
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; });
    return ok;
}

// Keeps one mixed block between callbacks: Consume fills m_Pending and Callback hands it out in
// whatever pieces SDL asks for. Both run on SDL's audio thread while the device plays, so the
// pending fields need no lock.
class SDLOutput : public Output
{
public:
    ~SDLOutput() override { Stop(); }

    FMOD_RESULT Open(SystemImpl* system) override
    {
        m_System = system;
        if (!StartAudio())
            return FMOD_ERR_OUTPUT_INIT;
        // A count of 0 or below, or a driver number past the end, leaves name null, which SDL
        // takes as the default device.
        const int count = SDL_GetNumAudioDevices(0);
        const char* name = nullptr;
        if (count > 0 && system->driver < count)
            name = SDL_GetAudioDeviceName(system->driver, 0);
        m_Channels = system->outputChannels.load();
        m_BlockFloats = size_t(system->blockLength.load()) * m_Channels;
        // Allocated before the device exists, since the callback reads from it. When a later step
        // fails, the buffer is left for Stop to release.
        m_Pending = detail::AllocateArray<float>(m_BlockFloats, FMOD_MEMORY_DSP_BUFFER);
        if (m_Pending == nullptr)
            return FMOD_ERR_MEMORY;
        SDL_AudioSpec want{};
        want.freq = system->sampleRate.load();
        want.format = AUDIO_F32SYS;
        want.channels = static_cast<Uint8>(m_Channels);
        // SDL's samples field has 16 bits. 32768 is the largest power of two that fits, and longer
        // blocks are simply spread over several callbacks.
        want.samples = static_cast<Uint16>(std::min<uint32_t>(system->blockLength.load(), 32768));
        want.callback = &SDLOutput::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // SDL converts to what the device takes.
        m_Device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        if (m_Device == 0)
            return FMOD_ERR_OUTPUT_DEVICE;
        return FMOD_OK;
    }

    FMOD_RESULT Start() override
    {
        // SDL opens a device paused, so no callback runs until this call.
        if (m_Device != 0)
            SDL_PauseAudioDevice(m_Device, 0);
        return FMOD_OK;
    }

    void Stop() override
    {
        // The device has to be closed first: a callback still running would read m_Pending after
        // its release. Clearing both fields lets the destructor call Stop again.
        if (m_Device != 0)
        {
            SDL_CloseAudioDevice(m_Device); // waits for a callback in progress
            m_Device = 0;
        }
        detail::Release(m_Pending, FMOD_MEMORY_DSP_BUFFER);
        m_Pending = nullptr;
    }

    void Consume(const float* block, uint32_t frames, int channels) override
    {
        // Cut to the size allocated in Open, so a larger block cannot run past the buffer.
        const size_t n = std::min(size_t(frames) * channels, m_BlockFloats);
        if (m_Pending != nullptr)
            std::memcpy(m_Pending, block, n * sizeof(float));
        m_PendingCount = n;
        m_PendingAt = 0;
    }

private:
    static void Callback(void* userdata, Uint8* stream, int len)
    {
        SDLOutput* self = static_cast<SDLOutput*>(userdata);
        float* out = reinterpret_cast<float*>(stream);
        size_t want = static_cast<size_t>(len) / sizeof(float);
        while (want > 0)
        {
            // MixBlock is expected to come back through Consume, which refills m_Pending and
            // rewinds m_PendingAt. With blocks of 2048 floats and a request for 3072, one block
            // goes out whole and half of a second; the other 1024 floats wait for the next
            // callback.
            if (self->m_PendingAt >= self->m_PendingCount)
                self->m_System->MixBlock(nullptr);
            const size_t n = std::min(want, self->m_PendingCount - self->m_PendingAt);
            // Nothing was delivered, so the rest is filled with silence. Without this exit the
            // loop would never end, as want would stay the same.
            if (n == 0)
            {
                std::memset(out, 0, want * sizeof(float));
                return;
            }
            std::memcpy(out, self->m_Pending + self->m_PendingAt, n * sizeof(float));
            self->m_PendingAt += n;
            out += n;
            want -= n;
        }
    }

    SystemImpl* m_System = nullptr;
    SDL_AudioDeviceID m_Device = 0;
    int m_Channels = 2;
    float* m_Pending = nullptr;
    size_t m_BlockFloats = 0;
    size_t m_PendingCount = 0;
    size_t m_PendingAt = 0;
};
} // namespace

Output* CreateSDLOutput()
{
    return detail::New<SDLOutput>(FMOD_MEMORY_NORMAL);
}

int SDLDriverCount()
{
    if (!StartAudio())
        return 0;
    const int count = SDL_GetNumAudioDevices(0);
    // SDL reports -1 when it cannot tell the number of devices, and callers get 0 for that.
    return count < 0 ? 0 : count;
}

FMOD_RESULT SDLDriverSpeakerMode(int driver, FMOD_SPEAKERMODE* mode)
{
    *mode = FMOD_SPEAKERMODE_STEREO;
    if (!StartAudio())
        return FMOD_ERR_OUTPUT_INIT;
    SDL_AudioSpec spec{};
    if (SDL_GetAudioDeviceSpec(driver, 0, &spec) != 0)
        return FMOD_OK; // the device does not say: stereo
    // Channel counts without a case here, such as 2, 3 or 7, keep the stereo set at the top.
    switch (spec.channels)
    {
        case 1:
            *mode = FMOD_SPEAKERMODE_MONO;
            break;
        case 4:
            *mode = FMOD_SPEAKERMODE_QUAD;
            break;
        case 5:
            *mode = FMOD_SPEAKERMODE_SURROUND;
            break;
        case 6:
            *mode = FMOD_SPEAKERMODE_5POINT1;
            break;
        case 8:
            *mode = FMOD_SPEAKERMODE_7POINT1;
            break;
        default:
            break;
    }
    return FMOD_OK;
}
} // namespace FMOD
