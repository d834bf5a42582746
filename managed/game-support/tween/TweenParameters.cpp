/*
 * Collects what a tween is built from: a list of property entries plus loop, timing, easing and
 * callback settings. Setters and adders return the same object, so calls can be chained; the
 * property adders pack loose numbers into a vector, colour or quaternion where needed and append
 * one new entry through Append and AddEntry. The object holds no target: TweenEngine::To and From
 * pair it with one and overwrite its isFrom flag. ClearEntries and ClearCallbacks each empty one
 * part and leave the other settings alone.
 */
#include "managed/game-support/tween/TweenParameters.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/game-support/tween/NamedProperties.h"
#include "managed/game-support/tween/PathProperties.h"
#include "managed/game-support/tween/TransformProperties.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game-support/tween/TweenProperty.h"

namespace Tween
{
// Fields not set here, such as delay, paused and the callbacks, keep the zero, false or null of a
// new managed object.
void TweenParameters::Ctor()
{
    TweenEngine::Cctor();
    entries = ambrel::NewList(VeltoEngine::ManagedClassOf<TweenProperty>());
    // One pass: the timeline is loops x duration, so a count left at zero would give it no length.
    loops = 1;
    // UpdateAll multiplies each delta by the tween's time scale, so a zero would hold the tween
    // still.
    timeScale = 1;
    // These three are copied now; changing the engine's defaults later does not reach this object.
    loopType = TweenEngine::defaultLoopType;
    ease = TweenEngine::defaultEase;
    updateKind = TweenEngine::defaultUpdateKind;
}

TweenParameters* TweenParameters::SetId(int32_t value)
{
    id = value;
    return this;
}

TweenParameters* TweenParameters::SetDelay(float seconds)
{
    delay = seconds;
    return this;
}

// Leaves the loop type as it was. A two-second tween with count 3 has a timeline of 6 seconds; a
// negative count makes it endless.
TweenParameters* TweenParameters::SetLoops(int32_t count)
{
    loops = count;
    return this;
}

TweenParameters* TweenParameters::SetLoops(int32_t count, TweenLoopType type)
{
    loops = count;
    loopType = type;
    return this;
}

// Takes whole numbers only, so a half-speed tween needs the float set_timeScale of the tween
// itself.
TweenParameters* TweenParameters::SetTimeScale(int32_t value)
{
    timeScale = value;
    return this;
}

TweenParameters* TweenParameters::SetEase(EaseKind kind)
{
    ease = kind;
    return this;
}

// No setter here turns it off again. For a From tween it also means that Add skips the immediate
// update, so the from-values do not show at once.
TweenParameters* TweenParameters::SetPaused()
{
    paused = true;
    return this;
}

TweenParameters* TweenParameters::SetUpdateKind(TweenUpdateKind kind)
{
    updateKind = kind;
    return this;
}

// TweenEngine::From sets this flag and TweenEngine::To clears it, so a value chosen by hand does
// not outlast either call.
TweenParameters* TweenParameters::SetIsFrom()
{
    isFrom = true;
    return this;
}

TweenParameters* TweenParameters::ClearIsFrom()
{
    isFrom = false;
    return this;
}

// Each event has room for one callback: a second call replaces the first, here and in the five
// setters below, and null removes it.
TweenParameters* TweenParameters::SetOnStart(TweenCallback* callback)
{
    onStart = callback;
    return this;
}

TweenParameters* TweenParameters::SetOnBeginFromStart(TweenCallback* callback)
{
    onBeginFromStart = callback;
    return this;
}

TweenParameters* TweenParameters::SetOnLoopStart(TweenCallback* callback)
{
    onLoopStart = callback;
    return this;
}

TweenParameters* TweenParameters::SetOnUpdate(TweenCallback* callback)
{
    onUpdate = callback;
    return this;
}

TweenParameters* TweenParameters::SetOnLoopComplete(TweenCallback* callback)
{
    onLoopComplete = callback;
    return this;
}

TweenParameters* TweenParameters::SetOnComplete(TweenCallback* callback)
{
    onComplete = callback;
    return this;
}

// Resets the six callbacks alone: entries, delay, loops and ease stay for the next use of the
// object.
TweenParameters* TweenParameters::ClearCallbacks()
{
    onStart = onBeginFromStart = onLoopStart = onUpdate = onLoopComplete = onComplete = nullptr;
    return this;
}

// Entries keep the order of the calls, and no check is made here for two that drive the same
// property.
TweenParameters* TweenParameters::AddEntry(TweenProperty* entry)
{
    ambrel::ListAdd(entries, entry);
    return this;
}

// Empties the existing list instead of making a new one, so other holders of that list see it
// empty too.
TweenParameters* TweenParameters::ClearEntries()
{
    ambrel::ListClear(entries);
    return this;
}

namespace
{
using VeltoEngine::New;

// Appends the entry and returns the parameters, as every adder does.
template <typename Entry, typename... A> TweenParameters* Append(TweenParameters* p, A... args)
{
    // Entry is named by the caller while the argument types are deduced, so values must be passed
    // in the order of the entry's constructor.
    return p->AddEntry(New<Entry>(args...));
}
} // namespace

// The closing false is the only difference from AddLocalPosition, which passes true to the same
// property class; the angle and rotation pairs below work alike.
TweenParameters* TweenParameters::AddPosition(float x, float y, float z, bool relative)
{
    return Append<PositionProperty>(this, Vector3{x, y, z}, relative, false);
}

TweenParameters* TweenParameters::AddLocalPosition(float x, float y, float z, bool relative)
{
    return Append<PositionProperty>(this, Vector3{x, y, z}, relative, true);
}

TweenParameters* TweenParameters::AddScale(float x, float y, float z, bool relative)
{
    return Append<LocalScaleProperty>(this, Vector3{x, y, z}, relative);
}

// Uniform scale: s = 2 becomes the vector 2, 2, 2.
TweenParameters* TweenParameters::AddScale(float s, bool relative)
{
    return Append<LocalScaleProperty>(this, Vector3{s, s, s}, relative);
}

TweenParameters* TweenParameters::AddEulerAngles(float x, float y, float z, bool relative)
{
    return Append<EulerAnglesProperty>(this, Vector3{x, y, z}, relative, false);
}

TweenParameters* TweenParameters::AddLocalEulerAngles(float x, float y, float z, bool relative)
{
    return Append<EulerAnglesProperty>(this, Vector3{x, y, z}, relative, true);
}

TweenParameters* TweenParameters::AddRotation(float x, float y, float z, bool relative)
{
    return Append<EulerRotationProperty>(this, Vector3{x, y, z}, relative, false);
}

TweenParameters* TweenParameters::AddLocalRotation(float x, float y, float z, bool relative)
{
    return Append<EulerRotationProperty>(this, Vector3{x, y, z}, relative, true);
}

// Components go in x, y, z, w order, so the identity rotation is 0, 0, 0, 1. They are passed on
// without being normalised here.
TweenParameters* TweenParameters::AddQuaternionRotation(float x, float y, float z, float w, bool relative)
{
    return Append<QuaternionRotationProperty>(this, Quaternion{x, y, z, w}, relative, false);
}

TweenParameters* TweenParameters::AddLocalQuaternionRotation(float x, float y, float z, float w, bool relative)
{
    return Append<QuaternionRotationProperty>(this, Quaternion{x, y, z, w}, relative, true);
}

TweenParameters* TweenParameters::AddMaterialColor(ambrel::String* propertyName, float r, float g, float b, float a,
                                                   bool relative)
{
    return Append<MaterialColorProperty>(this, propertyName, Color{r, g, b, a}, relative);
}

// Unlike the other property adders it takes no relative flag; x, y and z travel as one vector.
TweenParameters* TweenParameters::AddShake(ShakeKinds kinds, int32_t frameInterval, bool useLocal, float x, float y,
                                           float z)
{
    return Append<ShakeProperty>(this, kinds, frameInterval, useLocal, Vector3{x, y, z});
}

// The constructor wants relative before lookAt, with a fixed false between them, so the arguments
// are reordered here.
TweenParameters* TweenParameters::AddPathPosition(SplinePath* path, LookAtKind lookAt,
                                                  VeltoEngine::Transform* lookTarget, bool relative)
{
    return Append<PathPositionProperty>(this, path, relative, false, lookAt, lookTarget);
}

TweenParameters* TweenParameters::AddPathScale(SplinePath* path, bool relative)
{
    return Append<PathScaleProperty>(this, path, relative);
}

// No target is known yet, so nothing here can tell whether it has a member of this name or whether
// its type fits; the same holds for the named adders below.
TweenParameters* TweenParameters::AddNamedPath(ambrel::String* member, SplinePath* path, bool relative)
{
    return Append<NamedVector3PathProperty>(this, member, path, relative);
}

TweenParameters* TweenParameters::AddNamedVector2(ambrel::String* member, float x, float y, bool relative)
{
    return Append<NamedVector2Property>(this, member, Vector2{x, y}, relative);
}

TweenParameters* TweenParameters::AddNamedVector3(ambrel::String* member, float x, float y, float z, bool relative)
{
    return Append<NamedVector3Property>(this, member, Vector3{x, y, z}, relative);
}

TweenParameters* TweenParameters::AddNamedVector4(ambrel::String* member, float x, float y, float z, float w,
                                                  bool relative)
{
    return Append<NamedVector4Property>(this, member, Vector4{x, y, z, w}, relative);
}

// Hands over x alone. To drive two components separately, add one entry for each, such as this one
// and AddNamedVector3Y.
TweenParameters* TweenParameters::AddNamedVector3X(ambrel::String* member, float x, bool relative)
{
    return Append<NamedVector3XProperty>(this, member, x, relative);
}

TweenParameters* TweenParameters::AddNamedVector3Y(ambrel::String* member, float y, bool relative)
{
    return Append<NamedVector3YProperty>(this, member, y, relative);
}

TweenParameters* TweenParameters::AddNamedVector3Z(ambrel::String* member, float z, bool relative)
{
    return Append<NamedVector3ZProperty>(this, member, z, relative);
}

TweenParameters* TweenParameters::AddNamedColor(ambrel::String* member, float r, float g, float b, float a,
                                                bool relative)
{
    return Append<NamedColorProperty>(this, member, Color{r, g, b, a}, relative);
}

TweenParameters* TweenParameters::AddNamedInt(ambrel::String* member, int32_t value, bool relative)
{
    return Append<NamedIntProperty>(this, member, value, relative);
}

TweenParameters* TweenParameters::AddNamedFloat(ambrel::String* member, float value, bool relative)
{
    return Append<NamedFloatProperty>(this, member, value, relative);
}
} // namespace Tween

