/*
 * Turns the value an entry was given and the value its target has now into the stored numbers that
 * later updates blend between. For the material colour entry, Init resolves the material, Startup
 * reads its colour into TakeValues, and Update writes from what was stored, so the three must run
 * in that order. The block at the end registers the three bases as abstract and the material
 * colour entry as their usable descendant.
 */
#include "managed/game-support/tween/ValueProperties.h"

#include "managed/engine-api/Meshes.h"
#include "managed/game-support/tween/Tweener.h"

namespace Tween
{
namespace VE = VeltoEngine;

// A GameObject is refused here, unlike in the colour entries: nothing in this class looks up a
// Transform from another kind of object.
bool Vector3TweenProperty::ValidateTarget(ambrel::Object* candidate)
{
    return VE::As<VE::Transform>(candidate) != nullptr;
}

void Vector3TweenProperty::Retarget(Vector3 value)
{
    // Stored before Startup runs, because TakeValues reads givenValue; the other way round the old
    // value would be taken again.
    givenValue = value;
    Startup::Call(this);
}

void Vector3TweenProperty::TakeValues(Vector3 current)
{
    TakeStartAndEnd(this, givenValue, current, startValue, endValue);
    // With 10 given and 4 current in one component, a to-tween stores start 4, change 6; a
    // from-tween start 10, change -6; a relative to-tween start 4, change 10, so it arrives at 14
    // while endValue still holds 10.
    changeValue = ChangeOf(this, startValue, endValue);
}

void ColorTweenProperty::Init(Tweener* tweener)
{
    VE::Material* material = nullptr;
    ambrel::Object* subject = tweener != nullptr ? tweener->target : nullptr;
    // A missing renderer is the managed null-reference error at that call.
    if (auto* m = VE::As<VE::Material>(subject))
        material = m;
    else if (auto* go = VE::As<VE::GameObject>(subject))
        material = Ref<VE::Renderer>(go->GetComponent<VE::Renderer>())->get_material();
    else if (auto* t = VE::As<VE::Transform>(subject))
        material = Ref<VE::Renderer>(t->GetComponent<VE::Renderer>())->get_material();
    else if (auto* r = VE::As<VE::Renderer>(subject))
        material = r->get_material();
    // Null when the subject fits none of the kinds above; TargetMaterial then raises at the first
    // use.
    target = material;
    TweenProperty::Init(tweener);
}

bool ColorTweenProperty::ValidateTarget(ambrel::Object* candidate)
{
    // Keep these kinds in step with the branches of Init: one accepted here but not resolved there
    // would leave the entry without a material.
    return VE::As<VE::Material>(candidate) != nullptr || VE::As<VE::GameObject>(candidate) != nullptr ||
           VE::As<VE::Transform>(candidate) != nullptr || VE::As<VE::Renderer>(candidate) != nullptr;
}

void ColorTweenProperty::TakeValues(Color current)
{
    TakeStartAndEnd(this, givenValue, current, startValue, endValue);
    changeValue = ChangeOf(this, startValue, endValue);
}

VE::Material* ColorTweenProperty::TargetMaterial()
{
    if (target == nullptr)
        VE::RaiseNullReference();
    // The unchecked cast relies on Init, which puts only a material or null in target.
    return static_cast<VE::Material*>(target);
}

bool QuaternionTweenProperty::ValidateTarget(ambrel::Object* candidate)
{
    return VE::As<VE::Transform>(candidate) != nullptr;
}

void QuaternionTweenProperty::TakeValues(Quaternion current)
{
    TakeStartAndEnd(this, givenValue, current, startValue, endValue);
    // Rotations add up by product, not by sum, so there is no changeValue. A start of 30 degrees
    // about Y with 90 given about Y ends at 120. The product depends on its order, so the start
    // stays on the left.
    if (ChangeIsGiven())
        endValue = startValue * endValue;
}

void MaterialColorProperty::Ctor(ambrel::String* name, Color value, bool relative)
{
    propertyName = name;
    givenValue = value;
    isRelative = relative;
}

void MaterialColorProperty::Startup()
{
    TakeValues(TargetMaterial()->GetColor(propertyName));
}

void MaterialColorProperty::Update(float elapsed)
{
    // Computed from the stored start, not from the material's present colour, so rounding does not
    // build up from one update to the next.
    TargetMaterial()->SetColor(propertyName, ValueAt(elapsed));
}

bool MaterialColorProperty::Equals(ambrel::Object* other)
{
    if (!TweenProperty::Equals(other))
        return false;
    // Stays null for an object of another class, which then counts as unequal.
    auto* same = VE::As<MaterialColorProperty>(other);
    return same != nullptr && SameText(propertyName, same->propertyName);
}
} // namespace Tween

AMBREL_CLASSES(TweenValueProperties)
{
    using namespace ambrel;
    using namespace Tween;
    const char* ns = kTweenNamespace;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    using V3 = Vector3TweenProperty;
    DefineClass<V3>(kGameSupportAssembly, ns, "Vector3TweenProperty")
        .Parent(ns, "TweenProperty")
        .Flags(kTypePublic | kTypeAbstract)
        .Field("givenValue", &V3::givenValue, kFieldFamily)
        .Field("startValue", &V3::startValue, kFieldFamily)
        .Field("endValue", &V3::endValue, kFieldFamily)
        .Field("changeValue", &V3::changeValue, kFieldFamily)
        .Method<&V3::ValidateTarget>("ValidateTarget", kVirtual)
        .Method<&V3::Retarget>("Retarget");

    using C = ColorTweenProperty;
    DefineClass<C>(kGameSupportAssembly, ns, "ColorTweenProperty")
        .Parent(ns, "TweenProperty")
        .Flags(kTypePublic | kTypeAbstract)
        .Field("givenValue", &C::givenValue, kFieldFamily)
        .Field("startValue", &C::startValue, kFieldFamily)
        .Field("endValue", &C::endValue, kFieldFamily)
        .Field("changeValue", &C::changeValue, kFieldFamily)
        .Method<&C::Init>("Init", kVirtual)
        .Method<&C::ValidateTarget>("ValidateTarget", kVirtual);

    using Q = QuaternionTweenProperty;
    DefineClass<Q>(kGameSupportAssembly, ns, "QuaternionTweenProperty")
        .Parent(ns, "TweenProperty")
        .Flags(kTypePublic | kTypeAbstract)
        .Field("givenValue", &Q::givenValue, kFieldFamily)
        .Field("startValue", &Q::startValue, kFieldFamily)
        .Field("endValue", &Q::endValue, kFieldFamily)
        .Method<&Q::ValidateTarget>("ValidateTarget", kVirtual);

    using M = MaterialColorProperty;
    // Init and ValidateTarget come from the parent. The casts pick one overload of Ctor for each
    // of the two constructors.
    DefineClass<M>(kGameSupportAssembly, ns, "MaterialColorProperty")
        .Parent(ns, "ColorTweenProperty")
        .Field("propertyName", &M::propertyName, kFieldPrivate)
        .Method<static_cast<void (M::*)()>(&M::Ctor)>(".ctor")
        .Method<static_cast<void (M::*)(String*, Color, bool)>(&M::Ctor)>(".ctor")
        .Method<&M::Startup>("Startup", kVirtual)
        .Method<&M::Update>("Update", kVirtual)
        .Method<&M::Equals>("Equals", kVirtual);
}
