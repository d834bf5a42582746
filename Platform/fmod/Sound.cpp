// Sounds: opening (blocking, or on the loader thread), the three ways the
// data is kept (decoded, compressed, streamed), sound banks and their
// sub-sounds, and the stream filler.
#include "Platform/fmod/internal/Core.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace FMOD
{
namespace
{
// The copy includes the terminating zero and belongs to the caller, who releases it under
// FMOD_MEMORY_NORMAL. Null means the allocation failed.
char* CopyText(const char* text)
{
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(detail::Allocate(n, FMOD_MEMORY_NORMAL));
    if (copy != nullptr)
        std::memcpy(copy, text, n);
    return copy;
}

// Anything but WAV goes to the Vorbis decoder, so callers must have ruled out banks and unknown
// types first, as OpenSoundNow does.
FMOD_RESULT OpenDecoder(detail::ByteSource* source, FMOD_SOUND_TYPE type, detail::Decoder** decoder)
{
    if (type == FMOD_SOUND_TYPE_WAV)
        return detail::OpenWavDecoder(source, decoder);
    return detail::OpenVorbisDecoder(source, decoder);
}

void TakeFormat(SoundImpl* sound, const detail::Decoder& d)
{
    sound->channels = d.channels;
    sound->bits = d.bits;
    sound->format = d.format;
    // A default frequency given by the caller replaces the file's rate, which changes playback
    // speed and every conversion to milliseconds.
    sound->frequency = static_cast<float>(sound->defaultFrequency != 0 ? sound->defaultFrequency : d.sampleRate);
    // Capped so the frame count also fits a signed 32-bit integer. The count is still only the
    // header's claim; DecodeAll corrects it for decoded sounds.
    sound->frames = static_cast<uint32_t>(std::min<uint64_t>(d.frames, 0x7FFFFFFF));
}

// The whole sound's loop by default; a loop from the file or the bank wins.
void TakeLoop(SoundImpl* sound, bool has, uint32_t start, uint32_t end)
{
    // loopEnd is inclusive, so it must stay below frames: a sound of 1000 frames loops over 0 to
    // 999 by default. A loop that is reversed or reaches past the end is dropped for that default,
    // not trimmed.
    if (has && start <= end && end < sound->frames)
    {
        sound->loopStart = start;
        sound->loopEnd = end;
    }
    else
    {
        sound->loopStart = 0;
        sound->loopEnd = sound->frames > 0 ? sound->frames - 1 : 0;
    }
}

// The header's length is not trusted for the allocation (a damaged Ogg can
// claim billions of frames): the buffer grows with what actually decodes.
FMOD_RESULT DecodeAll(SoundImpl* sound, detail::Decoder* d)
{
    const size_t channels = static_cast<size_t>(sound->channels);
    // Starts at 65536 frames at most and doubles up to the claimed length: a sound of 200000
    // frames goes through 65536, 131072 and 200000. The minimum of 1 avoids an allocation of zero
    // bytes for an empty sound.
    uint32_t capacity = std::max<uint32_t>(1, std::min<uint32_t>(sound->frames, 1u << 16));
    sound->pcm = detail::AllocateArray<float>(size_t(capacity) * channels, FMOD_MEMORY_SAMPLEDATA);
    if (sound->pcm == nullptr)
        return FMOD_ERR_MEMORY;
    uint32_t done = 0;
    while (done < sound->frames)
    {
        if (done == capacity)
        {
            const uint32_t grown = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(capacity) * 2, sound->frames));
            // Taken into a separate pointer, so sound->pcm is not overwritten with null when
            // growing fails. On any error here the buffer stays with the sound, and FreeSoundData
            // releases it.
            void* p = detail::Reallocate(sound->pcm, size_t(grown) * channels * sizeof(float), FMOD_MEMORY_SAMPLEDATA);
            if (p == nullptr)
                return FMOD_ERR_MEMORY;
            sound->pcm = static_cast<float*>(p);
            capacity = grown;
        }
        uint32_t got = 0;
        const FMOD_RESULT r =
            d->Read(sound->pcm + size_t(done) * channels, std::min<uint32_t>(capacity - done, 16384), &got);
        if (r != FMOD_OK)
            return r;
        if (got == 0)
            break;
        done += got;
    }
    // A file shorter than its header plays what it has.
    sound->frames = done;
    return FMOD_OK;
}

