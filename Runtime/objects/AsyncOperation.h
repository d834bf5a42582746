#pragma once
// Progress and completion of background work, reference counted and shared
// by the thread that performs it and the main thread that integrates it. A
// waiting coroutine is resumed through the completion callback.
#include "Runtime/objects/ObjectDefines.h"

#include <atomic>
#include <cstdint>

class Object;

class AsyncOperation
{
public:
    typedef void (*CompletionCallback)(Object* owner, void* userData);
    typedef void (*CleanupCallback)(void* userData);

    AsyncOperation() = default;
    virtual ~AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int priority) { (void)priority; }
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool allow) { (void)allow; }

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    // The last release deletes the operation, on whichever thread makes it.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_seq_cst); }

    // Null owner -> 0. All null clears the callbacks.
    void SetCoroutineCallback(CompletionCallback completion, Object* owner, void* userData, CleanupCallback cleanup);
    bool HasCoroutineCallback() const { return m_CompletionCallback != nullptr; }
    // The user data of the pending coroutine callback (null without one).
    void* GetCoroutineUserData() const { return m_CompletionCallback != nullptr ? m_UserData : nullptr; }
    void InvokeCoroutine();
    void CleanupCoroutine();

private:
    std::atomic<int32_t> m_RefCount{1};
    CompletionCallback m_CompletionCallback = nullptr;
    CleanupCallback m_CleanupCallback = nullptr;
    void* m_UserData = nullptr;
    InstanceID m_Owner = 0;
};

enum PreloadOperationState : int32_t
{
    kPreloadQueued = 0,     // queued, or being performed
    kPreloadPerformed = 1,  // the loading-thread half is finished
    kPreloadIntegrated = 2, // done
};

// An operation whose first half runs on the loading thread. State, priority
// and progress are written by one thread and polled by the other, so they are
// atomics; the state is published with release order after everything the
// writing half produced.
class PreloadManagerOperation : public AsyncOperation
{
public:
    bool IsDone() override { return GetState() == kPreloadIntegrated; }
    float GetProgress() override { return m_Progress.load(std::memory_order_relaxed); }
    int GetPriority() override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // Loading thread.
    virtual void Perform() = 0;
    // Main thread; asked even while Perform runs.
    virtual bool IsReadyForIntegration(int remainingMilliseconds)
    {
        (void)remainingMilliseconds;
        return true;
    }
    virtual void IntegrateMainThread() {}
    virtual bool MustCompleteNextFrame() { return false; }
    // False keeps the loading thread waiting after Perform until this
    // operation has been integrated.
    virtual bool CanProceedWithoutIntegration() { return true; }

    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    void SetState(int32_t state) { m_State.store(state, std::memory_order_seq_cst); }
    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }
    // Where the persistent manager writes progress while loading.
    std::atomic<float>* GetProgressTarget() { return &m_Progress; }

private:
    std::atomic<int32_t> m_State{kPreloadQueued};
    std::atomic<int32_t> m_Priority{0};
    std::atomic<float> m_Progress{0.0f};
};
