/*
 * Keeps two managed float arrays, one for script filters and one for PCM reading, and attaches
 * sound threads to the managed domain. Allocate sizes the filter array from the running sound
 * system and pins down both arrays' lifetime with GC handles; the getters lend a kept array when
 * its length fits and otherwise make a fresh one. Changes to the arrays happen under the filter
 * lock and then the PCM lock. A separate atomic pointer publishes the running instance, so that
 * reading it needs no lock.
 */
#include "Runtime/Audio/AudioScriptBufferManager.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "core/base/CurrentThread.h"

#include <algorithm>
#include <atomic>

namespace
{
// Only a published address, not an owner. The release store pairs with the acquire load, so a
// thread that reads the pointer also sees the writes made to the object before it was set.
std::atomic<AudioScriptBufferManager*> gRunningBuffers{nullptr};
}

AudioScriptBufferManager* GetRunningAudioScriptBufferManager()
{
    return gRunningBuffers.load(std::memory_order_acquire);
}

void SetRunningAudioScriptBufferManager(AudioScriptBufferManager* buffers)
{
    gRunningBuffers.store(buffers, std::memory_order_release);
}

AudioScriptBufferManager* GetAudioScriptBufferManager()
{
    AudioManager* manager = GetAudioManagerPointer();
    return manager != nullptr ? manager->GetScriptBufferManager() : nullptr;
}

void ReallocateAudioScriptBuffers()
{
    if (AudioScriptBufferManager* buffers = GetAudioScriptBufferManager())
        buffers->Reallocate();
}

AudioScriptBufferManager::AudioScriptBufferManager()
{
    Allocate();
}

AudioScriptBufferManager::~AudioScriptBufferManager()
{
    // Calls FreeLocked directly, because Free returns early without a manager or with audio
    // disabled and the handles would then stay allocated.
    MutexAutoLock filterLock(m_FilterLock);
    MutexAutoLock pcmLock(m_PCMLock);
    FreeLocked();
}

ScriptingArrayPtr AudioScriptBufferManager::NewFloatArray(int length)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common == nullptr || common->systemSingle == nullptr || GetScriptingDomain() == nullptr)
        return nullptr;
    return NewScriptingArray(common->systemSingle, sizeof(float), length);
}

void AudioScriptBufferManager::Allocate()
{
    AudioManager* manager = GetAudioManagerPointer();
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    // Both locks are taken in this order here, in Free and in the destructor. Taking them the
    // other way round anywhere could deadlock two threads.
    MutexAutoLock filterLock(m_FilterLock);
    MutexAutoLock pcmLock(m_PCMLock);
    FMOD::System* system = manager->GetFMODSystem();
    if (system == nullptr)
        return;
    unsigned int bufferLength = 0;
    int buffers = 0;
    system->getDSPBufferSize(&bufferLength, &buffers);
    int outputChannels = 0;
    int maxInputChannels = 0;
    system->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr, nullptr);
    // Stored before the null test, so without a domain AttachThread finds null and does nothing.
    m_Domain = GetScriptingDomain();
    if (m_Domain == nullptr)
        return;
    // Allocated again only after Free: a handle is never overwritten.
    FreeLocked();
    m_PCMArray = NewFloatArray(kPCMArrayLength);
    // The collector does not know about the member pointer; the handle is what keeps the array
    // alive.
    if (m_PCMArray != nullptr)
        m_PCMArrayHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(m_PCMArray));
    // Room for one mixer block at the wider of the two channel counts: 1024 frames with 2 outputs
    // and 6 inputs give 6144 floats.
    m_FilterArray = NewFloatArray(int(bufferLength) * std::max(outputChannels, maxInputChannels));
    if (m_FilterArray != nullptr)
        m_FilterArrayHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(m_FilterArray));
}

// The caller holds both locks. Clearing each handle to 0 lets this run again with nothing left to
// free.
void AudioScriptBufferManager::FreeLocked()
{
    if (m_PCMArrayHandle != 0)
        ScriptingGCHandleFree(m_PCMArrayHandle);
    m_PCMArrayHandle = 0;
    m_PCMArray = nullptr;
    if (m_FilterArrayHandle != 0)
        ScriptingGCHandleFree(m_FilterArrayHandle);
    m_FilterArrayHandle = 0;
    m_FilterArray = nullptr;
}

void AudioScriptBufferManager::Free()
{
    AudioManager* manager = GetAudioManagerPointer();
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    // A filter callback may be reading the array on the mixer thread.
    MutexAutoLock filterLock(m_FilterLock);
    MutexAutoLock pcmLock(m_PCMLock);
    FreeLocked();
}

void AudioScriptBufferManager::Reallocate()
{
    // The locks are dropped between the two calls. A callback that gets in between finds no kept
    // array and receives a new one from GetFilterArray.
    Free();
    Allocate();
}

ScriptingArrayPtr AudioScriptBufferManager::GetFilterArray(int length)
{
    // The length must match exactly: a kept array of 2048 is not lent for a request of 1024. A new
    // array has no GC handle, so the caller has to keep it reachable, and it is null without a
    // managed domain.
    if (m_FilterArray != nullptr && GetScriptingArrayLength(m_FilterArray) == length)
        return m_FilterArray;
    return NewFloatArray(length);
}

ScriptingArrayPtr AudioScriptBufferManager::GetPCMArray(int length)
{
    if (m_PCMArray != nullptr && GetScriptingArrayLength(m_PCMArray) == length)
        return m_PCMArray;
    return NewFloatArray(length);
}

ScriptingArrayPtr AudioScriptBufferManager::GetKeptFilterArray() const
{
    return m_FilterArray;
}

ScriptingArrayPtr AudioScriptBufferManager::GetKeptPCMArray() const
{
    return m_PCMArray;
}

void AudioScriptBufferManager::AttachThread()
{
    if (IsMainThread() || m_Domain == nullptr)
        return;
    // A thread attached by someone else stays as it is.
    if (GetCurrentScriptingThread() != nullptr)
        return;
    // There is one slot for the attached thread, hence the filter lock from attach to detach. It
    // is filled only when this call attached, so DetachThread leaves other threads' attachments
    // alone.
    m_AttachedThread = ScriptingThreadAttach(m_Domain);
}

void AudioScriptBufferManager::DetachThread()
{
    // The sound system's threads end without telling us: each callback gives
    // its attach back, so no thread record outlives its thread.
    if (m_AttachedThread == nullptr)
        return;
    ScriptingThreadDetach(m_AttachedThread);
    m_AttachedThread = nullptr;
}
