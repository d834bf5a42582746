/*
 * Turns the state of a thrown body into visible reactions, frame by frame and on collisions. Two
 * of the components poll the body's `aiming` and `pull` in Update and write blend shape weights; a
 * third uses the same two values to move transforms, and the squash is driven by collision
 * messages instead. Timed effects go through StartTimer, which runs an empty tween that calls back
 * the owner's update and completion methods by name; the completion method must take the tween out
 * of the engine again. The class table at the end supplies the names that these lookups use.
 */
#include "managed/game/play/BodyFace.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/Strings.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Mathf.h"
#include "managed/game-support/tween/TweenBase.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game-support/tween/TweenParameters.h"
#include "managed/game-support/tween/Tweener.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/ui/UIComponentBase.h"

namespace Game
{
using namespace VeltoEngine;

namespace
{
// Blend shape indices count within the mesh of the component that uses them: the first two belong
// to FaceStretch, the last two to BlinkFace. They must follow the order of the shapes in that
// mesh.
constexpr int32_t kStretchShape = 0;
constexpr int32_t kExpressionShape = 1;
constexpr int32_t kBlinkShape = 0;
constexpr int32_t kMouthShape = 1;

float Evaluate(Ref<AnimationCurve> curve, float t)
{
    return curve->Evaluate(t);
}

// The body this face belongs to: the one set in the scene while it lives,
// else the first among the object and its parents (null when there is none).
Ref<ThrownBody> FindBody(Component* self, Ref<ThrownBody>& cached)
{
    // `cached` is the caller's own field, so a body found here is kept for later frames. While
    // none is found, the parents are searched again on each call.
    if (!cached)
        cached = self->GetComponentInParent<ThrownBody>();
    if (cached)
        return cached;
    return nullptr;
}

Tween::TweenCallback* Callback(Object* target, const char* method)
{
    // The method is looked up by name and by its single parameter, the tween. Renaming a handler
    // therefore means changing the string given to StartTimer and its entry in the class table
    // too.
    return static_cast<Tween::TweenCallback*>(
        ambrel::NewDelegate(ManagedClassOf<Tween::TweenCallback>(), target,
                            VeltoEngine::UI::DeclaredMethod(target->klass, method, 1)));
}

// A tween that animates nothing: a timer whose updates and completion the
// owner handles. Registered with the tween engine, which runs it.
void StartTimer(EngineObject* target, float seconds, Object* owner, const char* onUpdate, const char* onComplete)
{
    auto* parameters = New<Tween::TweenParameters>();
    parameters->SetOnUpdate(Callback(owner, onUpdate));
    // The tweener takes its target as it is: a timer without one fails here.
    if (target == nullptr)
        RaiseNullReference();
    // The update handler travels in the parameters, the completion handler in the constructor.
    // `target` is what the tween is bound to, while `owner` receives both calls.
    auto* timer = New<Tween::Tweener>(static_cast<Object*>(target), seconds, parameters, Callback(owner, onComplete));
    Tween::TweenEngine::Add(timer);
    timer->Play();
}

// Gives the progress of a timer for the curves to read: 0.25 s into a 0.5 s blink is 0.5. The
// duration must not be zero.
float NormalizedTime(Ref<Tween::TweenBase> tween)
{
    return tween->elapsed / tween->duration;
}
} // namespace

// ---- ImpactSquash ---------------------------------------------------------------------------------
void ImpactSquash::OnCollisionEnter2D(Collision2D* collision)
{
    ambrel::ArrayOf<ContactPoint2D>* contacts = Ref<Collision2D>(collision)->get_contacts();
    // A contact message always has a point; without one there is nowhere to squash.
    if (contacts == nullptr || contacts->length == 0)
        return;
    // Several contact points are merged into one: the points (0, 0) and (2, 0) give a squash
    // around (1, 0). The normals are averaged the same way and then brought back to length one.
    Vector2 point = Vector2::get_zero();
    Vector2 normal = Vector2::get_zero();
    for (ContactPoint2D& c : *contacts)
    {
        point += c.m_Point;
        normal += c.m_Normal;
    }
    const float count = float(contacts->length);
    point = point / count;
    normal = (normal / count).get_normalized();
    // The pivot turns before SetPivot runs, because turning it also carries the visual around and
    // SetPivot has to measure the positions after that.
    pivot->set_rotation(Quaternion::FromToRotation(get_transform()->get_up(), Vector3(normal)));
    SetPivot(Vector3{point.x, point.y, 0.0f}, kSquashScale);
}

// Moves the pivot to `point` without moving the visual, then scales, so that the visual shrinks or
// grows around that point and not around its own centre.
void ImpactSquash::SetPivot(Vector3 point, Vector3 scale)
{
    // Both are needed before the pivot moves.
    if (pivot.Get() == nullptr || visual.Get() == nullptr)
        RaiseNullReference();
    // A squash that starts while an earlier one still holds starts from the
    // unscaled pivot: the flattened pivot (z scale 0) has no inverse through
    // which the visual could keep its place.
    pivot->set_localScale(Vector3::get_one());
    // With the pivot at (0, 0) and the point at (0, -0.5), the offset is (0, 0.5). Moving the
    // pivot drags its child, the visual, down by 0.5, and adding the offset lifts it back to where
    // it was.
    const Vector3 offset = pivot->get_position() - point;
    pivot->set_position(point);
    visual->set_position(visual->get_position() + offset);
    // The scale comes last: set earlier, it would already have shifted the visual. With a y scale
    // of 0.8, a visual 0.5 from the point along the pivot's y axis ends up 0.4 from it.
    pivot->set_localScale(scale);
}

// Puts pivot and visual back on the origin of their parents at full scale, which also drops the
// offset that SetPivot gave the visual.
void ImpactSquash::ResetPivot()
{
    visual->set_localPosition(Vector3::get_zero());
    pivot->set_localScale(Vector3::get_one());
    pivot->set_localPosition(Vector3::get_zero());
}

// ---- FaceStretch ----------------------------------------------------------------------------------
void FaceStretch::Ctor()
{
    stretchWeight = 10.0f;
    relaxRate = 0.1f;
    expressionDuration = 1.0f;
}

void FaceStretch::Awake()
{
    // A renderer assigned beforehand wins; the object's own one is only the fallback.
    if (!face)
        face = GetComponent<SkinnedMeshRenderer>();
}

void FaceStretch::Update()
{
    Ref<ThrownBody> body = FindBody(this, thrownBody);
    if (!body)
        return;
    float amount;
    if (body->aiming)
    {
        // The face's top points toward the finger.
        get_transform()->set_rotation(Quaternion::FromToRotation(Vector3::get_up(), -body->pull));
        // The share of the longest pull: a pull of 1.5 with a `maxPull` of 3 gives 0.5.
        amount = body->pull.get_magnitude() / body->maxPull;
    }
    else
    {
        // Once the aim ends, the stretch fades from its last value by a fixed share per frame, not
        // per second. At a rate of 0.1 a stretch of 1 becomes 0.9, then 0.81.
        amount = Mathf::Lerp(stretch, 0.0f, relaxRate);
    }
    stretch = amount;
    face->SetBlendShapeWeight(kStretchShape, Evaluate(stretchCurve, amount) * stretchWeight);
}

void FaceStretch::PlayExpression()
{
    StartTimer(face, expressionDuration, this, "OnExpressionUpdate", "OnExpressionComplete");
}

void FaceStretch::OnExpressionUpdate(Tween::TweenBase* tween)
{
    face->SetBlendShapeWeight(kExpressionShape, Evaluate(expressionCurve, NormalizedTime(tween)) * 100.0f);
}

void FaceStretch::OnExpressionComplete(Tween::TweenBase* tween)
{
    // The weight is cleared explicitly, so the face returns to rest even if the curve does not end
    // at zero.
    face->SetBlendShapeWeight(kExpressionShape, 0.0f);
    Tween::TweenEngine::Remove(tween);
}

// ---- BlinkFace ------------------------------------------------------------------------------------
void BlinkFace::Ctor()
{
    minBlinkInterval = 1.5f;
    maxBlinkInterval = 3.0f;
    blinkDuration = 0.5f;
}

void BlinkFace::Start()
{
    ScheduleBlink();
    face = GetComponent<SkinnedMeshRenderer>();
}

// Starts one link of a chain: the wait ends in Blink, whose timer ends in OnBlinkComplete, which
// calls this again. The wait counts from the end of a blink, so with the default values blinks
// begin 2 to 3.5 seconds apart.
void BlinkFace::ScheduleBlink()
{
    Invoke(ambrel::NewString("Blink"), Random::Range(minBlinkInterval, maxBlinkInterval));
}

void BlinkFace::Update()
{
    Ref<ThrownBody> body = FindBody(this, thrownBody);
    if (!body)
        return;
    // The mouth follows the pull directly, without a curve: half of `maxPull` gives weight 50. It
    // shuts at once when the aim ends.
    const float mouth = body->aiming ? body->pull.get_magnitude() / body->maxPull * 100.0f : 0.0f;
    face->SetBlendShapeWeight(kMouthShape, mouth);
    if (!ownTransform)
        ownTransform = get_transform();
    // The cached transform belongs to one particular body, so it is fetched again when the body is
    // another one, as well as when the transform itself is gone.
    if (bodyOfTransform.Get() != body.Get() || !bodyTransform)
    {
        bodyTransform = body->get_transform();
        bodyOfTransform = body;
    }
    // The face keeps its size when the body is scaled.
    ownTransform->set_localScale(Vector3::get_one() / bodyTransform->get_localScale().x);
}

void BlinkFace::Blink()
{
    StartTimer(face, blinkDuration, this, "OnBlinkUpdate", "OnBlinkComplete");
}

void BlinkFace::OnBlinkUpdate(Tween::TweenBase* tween)
{
    face->SetBlendShapeWeight(kBlinkShape, Evaluate(blinkCurve, NormalizedTime(tween)) * 100.0f);
}

void BlinkFace::OnBlinkComplete(Tween::TweenBase* tween)
{
    face->SetBlendShapeWeight(kBlinkShape, 0.0f);
    Tween::TweenEngine::Remove(tween);
    // Without this call the face would blink only once.
    ScheduleBlink();
}

// ---- LookOffsets ----------------------------------------------------------------------------------
void LookOffsets::Ctor()
{
    offsetScale = 0.2f;
    angleRange = 80.0f;
}

// Records where the parts rest, as local positions, before any aim shifts them. Update measures
// each offset from these, so offsets do not add up over the frames.
void LookOffsets::Start()
{
    Ref<ambrel::ArrayOf<Transform*>> all = parts;
    const uintptr_t n = all->length;
    basePositions = static_cast<ambrel::ArrayOf<Vector3>*>(ambrel::NewArray(ambrel::ClassOf<Vector3>(), n));
    for (uintptr_t i = 0; i < n; ++i)
        (*basePositions)[i] = Ref<Transform>((*all)[i])->get_localPosition();
}

void LookOffsets::Update()
{
    const bool aiming = thrownBody->aiming;
    Ref<ambrel::ArrayOf<Transform*>> all = parts;
    const uintptr_t n = all->length;
    Ref<ambrel::ArrayOf<Vector3>> bases = basePositions;
    // Checked before the loops, so that a `parts` array longer than the recorded positions fails
    // before a part has been moved.
    if (bases->length < n)
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "IndexOutOfRangeException",
                                           "Index was outside the bounds of the array."));
    if (!aiming)
    {
        // Compares the arrays themselves, not their contents: replacing either array makes the
        // parts go back to their bases once more.
        if (restingParts == all.Get() && restingBases == bases.Get())
            return;
        for (uintptr_t i = 0; i < n; ++i)
            Ref<Transform>((*all)[i])->set_localPosition((*bases)[i]);
        restingParts = all.Get();
        restingBases = bases.Get();
        return;
    }
    // Forgetting the rest state makes the first frame after the aim put the parts back.
    restingParts = nullptr;
    restingBases = nullptr;
    const Vector3 pull = thrownBody->pull;
    for (uintptr_t i = 0; i < n; ++i)
    {
        Ref<Transform> part = (*all)[i];
        const float angle = Vector3::Angle(pull, part->get_right());
        // A part whose right axis lies along the pull gets 1, and the value falls evenly to 0 at
        // `angleRange`. With a range of 80 degrees, an angle of 40 gives 0.5 and one of 100 is
        // clamped to 0.
        float f = Mathf::Clamp01((angleRange - angle) * (1.0f / angleRange));
        f = Evaluate(falloffCurve, f);
        if (f <= 0.0f)
        {
            // A part that has just left the range goes back to its base here; skipping it would
            // leave it at its last offset.
            part->set_localPosition((*basePositions)[i]);
            continue;
        }
        // The shift grows with the length of the pull: a pull of 2, a factor of 0.5 and a scale of
        // 0.2 move the part by 0.2.
        const Vector3 offset = pull * f * offsetScale;
        Ref<Transform> parent = part->get_parent();
        // The offset is in world space but the part is placed in its parent's space.
        // MultiplyVector applies rotation and scale without translation, as a direction needs.
        const Vector3 local = parent->get_worldToLocalMatrix().MultiplyVector(offset);
        part->set_localPosition((*bases)[i] - local);
        // Shows in the hierarchy how strongly each part follows.
        part->get_gameObject()->set_name(ambrel::Concat("Look ", ambrel::FormatInt64(int64_t(i), "00"), " : ", f));
    }
}
} // namespace Game