// Builds the ring that FillStream writes to. The sound becomes visible to the stream thread only
// as the last step, when all of its state is in place.
FMOD_RESULT SetUpStream(SoundImpl* sound, detail::Decoder* d)
{
    SystemImpl* s = sound->system;
    StreamState* st = detail::New<StreamState>(FMOD_MEMORY_STREAM_DECODE);
    if (st == nullptr)
        return FMOD_ERR_MEMORY;
    sound->stream = st;
    st->channels = sound->channels;
    // chunk is the number of frames decoded at a time. Without a size from the caller it is one
    // mixer block, but at least 256 frames.
    st->chunk = sound->decodeBufferSize != 0 ? sound->decodeBufferSize : std::max<uint32_t>(s->blockLength.load(), 256);
    // At least two chunks, because FillStream only decodes when a whole chunk is free: one chunk
    // can then be played while the next is decoded.
    st->capacity = std::max(s->streamBufferFrames, st->chunk * 2);
    st->ring = detail::AllocateArray<float>(size_t(st->capacity) * st->channels, FMOD_MEMORY_STREAM_DECODE);
    st->scratch = detail::AllocateArray<float>(size_t(st->chunk) * st->channels, FMOD_MEMORY_STREAM_DECODE);
    if (st->ring == nullptr || st->scratch == nullptr)
        return FMOD_ERR_MEMORY;
    // From here on the stream owns the decoder. OpenPlain checks this field after a failure to
    // learn whether it still has to delete the decoder itself.
    st->decoder = d;
    st->loop = (sound->mode & FMOD_LOOP_NORMAL) != 0;
    st->loopStart = sound->loopStart;
    st->loopEnd = sound->loopEnd;
    // Filled before the open returns, so a play right after it starts at once.
    while (FillStream(sound) > 0)
    {
    }
    // The list is walked under streamLock by StreamMain and ServiceStreams. Until this push no
    // other thread fills the stream, so the loop above needs no streamLock.
    std::lock_guard<std::mutex> lock(s->streamLock);
    s->streamList.push_back(sound);
    return FMOD_OK;
}

// Takes over the source and picks how the data is kept: streamed if asked for, else compressed for
// Ogg Vorbis if asked for, else fully decoded. What was allocated before an error stays on the
// sound, for Destroy to free.
FMOD_RESULT OpenPlain(SoundImpl* sound, detail::ByteSource* source, FMOD_SOUND_TYPE type, bool bankLoop,
                      uint32_t bankLoopStart, uint32_t bankLoopEnd)
{
    sound->type = type;
    sound->codec = type;
    const bool stream = (sound->mode & FMOD_CREATESTREAM) != 0;
    // Streaming wins when both flags are set. A WAV file with the compressed flag falls through
    // and is decoded like any other sample.
    const bool compressed = !stream && (sound->mode & FMOD_CREATECOMPRESSEDSAMPLE) != 0 &&
                            type == FMOD_SOUND_TYPE_OGGVORBIS;
    if (compressed)
    {
        // The encoded bytes stay in memory; each channel decodes its own copy.
        const uint64_t size = source->Size();
        // encodedSize has 32 bits, so the limit is checked before the size is narrowed.
        if (size > 0x7FFFFFFF)
        {
            detail::DeleteSource(source);
            return FMOD_ERR_MEMORY;
        }
        sound->encoded = detail::AllocateArray<uint8_t>(size, FMOD_MEMORY_SAMPLEDATA);
        sound->encodedSize = static_cast<uint32_t>(size);
        FMOD_RESULT r = sound->encoded == nullptr ? FMOD_ERR_MEMORY
                                                  : source->ReadAt(0, sound->encoded, sound->encodedSize);
        detail::DeleteSource(source);
        if (r != FMOD_OK)
            return r;
        detail::Decoder* d = nullptr;
        // This decoder is opened on the bytes in memory only to check them and read the format and
        // loop. It is deleted again before returning.
        r = detail::OpenVorbisDecoder(detail::NewMemorySource(sound->encoded, sound->encodedSize), &d);
        if (r != FMOD_OK)
            return r;
        TakeFormat(sound, *d);
        TakeLoop(sound, bankLoop, bankLoopStart, bankLoopEnd);
        detail::DeleteDecoder(d);
        sound->kind = SoundKind::kCompressed;
        return FMOD_OK;
    }
    detail::Decoder* d = nullptr;
    FMOD_RESULT r = OpenDecoder(source, type, &d);
    if (r != FMOD_OK)
        return r;
    TakeFormat(sound, *d);
    // A loop from the bank comes before one in the file, and TakeLoop falls back to the whole
    // sound if the chosen one does not fit.
    TakeLoop(sound, bankLoop || d->hasLoop, bankLoop ? bankLoopStart : d->loopStart, bankLoop ? bankLoopEnd : d->loopEnd);
    if (stream)
    {
        sound->kind = SoundKind::kStream;
        r = SetUpStream(sound, d);
        // SetUpStream may fail before or after the stream took the decoder. It is deleted here
        // only in the first case; in the second FreeSoundData does it, and deleting it here too
        // would free it twice.
        if (r != FMOD_OK && (sound->stream == nullptr || sound->stream->decoder == nullptr))
            detail::DeleteDecoder(d);
        return r;
    }
    sound->kind = SoundKind::kSample;
    r = DecodeAll(sound, d);
    detail::DeleteDecoder(d);
    // Checked again because DecodeAll may have lowered frames. If the header claimed 1000 frames
    // and 600 were decoded, the end at 999 no longer fits and the loop becomes 0 to 599.
    TakeLoop(sound, bankLoop || sound->loopEnd != 0, sound->loopStart, sound->loopEnd);
    return r;
}

