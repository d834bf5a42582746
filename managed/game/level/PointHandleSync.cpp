/*
 * Keeps a control point's two bezier handles and two marker transforms in step. Start places the
 * markers from the point, or switches them off when the piece hides its handles; after that the
 * flow turns round and Update writes the marker positions back to the point.
 */
#include "managed/game/level/PointHandleSync.h"

#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/PieceHandles.h"

namespace Game
{
using namespace VeltoEngine;

void PointHandleSync::Start()
{
    // showHandles is read once, so a later change of it is not picked up here.
    Ref<LevelPiece> piece = GetComponentInParent<LevelPiece>();
    handlesShown = piece->showHandles;
    point = GetComponent<Curvy::ControlPoint>();
    // Raised before the editable point is added, whatever the markers are.
    if (point.Get() == nullptr)
        RaiseNullReference();
    if (handlesShown)
    {
        if (inMarker.Get() != nullptr)
            inMarker->set_localPosition(point->get_HandleIn());
        if (outMarker.Get() != nullptr)
            outMarker->set_localPosition(point->get_HandleOut());
    }
    else
    {
        if (inMarker.Get() != nullptr)
            inMarker->get_gameObject()->SetActive(false);
        if (outMarker.Get() != nullptr)
            outMarker->get_gameObject()->SetActive(false);
    }
    Ref<EditablePoint> editable = get_gameObject()->AddComponent<EditablePoint>();
    editable->handlesShown = handlesShown;
}

void PointHandleSync::Update()
{
    if (!handlesShown || !inMarker || !outMarker || point.Get() == nullptr)
        return;
    Vector3 in = inMarker->get_localPosition();
    Vector3 out = outMarker->get_localPosition();
    // Handles stay flat: a marker at (1, 2, -3) yields (1, 2, 0).
    in.z = 0.0f;
    out.z = 0.0f;
    point->handleIn = in;
    point->handleOut = out;
}
} // namespace Game
