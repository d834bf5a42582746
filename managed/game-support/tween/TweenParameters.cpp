#include "managed/game-support/tween/TweenParameters.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game-support/tween/TweenProperty.h"

namespace Tween
{
void TweenParameters::Ctor()
{
    TweenEngine::Cctor();
    entries = ambrel::NewList(VeltoEngine::ManagedClassOf<TweenProperty>());
    loops = 1;
    timeScale = 1;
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

TweenParameters* TweenParameters::ClearCallbacks()
{
    onStart = onBeginFromStart = onLoopStart = onUpdate = onLoopComplete = onComplete = nullptr;
    return this;
}

TweenParameters* TweenParameters::AddEntry(TweenProperty* entry)
{
    ambrel::ListAdd(entries, entry);
    return this;
}

TweenParameters* TweenParameters::ClearEntries()
{
    ambrel::ListClear(entries);
    return this;
}
} // namespace Tween

AMBREL_CLASSES(VeltoTweenParameters)
{
    using namespace ambrel;
    using P = Tween::TweenParameters;
    using Tween::TweenLoopType;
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
        .Method<&P::ClearEntries>("ClearEntries");
}
