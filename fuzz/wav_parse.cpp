// WAV reading on any bytes: a file that parses has its data inside the bytes
// (as far as its frames go) and a loop inside its frames; then the bytes are
// opened as a sample and as a stream and played for two blocks.
#include "fuzz/SoundFuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FMOD::files::WavInfo info;
    if (FMOD::files::ParseWav(data, size, info) == FMOD_OK)
    {
        const uint64_t frameBytes = uint64_t(info.channels) * (info.bitsPerSample / 8);
        if (info.channels < 1 || frameBytes == 0 || info.dataOffset + info.frames * frameBytes > size)
            std::abort();
        if (info.hasLoop && (info.loopStart > info.loopEnd || info.loopEnd >= info.frames))
            std::abort();
    }
    soundfuzz::OpenAndPlay(data, size, FMOD_SOUND_TYPE_WAV);
    return 0;
}
