/*
 * Runs managed methods from native code and hands back the result or deals with the managed
 * exception. A ScriptingInvocation is built for a method, gets its arguments, and may compare or
 * trim their number before it runs; its calls pass through RunInvocation, which stores and logs a
 * throw, to InvokeCore, which fills in missing arguments. ScriptingInvoke reaches InvokeCore
 * directly and leaves the exception to its caller. The prepared path goes around both and does not
 * check the method again, so ScriptingCanInvokePrepared must first have accepted the same method
 * and target.
 */
#include "Runtime/Mono/ScriptingInvocation.h"

#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLookup.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntimeRecords.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/Behaviour.h"

#include <cstring>

// The constructor sets only the count, so slots beyond it are uninitialised until this runs or an
// argument is added.
void ScriptingArguments::Reset()
{
    std::memset(values, 0, sizeof(values));
    std::memset(pointers, 0, sizeof(pointers));
    std::memset(kinds, 0, sizeof(kinds));
    count = 0;
}

void ScriptingArguments::ReportFull()
{
    ErrorString("A managed call takes at most 10 arguments; the extra argument is dropped");
}

void ScriptingArguments::AddString(const char* utf8)
{
    AddReference(kString, NewScriptingString(utf8));
}

void ScriptingArguments::AddString(const EngineString& utf8)
{
    AddReference(kString, NewScriptingStringWithLength(utf8.data(), utf8.size()));
}

namespace
{
// The invoker reads one argument pointer per parameter, also past the ones
// added. Missing references go as null, as from a cleared list; a missing
// value has nothing to be read from, so the call fails as a managed call does.
__attribute__((noinline, cold)) bool CompleteMissingArguments(const ambrel::Method* m, ScriptingArguments& arguments,
                                                              ScriptingExceptionPtr* exception)
{
    const size_t count = static_cast<size_t>(arguments.count < 0 ? 0 : arguments.count);
    // A method with 11 parameters fails here, as the list has ten slots.
    bool complete = m->params.size() <= ScriptingArguments::kMaxArguments;
    for (size_t i = count; complete && i < m->params.size(); ++i)
    {
        // Only a parameter of a reference type can be left out. With one argument given, (int,
        // string) runs with a null string, while (string, int) fails.
        const ambrel::Type* type = m->params[i];
        complete = type != nullptr && !type->byRef && type->klass != nullptr && !type->klass->valueType;
    }
    if (!complete)
    {
        *exception = ScriptingExceptionFromNameMsg(GetCorlibImage(), "System", "ArgumentException",
                                                   "Parameter count mismatch.");
        return false;
    }
    // Written only once the whole check has passed. The count stays as it was, so CheckArguments
    // still sees the number really added.
    for (size_t i = count; i < m->params.size(); ++i)
        arguments.pointers[i] = nullptr;
    return true;
}

// The target goes to the invoker as given: a static method's invoker ignores it.
inline ScriptingObjectPtr InvokeCore(ScriptingMethodPtr method, ScriptingObjectPtr target, ScriptingArguments& arguments,
                                     ScriptingExceptionPtr* exception)
{
    using namespace velto::scripting;
    const ambrel::Method* m = Rt(method);
    // Only too few arguments take the slow path; extra ones are passed on, and the invoker reads
    // one per parameter.
    if (m != nullptr && __builtin_expect(static_cast<size_t>(arguments.count) < m->params.size(), 0) &&
        !CompleteMissingArguments(m, arguments, exception))
        return nullptr;
    ambrel::Object* thrown = nullptr;
    ambrel::Object* result = m ? ambrel::Invoke(m, Rt(target), arguments.InArgs(), &thrown) : nullptr;
    *exception = Handle(thrown);
    return Handle(result);
}
}

// The exception pointer must not be null, as it is written on each path; nothing is logged or
// stored here.
ScriptingObjectPtr ScriptingInvoke(ScriptingMethodPtr method, ScriptingObjectPtr target,
                                   ScriptingArguments& arguments, ScriptingExceptionPtr* exception)
{
    return InvokeCore(method, target, arguments, exception);
}

namespace
{
// Kept out of the call path: only a throw gets here.
__attribute__((noinline, cold)) void ReportInvocationException(ScriptingInvocationNoArgs& invocation,
                                                               ScriptingExceptionPtr exception)
{
    // Written only on a throw, so a later call that succeeds leaves the earlier exception in
    // place.
    invocation.exception = exception;
    if (invocation.logException)
        LogScriptingException(exception, invocation.contextInstanceID, "");
}

inline ScriptingObjectPtr RunInvocation(ScriptingInvocationNoArgs& invocation, ScriptingArguments& arguments,
                                        ScriptingExceptionPtr* exceptionOut)
{
    ScriptingExceptionPtr thrown;
    ScriptingObjectPtr result = InvokeCore(invocation.method, invocation.target, arguments, &thrown);
    if (exceptionOut != nullptr)
        *exceptionOut = thrown;
    if (__builtin_expect(thrown == nullptr, 1))
        return result;
    ReportInvocationException(invocation, thrown);
    return nullptr;
}
}