// The new sound is not yet in any list and has no data. Null means out of memory, with nothing
// left behind.
SoundImpl* NewSound(SystemImpl* s, FMOD_MODE mode, const char* path)
{
    SoundImpl* sound = detail::New<SoundImpl>(FMOD_MEMORY_NORMAL);
    if (sound == nullptr)
        return nullptr;
    sound->system = s;
    sound->mode = mode;
    sound->path = CopyText(path);
    if (sound->path == nullptr)
    {
        detail::Delete(sound, FMOD_MEMORY_NORMAL);
        return nullptr;
    }
    return sound;
}

// Reads the bank's table, then opens each entry as a sound of its own from the same path. The
// sub-sounds belong to the bank, and FreeSoundData destroys them with it.
FMOD_RESULT OpenBank(SoundImpl* bank, detail::ByteSource* source)
{
    detail::Vector<files::SoundBankRecord> records;
    const FMOD_RESULT r = detail::ParseBankFrom(*source, records);
    // Only the table is needed from this source; the sub-sounds open their own.
    detail::DeleteSource(source);
    if (r != FMOD_OK)
        return r;
    bank->kind = SoundKind::kBank;
    bank->type = FMOD_SOUND_TYPE_FSB;
    bank->numSubsounds = static_cast<int>(records.size());
    if (records.empty())
        return FMOD_OK;
    bank->subsounds = detail::AllocateArray<SoundImpl*>(records.size(), FMOD_MEMORY_NORMAL);
    if (bank->subsounds == nullptr)
    {
        bank->numSubsounds = 0;
        return FMOD_ERR_MEMORY;
    }
    for (size_t i = 0; i < records.size(); ++i)
    {
        // The non-blocking flag is removed because the sub-sounds are opened right here, on the
        // thread that opens the bank, and are never queued.
        SoundImpl* sub = NewSound(bank->system, bank->mode & ~FMOD_NONBLOCKING, bank->path);
        if (sub == nullptr)
        {
            // Cut to the entries built so far. FreeSoundData walks numSubsounds entries and would
            // otherwise destroy pointers that were never set.
            bank->numSubsounds = static_cast<int>(i);
            return FMOD_ERR_MEMORY;
        }
        bank->subsounds[i] = sub;
        sub->parent = bank;
        // Copied once: a later setUserData on the bank does not reach its sub-sounds.
        sub->userData.store(bank->userData.load());
        // Record offsets count from the start of the bank, which may itself lie inside a larger
        // file. A bank at 4096 with an entry at 512 gives 4608.
        sub->fileOffset = bank->fileOffset + records[i].offset;
        sub->fileLength = records[i].size;
        sub->defaultFrequency = bank->defaultFrequency;
        sub->decodeBufferSize = bank->decodeBufferSize;
        sub->pollsNeeded = bank->pollsNeeded;
        // The hint makes OpenSoundNow refuse data of another type than the table states. As it is
        // never the bank type, a bank inside a bank is refused too, and opening does not recurse
        // further.
        sub->hint = records[i].format == files::kBankEntryWav ? FMOD_SOUND_TYPE_WAV : FMOD_SOUND_TYPE_OGGVORBIS;
        // A damaged entry fails on its own; the bank and its other entries stay usable.
        sub->openResult = OpenSoundNow(sub);
        // An end of 0 in the record means it brings no loop, and the sub-sound keeps the one found
        // when it was opened.
        if (sub->openResult == FMOD_OK && records[i].loopEnd != 0)
            TakeLoop(sub, true, records[i].loopStart, records[i].loopEnd);
        sub->openState.store(sub->openResult == FMOD_OK ? FMOD_OPENSTATE_READY : FMOD_OPENSTATE_ERROR,
                             std::memory_order_release);
    }
    return FMOD_OK;
}

// Takes the sound out of the system's list without freeing it. A sound that is not listed changes
// nothing.
void Unlist(SystemImpl* s, SoundImpl* sound)
{
    std::lock_guard<std::recursive_mutex> lock(s->stateLock);
    auto& list = s->sounds;
    list.erase(std::remove(list.begin(), list.end(), sound), list.end());
}

// Frees the sound, its data and its sub-sounds through FreeSoundData. It takes no locks, so the
// sound must already be out of the system's lists and unused by channels.
void Destroy(SoundImpl* sound)
{
    FreeSoundData(sound);
    detail::Release(sound->path, FMOD_MEMORY_NORMAL);
    detail::Delete(sound, FMOD_MEMORY_NORMAL);
}

