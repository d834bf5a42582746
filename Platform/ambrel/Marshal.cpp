// Delegates over native functions (Marshal.GetDelegateForFunctionPointer):
// invoking one calls the function with the arguments converted.
#include "Platform/ambrel/ClassBuilder.h"
#include "Platform/ambrel/ClassLibrary.h"

#include <string>

namespace ambrel
{
namespace
{
// Wraps a native function pointer in a managed delegate. GetDelegateForFunctionPointer checks the
// delegate's Invoke signature once and stores the pointer with one NativeKind per parameter in a
// NativeFunction object, the delegate's target. Each call then enters InvokeNativeFunction, which
// converts the managed arguments into NativeArgument slots, and CallNative rebuilds the matching
// C++ function type from the stored kinds. The class block at the end registers NativeFunction
// under the names by which GetDelegateForFunctionPointer looks it up.
constexpr int kMaxNativeArguments = 3;

enum class NativeKind : int32_t
{
    kInt,    // 32-bit integers and their enums
    kBool,   // passed as an int
    kFloat,  // Single
    kString, // a UTF-8 C string made for the call
    kFloats, // a Single[]: its first element's address (null for a null array)
};

// The delegate's target: the function and its parameter kinds.
struct NativeFunction : Object
{
    void* function;
    int32_t count;
    // Only the first `count` entries have a meaning; CallNative stops before it would read past
    // them.
    NativeKind kinds[kMaxNativeArguments];
};

// One converted argument with a slot per C++ type, of which the parameter's kind picks one. The
// slots start zeroed, so a null string or array reaches the function as a null pointer.
struct NativeArgument
{
    int32_t i;
    float f;
    const char* s;
    float* p;
};

// Turns the run-time list of kinds into a static function type, one parameter per recursion. For
// kinds {kString, kFloat} it goes from no arguments to (const char*) to (const char*, float),
// finds done == count == 2 and calls through void (*)(const char*, float). Int and bool share a
// type, so four types over at most three parameters give 1 + 4 + 16 + 64 = 85 instantiations. The
// constexpr test at the maximum ends the recursion at compile time.
template <typename... A>
void CallNative(void* function, const NativeFunction& f, const NativeArgument* args, A... converted)
{
    constexpr int done = static_cast<int>(sizeof...(A));
    if constexpr (done == kMaxNativeArguments)
        reinterpret_cast<void (*)(A...)>(function)(converted...);
    else
    {
        if (done == f.count)
        {
            reinterpret_cast<void (*)(A...)>(function)(converted...);
            return;
        }
        switch (f.kinds[done])
        {
            case NativeKind::kInt:
            case NativeKind::kBool: return CallNative(function, f, args, converted..., args[done].i);
            case NativeKind::kFloat: return CallNative(function, f, args, converted..., args[done].f);
            case NativeKind::kString: return CallNative(function, f, args, converted..., args[done].s);
            case NativeKind::kFloats: return CallNative(function, f, args, converted..., args[done].p);
        }
    }
}

// The invoker behind each of these delegates. For value types args[k] points at the value, while
// for strings and arrays it is the object itself, hence the different casts.
Object* InvokeNativeFunction(const Method*, void* target, void** args)
{
    const auto& f = *static_cast<NativeFunction*>(target);
    NativeArgument converted[kMaxNativeArguments] = {};
    // Owns the UTF-8 copies until CallNative has returned. The function gets pointers into these
    // strings, so they hold for the duration of the call and no longer.
    std::string texts[kMaxNativeArguments];
    for (int k = 0; k < f.count; ++k)
        switch (f.kinds[k])
        {
            case NativeKind::kInt: converted[k].i = *static_cast<int32_t*>(args[k]); break;
            case NativeKind::kBool: converted[k].i = *static_cast<bool*>(args[k]) ? 1 : 0; break;
            case NativeKind::kFloat: converted[k].f = *static_cast<float*>(args[k]); break;
            case NativeKind::kString:
                if (args[k] != nullptr)
                {
                    texts[k] = StringToUTF8(static_cast<String*>(args[k]));
                    converted[k].s = texts[k].c_str();
                }
                break;
            case NativeKind::kFloats:
                // The array is passed without a copy, so what the function writes into it shows in
                // the managed array.
                if (auto* floats = static_cast<ArrayOf<float>*>(args[k]))
                    converted[k].p = floats->begin();
                break;
        }
    CallNative(f.function, f, converted);
    // Null stands for void, the one return type GetDelegateForFunctionPointer accepts.
    return nullptr;
}

[[noreturn]] void RaiseCannotMarshal(const Class* type)
{
    const std::string message = "Cannot marshal type '" + GetTypeFullName(&type->byValue) + "'.";
    Raise(NewException(GetCorlib(), "System", "NotSupportedException", message.c_str()));
}
} // namespace

Delegate* GetDelegateForFunctionPointer(void* function, Class* delegateClass)
{
    if (function == nullptr)
        RaiseArgumentNull("ptr");
    if (delegateClass == nullptr)
        RaiseArgumentNull("t");
    const Method* invoke = nullptr;
    // Walks from the delegate class towards its bases and stops at the first class that declares
    // an instance Invoke.
    for (const Class* c = delegateClass; c != nullptr && invoke == nullptr; c = c->parent)
        for (const Method* m : c->methods)
            if (m->name == "Invoke" && (m->flags & kMethodStatic) == 0)
                invoke = m;
    if (invoke == nullptr || invoke->params.size() > kMaxNativeArguments)
        RaiseArgument("The type must be a delegate type of at most three arguments.");
    if (invoke->returnType->klass->elementType != kElementVoid)
        RaiseCannotMarshal(invoke->returnType->klass);
    static Class* const nativeClass = FindClass(GetCorlib(), "Ambrel", "NativeFunction");
    auto* f = static_cast<NativeFunction*>(NewObject(nativeClass));
    f->function = function;
    f->count = static_cast<int32_t>(invoke->params.size());
    for (size_t k = 0; k < invoke->params.size(); ++k)
    {
        const Class* type = GetParameterClass(invoke, k, delegateClass);
        const uint8_t code = type && !invoke->params[k]->byRef ? type->elementType : 0;
        // Tested before the plain codes, because an enum's own element type is the general value
        // type code; its underlying class tells that it is an Int32.
        if (type != nullptr && type->enumType && type->elementClass && type->elementClass->elementType == kElementI4)
            f->kinds[k] = NativeKind::kInt;
        else if (code == kElementBoolean)
            f->kinds[k] = NativeKind::kBool;
        else if (code == kElementI4 || code == kElementU4)
            f->kinds[k] = NativeKind::kInt;
        else if (code == kElementR4)
            f->kinds[k] = NativeKind::kFloat;
        else if (code == kElementString)
            f->kinds[k] = NativeKind::kString;
        else if (code == kElementSzArray && type->elementClass != nullptr &&
                 type->elementClass->elementType == kElementR4)
            f->kinds[k] = NativeKind::kFloats;
        else
            RaiseCannotMarshal(type ? type : invoke->params[k]->klass);
    }
    static const Method* const call = [] {
        for (const Method* m : FindClass(GetCorlib(), "Ambrel", "NativeFunction")->methods)
            if (m->name == "Invoke")
                return m;
        return static_cast<const Method*>(nullptr);
    }();
    return NewDelegate(delegateClass, f, call);
}
} // namespace ambrel

AMBREL_MANAGED_NAME(ambrel::NativeFunction, "Ambrel", "NativeFunction")

AMBREL_CLASSES(AmbrelMarshal)
{
    using namespace ambrel;
    DefineClass<NativeFunction>("mscorlib.dll", "Ambrel", "NativeFunction")
        .Flags(kTypeSealed)
        .Field("function", &NativeFunction::function, kFieldPrivate)
        .Field("count", &NativeFunction::count, kFieldPrivate)
        .RawMethod("Invoke", TypeRefOf<void>(), {}, &InvokeNativeFunction);
}
