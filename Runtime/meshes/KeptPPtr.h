#pragma once
// The renderers' kept references (a skinned renderer's bones, a sprite
// renderer's sprite).
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/PPtr.h"

#include <cstdint>

// What a reference last led to, kept while the reference names the same ID
// and no object has left the instance-ID map since: for references read
// several times a frame, where the map's lookup is the cost. Only a live
// object is kept: one that appears later is looked up again.
template <class T> struct KeptPPtr
{
    T* object = nullptr;
    InstanceID id = 0;
    uint64_t removals = 0;

    T* Resolve(const PPtr<T>& reference, uint64_t removalsNow = Object::GetInstanceIDMapRemovalCount())
    {
        const InstanceID now = reference.GetInstanceID();
        if (object != nullptr && id == now && removals == removalsNow)
            return object;
        object = reference.Get();
        id = now;
        removals = removalsNow;
        return object;
    }
};
