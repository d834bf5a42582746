#pragma once
// One sound system for the sound fuzz targets (mixing by hand, no device),
// with the input served as a file through the file hooks.
#include "Platform/fmod/FMOD.h"
#include "Platform/fmod/FMODTesting.h"
#include "Platform/fmod/SoundFiles.h"

#include <cstring>
#include <vector>

namespace soundfuzz
{
inline const uint8_t* g_Data = nullptr;
inline size_t g_Size = 0;

struct Reader
{
    size_t at = 0;
};

inline FMOD_RESULT Open(const char*, unsigned int* size, void** handle, void**)
{
    *size = static_cast<unsigned int>(g_Size);
    *handle = new Reader();
    return FMOD_OK;
}

inline FMOD_RESULT Close(void* handle, void*)
{
    delete static_cast<Reader*>(handle);
    return FMOD_OK;
}

inline FMOD_RESULT Read(void* handle, void* buffer, unsigned int count, unsigned int* read, void*)
{
    Reader* r = static_cast<Reader*>(handle);
    const size_t n = r->at < g_Size ? std::min<size_t>(count, g_Size - r->at) : 0;
    if (n != 0)
        std::memcpy(buffer, g_Data + r->at, n);
    r->at += n;
    *read = static_cast<unsigned int>(n);
    return n < count ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

inline FMOD_RESULT Seek(void* handle, unsigned int position, void*)
{
    static_cast<Reader*>(handle)->at = position;
    return FMOD_OK;
}

inline FMOD::System* System()
{
    static FMOD::System* system = [] {
        FMOD::System* s = nullptr;
        FMOD::System_Create(&s);
        FMOD::testing::SetManualMixing(s, true);
        s->setDSPBufferSize(256, 2);
        s->setFileSystem(Open, Close, Read, Seek, nullptr, nullptr, -1);
        s->init(8, FMOD_INIT_NORMAL, nullptr);
        return s;
    }();
    return system;
}

inline void PlaySome(FMOD::System* system, FMOD::Sound* sound)
{
    FMOD::Channel* channel = nullptr;
    if (system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel) == FMOD_OK)
    {
        channel->setFrequency(31000.0f);
        FMOD::testing::MixBlocks(system, 2);
        channel->stop();
    }
}

// Opens the bytes (as the type given, then without a hint, as a sample and
// as a stream), plays what opened and releases it.
inline void OpenAndPlay(const uint8_t* data, size_t size, FMOD_SOUND_TYPE hint)
{
    // Decoding a huge claimed length would only measure memory.
    if (size > (1u << 20))
        return;
    g_Data = data;
    g_Size = size;
    FMOD::System* system = System();
    for (FMOD_MODE mode : {FMOD_CREATESAMPLE | FMOD_LOOP_NORMAL, FMOD_CREATESTREAM | FMOD_LOOP_OFF})
    {
        FMOD_CREATESOUNDEXINFO exinfo{};
        exinfo.cbsize = sizeof(exinfo);
        exinfo.suggestedsoundtype = hint;
        FMOD::Sound* sound = nullptr;
        if (system->createSound("input", FMOD_2D | mode, &exinfo, &sound) != FMOD_OK)
            continue;
        int count = 0;
        sound->getNumSubSounds(&count);
        if (count == 0)
            PlaySome(system, sound);
        for (int i = 0; i < count && i < 8; ++i)
        {
            FMOD::Sound* sub = nullptr;
            if (sound->getSubSound(i, &sub) == FMOD_OK)
                PlaySome(system, sub);
        }
        sound->release();
    }
    g_Data = nullptr;
    g_Size = 0;
}
} // namespace soundfuzz
