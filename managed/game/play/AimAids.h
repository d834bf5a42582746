#pragma once
// The aiming aids of a waiting body, shown while the player pulls it.
// AimDots lays a row of dot sprites along its own up axis (the direction of
// the throw) and bends the row where a 2D ray along it meets a wall; AimArrow
// turns a UI arrow with the pull and fills it with the pull's length. Both
// read one ThrownBody and never change it.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Screen.h"
#include "managed/ui/Image.h"

namespace Game
{
using ambrel::Ref;
struct ThrownBody;

struct AimDots : VeltoEngine::MonoBehaviour
{
    Ref<ThrownBody> thrownBody;
    Ref<VeltoEngine::GameObject> dotPrefab; // one dot; a SpriteRenderer on itself or a child
    float previewLength;                // length of the row and of the ray
    int32_t dotCount;                   // at least 1
    float depthOffset;                  // z offset of the dots before the bend
    ambrel::ArrayOf<VeltoEngine::GameObject*>* dots;
    VeltoEngine::LayerMask hitMask;
    ambrel::List* dotSprites; // List`1 of Sprite, not empty
    float startOffset;        // distance of the first counted dot position
    ambrel::ArrayOf<float>* spacing;
    float spacingScale;
    // The dots last switched off all together (at Start or by HideDots): only
    // ShowDots switches them on again, so hiding them again is left out.
    ambrel::ArrayOf<VeltoEngine::GameObject*>* hiddenDots;

    void Ctor();
    void Start();
    void Update();
    void ShowDots();
    void HideDots();
};

struct AimArrow : VeltoEngine::MonoBehaviour
{
    Ref<ThrownBody> thrownBody;
    Ref<VeltoEngine::UI::Image> arrowImage;
    // The image last switched off while nobody aims; only an aim switches
    // it on again.
    Ref<VeltoEngine::UI::Image> hiddenImage;

    void Update();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::AimDots, "Game", "AimDots")
AMBREL_MANAGED_NAME(Game::AimArrow, "Game", "AimArrow")
