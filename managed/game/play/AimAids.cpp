/*
 * Shows where a pulled body is headed and how hard it is pulled. AimDots creates its dots switched
 * off in Start, and Update then either lays them out along a ray and its mirrored continuation or
 * hides them. AimArrow turns and fills an image from the same pull. Both remember what they last
 * switched off, so idle frames need no repeated switching; showing clears that memory and hiding
 * sets it again.
 */
#include "managed/game/play/AimAids.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Physics2D.h"
#include "managed/engine-api/Sprites.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/play/ThrownBody.h"

namespace Game
{
using namespace VeltoEngine;

namespace
{
[[noreturn]] void RaiseIndexOutOfRange()
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "IndexOutOfRangeException",
                                       "Index was outside the bounds of the array."));
}

// A negative index, or one at or past the length, ends in a managed exception: index 9 of 9 dots
// raises.
template <typename T> T& At(ambrel::ArrayOf<T>* array, int32_t i)
{
    Ref<ambrel::ArrayOf<T>> checked = array;
    if (i < 0 || static_cast<uintptr_t>(i) >= checked->length)
        RaiseIndexOutOfRange();
    return (*checked)[static_cast<size_t>(i)];
}

Ref<GameObject> Dot(ambrel::ArrayOf<GameObject*>* dots, int32_t i)
{
    return At(dots, i);
}
} // namespace

// ---- AimDots --------------------------------------------------------------------------------------
void AimDots::Ctor()
{
    previewLength = 2.0f;
    dotCount = 9;
    depthOffset = -4.0f;
    startOffset = 0.6f;
}

void AimDots::Start()
{
    // A negative count is refused before the cast to an unsigned length, where -1 would become a
    // huge number.
    const int32_t n = dotCount;
    if (n < 0)
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "OverflowException",
                                           "Arithmetic operation resulted in an overflow."));
    dots = static_cast<ambrel::ArrayOf<GameObject*>*>(ambrel::NewArray(ManagedClassOf<GameObject>(), uintptr_t(n)));
    spacing = static_cast<ambrel::ArrayOf<float>*>(
        ambrel::NewArray(ambrel::FindClass(ambrel::GetCorlib(), "System", "Single"), uintptr_t(n)));
    Ref<ambrel::List> sprites = dotSprites;
    const int32_t m = sprites->size;
    // An empty sprite list raises here, ahead of the integer division by m, which C++ leaves
    // undefined for zero.
    if (m == 0)
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "DivideByZeroException",
                                           "Attempted to divide by zero."));
    // The sprites go out in consecutive runs of equal length (the last may be shorter).
    const int32_t run = n / m + (n % m >= 1 ? 1 : 0);
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        GameObject* dot = Instantiate(dotPrefab.Get());
        dot->get_transform()->set_parent(get_transform());
        dot->get_transform()->set_localPosition(Vector3::get_zero());
        Ref<SpriteRenderer> renderer = CastTo<SpriteRenderer>(dot->GetComponentInChildren(TypeOf<SpriteRenderer>()));
        // Dot i takes sprite i / run. With 9 dots and 4 sprites run is 3, so dots 0 to 2 take
        // sprite 0, dots 6 to 8 take sprite 2, and sprite 3 goes unused.
        renderer->set_sprite(static_cast<Sprite*>(ambrel::ListGet(dotSprites, i / run)));
        dot->SetActive(false);
        (*dots)[size_t(i)] = dot;
        (*spacing)[size_t(i)] = previewLength / float(n);
        sum += (*spacing)[size_t(i)];
    }
    // The spacings add up to previewLength but for float rounding, so this factor stays close to 1
    // and evens the rounding out. It relies on at least one dot, as sum is 0 otherwise.
    spacingScale = previewLength / sum;
    hiddenDots = dots;
}

void AimDots::Update()
{
    // A pull of exactly kMinPull still counts as too short.
    if (thrownBody->aiming && thrownBody->pull.get_magnitude() > ThrownBody::kMinPull)
        ShowDots();
    else
        HideDots();
}

