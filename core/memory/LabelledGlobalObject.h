#pragma once
// Globals created on the engine heap under their own memory label: by the
// start-up table (or at once), destroyed by the shutdown pass.
#include "core/memory/MemoryLabels.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

class Mutex;

enum LabelledGlobalCreation : int
{
    // Created when the global is constructed (static initialization).
    kLabelledGlobalCreateNow = 0,
    // Created by a start-up entry, unless it exists already.
    kLabelledGlobalCreateAtStartup = 1,
    // Created by its owner on first use (GetOrCreate); only destroyed by the
    // shutdown pass.
    kLabelledGlobalCreateOnFirstUse = 2,
};

class LabelledGlobalObjectBase
{
public:
    enum : int
    {
        kNameCapacity = 32,
    };
    typedef void (*ConstructFunc)(void* memory);
    typedef void (*DestructFunc)(void* object);

    LabelledGlobalObjectBase(const char* name, const char* areaName, MemoryLabel label, int32_t alignment, size_t size,
                             ConstructFunc construct, DestructFunc destruct, int creation, int32_t order, Mutex* guard);
    LabelledGlobalObjectBase(const LabelledGlobalObjectBase&) = delete;
    LabelledGlobalObjectBase& operator=(const LabelledGlobalObjectBase&) = delete;

    void* GetRaw() const { return m_Object.load(std::memory_order_acquire); }
    // Allocates and constructs the object unless it exists; returns it.
    void* CreateRaw();
    // Destructs and frees the object and clears the pointer (nothing if absent).
    void Destroy();

    const char* GetName() const { return m_Name; }
    const char* GetAreaName() const { return m_AreaName; }
    MemoryLabel GetLabel() const { return m_Label; }
    int32_t GetAlignment() const { return m_Alignment; }

private:
    static void StartupCreate(void* self);
    static void ShutdownDestroy(void* self);

    std::atomic<void*> m_Object;
    MemoryLabel m_Label;
    int32_t m_Alignment;
    char m_Name[kNameCapacity];
    char m_AreaName[kNameCapacity];
    size_t m_Size;
    ConstructFunc m_Construct;
    DestructFunc m_Destruct;
    // Held while the object is created or destroyed, for globals that other
    // threads read under the same mutex.
    Mutex* m_Guard;
};

template <typename T> class LabelledGlobalObject : public LabelledGlobalObjectBase
{
public:
    LabelledGlobalObject(const char* name, const char* areaName, MemoryLabel label, int32_t alignment, int creation,
                         int32_t order, Mutex* guard = nullptr)
        : LabelledGlobalObjectBase(name, areaName, label,
                                   alignment < static_cast<int32_t>(alignof(T)) ? static_cast<int32_t>(alignof(T))
                                                                                : alignment,
                                   sizeof(T), &Construct, &Destruct, creation, order, guard)
    {
    }

    T* Get() const { return static_cast<T*>(GetRaw()); }
    T* GetOrCreate() { return static_cast<T*>(CreateRaw()); }

private:
    static void Construct(void* memory) { new (memory) T(); }
    static void Destruct(void* object) { static_cast<T*>(object)->~T(); }
};