// Opens queued sounds one after another. The lock is held for the queue and the loading field but
// not during the open, so createSound can add more while a file is read.
void LoaderMain(SystemImpl* s)
{
    std::unique_lock<std::mutex> lock(s->loadLock);
    while (true)
    {
        // loadHeld keeps queued sounds waiting, but a stop request gets through even then. Sounds
        // still in the queue at that point are left unopened.
        s->loadWake.wait(lock, [s] { return !s->loadRun || (!s->loadHeld && !s->loadQueue.empty()); });
        if (!s->loadRun)
            break;
        SoundImpl* sound = s->loadQueue.front();
        s->loadQueue.erase(s->loadQueue.begin());
        // Set under the same lock as the removal from the queue. Sound::release therefore finds
        // the sound either in the queue or here, never in between.
        s->loading = sound;
        lock.unlock();
        FMOD_RESULT r = Fault(testing::kFaultAsyncOpen);
        if (r == FMOD_OK)
            r = OpenSoundNow(sound);
        // Stored before openState, whose release order makes it visible to any thread that reads
        // the error state with acquire, as Ready does.
        sound->openResult = r;
        sound->openState.store(r == FMOD_OK ? FMOD_OPENSTATE_READY : FMOD_OPENSTATE_ERROR, std::memory_order_release);
        lock.lock();
        // Cleared as the last step: the loader does not touch the sound after this, so a waiting
        // release may destroy it.
        s->loading = nullptr;
        s->loadIdle.notify_all();
    }
    s->loadIdle.notify_all();
}

// Holds streamLock while it fills, so a sound cannot leave streamList and be destroyed halfway
// through. The lock is free only during the wait.
void StreamMain(SystemImpl* s)
{
    std::unique_lock<std::mutex> lock(s->streamLock);
    while (s->streamRun)
    {
        for (SoundImpl* sound : s->streamList)
            FillStream(sound);
        // The timeout keeps the rings filled without any signal; a seek request may wake it
        // sooner. An early wake-up does no harm, as FillStream returns at once when there is
        // nothing to do.
        s->streamWake.wait_for(lock, std::chrono::milliseconds(5));
    }
}
} // namespace

// Does the actual open on the calling thread, for createSound, the loader and OpenBank alike. It
// does not set openState or free a half-built sound; both are left to the caller.
FMOD_RESULT OpenSoundNow(SoundImpl* sound)
{
    SystemImpl* s = sound->system;
    detail::FileHooks hooks;
    {
        std::lock_guard<std::recursive_mutex> lock(s->stateLock);
        // The hooks are copied so the file is read without stateLock held, which would stall other
        // calls for as long as the disk takes.
        hooks = s->hooks;
    }
    detail::ByteSource* source = nullptr;
    FMOD_RESULT r = detail::OpenFileSource(hooks, sound->path, sound->fileOffset, sound->fileLength, &source);
    if (r != FMOD_OK)
        return r;
    FMOD_SOUND_TYPE type;
    r = detail::SniffType(*source, type);
    if (r != FMOD_OK)
    {
        detail::DeleteSource(source);
        return r;
    }
    // A hint is binding: data that turns out to be of another known type is refused as well.
    if (type == FMOD_SOUND_TYPE_UNKNOWN || (sound->hint != FMOD_SOUND_TYPE_UNKNOWN && sound->hint != type))
    {
        detail::DeleteSource(source);
        return FMOD_ERR_FORMAT;
    }
    // The source passes to OpenBank or OpenPlain, so it must not be deleted here after this point.
    if (type == FMOD_SOUND_TYPE_FSB)
        return OpenBank(sound, source);
    return OpenPlain(sound, source, type, false, 0, 0);
}

// Sub-sounds go first, each through Destroy and so back into this function. The pointers and the
// count are cleared so the sound does not keep references to freed data.
void FreeSoundData(SoundImpl* sound)
{
    for (int i = 0; i < sound->numSubsounds; ++i)
        Destroy(sound->subsounds[i]);
    detail::Release(sound->subsounds, FMOD_MEMORY_NORMAL);
    sound->subsounds = nullptr;
    sound->numSubsounds = 0;
    detail::Release(sound->pcm, FMOD_MEMORY_SAMPLEDATA);
    sound->pcm = nullptr;
    detail::Release(sound->encoded, FMOD_MEMORY_SAMPLEDATA);
    sound->encoded = nullptr;
    if (StreamState* st = sound->stream)
    {
        detail::DeleteDecoder(st->decoder);
        detail::Release(st->ring, FMOD_MEMORY_STREAM_DECODE);
        detail::Release(st->scratch, FMOD_MEMORY_STREAM_DECODE);
        detail::Delete(st, FMOD_MEMORY_STREAM_DECODE);
        sound->stream = nullptr;
    }
}

