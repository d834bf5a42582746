#include "managed/game/level/PointHandleSync.h"

#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/PieceHandles.h"

namespace Game
{
using namespace VeltoEngine;

void PointHandleSync::Start()
{
    auto* piece = GetComponentInParent<LevelPiece>();
    if (piece == nullptr)
        RaiseNullReference();
    handlesShown = piece->showHandles;
    point = GetComponent<Curvy::ControlPoint>();
    if (point == nullptr)
        RaiseNullReference();
    if (handlesShown)
    {
        if (inMarker != nullptr)
            inMarker->set_localPosition(point->get_HandleIn());
        if (outMarker != nullptr)
            outMarker->set_localPosition(point->get_HandleOut());
    }
    else
    {
        if (inMarker != nullptr)
            inMarker->get_gameObject()->SetActive(false);
        if (outMarker != nullptr)
            outMarker->get_gameObject()->SetActive(false);
    }
    auto* editable = get_gameObject()->AddComponent<EditablePoint>();
    if (editable == nullptr)
        RaiseNullReference();
    editable->handlesShown = handlesShown;
}

void PointHandleSync::Update()
{
    if (!handlesShown || !EngineObject::op_Implicit(inMarker) || !EngineObject::op_Implicit(outMarker) ||
        point == nullptr)
        return;
    Vector3 in = inMarker->get_localPosition();
    Vector3 out = outMarker->get_localPosition();
    in.z = 0.0f;
    out.z = 0.0f;
    point->handleIn = in;
    point->handleOut = out;
}
} // namespace Game
