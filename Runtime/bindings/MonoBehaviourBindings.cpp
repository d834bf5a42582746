// MonoBehaviour (delayed calls, coroutines) and Coroutine.
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"

namespace
{
// The object is resolved as a plain Object first and its class checked before the downcast, so a
// wrapper of another type raises an argument error with the caller's text instead of being used as
// a MonoBehaviour.
MonoBehaviour* ResolveBehaviour(ScriptingObjectPtr self, const char* notABehaviour)
{
    Object* native = ResolveSelf<Object>(self);
    if (!native->IsDerivedFromClassID(kClassMonoBehaviour))
        RaiseArgumentException("%s", notABehaviour);
    return static_cast<MonoBehaviour*>(native);
}

void MonoBehaviour_CUSTOM_Invoke(ScriptingObjectPtr self, ICallString methodName, float time)
{
    // InvokeRepeating with a repeatRate of 0 makes exactly this native call. The UTF-8 temporary
    // lives only until the statement ends, so the name pointer must not be kept beyond the call.
    ResolveSelf<MonoBehaviour>(self)->InvokeDelayed(methodName.AsUTF8().c_str(), time, 0.0f);
}

void MonoBehaviour_CUSTOM_InvokeRepeating(ScriptingObjectPtr self, ICallString methodName, float time, float repeatRate)
{
    ResolveSelf<MonoBehaviour>(self)->InvokeDelayed(methodName.AsUTF8().c_str(), time, repeatRate);
}

void MonoBehaviour_CUSTOM_CancelInvoke(ScriptingObjectPtr self, ICallString methodName)
{
    ResolveSelf<MonoBehaviour>(self)->CancelInvoke(methodName.AsUTF8().c_str());
}

ScriptingObjectPtr MonoBehaviour_CUSTOM_StartCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    // The routine is checked before self is resolved, so a null routine raises the null error even
    // when self is not a MonoBehaviour.
    if (routine == nullptr)
        RaiseNullException("(null)");
    return ResolveBehaviour(self, "Coroutines can only be started from a MonoBehaviour")
        ->StartCoroutineManaged(routine);
}

void MonoBehaviour_CUSTOM_StopCoroutineViaEnumerator_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    if (routine == nullptr)
        RaiseNullException("(null)");
    ResolveBehaviour(self, "Coroutines can only be stopped on a MonoBehaviour")->StopCoroutineByEnumerator(routine);
}

void MonoBehaviour_CUSTOM_StopCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    // The managed object keeps its native record pointer 16 bytes in, right after the two-pointer
    // Mono object header of a 64-bit build. A null routine and one whose pointer is null both end
    // in the null error below.
    Coroutine* record = routine ? *reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(routine) + 16) : nullptr;
    if (record == nullptr)
        RaiseNullException("(null)");
    ResolveBehaviour(self, "Coroutines can only be stopped on a MonoBehaviour")->StopCoroutine(record);
}

// Called from the finalizer thread; a record without a pointer is ignored.
void Coroutine_CUSTOM_ReleaseCoroutine(ScriptingObjectPtr self)
{
    if (self == nullptr)
        return;
    // Nothing is raised in this function, unlike in StopCoroutine. The offset is the same 16, so
    // the two reads must change together.
    ReleaseCoroutineFromManaged(*reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(self) + 16));
}
} // namespace

void RegisterMonoBehaviourBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.MonoBehaviour::Invoke", &MonoBehaviour_CUSTOM_Invoke},
        {"VeltoEngine.MonoBehaviour::InvokeRepeating", &MonoBehaviour_CUSTOM_InvokeRepeating},
        {"VeltoEngine.MonoBehaviour::CancelInvoke", &MonoBehaviour_CUSTOM_CancelInvoke},
        {"VeltoEngine.MonoBehaviour::StartCoroutine_Auto", &MonoBehaviour_CUSTOM_StartCoroutine_Auto},
        {"VeltoEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto",
         &MonoBehaviour_CUSTOM_StopCoroutineViaEnumerator_Auto},
        {"VeltoEngine.MonoBehaviour::StopCoroutine_Auto", &MonoBehaviour_CUSTOM_StopCoroutine_Auto},
        {"VeltoEngine.Coroutine::ReleaseCoroutine", &Coroutine_CUSTOM_ReleaseCoroutine},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