// Decodes into the ring until less than a chunk is free, the data ends or an error is stored, and
// returns the frames added. The caller must make sure that only one thread fills a stream at a
// time, since the decoder and scratch are used without st.lock.
uint32_t FillStream(SoundImpl* sound)
{
    StreamState& st = *sound->stream;
    uint32_t added = 0;
    // The limit bounds the time spent on one stream. It also ends the loop when a looping sound
    // yields no frames and would wrap forever.
    for (int rounds = 0; rounds < 64; ++rounds)
    {
        bool seek;
        uint64_t seekFrame, decodeFrame;
        uint32_t space, serial, loopStart, loopEnd;
        bool loop;
        {
            // State is copied under the lock and decoding happens outside it, so whoever reads the
            // ring never waits for the decoder. The results are checked against this copy before
            // they are stored.
            std::lock_guard<std::mutex> lock(st.lock);
            seek = st.seekPending;
            seekFrame = st.seekFrame;
            space = st.capacity - st.count;
            serial = st.serial;
            loop = st.loop;
            loopStart = st.loopStart;
            loopEnd = st.loopEnd;
            decodeFrame = st.decodeFrame;
            // A pending seek is served even at the end of the data, after an error or with a full
            // ring, since it resets all three.
            if (!seek && (st.eof || st.error != FMOD_OK || space < st.chunk))
                break;
        }
        if (seek)
        {
            const FMOD_RESULT r = st.decoder->Seek(seekFrame);
            std::lock_guard<std::mutex> lock(st.lock);
            // If a newer seek to another frame came in during this one, nothing is changed and the
            // next round seeks again.
            if (st.seekPending && st.seekFrame == seekFrame)
            {
                st.readIndex = st.count = 0;
                st.eof = false;
                st.error = r;
                st.decodeFrame = seekFrame;
                st.serialFrame = seekFrame;
                st.consumed = false;
                // Tells a seek apart from ordinary filling: frames decoded under an older serial
                // are thrown away.
                ++st.serial;
                st.seekPending = false;
            }
            continue;
        }
        // Never more than a chunk, which is the size of scratch.
        uint32_t want = std::min(space, st.chunk);
        const bool looping = loop && loopEnd >= loopStart && sound->frames > 0;
        // Stops the read exactly at the loop's end. With loopEnd 999, decodeFrame 900 and a chunk
        // of 256, only 100 frames are read. After a seek past the loop's end nothing is trimmed,
        // and the sound runs to its end before it wraps.
        if (looping && decodeFrame <= loopEnd)
            want = static_cast<uint32_t>(std::min<uint64_t>(want, uint64_t(loopEnd) + 1 - decodeFrame));
        uint32_t got = 0;
        const FMOD_RESULT r = st.decoder->Read(st.scratch, want, &got);
        bool wrap = false;
        {
            std::lock_guard<std::mutex> lock(st.lock);
            if (st.seekPending || st.serial != serial)
                continue; // a seek came in: what was decoded belongs to the old place
            if (r != FMOD_OK)
            {
                st.error = r;
                break;
            }
            for (uint32_t i = 0; i < got; ++i)
            {
                // Wraps around the ring: with capacity 4096, readIndex 4000 and count 90, the
                // first frame goes to 4090 and the seventh to 0.
                const uint32_t at = (st.readIndex + st.count + i) % st.capacity;
                std::memcpy(st.ring + size_t(at) * st.channels, st.scratch + size_t(i) * st.channels,
                            sizeof(float) * st.channels);
            }
            st.count += got;
            st.decodeFrame += got;
            // got == 0 means the decoder has no more data. A looping stream then goes back to
            // loopStart even if the loop's end was never reached, as in a file shorter than its
            // header says.
            if (got == 0 || (looping && st.decodeFrame == uint64_t(loopEnd) + 1))
            {
                if (looping)
                    wrap = true;
                else
                    st.eof = true;
            }
        }
        added += got;
        if (wrap)
        {
            // Only the decoder moves back. The frames already in the ring stay, so the loop's
            // start follows its end without a gap.
            const FMOD_RESULT w = st.decoder->Seek(loopStart);
            std::lock_guard<std::mutex> lock(st.lock);
            // If a seek was requested meanwhile, decodeFrame is left alone, because that seek sets
            // it in the next round.
            if (st.serial == serial && !st.seekPending)
            {
                if (w != FMOD_OK)
                    st.error = w;
                st.decodeFrame = loopStart;
            }
        }
        if (got == 0 && !wrap)
            break;
    }
    return added;
}

// Only records the request; FillStream carries it out later. A second request before that replaces
// the first, so the latest position wins.
void RequestStreamSeek(SoundImpl* sound, uint64_t frame)
{
    {
        std::lock_guard<std::mutex> lock(sound->stream->lock);
        sound->stream->seekPending = true;
        sound->stream->seekFrame = frame;
    }
    // Cuts short the stream thread's wait. If the thread is busy and misses this, it still looks
    // again within about 5 ms.
    sound->system->streamWake.notify_one();
}

// True from the request until FillStream has moved the decoder; until then the ring still holds
// frames from the old position.
bool StreamSeekPending(SoundImpl* sound)
{
    std::lock_guard<std::mutex> lock(sound->stream->lock);
    return sound->stream->seekPending;
}

// Takes effect at FillStream's next round. Frames already in the ring are not changed.
void SetStreamLoop(SoundImpl* sound, bool loop)
{
    std::lock_guard<std::mutex> lock(sound->stream->lock);
    sound->stream->loop = loop;
}

void StartStreamThread(SystemImpl* s)
{
    // The new thread first takes this lock in StreamMain, so it begins once this function returns.
    // A second call while it runs does nothing.
    std::lock_guard<std::mutex> lock(s->streamLock);
    if (s->streamRun)
        return;
    s->streamRun = true;
    s->streamThread = std::thread(StreamMain, s);
}