bool ScriptingCanInvokePrepared(ScriptingMethodPtr method, ScriptingObjectPtr target)
{
    using namespace velto::scripting;
    const ambrel::Method* m = Rt(method);
    // A method with parameters is refused because the prepared call passes an array with no
    // arguments in it. The null test comes first, as the next one reads through the method.
    return m != nullptr && m->params.empty() && ambrel::CanInvokePrepared(m, Rt(target));
}

namespace
{
// Nothing is read through it: the method takes no argument.
void* gNoArguments[1] = {nullptr};

__attribute__((noinline, cold)) void LogPreparedException(ScriptingExceptionPtr exception, int32_t contextInstanceID)
{
    LogScriptingException(exception, contextInstanceID, "");
}
} // namespace

void ScriptingInvokePreparedForBehaviour(Behaviour* behaviour, void* target, const void* method)
{
    using namespace velto::scripting;
    ambrel::Object* thrown = nullptr;
    // The void pointers are cast back unchecked, so they must be the method and target that were
    // accepted before.
    ambrel::InvokePrepared(static_cast<const ambrel::Method*>(method), static_cast<ambrel::Object*>(target),
                           gNoArguments, &thrown);
    // The behaviour is read only after a throw, for its ID; the caller is not told of the
    // exception.
    if (__builtin_expect(thrown != nullptr, 0))
        LogPreparedException(Handle(thrown), behaviour->GetInstanceID());
}

ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeChecked(ScriptingExceptionPtr* exceptionOut)
{
    // With an empty list, a method that has parameters gets null for references and fails with
    // ArgumentException for a value.
    ScriptingArguments none;
    return RunInvocation(*this, none, exceptionOut);
}

bool ScriptingInvocationNoArgs::CheckArguments()
{
    return true;
}

ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeIfArgumentsMatch()
{
    if (!CheckArguments())
        return nullptr;
    return Invoke();
}

ScriptingInvocation ScriptingInvocation::ConstructWithMethod(ScriptingMethodPtr method)
{
    return ScriptingInvocation(method);
}

ScriptingInvocation ScriptingInvocation::ConstructForObject(ScriptingObjectPtr target, const char* methodName)
{
    // If the lookup gives a null method, the invocation can still be run: InvokeCore then returns
    // null without an exception.
    ScriptingInvocation invocation(FindScriptingMethod(GetScriptingObjectClass(target), methodName, -1));
    invocation.target = target;
    return invocation;
}

ScriptingInvocation ScriptingInvocation::ConstructByName(const char* assembly, const char* nameSpace,
                                                         const char* className, const char* methodName)
{
    return ScriptingInvocation(FindScriptingMethodInAssembly(assembly, nameSpace, className, methodName));
}

ScriptingInvocation ScriptingInvocation::ConstructForClass(ScriptingClassPtr klass, const char* methodName)
{
    return ScriptingInvocation(FindScriptingMethod(klass, methodName, -1));
}

ScriptingObjectPtr ScriptingInvocation::Invoke(ScriptingExceptionPtr* exceptionOut)
{
    return RunInvocation(*this, arguments, exceptionOut);
}

ScriptingObjectPtr ScriptingInvocation::InvokeChecked(ScriptingExceptionPtr* exceptionOut)
{
    // The inherited Invoke arrives here through the virtual call; forwarding to the overload that
    // runs the method directly keeps the two from looping.
    return Invoke(exceptionOut);
}

bool ScriptingInvocation::CheckArguments()
{
    // Stricter than Invoke: one argument for two string parameters is a mismatch here, while
    // Invoke would pass null for the second.
    return arguments.count == ScriptingMethodGetParamCount(method);
}

void ScriptingInvocation::AdjustArgumentCount()
{
    const int params = ScriptingMethodGetParamCount(method);
    // Three arguments for two parameters leave the first two; too few stay too few.
    if (params < arguments.count)
        arguments.count = params;
}

bool ScriptingInvocation::InvokeBool(ScriptingExceptionPtr* exceptionOut)
{
    ScriptingExceptionPtr local = nullptr;
    ScriptingExceptionPtr* out = exceptionOut ? exceptionOut : &local;
    ScriptingObjectPtr result = Invoke(out);
    if (*out != nullptr || result == nullptr)
        return false;
    // The bool follows the 16-byte object header. The result's type is not checked, so the method
    // must return a bool.
    return *reinterpret_cast<const bool*>(reinterpret_cast<const char*>(result) + 16);
}

ScriptingObjectPtr InvokeWithObjectArgument(ScriptingMethodPtr method, Object* object)
{
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(GetOrCreateScriptingObject(object));
    if (object != nullptr)
        invocation.contextInstanceID = object->GetInstanceID();
    return invocation.Invoke();
}
