/*
 * Turns one call into a tween of a single transform or material value. A shortcut takes fresh
 * parameters from NewParameters, adds one entry built from its arguments and passes them through
 * To or From, which differ in the TweenEngine entry point they use. No state is kept here between
 * calls. The block at the end publishes the shortcuts under their managed names.
 */
#include "managed/game-support/tween/TweenShortcuts.h"

#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game-support/tween/TweenParameters.h"
#include "managed/game-support/tween/Tweener.h"

namespace Tween
{
namespace
{
using VeltoEngine::New;

// Made anew for each call, since a shortcut adds its entry to whatever it gets: a shared object
// would carry the entries of earlier calls into later tweens.
TweenParameters* NewParameters()
{
    return New<TweenParameters>();
}

// Transforms and material targets both arrive as a plain object, so whether the entry fits the
// target is checked at run time, when the tweener adds the entry.
Tweener* To(ambrel::Object* target, float duration, TweenParameters* p)
{
    return TweenEngine::To(target, duration, p);
}

// The values in the entry are where the motion begins; it ends at the target's current ones.
Tweener* From(ambrel::Object* target, float duration, TweenParameters* p)
{
    return TweenEngine::From(target, duration, p);
}
} // namespace

// With relative false, turning an axis from 350 to 10 degrees takes the short way, 20 degrees
// forward.
Tweener* TweenShortcuts::RotationTo(Transform* target, float duration, Vector3 angles, bool relative)
{
    return To(target, duration, NewParameters()->AddRotation(angles.x, angles.y, angles.z, relative));
}

Tweener* TweenShortcuts::RotationFrom(Transform* target, float duration, Vector3 angles, bool relative)
{
    return From(target, duration, NewParameters()->AddRotation(angles.x, angles.y, angles.z, relative));
}

Tweener* TweenShortcuts::LocalRotationTo(Transform* target, float duration, Vector3 angles, bool relative)
{
    return To(target, duration, NewParameters()->AddLocalRotation(angles.x, angles.y, angles.z, relative));
}

Tweener* TweenShortcuts::LocalRotationFrom(Transform* target, float duration, Vector3 angles, bool relative)
{
    return From(target, duration, NewParameters()->AddLocalRotation(angles.x, angles.y, angles.z, relative));
}

// Unlike RotationTo, this works on the plain numbers: with relative false, an axis at 350 sent to
// 10 runs back through 340 degrees.
Tweener* TweenShortcuts::EulerAnglesTo(Transform* target, float duration, Vector3 angles, bool relative)
{
    return To(target, duration, NewParameters()->AddEulerAngles(angles.x, angles.y, angles.z, relative));
}

Tweener* TweenShortcuts::EulerAnglesFrom(Transform* target, float duration, Vector3 angles, bool relative)
{
    return From(target, duration, NewParameters()->AddEulerAngles(angles.x, angles.y, angles.z, relative));
}

Tweener* TweenShortcuts::LocalEulerAnglesTo(Transform* target, float duration, Vector3 angles, bool relative)
{
    return To(target, duration, NewParameters()->AddLocalEulerAngles(angles.x, angles.y, angles.z, relative));
}

Tweener* TweenShortcuts::LocalEulerAnglesFrom(Transform* target, float duration, Vector3 angles, bool relative)
{
    return From(target, duration, NewParameters()->AddLocalEulerAngles(angles.x, angles.y, angles.z, relative));
}

Tweener* TweenShortcuts::PositionTo(Transform* target, float duration, Vector3 position, bool relative)
{
    return To(target, duration, NewParameters()->AddPosition(position.x, position.y, position.z, relative));
}

Tweener* TweenShortcuts::PositionFrom(Transform* target, float duration, Vector3 position, bool relative)
{
    return From(target, duration, NewParameters()->AddPosition(position.x, position.y, position.z, relative));
}

Tweener* TweenShortcuts::LocalPositionTo(Transform* target, float duration, Vector3 position, bool relative)
{
    return To(target, duration, NewParameters()->AddLocalPosition(position.x, position.y, position.z, relative));
}

Tweener* TweenShortcuts::LocalPositionFrom(Transform* target, float duration, Vector3 position, bool relative)
{
    return From(target, duration, NewParameters()->AddLocalPosition(position.x, position.y, position.z, relative));
}

Tweener* TweenShortcuts::ScaleTo(Transform* target, float duration, Vector3 scale, bool relative)
{
    return To(target, duration, NewParameters()->AddScale(scale.x, scale.y, scale.z, relative));
}

// With relative false, a scale of 2 ends at (2, 2, 2). ScaleFrom has no such overload, so a
// uniform start is given there as a vector.
Tweener* TweenShortcuts::ScaleTo(Transform* target, float duration, float scale, bool relative)
{
    return To(target, duration, NewParameters()->AddScale(scale, relative));
}

Tweener* TweenShortcuts::ScaleFrom(Transform* target, float duration, Vector3 scale, bool relative)
{
    return From(target, duration, NewParameters()->AddScale(scale.x, scale.y, scale.z, relative));
}

// The entry takes its arguments in another order than this signature: the magnitude comes last,
// split by axis.
Tweener* TweenShortcuts::Shake(Transform* target, float duration, Vector3 magnitude, ShakeKinds kinds,
                               int32_t frameInterval, bool useLocal)
{
    return To(target, duration,
              NewParameters()->AddShake(kinds, frameInterval, useLocal, magnitude.x, magnitude.y, magnitude.z));
}

// The property name is last here but first in the Add call, and the closing false is fixed, so
// callers cannot change it.
Tweener* TweenShortcuts::MaterialColorTo(ambrel::Object* target, float duration, Color color,
                                         ambrel::String* propertyName)
{
    return To(target, duration,
              NewParameters()->AddMaterialColor(propertyName, color.r, color.g, color.b, color.a, false));
}

Tweener* TweenShortcuts::MaterialColorFrom(ambrel::Object* target, float duration, Color color,
                                           ambrel::String* propertyName)
{
    return From(target, duration,
                NewParameters()->AddMaterialColor(propertyName, color.r, color.g, color.b, color.a, false));
}
} // namespace Tween

