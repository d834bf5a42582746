/*
 * Resumes or abandons a waiting coroutine: InvokeCoroutine calls completion and then cleanup,
 * CleanupCoroutine cleanup alone, and both null the completion pointer, so later calls return
 * early.
 */
#include "Runtime/objects/AsyncOperation.h"

#include "Runtime/objects/BaseObject.h"

void AsyncOperation::Release()
{
    // fetch_sub returns the count before subtracting, so 1 means this was the last reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        delete this;
}

void AsyncOperation::SetCoroutineCallback(CompletionCallback completion, Object* owner, void* userData,
                                          CleanupCallback cleanup)
{
    // Held as an ID because a pointer would dangle once the owner is destroyed.
    m_Owner = owner != nullptr ? owner->GetInstanceID() : 0;
    m_CompletionCallback = completion;
    m_CleanupCallback = cleanup;
    m_UserData = userData;
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_CompletionCallback == nullptr)
        return;
    // The behaviour may have been destroyed while it waited.
    if (Object* owner = InstanceIDToObject(m_Owner))
        m_CompletionCallback(owner, m_UserData);
    // Outside the owner check, so the user data gets its cleanup even when the owner is gone.
    if (m_CleanupCallback != nullptr)
        m_CleanupCallback(m_UserData);
    m_CompletionCallback = nullptr;
}

void AsyncOperation::CleanupCoroutine()
{
    if (m_CompletionCallback == nullptr)
        return;
    if (m_CleanupCallback != nullptr)
        m_CleanupCallback(m_UserData);
    m_CompletionCallback = nullptr;
}
