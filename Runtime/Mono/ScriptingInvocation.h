#pragma once
// Calling a managed method from native code: method, target, up to ten
// arguments and what to do with a managed exception. Lives on the caller's
// stack; nothing here allocates on the native heap.
#include "core/memory/EngineString.h"
#include "Runtime/objects/ScriptingTypes.h"

#include <cstdint>

struct ScriptingArguments
{
    enum
    {
        kMaxArguments = 10
    };
    enum Kind : int32_t
    {
        kBool = 0,
        kInt = 1,
        kFloat = 2,
        kString = 3,
        kObject = 4,
        kStruct = 5,
        kArray = 6,
        kEnum = 7,
        kNativePointer = 9,
    };

    alignas(8) unsigned char values[kMaxArguments][8];
    void* pointers[kMaxArguments];
    int32_t kinds[kMaxArguments];
    int32_t count;

    // An empty list; Reset also clears every slot.
    ScriptingArguments() : count(0) {}
    void Reset();

    void AddBool(bool value) { AddValue(kBool, value); }
    void AddInt(int32_t value) { AddValue(kInt, value); }
    void AddFloat(float value) { AddValue(kFloat, value); }
    void AddString(const char* utf8);
    void AddString(const EngineString& utf8);
    void AddObject(ScriptingObjectPtr object) { AddReference(kObject, object); }
    // The value must outlive the call.
    void AddStruct(void* value) { AddReference(kStruct, value); }
    void AddArray(ScriptingArrayPtr array) { AddReference(kArray, array); }
    void AddEnum(int32_t value) { AddValue(kEnum, value); }
    void AddNativePointer(void* pointer) { AddValue(kNativePointer, pointer); }

    void** InArgs() { return pointers; }

private:
    // Logs the refused argument; a call takes at most ten.
    static void ReportFull();
    template <typename T>
    void AddValue(Kind kind, T value)
    {
        if (count >= kMaxArguments)
            return ReportFull();
        static_assert(sizeof(T) <= 8, "argument slots are 8 bytes");
        __builtin_memcpy(values[count], &value, sizeof(T));
        pointers[count] = values[count];
        kinds[count] = kind;
        ++count;
    }
    void AddReference(Kind kind, void* reference)
    {
        if (count >= kMaxArguments)
            return ReportFull();
        pointers[count] = reference;
        kinds[count] = kind;
        ++count;
    }
};

class ScriptingInvocationNoArgs
{
public:
    ScriptingMethodPtr method = nullptr;
    ScriptingObjectPtr target = nullptr;     // null for static methods
    int32_t contextInstanceID = 0;          // the engine object the call is made for
    ScriptingClassPtr targetClass = nullptr;
    bool logException = true;
    ScriptingExceptionPtr exception = nullptr;

    ScriptingInvocationNoArgs() = default;
    explicit ScriptingInvocationNoArgs(ScriptingMethodPtr m) : method(m) {}

    // Runs the method; a thrown exception is stored, logged unless logging is
    // off, and handed back through the out-parameter (which may be null);
    // the result is then null.
    virtual ScriptingObjectPtr InvokeChecked(ScriptingExceptionPtr* exceptionOut);
    virtual bool CheckArguments();

    // The caller sees only the result; the exception stays in the invocation.
    ScriptingObjectPtr Invoke() { return InvokeChecked(nullptr); }
    // Null without calling when the arguments do not fit the method.
    ScriptingObjectPtr InvokeIfArgumentsMatch();
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingArguments arguments;

    ScriptingInvocation() = default;
    explicit ScriptingInvocation(ScriptingMethodPtr m) : ScriptingInvocationNoArgs(m) {}

    static ScriptingInvocation ConstructWithMethod(ScriptingMethodPtr method);
    static ScriptingInvocation ConstructForObject(ScriptingObjectPtr target, const char* methodName);
    static ScriptingInvocation ConstructByName(const char* assembly, const char* nameSpace, const char* className,
                                               const char* methodName);
    static ScriptingInvocation ConstructForClass(ScriptingClassPtr klass, const char* methodName);

    using ScriptingInvocationNoArgs::Invoke;
    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exceptionOut);
    ScriptingObjectPtr InvokeChecked(ScriptingExceptionPtr* exceptionOut) override;
    bool CheckArguments() override;
    // Drops arguments beyond the method's parameter count.
    void AdjustArgumentCount();
    // False when the method threw, else its boxed boolean result.
    bool InvokeBool(ScriptingExceptionPtr* exceptionOut);
};

class Object;
// A static method with one argument: the native object's managed wrapper
// (made when missing); a thrown exception is logged.
ScriptingObjectPtr InvokeWithObjectArgument(ScriptingMethodPtr method, Object* object);

// The core call shared by every invocation.
ScriptingObjectPtr ScriptingInvoke(ScriptingMethodPtr method, ScriptingObjectPtr target,
                                   ScriptingArguments& arguments, ScriptingExceptionPtr* exception);

// A no-argument call checked once for many calls: true when the method takes
// no argument and ScriptingInvokePreparedForBehaviour may run it on the target.
bool ScriptingCanInvokePrepared(ScriptingMethodPtr method, ScriptingObjectPtr target);
// An update pass's direct call (BehaviourDirectUpdate) of such a method: what
// a ScriptingInvocationNoArgs of it on the target does, a thrown exception
// logged for the behaviour included.
class Behaviour;
void ScriptingInvokePreparedForBehaviour(Behaviour* behaviour, void* target, const void* method);
