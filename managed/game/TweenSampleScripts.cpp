/*
 * Builds two independent animations when the script starts: a move along a spline and a two-step
 * fade. Either is left out when its target reference is null. After Start the tween engine does
 * the work, and nothing here keeps a handle to it.
 */
#include "managed/game/TweenSampleScripts.h"

#include "managed/game-support/tween/PathProperties.h"
#include "managed/game-support/tween/SplinePath.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game-support/tween/TweenParameters.h"
#include "managed/game-support/tween/TweenSequence.h"
#include "managed/game-support/tween/Tweener.h"

namespace sample
{
using namespace VeltoEngine;
using L = TweenSampleLayout;

void TweenShowcase::Start()
{
    if (mover.Get() != nullptr)
    {
        auto* nodes =
            static_cast<ambrel::ArrayOf<Vector3>*>(ambrel::NewArray(ambrel::ClassOf<Vector3>(), L::kPathNodes));
        // kPath holds only x and y, so z is filled with 0: node 0 becomes (-2.5, -4, 0).
        for (int i = 0; i < L::kPathNodes; ++i)
            (*nodes)[size_t(i)] = Vector3{L::kPath[i][0], L::kPath[i][1], 0.0f};
        auto* path = New<Tween::SplinePath, &Tween::SplinePath::CtorWithArray>(nodes, false);
        Tween::TweenEngine::To(
            mover, L::kMoveSeconds,
            New<Tween::TweenParameters>()->AddPathPosition(path, Tween::LookAtKind::None, nullptr, false));
    }
    if (fader.Get() != nullptr)
    {
        // The colour is read before any tween runs, so c.a is the alpha to come back to. From 0.8,
        // out goes to 0 and back goes to 0.8; red, green and blue keep their values.
        const Color c = fader->get_color();
        ambrel::String* color = ambrel::NewString("color");
        auto* out =
            New<Tween::Tweener>(static_cast<ambrel::Object*>(fader), L::kFadeSeconds,
                                New<Tween::TweenParameters>()->AddNamedColor(color, c.r, c.g, c.b, 0.0f, false));
        auto* back =
            New<Tween::Tweener>(static_cast<ambrel::Object*>(fader), L::kFadeSeconds,
                                New<Tween::TweenParameters>()->AddNamedColor(color, c.r, c.g, c.b, c.a, false));
        New<Tween::TweenChain>()->Append(out)->Append(back)->Play();
    }
}
} // namespace sample

AMBREL_CLASSES(TweenSampleScripts)
{
    using namespace ambrel;
    using sample::TweenShowcase;
    DefineClass<TweenShowcase>(sample::kSampleAssembly, sample::kSampleNamespace, "TweenShowcase")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("mover", &TweenShowcase::mover)
        .Field("fader", &TweenShowcase::fader);
}
