#pragma once
// How the thrown body looks alive. ImpactSquash flattens the body's visual
// around the point where it touches something until the contact ends;
// FaceStretch stretches the face along the pull (blend shape 0) and plays an
// expression (blend shape 1) when a target signals the body; BlinkFace
// blinks (blend shape 0) at random intervals and opens the mouth with the
// pull (blend shape 1); LookOffsets shifts face parts against the pull.
// All of them only read the body's ThrownBody.
//
// The body's hierarchy: the root (rigid body, collider, ThrownBody,
// BodyLives, ImpactSquash), below it the pivot, below the pivot the visual.
#include "managed/engine-api/AnimationCurves.h"
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/MathTypes.h"
#include "managed/engine-api/Meshes.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/game-support/tween/TweenTypes.h"

namespace Game
{
using ambrel::Ref;
struct ThrownBody;

struct ImpactSquash : VeltoEngine::MonoBehaviour
{
    // The squash: wider along the contact, flatter across it (z flattened too).
    static constexpr VeltoEngine::Vector3 kSquashScale{1.3f, 0.8f, 0.0f};

    Ref<VeltoEngine::Transform> visual;
    Ref<VeltoEngine::Transform> pivot;
    Ref<ThrownBody> thrownBody;

    void OnCollisionEnter2D(VeltoEngine::Collision2D* collision);
    void OnCollisionExit2D() { ResetPivot(); }
    void SetPivot(VeltoEngine::Vector3 point, VeltoEngine::Vector3 scale);
    void SetPivot(VeltoEngine::Vector3 point, float scale)
    {
        SetPivot(point, VeltoEngine::Vector3{scale, scale, scale});
    }
    void ResetPivot();
};

struct FaceStretch : VeltoEngine::MonoBehaviour
{
    Ref<ThrownBody> thrownBody;
    Ref<VeltoEngine::SkinnedMeshRenderer> face;
    float stretchWeight;
    float relaxRate;
    Ref<VeltoEngine::AnimationCurve> expressionCurve; // weight / 100 over normalized time
    Ref<VeltoEngine::AnimationCurve> stretchCurve;    // weight / stretchWeight over the stretch 0..1
    float expressionDuration;
    float stretch;

    void Ctor();
    void Awake();
    void Update();
    void PlayExpression();
    void OnExpressionUpdate(Tween::TweenBase* tween);
    void OnExpressionComplete(Tween::TweenBase* tween);
};

struct BlinkFace : VeltoEngine::MonoBehaviour
{
    Ref<ThrownBody> thrownBody;
    Ref<VeltoEngine::SkinnedMeshRenderer> face;
    float minBlinkInterval;
    float maxBlinkInterval;
    float blinkDuration;
    Ref<VeltoEngine::AnimationCurve> blinkCurve; // weight / 100 over normalized time
    // Looked up once and again only when dead (or, the body's, when the body changes).
    Ref<VeltoEngine::Transform> ownTransform;
    Ref<VeltoEngine::Transform> bodyTransform;
    Ref<ThrownBody> bodyOfTransform;

    void Ctor();
    void Start();
    void Update();
    void Blink();
    void OnBlinkUpdate(Tween::TweenBase* tween);
    void OnBlinkComplete(Tween::TweenBase* tween);
    void ScheduleBlink();
};

struct LookOffsets : VeltoEngine::MonoBehaviour
{
    Ref<ThrownBody> thrownBody;
    float offsetScale;
    Ref<VeltoEngine::AnimationCurve> falloffCurve; // over 0..1
    ambrel::ArrayOf<VeltoEngine::Transform*>* parts;
    ambrel::ArrayOf<VeltoEngine::Vector3>* basePositions;
    float angleRange; // degrees
    // The parts and bases last put back while nobody aims: until an aim
    // moves them again they are where they were put, and nothing else moves
    // them, so the frames after leave them alone.
    ambrel::ArrayOf<VeltoEngine::Transform*>* restingParts;
    ambrel::ArrayOf<VeltoEngine::Vector3>* restingBases;

    void Ctor();
    void Start();
    void Update();
};
} // namespace Game

AMBREL_MANAGED_NAME(Game::ImpactSquash, "Game", "ImpactSquash")
AMBREL_MANAGED_NAME(Game::FaceStretch, "Game", "FaceStretch")
AMBREL_MANAGED_NAME(Game::BlinkFace, "Game", "BlinkFace")
AMBREL_MANAGED_NAME(Game::LookOffsets, "Game", "LookOffsets")
