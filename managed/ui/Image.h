#pragma once
// Image: the UI's sprite graphic. It draws its sprite (or the override a
// selectable swaps in) simple, nine-sliced, tiled or filled with linear and
// radial cuts, reports the sprite's size to layout, fits its rect to the
// sprite's native size, and can let raycasts through transparent pixels.
//
// Whatever a sprite or a script hands it, mesh building ends: tile counts are
// bounded before any tile is emitted, borders are clamped to the sprite and
// fill fractions to [0, 1].
#include "managed/engine-api/Sprites.h"
#include "managed/ui/MaskAwareGraphic.h"

namespace VeltoEngine::UI
{
enum class ImageType : int32_t
{
    Simple = 0,
    Sliced = 1,
    Tiled = 2,
    Filled = 3,
};

enum class FillMethod : int32_t
{
    Horizontal = 0,
    Vertical = 1,
    Sweep90 = 2,
    Sweep180 = 3,
    Sweep360 = 4,
};

struct Image : MaskAwareGraphic
{
    // Serialized.
    Sprite* m_Sprite;
    ImageType m_Type;
    bool m_KeepAspect;
    bool m_DrawCentre;
    FillMethod m_FillShape;
    float m_FillFraction;
    bool m_FillsClockwise;
    int32_t m_FillStart;
    // Run-time.
    Sprite* m_SpriteOverride;
    float m_AlphaHitThreshold;
    // A sliced image's four side slices; off when something opaque drawn over
    // the same rect hides them, so only the corners (and the centre, if on)
    // are drawn.
    bool m_DrawSides;

    // The most quads of one tiled image (centre tiles, strips and corners):
    // their vertices stay under the vertex helper's limit.
    static constexpr int32_t kMaxTileQuads = (VertexHelper::kVertexLimit - 1) / 4;

    void Ctor();

    Sprite* get_sprite() { return m_Sprite; }
    void set_sprite(Sprite* value);
    // The sprite drawn: the override while it exists, else the sprite.
    Sprite* get_overrideSprite();
    void set_overrideSprite(Sprite* value);
    ImageType get_type() { return m_Type; }
    void set_type(ImageType value);
    bool get_preserveAspect() { return m_KeepAspect; }
    void set_preserveAspect(bool value);
    bool get_fillCenter() { return m_DrawCentre; }
    void set_fillCenter(bool value);
    bool get_fillSides() { return m_DrawSides; }
    void set_fillSides(bool value);
    FillMethod get_fillMethod() { return m_FillShape; }
    void set_fillMethod(FillMethod value);
    float get_fillAmount() { return m_FillFraction; }
    void set_fillAmount(float value);
    bool get_fillClockwise() { return m_FillsClockwise; }
    void set_fillClockwise(bool value);
    int32_t get_fillOrigin() { return m_FillStart; }
    void set_fillOrigin(int32_t value);
    float get_eventAlphaThreshold() { return m_AlphaHitThreshold; }
    void set_eventAlphaThreshold(float value) { m_AlphaHitThreshold = value; }
    bool get_hasBorder();
    float get_pixelsPerUnit();

    // Graphic.
    Texture* get_mainTexture();
    void OnPopulateMesh(VertexHelper* vh);
    void FitToContent();

    // ILayoutSizeSource.
    void ComputeHorizontalSizes() {}
    void ComputeVerticalSizes() {}
    float get_widthMin() { return 0.0f; }
    float get_widthPreferred();
    float get_widthFlexible() { return -1.0f; }
    float get_heightMin() { return 0.0f; }
    float get_heightPreferred();
    float get_heightFlexible() { return -1.0f; }
    int32_t get_sizePriority() { return 0; }

    // ICanvasRaycastFilter: the pixel hit test.
    bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera);

    // Serialization callbacks.
    void OnBeforeSerialize() {}
    void OnAfterDeserialize();

private:
    void BuildSimple(VertexHelper* vh, bool keepAspect);
    void BuildSliced(VertexHelper* vh);
    void BuildTiled(VertexHelper* vh);
    void BuildFilled(VertexHelper* vh, bool keepAspect);
    Vector4 DrawingBox(bool keepAspect);
    // The active sprite's border in pixels, each side within [0, sprite size].
    Vector4 ClampedBorder(Sprite* sprite);
};

namespace ImageMesh
{
// Scales both borders of an axis down when the rect is smaller than them.
Vector4 ShrinkBorders(Vector4 border, Rect rect);
// Cuts the quad (P, T) to the part of the 90° sector on the filled side;
// false when nothing is left.
bool RadialCut(Vector3* positions, Vector3* uvs, float fill, bool invert, int32_t corner);
// The tile count of one axis: at least 1, at most limit, and ceil(span /
// tile) when that is in range; a tile size that is not positive and finite
// gives one tile spanning the span. Zero when the span is empty.
int32_t TileCount(float span, float tile, int32_t limit);
// Shrinks the column and row counts by one factor, each to at least 1 (an
// empty axis stays at 0), to
// the largest whose quads (centre tiles when drawCentre, and strips and
// corners when bordered) number at most maxQuads.
void FitTileCounts(int32_t& columns, int32_t& rows, bool drawCentre, bool bordered, int32_t maxQuads);
} // namespace ImageMesh
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::ImageType, "VeltoEngine.UI", "ImageType")
AMBREL_MANAGED_NAME(VeltoEngine::UI::FillMethod, "VeltoEngine.UI", "FillMethod")
AMBREL_MANAGED_NAME(VeltoEngine::UI::Image, "VeltoEngine.UI", "Image")
