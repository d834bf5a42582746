/*
 * Forwards the object model's scripting calls to one current ScriptingBackend, reached through a
 * pointer that this code shares. The base class methods supply the answers used while no managed
 * runtime is installed. The free functions for classes, types, objects and arrays filter out null
 * arguments, so a backend is not asked about null through them. ScriptingInvocation resolves a
 * method, gathers a target and arguments, and turns a managed exception into a logged null result.
 */
#include "Runtime/objects/services/ScriptingServices.h"

#include <cstdarg>
#include <cstdio>

#include "Runtime/objects/BaseObject.h"

namespace
{
ScriptingBackend gDefaultBackend;
// Not owned and never null: SetScriptingBackend swaps null for the default object, which is why
// the calls below dereference it without a check.
ScriptingBackend* gBackend = &gDefaultBackend;
}

ScriptingGCHandle ScriptingBackend::GCHandleNew(ScriptingObjectPtr, int)
{
    return 0;
}
void ScriptingBackend::GCHandleFree(ScriptingGCHandle)
{
}
ScriptingObjectPtr ScriptingBackend::Invoke(ScriptingMethodPtr, ScriptingObjectPtr, ScriptingObjectPtr const*, int,
                                            ScriptingExceptionPtr* exception)
{
    // Clearing the out-parameter keeps a caller that passed an uninitialised pointer from reading
    // garbage as an exception.
    if (exception)
        *exception = nullptr;
    return nullptr;
}
ScriptingMethodPtr ScriptingBackend::FindMethod(const char*, const char*, const char*, const char*)
{
    return nullptr;
}
void ScriptingBackend::LogException(ScriptingExceptionPtr, int)
{
}
bool ScriptingBackend::ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    // With no class hierarchy to consult, a class counts as a subclass of itself alone, and null
    // matches nothing, not even null.
    return klass != nullptr && klass == base;
}
const char* ScriptingBackend::ClassGetName(ScriptingClassPtr)
{
    return "";
}
const char* ScriptingBackend::ClassGetNamespace(ScriptingClassPtr)
{
    return "";
}
ScriptingClassPtr ScriptingBackend::ClassFromSystemType(ScriptingObjectPtr)
{
    return nullptr;
}
ScriptingObjectPtr ScriptingBackend::SystemTypeOfClass(ScriptingClassPtr)
{
    return nullptr;
}
ScriptingClassPtr ScriptingBackend::ObjectGetClass(ScriptingObjectPtr)
{
    return nullptr;
}
int ScriptingBackend::ArrayLength(ScriptingArrayPtr)
{
    return 0;
}
ScriptingObjectPtr ScriptingBackend::ArrayElement(ScriptingArrayPtr, int)
{
    return nullptr;
}
ScriptingObjectPtr ScriptingBackend::CreateWrapper(Object&)
{
    return nullptr;
}
ScriptingObjectPtr ScriptingBackend::CreateScriptInstance(ScriptingClassPtr, Object&)
{
    return nullptr;
}
bool ScriptingBackend::ClassHasMessageMethod(ScriptingClassPtr, const char*)
{
    return false;
}
void ScriptingBackend::CallScriptMessage(ScriptingObjectPtr, const char*, void*)
{
}
void ScriptingBackend::AddInternalCall(const char*, const void*)
{
}
bool ScriptingBackend::StringIsNull(ScriptingStringPtr string)
{
    return string == nullptr;
}
std::string ScriptingBackend::StringToUTF8(ScriptingStringPtr)
{
    return std::string();
}
void ScriptingBackend::RaiseException(const char*, const char*, const char*)
{
}

ScriptingBackend& GetScriptingBackend()
{
    return *gBackend;
}