void StopStreamThread(SystemImpl* s)
{
    {
        std::lock_guard<std::mutex> lock(s->streamLock);
        if (!s->streamRun)
            return;
        s->streamRun = false;
    }
    s->streamWake.notify_all();
    // Joined without streamLock, which the thread needs to wake up and see streamRun cleared;
    // holding it here would deadlock.
    s->streamThread.join();
}

// Does one pass of the stream thread's work on the caller's thread. streamLock keeps it from
// running at the same time as StreamMain, as FillStream requires.
void SystemImpl::ServiceStreams()
{
    std::lock_guard<std::mutex> lock(streamLock);
    for (SoundImpl* sound : streamList)
        FillStream(sound);
}

void StartLoaderThread(SystemImpl* s)
{
    std::lock_guard<std::mutex> lock(s->loadLock);
    if (s->loadRun)
        return;
    // Set before the thread starts, or LoaderMain could find it false and end at once.
    s->loadRun = true;
    s->loadThread = std::thread(LoaderMain, s);
}

void StopLoaderThread(SystemImpl* s)
{
    {
        std::lock_guard<std::mutex> lock(s->loadLock);
        if (!s->loadRun)
            return;
        s->loadRun = false;
    }
    s->loadWake.notify_all();
    // An open in progress is finished first, so this can take as long as one file. The lock is
    // released by now because the loader takes it again after the open.
    s->loadThread.join();
}

FMOD_RESULT System::createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo,
                                Sound** sound)
{
    if (sound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *sound = nullptr;
    if (name_or_data == nullptr || (exinfo != nullptr && exinfo->cbsize != static_cast<int>(sizeof(*exinfo))))
        return FMOD_ERR_INVALID_PARAM;
    // Loop off with loop on, or 2D with 3D, contradict each other and are refused before anything
    // is allocated.
    if (((mode & FMOD_LOOP_OFF) && (mode & FMOD_LOOP_NORMAL)) || ((mode & FMOD_2D) && (mode & FMOD_3D)))
        return FMOD_ERR_MODE;
    SystemImpl* s = SystemImpl::From(this);
    if (!s->initialized)
        return FMOD_ERR_UNINITIALIZED;
    if (const FMOD_RESULT f = Fault(testing::kFaultCreateSound))
        return f;
    SoundImpl* snd = NewSound(s, mode, name_or_data);
    if (snd == nullptr)
        return FMOD_ERR_MEMORY;
    if (exinfo != nullptr)
    {
        snd->fileOffset = exinfo->fileoffset;
        snd->fileLength = exinfo->length;
        snd->hint = exinfo->suggestedsoundtype;
        snd->userData.store(exinfo->userdata);
        snd->defaultFrequency = exinfo->defaultfrequency;
        snd->decodeBufferSize = exinfo->decodebuffersize;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(s->stateLock);
        // Listed before it is opened, so the failure path below has to take it out again.
        s->sounds.push_back(snd);
        if (mode & FMOD_NONBLOCKING)
            snd->pollsNeeded = s->openPolls;
    }
    // A non-blocking open succeeds at once, whatever the file is like. A missing or damaged file
    // shows later, through getOpenState and the result of Ready.
    if (mode & FMOD_NONBLOCKING)
    {
        {
            std::lock_guard<std::mutex> lock(s->loadLock);
            s->loadQueue.push_back(snd);
        }
        s->loadWake.notify_all();
        *sound = snd;
        return FMOD_OK;
    }
    const FMOD_RESULT r = OpenSoundNow(snd);
    if (r != FMOD_OK)
    {
        {
            // A bank can fail after some of its streamed sub-sounds were listed, so those are
            // removed along with the sound. This has to come before Destroy, as the test reads
            // parent and the stream thread would go on filling freed rings.
            std::lock_guard<std::mutex> lock(s->streamLock);
            auto& list = s->streamList;
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [snd](SoundImpl* x) { return x == snd || x->parent == snd; }),
                       list.end());
        }
        Unlist(s, snd);
        Destroy(snd);
        return r;
    }
    // Published last, when the data is complete. The loader does the same for non-blocking sounds.
    snd->openState.store(FMOD_OPENSTATE_READY, std::memory_order_release);
    *sound = snd;
    return FMOD_OK;
}