// Makes the class known to managed code by name. SetLoops and AddScale have two overloads each, so
// a static_cast picks the C++ function; both go in under one name and are told apart by their
// parameters.
AMBREL_CLASSES(VeltoTweenParameters)
{
    using namespace ambrel;
    using P = Tween::TweenParameters;
    using Tween::TweenLoopType;
    // The entries field is described by type names and an offset, because a C++ list pointer does
    // not say which class its elements have.
    DefineClass<P>(kGameSupportAssembly, Tween::kTweenNamespace, "TweenParameters")
        .FieldOfGenericType("entries", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{Tween::kTweenNamespace, "TweenProperty"}}, detail::MemberOffset(&P::entries),
                            kFieldPrivate)
        .Field("id", &P::id, kFieldPrivate)
        .Field("delay", &P::delay, kFieldPrivate)
        .Field("loops", &P::loops, kFieldPrivate)
        .Field("timeScale", &P::timeScale, kFieldPrivate)
        .Field("loopType", &P::loopType, kFieldPrivate)
        .Field("ease", &P::ease, kFieldPrivate)
        .Field("paused", &P::paused, kFieldPrivate)
        .Field("updateKind", &P::updateKind, kFieldPrivate)
        .Field("isFrom", &P::isFrom, kFieldPrivate)
        .Field("onStart", &P::onStart, kFieldPrivate)
        .Field("onBeginFromStart", &P::onBeginFromStart, kFieldPrivate)
        .Field("onLoopStart", &P::onLoopStart, kFieldPrivate)
        .Field("onUpdate", &P::onUpdate, kFieldPrivate)
        .Field("onLoopComplete", &P::onLoopComplete, kFieldPrivate)
        .Field("onComplete", &P::onComplete, kFieldPrivate)
        .Method<&P::Ctor>(".ctor")
        .Method<&P::SetId>("SetId")
        .Method<&P::SetDelay>("SetDelay")
        .Method<static_cast<P* (P::*)(int32_t)>(&P::SetLoops)>("SetLoops")
        .Method<static_cast<P* (P::*)(int32_t, TweenLoopType)>(&P::SetLoops)>("SetLoops")
        .Method<&P::SetTimeScale>("SetTimeScale")
        .Method<&P::SetEase>("SetEase")
        .Method<&P::SetPaused>("SetPaused")
        .Method<&P::SetUpdateKind>("SetUpdateKind")
        .Method<&P::SetIsFrom>("SetIsFrom")
        .Method<&P::ClearIsFrom>("ClearIsFrom")
        .Method<&P::SetOnStart>("SetOnStart")
        .Method<&P::SetOnBeginFromStart>("SetOnBeginFromStart")
        .Method<&P::SetOnLoopStart>("SetOnLoopStart")
        .Method<&P::SetOnUpdate>("SetOnUpdate")
        .Method<&P::SetOnLoopComplete>("SetOnLoopComplete")
        .Method<&P::SetOnComplete>("SetOnComplete")
        .Method<&P::ClearCallbacks>("ClearCallbacks")
        .Method<&P::GetEntries>("GetEntries")
        .Method<&P::AddEntry>("AddEntry")
        .Method<&P::ClearEntries>("ClearEntries")
        .Method<&P::AddPosition>("AddPosition")
        .Method<&P::AddLocalPosition>("AddLocalPosition")
        .Method<static_cast<P* (P::*)(float, float, float, bool)>(&P::AddScale)>("AddScale")
        .Method<static_cast<P* (P::*)(float, bool)>(&P::AddScale)>("AddScale")
        .Method<&P::AddEulerAngles>("AddEulerAngles")
        .Method<&P::AddLocalEulerAngles>("AddLocalEulerAngles")
        .Method<&P::AddRotation>("AddRotation")
        .Method<&P::AddLocalRotation>("AddLocalRotation")
        .Method<&P::AddQuaternionRotation>("AddQuaternionRotation")
        .Method<&P::AddLocalQuaternionRotation>("AddLocalQuaternionRotation")
        .Method<&P::AddMaterialColor>("AddMaterialColor")
        .Method<&P::AddShake>("AddShake")
        .Method<&P::AddPathPosition>("AddPathPosition")
        .Method<&P::AddPathScale>("AddPathScale")
        .Method<&P::AddNamedPath>("AddNamedPath")
        .Method<&P::AddNamedVector2>("AddNamedVector2")
        .Method<&P::AddNamedVector3>("AddNamedVector3")
        .Method<&P::AddNamedVector4>("AddNamedVector4")
        .Method<&P::AddNamedVector3X>("AddNamedVector3X")
        .Method<&P::AddNamedVector3Y>("AddNamedVector3Y")
        .Method<&P::AddNamedVector3Z>("AddNamedVector3Z")
        .Method<&P::AddNamedColor>("AddNamedColor")
        .Method<&P::AddNamedInt>("AddNamedInt")
        .Method<&P::AddNamedFloat>("AddNamedFloat");
}
