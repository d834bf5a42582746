/*
 * Finds and calls the message methods of state-machine behaviours for animation code that knows a
 * behaviour only as an opaque pointer. ResolveEnabledBehaviour turns an instance ID into that
 * pointer; FindMethod and Invoke cast it back, so they must be given a pointer that came from
 * there. The method is looked up by name on each call, and nothing is kept between calls. Invoke
 * chooses the argument layout from the message name and converts the native state record to the
 * managed layout before it calls the script.
 */
#include "Runtime/animation/StateMachineBehaviourScripts.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/animation/AnimationPlayables.h"
#include "Runtime/animation/kinetra/StateMachineMessages.h"

#include <cstring>

namespace
{
ScriptingClassPtr StateMachineBehaviourClass()
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return common ? common->stateMachineBehaviour : nullptr;
}

// The behaviour's own method of the name (the base's never count).
ScriptingMethodPtr FindBehaviourMethod(MonoBehaviour& behaviour, const char* name)
{
    ScriptingClassPtr klass = behaviour.GetScriptClass();
    ScriptingClassPtr base = StateMachineBehaviourClass();
    // With no base class the search would have no lower limit, so a missing base counts as "method
    // not found", just like a missing script class.
    if (klass == nullptr || base == nullptr || name == nullptr)
        return nullptr;
    return FindScriptingMethodBelow(name, klass, base);
}

// The state information as managed code lays it out: the loop flag is a
// four-byte word, so the native record (a bool and its padding) is not
// handed over as it is.
struct ManagedStateInfo
{
    uint32_t nameHash;
    uint32_t pathHash;
    uint32_t fullPathHash;
    float normalizedTime;
    float length;
    float speed;
    float speedMultiplier;
    uint32_t tagHash;
    int32_t loop;
};
// Nine fields of four bytes give 9 × 4 = 36, which proves that there is no padding.
static_assert(sizeof(ManagedStateInfo) == 36);

ManagedStateInfo ToManaged(const AnimatorStateInfoRecord& r)
{
    return ManagedStateInfo{r.m_NameHash, r.m_PathHash, r.m_FullPathHash, r.m_NormalizedTime, r.m_Length,
                            r.m_Speed,    r.m_SpeedMultiplier, r.m_TagHash, r.m_Loop ? 1 : 0};
}

bool IsStateMachineMessage(const char* name)
{
    // Only the 14 characters of the prefix are compared: "OnStateMachineEnter" matches, while
    // "OnStateEnter" already differs at the eighth character.
    return std::strncmp(name, "OnStateMachine", 14) == 0;
}

class ScriptStateMachineBehaviours final : public kinetra::IStateMachineBehaviourScripts
{
public:
    void* ResolveEnabledBehaviour(int32_t reference) override
    {
        // A null object and an object of another class both come out of the cast as null.
        MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(Object::IDToPointer(reference));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr || !behaviour->GetEnabled())
            return nullptr;
        return behaviour;
    }

    int32_t FindMethod(void* behaviour, const char* method) override
    {
        ScriptingMethodPtr m = FindBehaviourMethod(*static_cast<MonoBehaviour*>(behaviour), method);
        // -1 means no such method, which keeps it apart from 0, a method without parameters.
        return m ? ScriptingMethodGetParamCount(m) : -1;
    }

    bool Invoke(void* target, const char* method, const void* const* arguments, int32_t argumentCount) override
    {
        MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(target);
        ScriptingMethodPtr m = FindBehaviourMethod(behaviour, method);
        if (m == nullptr || arguments == nullptr)
            return false;
        ScriptingInvocation invocation(m);
        invocation.target = behaviour.GetInstance();
        invocation.contextInstanceID = behaviour.GetInstanceID();
        // (animator, state information, layer) or (animator, path, layer),
        // then the playable when the method takes it.
        const int32_t fixed = IsStateMachineMessage(method) ? 2 : 3;
        // Checked before any argument is read, because the count decides how far the array may be
        // indexed.
        if (argumentCount < fixed)
            return false;
        invocation.arguments.AddObject(static_cast<ScriptingObjectPtr>(const_cast<void*>(arguments[0])));
        // Declared outside the branch so that the address given to AddStruct stays valid until the
        // call is over.
        ManagedStateInfo info{};
        if (fixed == 3)
        {
            if (arguments[1] == nullptr)
                return false;
            info = ToManaged(*static_cast<const AnimatorStateInfoRecord*>(arguments[1]));
            invocation.arguments.AddStruct(&info);
            invocation.arguments.AddInt(*static_cast<const int32_t*>(arguments[2]));
        }
        else
            invocation.arguments.AddInt(*static_cast<const int32_t*>(arguments[1]));
        // The playable sits right after the fixed arguments: with four arguments a state message
        // reads arguments[3], with three a state-machine message reads arguments[2].
        if (argumentCount > fixed)
            invocation.arguments.AddObject(static_cast<ScriptingObjectPtr>(const_cast<void*>(arguments[fixed])));
        invocation.AdjustArgumentCount();
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        // A script that threw gives false, the same result as a call that was never made.
        return exception == nullptr;
    }
};
} // namespace

kinetra::IStateMachineBehaviourScripts& GetScriptStateMachineBehaviours()
{
    static ScriptStateMachineBehaviours scripts;
    return scripts;
}