// The pointer is kept without taking ownership, so an installed backend must outlive its use or be
// replaced first, for instance by passing null.
void SetScriptingBackend(ScriptingBackend* backend)
{
    gBackend = backend ? backend : &gDefaultBackend;
}

ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object, int kind)
{
    return gBackend->GCHandleNew(object, kind);
}
void ScriptingGCHandleFree(ScriptingGCHandle handle)
{
    gBackend->GCHandleFree(handle);
}
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    if (klass == nullptr || base == nullptr)
        return false;
    return gBackend->ClassIsSubclassOf(klass, base);
}
const char* ScriptingClassGetName(ScriptingClassPtr klass)
{
    return klass ? gBackend->ClassGetName(klass) : "";
}
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass)
{
    return klass ? gBackend->ClassGetNamespace(klass) : "";
}
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr type)
{
    return type ? gBackend->ClassFromSystemType(type) : nullptr;
}
ScriptingObjectPtr GetSystemTypeOfClass(ScriptingClassPtr klass)
{
    return klass ? gBackend->SystemTypeOfClass(klass) : nullptr;
}
ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object)
{
    return object ? gBackend->ObjectGetClass(object) : nullptr;
}
int GetScriptingArrayLength(ScriptingArrayPtr array)
{
    return array ? gBackend->ArrayLength(array) : 0;
}
ScriptingObjectPtr GetScriptingArrayElement(ScriptingArrayPtr array, int index)
{
    return array ? gBackend->ArrayElement(array, index) : nullptr;
}

ScriptingObjectPtr GetOrCreateScriptingObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // A wrapper that is already bound is reused, so CreateWrapper runs just when the object has
    // none, and its null is passed on to the caller.
    if (ScriptingObjectPtr existing = object->GetScriptingObject())
        return existing;
    return gBackend->CreateWrapper(*object);
}

bool ICallString::IsNull(ScriptingStringPtr string)
{
    // Null goes through to the backend here, unlike in ToUTF8, since the backend decides what
    // counts as a null string.
    return gBackend->StringIsNull(string);
}
std::string ICallString::ToUTF8(ScriptingStringPtr string)
{
    return string ? gBackend->StringToUTF8(string) : std::string();
}

namespace
{
void RaiseFormatted(const char* nameSpace, const char* className, const char* format, va_list args)
{
    char buffer[5120];
    // vsnprintf bounds the write and ends it with a zero byte, so a longer message is cut to 5119
    // characters.
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    gBackend->RaiseException(nameSpace, className, buffer);
}
}

void RaiseNullException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted("System", "NullReferenceException", format, args);
    va_end(args);
}

void RaiseVeltoException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted("VeltoEngine", "VeltoException", format, args);
    va_end(args);
}

// The lookup runs once, in the backend installed at this moment; a later SetScriptingBackend does
// not resolve the method again. A failed lookup leaves m_Method null, which HasMethod reports and
// Invoke tolerates.
ScriptingInvocation::ScriptingInvocation(const char* assembly, const char* nameSpace, const char* className,
                                         const char* methodName)
    : m_Method(gBackend->FindMethod(assembly, nameSpace, className, methodName))
{
}

ScriptingInvocation ScriptingInvocation::ConstructWithMethod(ScriptingMethodPtr method)
{
    ScriptingInvocation invocation;
    invocation.m_Method = method;
    return invocation;
}

// Target and arguments stay in place afterwards, so a second Invoke passes the same arguments plus
// those added since.
ScriptingObjectPtr ScriptingInvocation::Invoke(ScriptingExceptionPtr* exceptionOut)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = nullptr;
    // Without a method nothing is called, and the result and the reported exception are both null.
    // A caller that must tell this from a method returning null checks HasMethod.
    if (m_Method != nullptr)
    {
        const std::vector<ScriptingObjectPtr>& args = m_Arguments.Get();
        result = gBackend->Invoke(m_Method, m_Target, args.data(), static_cast<int>(args.size()), &exception);
    }
    // The exception is logged even when the caller also asked for it, and whatever the backend
    // returned beside it is dropped.
    if (exception != nullptr)
    {
        gBackend->LogException(exception, logObjectInstanceID);
        result = nullptr;
    }
    if (exceptionOut)
        *exceptionOut = exception;
    return result;
}
