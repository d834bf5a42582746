// The sound bank on any bytes: a bank that parses has every entry inside it
// and past its header, with ordered loops; then the bytes are opened as a
// sound (every entry decoded) and each sub-sound that opened is played for
// two blocks.
#include "fuzz/SoundFuzzSupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<FMOD::files::SoundBankRecord> records;
    if (FMOD::files::ParseSoundBank(data, size, records) == FMOD_OK)
    {
        const uint64_t header = 16 + 24 * uint64_t(records.size());
        for (const FMOD::files::SoundBankRecord& r : records)
        {
            if (r.offset < header || uint64_t(r.offset) + r.size > size)
                std::abort();
            if (r.loopEnd != 0 && r.loopStart > r.loopEnd)
                std::abort();
            if (r.format != FMOD::files::kBankEntryWav && r.format != FMOD::files::kBankEntryOggVorbis)
                std::abort();
        }
    }
    soundfuzz::OpenAndPlay(data, size, FMOD_SOUND_TYPE_FSB);
    return 0;
}
