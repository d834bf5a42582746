#include "managed/game/common/ManagedDispatch.h"

#include "managed/engine-api/Objects.h"

namespace Game
{
const ambrel::Method* DeclaredMethodOf(const ambrel::Class* klass, const char* name, size_t parameterCount)
{
    if (klass == nullptr)
        return nullptr;
    for (const ambrel::Method* m : klass->methods)
        if (m->name == name && m->params.size() == parameterCount)
            return m;
    return nullptr;
}

ambrel::Object* CallVirtual(ambrel::Object* self, const ambrel::Method* base, void** args)
{
    if (self == nullptr || base == nullptr)
        VeltoEngine::RaiseNullReference();
    const ambrel::Method* m = ambrel::GetVirtualMethod(self->klass, base);
    if (m == nullptr || m->invoker == nullptr)
        VeltoEngine::RaiseNullReference();
    ambrel::Object* exception = nullptr;
    ambrel::Object* result = ambrel::Invoke(m, self, args, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
    return result;
}
} // namespace Game
