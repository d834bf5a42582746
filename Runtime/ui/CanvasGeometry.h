#pragma once
// The last stage of a canvas batch build and the drawing of its batches. The
// geometry job writes every draw entry's vertices, moved into root-canvas
// space and coloured, into the canvas's vertex buffer in UIVertex layout, and
// its indices into the index buffer; it runs where the device runs its buffer
// jobs. Overlay canvases then draw themselves after all cameras; camera and
// world canvases hand one CanvasBatchIntermediateRenderer per batch to the
// cameras.
#include "Runtime/ui/UIVertex.h"

#include <cstddef>
#include <cstdint>

class Camera;
struct BufferJobOutput;

namespace UI
{
class Canvas;
struct CanvasDrawEntry;

// v / 255 from gamma to linear space, one entry per byte value: the job
// converts colours through this table, never by a per-vertex power.
const float* GetGammaToLinearTable();

// Writes the valid entries in order from vertex 0 and index 0; answers the
// vertices written. Null outputs skip the writing. Does not drop references.
uint32_t WriteCanvasGeometry(const CanvasDrawEntry* entries, size_t count, UIVertex* vertices, uint16_t* indices,
                             bool linearColorSpace);
// Writes one valid entry's vertices from vertices[0], as the full write
// does; the indices are left alone (an in-place rewrite of an entry).
void WriteCanvasEntryVertices(const CanvasDrawEntry& entry, UIVertex* vertices, bool linearColorSpace);
// One drawn entry that is a single axis-aligned rectangle in root-canvas
// space (four vertices at its corners, two triangles split along one
// diagonal), recorded so that an overlay drawing can start at the last one
// that hides the screen. Filled by the geometry job, its colour kept current
// by the in-place rewrites.
struct CanvasCoverQuad
{
    uint32_t entry = 0;          // the draw entry
    uint32_t firstIndexByte = 0; // in the canvas's index buffer
    float xmin = 0, ymin = 0, xmax = 0, ymax = 0, z = 0;
    Color32 color;       // of every vertex, when uniform
    bool opaque = false; // every vertex the same colour, alpha 255
};
// Fills the rectangle and colour of a valid entry whose vertices, as the
// geometry job writes them, form such a rectangle; false otherwise.
bool FindCanvasCoverQuad(const CanvasDrawEntry& entry, bool linearColorSpace, CanvasCoverQuad& out);
// Sets the quad's colour and opacity again from the entry's vertices (after
// a colour change rewrote them).
void RefreshCanvasCoverQuad(const CanvasDrawEntry& entry, bool linearColorSpace, CanvasCoverQuad& quad);

// Drops every valid entry's mesh reference (the end of the geometry job).
void ReleaseCanvasDrawEntries(CanvasDrawEntry* entries, size_t count);

// Hook 13: waits for the canvases' fences and draws their batches onto the
// screen in the given order, nested canvases at their placeholders. The
// drawing starts at the last quad that paints the whole screen one opaque
// colour (the default material's, untextured and unclipped), drawn as a
// clear where the viewport is the whole target: nothing under it shows.
void DrawOverlayCanvases(Canvas* const* canvases, size_t count);
// Hooks 11 and 12 and the per-camera callback: one intermediate renderer per
// batch for the camera (null: every camera). counter numbers the batches of
// one hook call; with force off a camera that is not running queues nothing.
void QueueCanvas(Canvas& canvas, Camera* camera, uint16_t& counter, bool force);
} // namespace UI