// Works from the outside in: the loader, the channels, the stream thread and the system's list let
// go of the sound in turn, and only then is it freed. A different order could leave one of them
// using freed memory.
FMOD_RESULT Sound::release()
{
    SoundImpl* snd = SoundImpl::From(this);
    SystemImpl* s = snd->system;
    if (snd->parent != nullptr)
        return FMOD_ERR_SUBSOUND_PARENT; // released with its bank
    // Refused on the mixing thread because the steps below may wait for the loader and take
    // mixLock, which is not recursive.
    if (s->OnMixingThread())
        return FMOD_ERR_CALLBACK_CONTEXT;
    {
        // A queued open is dropped; one in progress is waited for.
        std::unique_lock<std::mutex> lock(s->loadLock);
        auto& queue = s->loadQueue;
        queue.erase(std::remove(queue.begin(), queue.end(), snd), queue.end());
        s->loadIdle.wait(lock, [s, snd] { return s->loading != snd; });
    }
    snd->released = true;
    // Its channels (and its sub-sounds' channels) end.
    while (true)
    {
        int index = -1;
        {
            std::lock_guard<std::recursive_mutex> lock(s->stateLock);
            // The search starts over after each stop, since stateLock is released in between and
            // activeSlots may have changed. Slots already ending are skipped, or the loop would
            // find the same one again.
            for (int a : s->activeSlots)
            {
                const ChannelSlot& slot = s->slots[a];
                if ((slot.state == ChannelSlot::kActive || slot.state == ChannelSlot::kEnded) && !slot.ending &&
                    slot.sound != nullptr && (slot.sound == snd || slot.sound->parent == snd))
                {
                    index = a;
                    break;
                }
            }
        }
        if (index < 0)
            break;
        // Called without stateLock held by this function.
        s->StopSlot(index);
    }
    {
        std::lock_guard<std::mutex> lock(s->streamLock);
        auto& list = s->streamList;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [snd](SoundImpl* x) { return x == snd || x->parent == snd; }),
                   list.end());
    }
    Unlist(s, snd);
    {
        // Dead channels may still hold decoders of this sound's data.
        std::lock_guard<std::mutex> mixing(s->mixLock);
        std::lock_guard<std::recursive_mutex> lock(s->stateLock);
        if (s->slots != nullptr)
            s->CleanDeadSlots();
    }
    Destroy(snd);
    return FMOD_OK;
}

