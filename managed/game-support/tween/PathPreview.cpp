/*
 * Gives a new preview component its default look and nodes, draws the path on a gizmo message
 * unless it is hidden, and registers the class with the runtime.
 */
#include "managed/game-support/tween/PathPreview.h"

#include "Platform/ambrel/New.h"
#include "managed/engine-api/Screen.h"
#include "managed/game-support/GameSupportRegistration.h"

namespace Tween
{
void TweenPathPreview::Ctor()
{
    MonoBehaviour::Ctor();
    color = VeltoEngine::Color{1.0f, 0.0f, 1.0f, 1.0f};
    // The list starts with two nodes, so a fresh component already hands SplinePath a start and an
    // end, though both lie at the origin.
    points = NodeList::New(2);
    NodeList::Add(points, Vector3::get_zero());
    NodeList::Add(points, Vector3::get_zero());
    hidden = false;
    resolution = 50;
}

void TweenPathPreview::OnDrawGizmos()
{
    if (hidden)
        return;
    // Making the path anew here picks up edits to points since the last draw; a hidden preview
    // returns before allocating one.
    auto* path = ambrel::New<SplinePath>(points, false);
    VeltoEngine::Gizmos::set_color(color);
    path->DrawGizmos(static_cast<float>(resolution));
}
} // namespace Tween

AMBREL_CLASSES(TweenPathPreview)
{
    using namespace ambrel;
    using Tween::TweenPathPreview;
    DefineClass<TweenPathPreview>(kGameSupportAssembly, "Tween", "TweenPathPreview")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("color", &TweenPathPreview::color)
        .FieldOfGenericType("points", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{"VeltoEngine", "Vector3"}}, detail::MemberOffset(&TweenPathPreview::points))
        .Field("hidden", &TweenPathPreview::hidden)
        .Field("resolution", &TweenPathPreview::resolution)
        .Method<&TweenPathPreview::Ctor>(".ctor");
}