AMBREL_CLASSES(TweenShortcuts)
{
    using namespace ambrel;
    using S = Tween::TweenShortcuts;
    using Tween::Color;
    using Tween::ShakeKinds;
    using Tween::Tweener;
    using Tween::Vector3;
    using VeltoEngine::Transform;
    // Sealed and abstract together mark a static class in the managed type system, so the size is
    // that of a bare object. ScaleTo is registered twice under one name, and the casts pick the
    // overload.
    DefineClass(kGameSupportAssembly, Tween::kTweenNamespace, "TweenShortcuts", sizeof(Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&S::RotationTo>("RotationTo")
        .Method<&S::RotationFrom>("RotationFrom")
        .Method<&S::LocalRotationTo>("LocalRotationTo")
        .Method<&S::LocalRotationFrom>("LocalRotationFrom")
        .Method<&S::EulerAnglesTo>("EulerAnglesTo")
        .Method<&S::EulerAnglesFrom>("EulerAnglesFrom")
        .Method<&S::LocalEulerAnglesTo>("LocalEulerAnglesTo")
        .Method<&S::LocalEulerAnglesFrom>("LocalEulerAnglesFrom")
        .Method<&S::PositionTo>("PositionTo")
        .Method<&S::PositionFrom>("PositionFrom")
        .Method<&S::LocalPositionTo>("LocalPositionTo")
        .Method<&S::LocalPositionFrom>("LocalPositionFrom")
        .Method<static_cast<Tweener* (*)(Transform*, float, Vector3, bool)>(&S::ScaleTo)>("ScaleTo")
        .Method<static_cast<Tweener* (*)(Transform*, float, float, bool)>(&S::ScaleTo)>("ScaleTo")
        .Method<&S::ScaleFrom>("ScaleFrom")
        .Method<&S::Shake>("Shake")
        .Method<&S::MaterialColorTo>("MaterialColorTo")
        .Method<&S::MaterialColorFrom>("MaterialColorFrom");
}
