#include "Runtime/Mono/ScriptingBinding.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingLookup.h"

namespace
{
ScriptingClassPtr ElementClassFor(ClassID classID)
{
    if (ScriptingClassPtr klass = GetScriptingClassForClassID(classID))
        return klass;
    // Without a mapped class the array still has a type.
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    if (common && common->veltoEngineObject)
        return common->veltoEngineObject;
    return GetScriptingClassFromImage(GetCorlibImage(), "System", "Object");
}

template <class Resolve>
ScriptingArrayPtr FillObjectArray(ClassID classID, int count, Resolve resolve)
{
    if (count < 0)
        count = 0;
    ScriptingArrayPtr array = NewScriptingArray(ElementClassFor(classID), sizeof(ScriptingObjectPtr), count);
    if (array == nullptr)
        return nullptr;
    for (int i = 0; i < count; ++i)
        SetScriptingArrayElement(array, i, GetOrCreateScriptingObject(resolve(i)));
    return array;
}
} // namespace

ScriptingArrayPtr CreateScriptingArrayOfObjects(ClassID elementClassID, Object* const* objects, int count)
{
    return FillObjectArray(elementClassID, count, [objects](int i) { return objects[i]; });
}

ScriptingArrayPtr CreateScriptingArrayOfInstanceIDs(ClassID elementClassID, const InstanceID* ids, int count)
{
    return FillObjectArray(elementClassID, count, [ids](int i) { return InstanceIDToObject(ids[i]); });
}

// Its own frame must stay on the allocation's stack: not inlined, and the
// allocation not made a tail call (which would take the frame away).
#if defined(__clang__)
__attribute__((noinline, disable_tail_calls))
#else
__attribute__((noinline, optimize("no-optimize-sibling-calls")))
#endif
void* AllocateFinalizedNative(size_t size)
{
    return ::operator new(size);
}
