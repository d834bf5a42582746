#pragma once
// A persistent pointer: a reference by instance ID that dereferences to the
// live object, loading it from its file when needed.
#include "Runtime/objects/BaseObject.h"

template <class T> class PPtr
{
public:
    PPtr() = default;
    PPtr(const T* object) : m_InstanceID(object ? object->GetInstanceID() : 0) {}
    static PPtr FromInstanceID(InstanceID id)
    {
        PPtr p;
        p.m_InstanceID = id;
        return p;
    }

    InstanceID GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }
    bool IsNull() const { return m_InstanceID == 0; }

    // Null for ID 0, a missing object or an object of another class.
    T* Get() const { return dynamic_instanceid_cast<T>(InstanceIDToObject(m_InstanceID)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    operator T*() const { return Get(); }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }

private:
    InstanceID m_InstanceID = 0;
};
