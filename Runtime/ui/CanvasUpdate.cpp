// The canvas side of the render instructions: the hierarchy walk that
// attaches renderers, the renderer sync and the per-frame canvas update.
#include "Runtime/ui/CanvasRenderInstructions.h"

namespace UI
{
void SyncRenderer(CanvasRenderer& /*renderer*/) {}

void UpdateCanvas(Canvas& /*canvas*/, bool /*driveRect*/) {}

void ResortCanvas(Canvas& /*canvas*/) {}
} // namespace UI
