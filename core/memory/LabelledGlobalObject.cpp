/*
 * Creates a global object on the labelled heap and publishes it through an atomic pointer. The
 * constructor copies the names and registers a shutdown entry, and the object is made at once, by
 * the start-up table or by the first caller of CreateRaw. Creation and destruction run under the
 * optional guard mutex; without one, a compare-exchange decides which of two racing creators
 * publishes.
 */
#include "core/memory/LabelledGlobalObject.h"

#include "core/base/Mutex.h"
#include "core/log/StartupShutdown.h"
#include "core/memory/MemoryManager.h"

#include <cstring>

namespace
{
void CopyName(char (&dest)[LabelledGlobalObjectBase::kNameCapacity], const char* source)
{
    // Copies at most 31 characters, leaving a byte for the terminator; a null source gives an
    // empty name.
    const size_t length = source ? strnlen(source, LabelledGlobalObjectBase::kNameCapacity - 1) : 0;
    if (length > 0)
        std::memcpy(dest, source, length);
    dest[length] = '\0';
}

class GuardScope
{
public:
    explicit GuardScope(Mutex* mutex) : m_Mutex(mutex)
    {
        if (m_Mutex)
            m_Mutex->Lock();
    }
    ~GuardScope()
    {
        if (m_Mutex)
            m_Mutex->Unlock();
    }
    GuardScope(const GuardScope&) = delete;
    GuardScope& operator=(const GuardScope&) = delete;

private:
    Mutex* m_Mutex;
};
} // namespace

LabelledGlobalObjectBase::LabelledGlobalObjectBase(const char* name, const char* areaName, MemoryLabel label,
                                                   int32_t alignment, size_t size, ConstructFunc construct,
                                                   DestructFunc destruct, int creation, int32_t order, Mutex* guard)
    : m_Object(nullptr), m_Label(label), m_Alignment(alignment < 16 ? 16 : alignment), m_Name{}, m_AreaName{},
      m_Size(size), m_Construct(construct), m_Destruct(destruct), m_Guard(guard)
{
    CopyName(m_Name, name);
    CopyName(m_AreaName, areaName);
    if (creation == kLabelledGlobalCreateNow)
        CreateRaw();
    // Registered in every mode, as the shutdown entry destroys the object however it came to
    // exist.
    AddStartupShutdownEntry(creation == kLabelledGlobalCreateAtStartup ? &StartupCreate : nullptr, &ShutdownDestroy,
                            order, this);
}

void* LabelledGlobalObjectBase::CreateRaw()
{
    if (void* existing = GetRaw())
        return existing;
    GuardScope lock(m_Guard);
    // Another thread may have created the object between the first check and the lock.
    if (void* existing = m_Object.load(std::memory_order_acquire))
        return existing;
    void* memory = AllocateWithLabel(m_Size, m_Label, 0, m_Alignment, "", __LINE__);
    if (memory == nullptr)
        return nullptr;
    m_Construct(memory);
    // Without a guard two first users may race: the loser drops its copy.
    void* expected = nullptr;
    // On failure the exchange writes the winner's pointer into expected, which is what the loser
    // returns.
    if (!m_Object.compare_exchange_strong(expected, memory, std::memory_order_acq_rel))
    {
        m_Destruct(memory);
        FreeWithLabel(memory, m_Label);
        return expected;
    }
    return memory;
}

void LabelledGlobalObjectBase::Destroy()
{
    GuardScope lock(m_Guard);
    // The exchange hands the pointer to one caller, so a repeated or concurrent Destroy finds null
    // and returns.
    void* object = m_Object.exchange(nullptr, std::memory_order_acq_rel);
    if (object == nullptr)
        return;
    m_Destruct(object);
    FreeWithLabel(object, m_Label);
}

void LabelledGlobalObjectBase::StartupCreate(void* self)
{
    static_cast<LabelledGlobalObjectBase*>(self)->CreateRaw();
}

void LabelledGlobalObjectBase::ShutdownDestroy(void* self)
{
    static_cast<LabelledGlobalObjectBase*>(self)->Destroy();
}
