#pragma once
// A recursive mutex and its scoped lock.
#include <pthread.h>

class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    // Whether the lock was taken without waiting.
    bool TryLock();

private:
    pthread_mutex_t m_Mutex;
};

class MutexAutoLock
{
public:
    explicit MutexAutoLock(Mutex& mutex) : m_Mutex(&mutex) { m_Mutex->Lock(); }
    ~MutexAutoLock() { m_Mutex->Unlock(); }
    MutexAutoLock(const MutexAutoLock&) = delete;
    MutexAutoLock& operator=(const MutexAutoLock&) = delete;

private:
    Mutex* m_Mutex;
};
