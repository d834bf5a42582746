/*
 * Keeps a POSIX semaphore behind a created flag, so a repeated Create or Release does nothing and
 * WaitForSignal or Signal without a live semaphore returns at once.
 */
#include "core/threads/Semaphore.h"

#include <cerrno>

void PlatformSemaphore::Create()
{
    if (m_Created)
        return;
    sem_init(&m_Semaphore, 0, 0);
    m_Created = true;
}

void PlatformSemaphore::Release()
{
    if (!m_Created)
        return;
    sem_destroy(&m_Semaphore);
    m_Created = false;
}

void PlatformSemaphore::Reset()
{
    Release();
    Create();
}

void PlatformSemaphore::WaitForSignal()
{
    if (!m_Created)
        return;
    while (sem_wait(&m_Semaphore) != 0 && errno == EINTR)
    {
    }
}

void PlatformSemaphore::Signal()
{
    if (m_Created)
        sem_post(&m_Semaphore);
}
