/*
 * Keeps a fixed table indexed by binding kind, each slot pairing a class ID with a binding
 * pointer; an empty slot and an out-of-range kind both read back as null and kClassObject.
 */
#include "Runtime/Mono/AnimationBindingRegistry.h"

namespace
{
constexpr int kBindingKindCount = 64;

struct Entry
{
    ClassID classID = kClassObject;
    IAnimationBinding* binding = nullptr;
};
Entry gBindings[kBindingKindCount];

bool ValidKind(int kind)
{
    return kind >= 0 && kind < kBindingKindCount;
}
} // namespace

void RegisterIAnimationBinding(ClassID classID, int bindingKind, IAnimationBinding* binding)
{
    // A second registration of a kind replaces the first. The table never deletes a binding, so
    // the object must outlive its entry.
    if (ValidKind(bindingKind))
        gBindings[bindingKind] = Entry{classID, binding};
}

void UnregisterIAnimationBinding(int bindingKind)
{
    if (ValidKind(bindingKind))
        gBindings[bindingKind] = Entry();
}

IAnimationBinding* GetIAnimationBinding(int bindingKind)
{
    return ValidKind(bindingKind) ? gBindings[bindingKind].binding : nullptr;
}

ClassID GetIAnimationBindingClassID(int bindingKind)
{
    return ValidKind(bindingKind) ? gBindings[bindingKind].classID : kClassObject;
}
