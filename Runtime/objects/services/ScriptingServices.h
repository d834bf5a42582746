#pragma once
// The scripting bridge as the object model calls it. The bridge installs a
// ScriptingBackend over the managed runtime; until then every call answers as
// a player without managed code would (no classes, no handles, no results).
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/objects/services/ScriptingTypes.h"

class Object;

class ScriptingBackend
{
public:
    virtual ~ScriptingBackend() = default;

    virtual ScriptingGCHandle GCHandleNew(ScriptingObjectPtr object, int kind);
    virtual void GCHandleFree(ScriptingGCHandle handle);

    // invoke(method, target, args, &exception); a thrown exception is
    // reported through the out-parameter and never escapes.
    virtual ScriptingObjectPtr Invoke(ScriptingMethodPtr method, ScriptingObjectPtr target,
                                      ScriptingObjectPtr const* args, int argCount, ScriptingExceptionPtr* exception);
    virtual ScriptingMethodPtr FindMethod(const char* assembly, const char* nameSpace, const char* className,
                                          const char* methodName);
    virtual void LogException(ScriptingExceptionPtr exception, int instanceID);

    virtual bool ClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base);
    virtual const char* ClassGetName(ScriptingClassPtr klass);
    virtual const char* ClassGetNamespace(ScriptingClassPtr klass);
    virtual ScriptingClassPtr ClassFromSystemType(ScriptingObjectPtr type);
    virtual ScriptingObjectPtr SystemTypeOfClass(ScriptingClassPtr klass);
    virtual ScriptingClassPtr ObjectGetClass(ScriptingObjectPtr object);

    virtual int ArrayLength(ScriptingArrayPtr array);
    virtual ScriptingObjectPtr ArrayElement(ScriptingArrayPtr array, int index);

    // Creates the managed wrapper of a native object (binding it with
    // Object::SetScriptingObject); null when the class has none.
    virtual ScriptingObjectPtr CreateWrapper(Object& object);

    // Script components: a new managed instance of a script class for the
    // behaviour (its default constructor run), or null when it cannot be made.
    virtual ScriptingObjectPtr CreateScriptInstance(ScriptingClassPtr klass, Object& behaviour);
    // Engine messages to scripts: whether the class has a method of that name,
    // and the call.
    virtual bool ClassHasMessageMethod(ScriptingClassPtr klass, const char* methodName);
    virtual void CallScriptMessage(ScriptingObjectPtr instance, const char* methodName, void* messageData);

    // The runtime's add-internal-call operation.
    virtual void AddInternalCall(const char* name, const void* function);

    virtual bool StringIsNull(ScriptingStringPtr string);
    virtual std::string StringToUTF8(ScriptingStringPtr string);
    // Raises a managed exception of namespace/class in the calling script.
    virtual void RaiseException(const char* nameSpace, const char* className, const char* message);
};

ScriptingBackend& GetScriptingBackend();
// Null restores the default (no managed runtime).
void SetScriptingBackend(ScriptingBackend* backend);

ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object, int kind);
void ScriptingGCHandleFree(ScriptingGCHandle handle);

bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base);
const char* ScriptingClassGetName(ScriptingClassPtr klass);
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr type);
ScriptingObjectPtr GetSystemTypeOfClass(ScriptingClassPtr klass);
ScriptingClassPtr GetScriptingObjectClass(ScriptingObjectPtr object);

int GetScriptingArrayLength(ScriptingArrayPtr array);
ScriptingObjectPtr GetScriptingArrayElement(ScriptingArrayPtr array, int index);

// The managed wrapper of a native object, created on first use; null for null.
ScriptingObjectPtr GetOrCreateScriptingObject(Object* object);

namespace ICallString
{
bool IsNull(ScriptingStringPtr string);
std::string ToUTF8(ScriptingStringPtr string);
}

// Raise NullReferenceException / VeltoEngine.VeltoException in the calling
// script, with a printf-formatted message of at most 5120 bytes.
void RaiseNullException(const char* format, ...) __attribute__((format(printf, 1, 2)));
void RaiseVeltoException(const char* format, ...) __attribute__((format(printf, 1, 2)));

class ScriptingArguments
{
public:
    void AddObject(ScriptingObjectPtr object) { m_Arguments.push_back(object); }
    const std::vector<ScriptingObjectPtr>& Get() const { return m_Arguments; }

private:
    std::vector<ScriptingObjectPtr> m_Arguments;
};

// One call of a managed method.
class ScriptingInvocation
{
public:
    ScriptingInvocation() = default;
    ScriptingInvocation(const char* assembly, const char* nameSpace, const char* className, const char* methodName);
    static ScriptingInvocation ConstructWithMethod(ScriptingMethodPtr method);

    ScriptingArguments& Arguments() { return m_Arguments; }
    void SetTarget(ScriptingObjectPtr target) { m_Target = target; }
    bool HasMethod() const { return m_Method != nullptr; }
    ScriptingMethodPtr GetMethod() const { return m_Method; }
    // The managed result; a managed exception is logged and gives null.
    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception = nullptr);

    // The instance ID reported with a logged exception.
    int logObjectInstanceID = 0;

private:
    ScriptingMethodPtr m_Method = nullptr;
    ScriptingObjectPtr m_Target = nullptr;
    ScriptingArguments m_Arguments;
};
