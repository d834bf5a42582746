#include "Runtime/objects/services/RendererServices.h"

VELTO_IMPLEMENT_OBJECT_CLASS(Sprite)

Sprite::Sprite(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Rect(0.0f, 0.0f, 0.0f, 0.0f), m_PixelsToUnits(100.0f),
      m_Bounds(Vector3f::zero(), Vector3f::zero())
{
}

Sprite::~Sprite() {}

RendererServiceFunctions& GetRendererServices()
{
    static RendererServiceFunctions functions;
    return functions;
}

