/*
 * Supplies the shared half of a tween entry: binding to an owner, equality, copying and curve
 * evaluation. Init stores the owner that Ease and IsFrom later read without a null check, so
 * neither may run on an unbound entry. Clone gives a fresh unbound entry that can be bound again
 * through Init. The block at the end registers the class with the managed runtime, where Update
 * and Startup have no body and must come from a derived entry.
 */
#include "managed/game-support/tween/TweenProperty.h"

#include "managed/engine-api/Objects.h"
#include "managed/game-support/tween/Tweener.h"

#include <cstring>

namespace Tween
{
using VeltoEngine::ManagedClassOf;

// Compares UTF-16 units, so case matters and no culture rules apply. The lengths are matched
// first, which keeps memcmp within both strings.
bool SameText(const ambrel::String* a, const ambrel::String* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->length != b->length)
        return false;
    return std::memcmp(a->Chars(), b->Chars(), static_cast<size_t>(a->length) * sizeof(char16_t)) == 0;
}

void TweenProperty::Init(Tweener* tweener)
{
    isInitialized = true;
    owner = tweener;
    // A curve chosen earlier through SetEase wins over the tweener's. With a null tweener and no
    // own curve, easeFunction stays null.
    if (easeFunction == nullptr && tweener != nullptr)
        easeFunction = Ease::EaseFunctionFor(tweener->ease);
}

// Two named entries compare by member name even when their classes differ, so a float entry and a
// colour entry on the same member count as equal. In any other pair the exact class decides, and
// the values never matter.
bool TweenProperty::Equals(ambrel::Object* other)
{
    if (other == nullptr)
        return false;
    ambrel::Class* named = ManagedClassOf<INamedProperty>();
    if (ambrel::IsSubclassOf(klass, named) && ambrel::IsSubclassOf(other->klass, named))
        return SameText(INamedProperty::GetMemberName::Call(this), INamedProperty::GetMemberName::Call(other));
    return klass == other->klass;
}

int32_t TweenProperty::GetHashCode()
{
    // Folds the upper half of the address into the lower, so both contribute to the 32-bit result.
    const uintptr_t p = reinterpret_cast<uintptr_t>(this);
    return static_cast<int32_t>(p ^ (p >> 32));
}

// Allocates by the runtime class, so a derived entry is copied with its own fields although this
// method knows just the base.
TweenProperty* TweenProperty::Clone()
{
    Ref<TweenProperty> copy = static_cast<TweenProperty*>(ambrel::NewObject(klass));
    // The object header belongs to the new allocation and must not be overwritten; the copy covers
    // the instanceSize minus header bytes after it.
    const size_t header = sizeof(ambrel::Object);
    std::memcpy(reinterpret_cast<char*>(&*copy) + header, reinterpret_cast<const char*>(this) + header,
                static_cast<size_t>(klass->instanceSize) - header);
    // The copied binding would tie the clone to the old tweener. Clearing the curve also drops one
    // set through SetEase, so the next Init picks the new tweener's ease.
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
    const float d = owner->duration;
    // Written as a negated test so that a NaN duration also takes this branch.
    if (!(d > 0.0f))
        return b + c;
    return Ease::Invoke(easeFunction, elapsed, b, c, d);
}

bool TweenProperty::IsFrom()
{
    return owner->isFrom;
}

// The second argument is a difference, not an end value: start 2, change 3 and factor 1.1 give
// 5.3.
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
    DefineInterface(kGameSupportAssembly, ns, "INamedProperty").Abstract<Tween::INamedProperty::GetMemberName>();
    // Ease, IsFrom and ChangeIsGiven are not registered, so they are reachable from C++ but not by
    // name through the runtime. The casts pick one UnclampedLerp overload each.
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
        .Abstract<P::Update>()
        .Abstract<P::Startup>()
        .Method<&P::Equals>("Equals", kVirtual)
        .Method<&P::GetHashCode>("GetHashCode", kVirtual)
        .Method<&P::Clone>("Clone")
        .Method<&P::SetEase>("SetEase")
        .Method<&P::IsInitialized>("IsInitialized")
        .Method<static_cast<Vector2 (*)(Vector2, Vector2, float)>(&P::UnclampedLerp)>("UnclampedLerp", kMethodFamily)
        .Method<static_cast<Vector3 (*)(Vector3, Vector3, float)>(&P::UnclampedLerp)>("UnclampedLerp", kMethodFamily)
        .Method<static_cast<Vector4 (*)(Vector4, Vector4, float)>(&P::UnclampedLerp)>("UnclampedLerp", kMethodFamily)
        .Method<static_cast<Color (*)(Color, Color, float)>(&P::UnclampedLerp)>("UnclampedLerp", kMethodFamily);
}
