// Drawing a canvas's batches: overlay canvases straight onto the screen,
// camera and world canvases as intermediate renderers of the cameras.
#include "Runtime/ui/CanvasGeometry.h"

namespace UI
{
void DrawOverlayCanvas(Canvas& /*canvas*/) {}

void QueueCanvas(Canvas& /*canvas*/, Camera* /*camera*/, uint16_t& /*counter*/, bool /*force*/) {}
} // namespace UI