void AimDots::ShowDots()
{
    // Forgotten first, so that the next HideDots does its work.
    hiddenDots = nullptr;
    const int32_t n = dots != nullptr ? int32_t(dots->length) : 0;
    for (int32_t i = 0; i < n; ++i)
        Dot(dots, i)->SetActive(true);
    Transform* self = get_transform();
    const Vector3 origin = self->get_position();
    const Vector3 up = self->get_up();
    const RaycastHit2D hit = Physics2D::Raycast(Vector2{origin.x, origin.y}, Vector2{up.x, up.y}, previewLength,
                                                hitMask.get_value());
    const bool hasHit = hit.m_Collider != nullptr;

    // Straight part: the test takes the distance before the dot's step, the
    // placement the distance after it.
    float d = 0.0f;
    int32_t last = 0;
    for (int32_t k = 1; k < n; ++k)
    {
        Ref<GameObject> dot = Dot(dots, k);
        // With the defaults a step is about 0.222. For a wall at distance 1.0, dot 1 tests 0.6 and
        // dot 2 tests 0.822, so both stay on; dot 3 tests 1.044 and goes off like the dots after
        // it, leaving last at 2.
        if (!hasHit || hit.m_Distance >= d + startOffset)
        {
            dot->SetActive(true);
            last = k;
        }
        else
        {
            dot->SetActive(false);
        }
        d += spacingScale * At(spacing, k);
        dot->get_transform()->set_position(origin + up * (d + startOffset) + Vector3{0.0f, 0.0f, depthOffset});
    }
    if (!hasHit)
        return;

    // Bent part: the last straight dot sits on the wall, the rest run along the mirror direction.
    const Vector2 reflected = Vector2::Reflect(Vector2{up.x, up.y}, hit.m_Normal);
    const Vector3 wall{hit.m_Point.x, hit.m_Point.y, 0.0f};
    Dot(dots, last)->get_transform()->set_position(wall);
    float bent = 0.0f;
    for (int32_t j = last + 1; j < n; ++j)
    {
        // Dots switched off above come back on here; in the same example dot 3 lies 0.222 from the
        // wall point and dot 4 lies 0.444 from it.
        Ref<GameObject> dot = Dot(dots, j);
        dot->SetActive(true);
        bent += spacingScale * At(spacing, j);
        dot->get_transform()->set_position(wall + Vector3(reflected * bent));
    }
}

void AimDots::HideDots()
{
    if (hiddenDots == dots && dots != nullptr)
        return;
    // ShowDots never switches dot 0 off by itself, so its state stands for the whole row.
    if (!Dot(dots, 0)->get_activeInHierarchy())
        return;
    for (uintptr_t i = 0; i < dots->length; ++i)
        Dot(dots, int32_t(i))->SetActive(false);
    hiddenDots = dots;
}

// ---- AimArrow -------------------------------------------------------------------------------------
void AimArrow::Update()
{
    if (thrownBody->aiming)
    {
        // Cleared so that the first frame without an aim switches the image off again.
        hiddenImage = nullptr;
        arrowImage->set_enabled(true);
        arrowImage->get_transform()->set_up(thrownBody->pull.get_normalized());
        // The fill is a fraction of the longest pull: 1.5 with a maxPull of 3 fills half.
        arrowImage->set_fillAmount(thrownBody->pull.get_magnitude() / thrownBody->maxPull);
    }
    else if (hiddenImage.Get() != arrowImage.Get() || !arrowImage)
    {
        arrowImage->set_enabled(false);
        hiddenImage = arrowImage;
    }
}
} // namespace Game

AMBREL_CLASSES(AimAids)
{
    using namespace ambrel;
    using Game::AimArrow;
    using Game::AimDots;
    // Fields filled in by Start are public yet not serialized, so saved data does not carry them.
    constexpr uint16_t kMade = kFieldPublic | kFieldNotSerialized;
    DefineClass<AimDots>(Game::kGameAssembly, Game::kGameNamespace, "AimDots")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("thrownBody", &AimDots::thrownBody)
        .Field("dotPrefab", &AimDots::dotPrefab)
        .Field("previewLength", &AimDots::previewLength)
        .Field("dotCount", &AimDots::dotCount)
        .Field("depthOffset", &AimDots::depthOffset)
        .Field("dots", &AimDots::dots, kMade)
        .Field("hitMask", &AimDots::hitMask)
        .FieldOfGenericType("dotSprites", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{"VeltoEngine", "Sprite"}}, detail::MemberOffset(&AimDots::dotSprites))
        .Field("startOffset", &AimDots::startOffset)
        .Field("spacing", &AimDots::spacing, kMade)
        .Field("spacingScale", &AimDots::spacingScale, kMade)
        .Field("hiddenDots", &AimDots::hiddenDots, kFieldPrivate | kFieldNotSerialized)
        .Method<&AimDots::Ctor>(".ctor")
        .Method<&AimDots::ShowDots>("ShowDots")
        .Method<&AimDots::HideDots>("HideDots");
    // hiddenImage is not serialized, so a loaded arrow starts without one and its first idle frame
    // switches the image off.
    DefineClass<AimArrow>(Game::kGameAssembly, Game::kGameNamespace, "AimArrow")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("thrownBody", &AimArrow::thrownBody)
        .Field("arrowImage", &AimArrow::arrowImage)
        .Field("hiddenImage", &AimArrow::hiddenImage, kFieldPrivate | kFieldNotSerialized);
}
