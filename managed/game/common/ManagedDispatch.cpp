/*
 * Finds the override of a base method on the object's own class, invokes it, and raises again any
 * managed exception the call captured.
 */
#include "managed/game/common/ManagedDispatch.h"

#include "managed/engine-api/Objects.h"

namespace Game
{
ambrel::Object* CallVirtual(ambrel::Object* self, const ambrel::Method* base, void** args)
{
    if (self == nullptr || base == nullptr)
        VeltoEngine::RaiseNullReference();
    const ambrel::Method* m = ambrel::GetVirtualMethod(self->klass, base);
    // A method without an invoker cannot be run, so it raises like a null object.
    if (m == nullptr || m->invoker == nullptr)
        VeltoEngine::RaiseNullReference();
    ambrel::Object* exception = nullptr;
    ambrel::Object* result = ambrel::Invoke(m, self, args, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
    return result;
}
} // namespace Game