AMBREL_CLASSES(BodyFace)
{
    using namespace ambrel;
    using namespace Game;
    using VeltoEngine::Vector3;
    // SetPivot has two overloads under one name, so the casts pick which of them each entry stands
    // for.
    DefineClass<ImpactSquash>(Game::kGameAssembly, Game::kGameNamespace, "ImpactSquash")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("visual", &ImpactSquash::visual)
        .Field("pivot", &ImpactSquash::pivot)
        .Field("thrownBody", &ImpactSquash::thrownBody)
        .Method<static_cast<void (ImpactSquash::*)(Vector3, Vector3)>(&ImpactSquash::SetPivot)>("SetPivot")
        .Method<static_cast<void (ImpactSquash::*)(Vector3, float)>(&ImpactSquash::SetPivot)>("SetPivot")
        .Method<&ImpactSquash::ResetPivot>("ResetPivot");
    DefineClass<FaceStretch>(Game::kGameAssembly, Game::kGameNamespace, "FaceStretch")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("thrownBody", &FaceStretch::thrownBody)
        .Field("face", &FaceStretch::face)
        .Field("stretchWeight", &FaceStretch::stretchWeight)
        .Field("relaxRate", &FaceStretch::relaxRate)
        .Field("expressionCurve", &FaceStretch::expressionCurve)
        .Field("stretchCurve", &FaceStretch::stretchCurve)
        .Field("expressionDuration", &FaceStretch::expressionDuration)
        .Field("stretch", &FaceStretch::stretch, kFieldPublic | kFieldNotSerialized)
        .Method<&FaceStretch::Ctor>(".ctor")
        .Method<&FaceStretch::PlayExpression>("PlayExpression")
        .Method<&FaceStretch::OnExpressionUpdate>("OnExpressionUpdate", kMethodPrivate)
        .Method<&FaceStretch::OnExpressionComplete>("OnExpressionComplete", kMethodPrivate);
    // The three cached references are working state that Update fills by itself, which is why they
    // are kept out of the serialized data.
    DefineClass<BlinkFace>(Game::kGameAssembly, Game::kGameNamespace, "BlinkFace")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("thrownBody", &BlinkFace::thrownBody)
        .Field("face", &BlinkFace::face)
        .Field("minBlinkInterval", &BlinkFace::minBlinkInterval)
        .Field("maxBlinkInterval", &BlinkFace::maxBlinkInterval)
        .Field("blinkDuration", &BlinkFace::blinkDuration)
        .Field("blinkCurve", &BlinkFace::blinkCurve)
        .Field("ownTransform", &BlinkFace::ownTransform, kFieldPrivate | kFieldNotSerialized)
        .Field("bodyTransform", &BlinkFace::bodyTransform, kFieldPrivate | kFieldNotSerialized)
        .Field("bodyOfTransform", &BlinkFace::bodyOfTransform, kFieldPrivate | kFieldNotSerialized)
        .Method<&BlinkFace::Ctor>(".ctor")
        .Method<&BlinkFace::Blink>("Blink")
        .Method<&BlinkFace::OnBlinkUpdate>("OnBlinkUpdate", kMethodPrivate)
        .Method<&BlinkFace::OnBlinkComplete>("OnBlinkComplete", kMethodPrivate);
    DefineClass<LookOffsets>(Game::kGameAssembly, Game::kGameNamespace, "LookOffsets")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("thrownBody", &LookOffsets::thrownBody)
        .Field("offsetScale", &LookOffsets::offsetScale)
        .Field("falloffCurve", &LookOffsets::falloffCurve)
        .Field("parts", &LookOffsets::parts)
        .Field("basePositions", &LookOffsets::basePositions, kFieldPublic | kFieldNotSerialized)
        .Field("angleRange", &LookOffsets::angleRange)
        .Field("restingParts", &LookOffsets::restingParts, kFieldPrivate | kFieldNotSerialized)
        .Field("restingBases", &LookOffsets::restingBases, kFieldPrivate | kFieldNotSerialized)
        .Method<&LookOffsets::Ctor>(".ctor");
}
