#pragma once
// The managed sample arrays that script filters (and the PCM reader of
// script-filled clips) hand to scripts, the domain the sound system's threads
// attach to, and the locks around them. The filter lock is held for a whole
// filter callback and around every change of the arrays, so a running
// callback never sees an array freed or replaced.
#include "core/base/Mutex.h"
#include "Runtime/objects/ScriptingTypes.h"

class AudioScriptBufferManager
{
public:
    enum
    {
        kPCMArrayLength = 4096
    };

    AudioScriptBufferManager();
    ~AudioScriptBufferManager();
    AudioScriptBufferManager(const AudioScriptBufferManager&) = delete;
    AudioScriptBufferManager& operator=(const AudioScriptBufferManager&) = delete;

    // Sized from the running sound system; nothing without one, with audio
    // disabled or without a managed domain.
    void Allocate();
    void Free();
    void Reallocate();

    // The kept array when its length is exactly `length`, else a new array of
    // that length for this call only.
    ScriptingArrayPtr GetFilterArray(int length);
    ScriptingArrayPtr GetPCMArray(int length);
    // The kept arrays as they are (null when none).
    ScriptingArrayPtr GetKeptFilterArray() const;
    ScriptingArrayPtr GetKeptPCMArray() const;

    // Attaches the calling thread to the managed domain unless it is the main thread.
    void AttachThread();
    // Undoes the last AttachThread that attached; under the filter lock, as
    // the attach was.
    void DetachThread();

    Mutex& GetFilterLock() { return m_FilterLock; }
    Mutex& GetPCMLock() { return m_PCMLock; }

private:
    void FreeLocked();
    static ScriptingArrayPtr NewFloatArray(int length);

    ScriptingGCHandle m_PCMArrayHandle = 0;
    ScriptingArrayPtr m_PCMArray = nullptr;
    ScriptingGCHandle m_FilterArrayHandle = 0;
    ScriptingArrayPtr m_FilterArray = nullptr;
    ScriptingDomainPtr m_Domain = nullptr;
    ScriptingThreadPtr m_AttachedThread = nullptr;
    Mutex m_FilterLock;
    Mutex m_PCMLock;
};

// The audio manager's instance, created on first use (null without a manager).
AudioScriptBufferManager* GetAudioScriptBufferManager();
// The instance as the mixer thread sees it: set while the manager has one.
AudioScriptBufferManager* GetRunningAudioScriptBufferManager();
void SetRunningAudioScriptBufferManager(AudioScriptBufferManager* buffers);
// Creates the instance when missing, then reallocates its arrays: the
// engine-wide script-buffer callback the manager registers.
void ReallocateAudioScriptBuffers();
