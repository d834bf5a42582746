/*
 * Gives every ease kind the same straight-line curve, wrapped in a managed delegate.
 * EaseFunctionFor builds the delegate around one method, and EvaluateEase recognises that method
 * and computes it in C++, sending any other delegate through the runtime. The registration at the
 * end supplies the class that the method lookup finds by name, so the names in both places must
 * agree.
 */
#include "managed/game-support/tween/LinearEaseStandIn.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/game-support/tween/TweenDispatch.h"

namespace Tween
{
namespace
{
struct LinearEase
{
    // With t = 1, b = 10, c = 4 and d = 2 this gives 1 * 4 / 2 + 10 = 12.
    static float Linear(float t, float b, float c, float d) { return t * c / d + b; }
};

const ambrel::Method* LinearMethod()
{
    // Looked up on the first call and kept for later ones.
    static const ambrel::Method* const m = Dispatch::DeclaredMethod(
        ambrel::FindClass(ambrel::FindImage(kGameSupportAssembly), kTweenNamespace, "LinearEase"), "Linear", 4);
    return m;
}
} // namespace

EaseFunction* EaseFunctionFor(EaseKind)
{
    return static_cast<EaseFunction*>(
        ambrel::NewDelegate(VeltoEngine::ManagedClassOf<EaseFunction>(), nullptr, LinearMethod()));
}

float EvaluateEase(EaseFunction* curve, float t, float b, float c, float d)
{
    if (curve == nullptr)
        VeltoEngine::RaiseNullReference();
    // A combined delegate stands for several calls, so it must not take this shortcut even if its
    // method matches.
    if (curve->invocationList == nullptr && curve->method == LinearMethod())
        return LinearEase::Linear(t, b, c, d);
    void* args[] = {&t, &b, &c, &d};
    ambrel::Object* exception = nullptr;
    ambrel::Object* result = ambrel::InvokeDelegate(curve, args, &exception);
    if (exception != nullptr)
        ambrel::Raise(exception);
    return result != nullptr ? *static_cast<float*>(ambrel::Unbox(result)) : 0.0f;
}
} // namespace Tween

AMBREL_CLASSES(VeltoTweenLinearEaseStandIn)
{
    using namespace ambrel;
    const char* ns = Tween::kTweenNamespace;
    DefineEnum<int32_t>(kGameSupportAssembly, ns, "EaseKind");
    DefineClass<Tween::EaseFunction>(kGameSupportAssembly, ns, "EaseFunction")
        .Parent("System", "MulticastDelegate")
        .RawMethod("Invoke", TypeRefOf<float>(),
                   {TypeRefOf<float>(), TypeRefOf<float>(), TypeRefOf<float>(), TypeRefOf<float>()},
                   &InvokeDelegateInvoker, kMethodPublic | kMethodVirtual);
    DefineClass(kGameSupportAssembly, ns, "LinearEase", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&Tween::LinearEase::Linear>("Linear");
}