FMOD_RESULT Sound::getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving)
{
    SoundImpl* snd = SoundImpl::From(this);
    if (openstate == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    int state = snd->openState.load(std::memory_order_acquire);
    // The first pollsNeeded calls report loading whatever the real state is: with a value of 2,
    // the third call is the first to tell the truth. Only this function counts polls up.
    if (snd->polls < snd->pollsNeeded)
    {
        ++snd->polls;
        state = FMOD_OPENSTATE_LOADING;
    }
    *openstate = static_cast<FMOD_OPENSTATE>(state);
    // There is no partial progress: 100 when ready, else 0.
    if (percentbuffered != nullptr)
        *percentbuffered = state == FMOD_OPENSTATE_READY ? 100 : 0;
    if (starving != nullptr)
        *starving = false;
    return FMOD_OK;
}

namespace
{
// FMOD_OK when the sound's data can be asked about.
FMOD_RESULT Ready(SoundImpl* snd)
{
    // The acquire pairs with the release store made after opening, so the fields filled in by the
    // loader can be read once this returns FMOD_OK. After a failed open, that open's own error is
    // returned.
    const int state = snd->openState.load(std::memory_order_acquire);
    if (state == FMOD_OPENSTATE_LOADING)
        return FMOD_ERR_NOTREADY;
    if (state == FMOD_OPENSTATE_ERROR)
        return snd->openResult;
    return FMOD_OK;
}

bool ToFrames(const SoundImpl* snd, unsigned int value, FMOD_TIMEUNIT unit, uint32_t& frames)
{
    switch (unit)
    {
        case FMOD_TIMEUNIT_PCM:
            frames = value;
            return true;
        case FMOD_TIMEUNIT_MS:
            // Multiplied in 64 bits: 120000 ms at 48000 Hz is 5760000000 before the division, too
            // large for 32 bits, and gives 5760000 frames. Fractions of a frame and of the
            // frequency are dropped.
            frames = static_cast<uint32_t>(uint64_t(value) * static_cast<uint64_t>(snd->frequency) / 1000);
            return true;
        default:
            return false;
    }
}
} // namespace

FMOD_RESULT Sound::getNumSubSounds(int* numsubsounds)
{
    if (numsubsounds == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *numsubsounds = 0;
    SoundImpl* snd = SoundImpl::From(this);
    // The output is already 0 here, so callers that ignore the error see no sub-sounds.
    if (const FMOD_RESULT r = Ready(snd))
        return r;
    *numsubsounds = snd->numSubsounds;
    return FMOD_OK;
}

FMOD_RESULT Sound::getSubSound(int index, Sound** subsound)
{
    if (subsound == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *subsound = nullptr;
    SoundImpl* snd = SoundImpl::From(this);
    if (const FMOD_RESULT r = Ready(snd))
        return r;
    // Held back until getOpenState has been asked often enough. This call does not count as a poll
    // itself.
    if (snd->polls < snd->pollsNeeded)
        return FMOD_ERR_NOTREADY;
    // An entry that failed to open is still handed out; its own calls then return its error.
    if (index < 0 || index >= snd->numSubsounds)
        return FMOD_ERR_INVALID_SUBSOUND;
    *subsound = snd->subsounds[index];
    return FMOD_OK;
}

FMOD_RESULT Sound::getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype)
{
    if (length == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *length = 0;
    SoundImpl* snd = SoundImpl::From(this);
    if (const FMOD_RESULT r = Ready(snd))
        return r;
    switch (lengthtype)
    {
        case FMOD_TIMEUNIT_PCM:
            *length = snd->frames;
            return FMOD_OK;
        // Uses the sound's frequency, so a default frequency set by the caller changes the result:
        // 66150 frames are 1500 ms at 44100 Hz.
        case FMOD_TIMEUNIT_MS:
            *length = snd->frequency > 0 ? static_cast<unsigned int>(uint64_t(snd->frames) * 1000 /
                                                                     static_cast<uint64_t>(snd->frequency))
                                         : 0;
            return FMOD_OK;
        // Counts in the source's sample size, not that of the float data in memory: 1000 stereo
        // frames of 16 bits are 4000 bytes.
        case FMOD_TIMEUNIT_PCMBYTES:
            *length = snd->frames * static_cast<unsigned int>(snd->channels * snd->bits / 8);
            return FMOD_OK;
        // Differs from PCM bytes only for a compressed sound, where it is the size of the encoded
        // data kept in memory.
        case FMOD_TIMEUNIT_RAWBYTES:
            *length = snd->kind == SoundKind::kCompressed ? snd->encodedSize
                                                          : snd->frames * static_cast<unsigned int>(snd->channels * snd->bits / 8);
            return FMOD_OK;
        default:
            return FMOD_ERR_INVALID_PARAM;
    }
}

FMOD_RESULT Sound::setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend,
                                 FMOD_TIMEUNIT loopendtype)
{
    SoundImpl* snd = SoundImpl::From(this);
    if (const FMOD_RESULT r = Ready(snd))
        return r;
    if (snd->kind == SoundKind::kBank)
        return FMOD_ERR_NOT_PLAYABLE;
    uint32_t start, end;
    if (!ToFrames(snd, loopstart, loopstarttype, start) || !ToFrames(snd, loopend, loopendtype, end))
        return FMOD_ERR_INVALID_PARAM;
    // The end is inclusive, so end == frames is one too far: 1000 frames allow at most 999. Start
    // may equal end, which loops a single frame.
    if (start > end || end >= snd->frames)
        return FMOD_ERR_LOOP_POINTS;
    std::lock_guard<std::recursive_mutex> lock(snd->system->stateLock);
    snd->loopStart = start;
    snd->loopEnd = end;
    if (snd->stream != nullptr)
    {
        // Taken inside stateLock. Both ends change under the stream's lock, so FillStream cannot
        // copy a new start with an old end.
        std::lock_guard<std::mutex> streamLock(snd->stream->lock);
        snd->stream->loopStart = start;
        snd->stream->loopEnd = end;
    }
    return FMOD_OK;
}

FMOD_RESULT Sound::getLoopPoints(unsigned int* loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int* loopend,
                                 FMOD_TIMEUNIT loopendtype)
{
    SoundImpl* snd = SoundImpl::From(this);
    if (const FMOD_RESULT r = Ready(snd))
        return r;
    // Covers both reads, so a setLoopPoints on another thread cannot give a start and an end from
    // different calls.
    std::lock_guard<std::recursive_mutex> lock(snd->system->stateLock);
    auto convert = [snd](uint32_t frames, FMOD_TIMEUNIT unit, unsigned int* out) {
        // A null output is skipped before its unit is looked at, so a caller can ask for one end
        // alone.
        if (out == nullptr)
            return true;
        if (unit == FMOD_TIMEUNIT_PCM)
            *out = frames;
        else if (unit == FMOD_TIMEUNIT_MS)
            *out = snd->frequency > 0 ? static_cast<unsigned int>(uint64_t(frames) * 1000 /
                                                                  static_cast<uint64_t>(snd->frequency))
                                      : 0;
        else
            return false;
        return true;
    };
    if (!convert(snd->loopStart, loopstarttype, loopstart) || !convert(snd->loopEnd, loopendtype, loopend))
        return FMOD_ERR_INVALID_PARAM;
    return FMOD_OK;
}

FMOD_RESULT Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits)
{
    SoundImpl* snd = SoundImpl::From(this);
    if (const FMOD_RESULT r = Ready(snd))
        return r;
    // For a compressed or streamed sound these describe the source, not how the data is held in
    // memory.
    if (type != nullptr)
        *type = snd->type;
    if (format != nullptr)
        *format = snd->format;
    if (channels != nullptr)
        *channels = snd->channels;
    if (bits != nullptr)
        *bits = snd->bits;
    return FMOD_OK;
}

FMOD_RESULT Sound::getDefaults(float* frequency, int* priority)
{
    SoundImpl* snd = SoundImpl::From(this);
    if (const FMOD_RESULT r = Ready(snd))
        return r;
    if (frequency != nullptr)
        *frequency = snd->frequency;
    if (priority != nullptr)
        *priority = 128;
    return FMOD_OK;
}

FMOD_RESULT Sound::setUserData(void* userdata)
{
    // Needs no Ready check: the field is atomic and can be set or read while the sound is still
    // loading.
    SoundImpl::From(this)->userData.store(userdata, std::memory_order_release);
    return FMOD_OK;
}

FMOD_RESULT Sound::getUserData(void** userdata)
{
    if (userdata == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    *userdata = SoundImpl::From(this)->userData.load(std::memory_order_acquire);
    return FMOD_OK;
}
} // namespace FMOD
