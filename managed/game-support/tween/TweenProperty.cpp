#include "managed/game-support/tween/TweenProperty.h"

#include "managed/game-support/tween/TweenDispatch.h"
#include "managed/game-support/tween/Tweener.h"

#include <cstring>

namespace Tween
{
using VeltoEngine::ManagedClassOf;

namespace
{
ambrel::Class* PropertyClass()
{
    return ManagedClassOf<TweenProperty>();
}

ambrel::Class* NamedClass()
{
    return ManagedClassOf<INamedProperty>();
}

} // namespace

bool SameText(const ambrel::String* a, const ambrel::String* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->length != b->length)
        return false;
    return std::memcmp(a->Chars(), b->Chars(), static_cast<size_t>(a->length) * sizeof(char16_t)) == 0;
}

ambrel::String* INamedProperty::CallGetMemberName(ambrel::Object* self)
{
    static Dispatch::Virtual<ambrel::String*> site(&NamedClass, "GetMemberName");
    return site.Call(self);
}

void TweenProperty::Init(Tweener* tweener)
{
    isInitialized = true;
    owner = tweener;
    if (easeFunction == nullptr && tweener != nullptr)
        easeFunction = Ease::EaseFunctionFor(tweener->ease);
}

bool TweenProperty::Equals(ambrel::Object* other)
{
    if (other == nullptr)
        return false;
    ambrel::Class* named = NamedClass();
    if (ambrel::IsSubclassOf(klass, named) && ambrel::IsSubclassOf(other->klass, named))
        return SameText(INamedProperty::CallGetMemberName(this), INamedProperty::CallGetMemberName(other));
    return klass == other->klass;
}

int32_t TweenProperty::GetHashCode()
{
    const uintptr_t p = reinterpret_cast<uintptr_t>(this);
    return static_cast<int32_t>(p ^ (p >> 32));
}

TweenProperty* TweenProperty::Clone()
{
    auto* copy = static_cast<TweenProperty*>(ambrel::NewObject(klass));
    if (copy == nullptr)
        VeltoEngine::RaiseNullReference();
    const size_t header = sizeof(ambrel::Object);
    std::memcpy(reinterpret_cast<char*>(copy) + header, reinterpret_cast<const char*>(this) + header,
                static_cast<size_t>(klass->instanceSize) - header);
    copy->isInitialized = false;
    copy->owner = nullptr;
    copy->easeFunction = nullptr;
    return copy;
}

void TweenProperty::SetEase(EaseKind kind)
{
    easeFunction = Ease::EaseFunctionFor(kind);
}

float TweenProperty::Ease(float elapsed, float b, float c)
{
    if (owner == nullptr)
        VeltoEngine::RaiseNullReference();
    const float d = owner->duration;
    if (!(d > 0.0f))
        return b + c;
    return Ease::Invoke(easeFunction, elapsed, b, c, d);
}

bool TweenProperty::IsFrom()
{
    if (owner == nullptr)
        VeltoEngine::RaiseNullReference();
    return owner->isFrom;
}

VeltoEngine::Vector2 TweenProperty::UnclampedLerp(VeltoEngine::Vector2 start, VeltoEngine::Vector2 change, float factor)
{
    return {start.x + change.x * factor, start.y + change.y * factor};
}

VeltoEngine::Vector3 TweenProperty::UnclampedLerp(VeltoEngine::Vector3 start, VeltoEngine::Vector3 change, float factor)
{
    return {start.x + change.x * factor, start.y + change.y * factor, start.z + change.z * factor};
}

VeltoEngine::Vector4 TweenProperty::UnclampedLerp(VeltoEngine::Vector4 start, VeltoEngine::Vector4 change, float factor)
{
    return {start.x + change.x * factor, start.y + change.y * factor, start.z + change.z * factor,
            start.w + change.w * factor};
}

VeltoEngine::Color TweenProperty::UnclampedLerp(VeltoEngine::Color start, VeltoEngine::Color change, float factor)
{
    return {start.r + change.r * factor, start.g + change.g * factor, start.b + change.b * factor,
            start.a + change.a * factor};
}

void TweenProperty::CallInit(TweenProperty* self, Tweener* tweener)
{
    static Dispatch::Virtual<void, Tweener*> site(&PropertyClass, "Init");
    site.Call(self, tweener);
}

bool TweenProperty::CallValidateTarget(TweenProperty* self, ambrel::Object* target)
{
    static Dispatch::Virtual<bool, ambrel::Object*> site(&PropertyClass, "ValidateTarget");
    return site.Call(self, target);
}

void TweenProperty::CallUpdate(TweenProperty* self, float elapsed)
{
    static Dispatch::Virtual<void, float> site(&PropertyClass, "Update");
    site.Call(self, elapsed);
}

void TweenProperty::CallStartup(TweenProperty* self)
{
    static Dispatch::Virtual<void> site(&PropertyClass, "Startup");
    site.Call(self);
}

bool TweenProperty::CallEquals(TweenProperty* self, ambrel::Object* other)
{
    static Dispatch::Virtual<bool, ambrel::Object*> site(&PropertyClass, "Equals");
    return site.Call(self, other);
}
} // namespace Tween

AMBREL_CLASSES(VeltoTweenProperty)
{
    using namespace ambrel;
    using P = Tween::TweenProperty;
    using VeltoEngine::Color;
    using VeltoEngine::Vector2;
    using VeltoEngine::Vector3;
    using VeltoEngine::Vector4;
    const char* ns = Tween::kTweenNamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineInterface(kGameSupportAssembly, ns, "INamedProperty")
        .AbstractMethod("GetMemberName", TypeRefOf<String*>(), {});
    DefineClass<P>(kGameSupportAssembly, ns, "TweenProperty")
        .Flags(kTypePublic | kTypeAbstract)
        .Field("isInitialized", &P::isInitialized, kFieldFamily)
        .Field("isRelative", &P::isRelative, kFieldFamily)
        .Field("owner", &P::owner, kFieldFamily)
        .Field("easeFunction", &P::easeFunction, kFieldFamily)
        .Field("target", &P::target, kFieldFamily)
        .Method<&P::Ctor>(".ctor", kMethodFamily)
        .Method<&P::Init>("Init", kVirtual)
        .Method<&P::ValidateTarget>("ValidateTarget", kVirtual)
        .AbstractMethod("Update", TypeRefOf<void>(), {TypeRefOf<float>()})
        .AbstractMethod("Startup", TypeRefOf<void>(), {})
        .Method<&P::Equals>("Equals", kVirtual)
        .Method<&P::GetHashCode>("GetHashCode", kVirtual)
        .Method<&P::Clone>("Clone")
        .Method<&P::SetEase>("SetEase")
        .Method<&P::IsInitialized>("IsInitialized")
        .Method<static_cast<Vector2 (*)(Vector2, Vector2, float)>(&P::UnclampedLerp)>("UnclampedLerp", kMethodFamily)
        .Method<static_cast<Vector3 (*)(Vector3, Vector3, float)>(&P::UnclampedLerp)>("UnclampedLerp", kMethodFamily)
        .Method<static_cast<Vector4 (*)(Vector4, Vector4, float)>(&P::UnclampedLerp)>("UnclampedLerp", kMethodFamily)
        .Method<static_cast<Color (*)(Color, Color, float)>(&P::UnclampedLerp)>("UnclampedLerp", kMethodFamily);
    Tween::Dispatch::Add<&P::Init>();
    Tween::Dispatch::Add<&P::ValidateTarget>();
    Tween::Dispatch::Add<&P::Equals>();
}
