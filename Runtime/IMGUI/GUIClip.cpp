/*
 * Keeps a stack of clip rectangles in the GUIState and expresses the event's mouse in the
 * coordinates of the top one. GUIClipBegin saves the absolute mouse and pushes a root entry; after
 * that a push, pop or matrix change ends in GUIClipApplyTop, which derives the local mouse, the
 * hit flag and the visible rect, and on a repaint the device matrices. Local values are computed
 * from the saved absolute ones each time, so nothing accumulates through nesting. GUIClipEnd
 * writes the absolute mouse back into the event.
 */
#include "Runtime/IMGUI/GUIClip.h"

#include "Runtime/camera/ScreenManager.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/gfx/BuiltinShaderParams.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/RenderTexture.h"
#include "Runtime/textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The rect starts at -10000 and the scroll offset of 10000 cancels that, so local equals absolute
// at the root: 50 + 10000 - 10000 = 50.
const GUIClipEntry kRootEntry{Rectf(-10000, -10000, 40000, 40000), Rectf(-10000, -10000, 40000, 40000),
                              Vector2f(10000, 10000), Vector2f(0, 0)};

// Undoes the GUI matrix, then takes off the top's origin and scroll. With an origin of 100 and a
// scroll of -20, a mouse at 130 is at 130 - 100 + 20 = 50. The stack must not be empty, as back()
// is read unchecked.
Vector2f LocalPosition(const GUIState& state, const Vector2f& absolute)
{
    const GUIClipEntry& top = state.clip.entries.back();
    const Vector2f p = GUIClipTransformPoint(state.clip.inverseMatrix, absolute);
    return Vector2f(p.x - top.physicalRect.x - top.scrollOffset.x, p.y - top.physicalRect.y - top.scrollOffset.y);
}

// An ID instead of a pointer, so a destroyed texture is noticed by the lookup in GetGUIClipTexture
// and made again.
InstanceID gClipTexture = 0;
} // namespace

// The point's z is taken as 0, so the third column of the matrix plays no part.
Vector2f GUIClipTransformPoint(const Matrix4x4f& m, const Vector2f& p)
{
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    // A w this close to zero has no usable image point, so the origin is returned instead of
    // dividing by it.
    if (std::fabs(w) <= 1e-7f)
        return Vector2f(0.0f, 0.0f);
    return Vector2f((m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3)) / w,
                    (m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3)) / w);
}

Matrix4x4f GUIClipTextureMatrix(const Rectf& visible)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float sx = visible.width > 0.0f ? 0.875f / visible.width : inf;
    const float sy = visible.height > 0.0f ? 0.875f / visible.height : inf;
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = sx;
    m.Get(1, 1) = sy;
    // Maps the rect's near edge to 1/16 and its far edge to 15/16, just inside the texture's
    // one-texel border. For x 100 and width 200 the scale is 0.004375 and the offset 0.0625 -
    // 0.4375 = -0.375, so 100 gives 0.0625 and 300 gives 0.9375.
    m.Get(0, 3) = 0.0625f - visible.x * sx;
    m.Get(1, 3) = 0.0625f - visible.y * sy;
    m.Get(2, 2) = 0.0f;
    m.Get(2, 3) = 1.0f;
    return m;
}

void SetGUIClipTextureMatrix(const Rectf& visible)
{
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return;
    // Kept between calls so that the lookup by name is not repeated once it has succeeded.
    static int index = -1;
    if (index < 0 && !FindBuiltinMatrix("_GUIClipTextureMatrix", &index))
        return;
    const Matrix4x4f m = GUIClipTextureMatrix(visible);
    std::copy(m.m_Data, m.m_Data + 16, device->GetBuiltinParamValues().matrices[index].m);
}

Texture2D* GetGUIClipTexture()
{
    if (Texture2D* existing = dynamic_instanceid_cast<Texture2D>(InstanceIDToObject(gClipTexture)))
        return existing;
    Texture2D* texture = CreateTexture2DObject(kMemTexture);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(61);
    texture->SetName("VeltoGUIClip");
    if (!texture->InitTexture(16, 16, kTexFormatAlpha8, 0, 1, 1))
        return nullptr;
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    ImageReference image;
    // Fills the inner 14 x 14 texels with 255 and the outer ring with 0. The constants in
    // GUIClipTextureMatrix depend on this size and ring width, so they must change together.
    if (texture->GetWritableImage(image))
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                image.GetRowPtr(y)[x] = (x == 0 || x == 15 || y == 0 || y == 15) ? 0 : 255;
    texture->Apply(false, false);
    gClipTexture = texture->GetInstanceID();
    SetGlobalTexture("_GUIClipTexture", texture, 1.0f, 1.0f, 0.0f, 0.0f);
    return texture;
}

void GUIClipBegin(GUIState& state)
{
    EventData& e = state.GetEvent();
    state.clip.absoluteMousePosition = Vector2f(e.mousePositionX, e.mousePositionY);
    // The previous position is saved instead of the delta, because a delta cannot be carried
    // through a projective matrix but two points can.
    state.clip.absolutePreviousMousePosition = Vector2f(e.mousePositionX - e.deltaX, e.mousePositionY - e.deltaY);
    state.clip.matrix = Matrix4x4f::identity;
    state.clip.inverseMatrix = Matrix4x4f::identity;
    state.clip.entries.clear();
    state.clip.entries.push_back(kRootEntry);
    GUIClipApplyTop(state);
}

void GUIClipEnd(GUIState& state)
{
    std::vector<GUIClipEntry>& entries = state.clip.entries;
    EventData& e = state.GetEvent();
    // Balance is checked only for events that are neither ignored nor used; for those two types
    // one entry is popped without any message.
    const int32_t type = e.GetType();
    if (type == kGUIEventIgnore || type == kGUIEventUsed)
    {
        if (!entries.empty())
            entries.pop_back();
    }
    else
    {
        VELTO_FAIL_IF(entries.empty(),
                      "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
        if (entries.size() > 1)
            ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
        // Takes off one entry even when several are left; the next GUIClipBegin clears the rest.
        entries.pop_back();
    }
    const Vector2f& a = state.clip.absoluteMousePosition;
    const Vector2f& b = state.clip.absolutePreviousMousePosition;
    e.mousePositionX = a.x;
    e.mousePositionY = a.y;
    e.deltaX = a.x - b.x;
    e.deltaY = a.y - b.y;
}

void GUIClipReset(GUIState& state)
{
    state.clip.entries.clear();
}

void GUIClipPush(GUIState& state, const Rectf& r, const Vector2f& scrollOffset, const Vector2f& renderOffset,
                 bool resetOffset)
{
    std::vector<GUIClipEntry>& entries = state.clip.entries;
    VELTO_FAIL_IF(entries.empty(), "GUIClip pushing empty stack not allowed.");
    const GUIClipEntry parent = entries.back();
    const Rectf& p = parent.physicalRect;
    // The new rect is given in the parent's local coordinates, so the parent's origin and scroll
    // are added to make it physical.
    float left = r.x + p.x + parent.scrollOffset.x;
    float right = left + r.width;
    float top = r.y + p.y + parent.scrollOffset.y;
    float bottom = top + r.height;
    Vector2f s = scrollOffset;
    // What is cut off at the left goes into the scroll, so content keeps its place. With a parent
    // at 0, no scroll and a rect from -20 to 80, left becomes 0 and s.x becomes -20; a mouse at 0
    // still reads as local 20. The right edge was computed from the uncut left, so it must come
    // first.
    if (left < p.x)
    {
        s.x += left - p.x;
        left = p.x;
    }
    if (top < p.y)
    {
        s.y += top - p.y;
        top = p.y;
    }
    // A rect wholly outside its parent ends with zero size instead of a negative one.
    right = std::max(std::min(right, p.x + p.width), left);
    bottom = std::max(std::min(bottom, p.y + p.height), top);
    GUIClipEntry entry;
    entry.physicalRect = Rectf(left, top, right - left, bottom - top);
    entry.rect = r;
    entry.scrollOffset = s;
    // On a reset the parent's render offset is ignored. The sum s + left is the unclipped origin
    // plus the given scroll, because clamping moved the same amount from one to the other.
    entry.renderOffset = resetOffset ? Vector2f(s.x + left + renderOffset.x, s.y + top + renderOffset.y)
                                     : Vector2f(parent.renderOffset.x + renderOffset.x,
                                                parent.renderOffset.y + renderOffset.y);
    entries.push_back(entry);
    GUIClipApplyTop(state);
}

void GUIClipPop(GUIState& state)
{
    // The root entry has to stay for GUIClipEnd, so a pop needs at least two entries.
    VELTO_FAIL_IF(state.clip.entries.size() < 2, "Invalid GUIClip stack popping");
    state.clip.entries.pop_back();
    GUIClipApplyTop(state);
}

void GUIClipSetMatrix(GUIState& state, const Matrix4x4f& matrix)
{
    // Inverted into a local first, so a singular matrix leaves both the old matrix and its
    // matching inverse in place.
    Matrix4x4f inverse;
    VELTO_FAIL_IF(!InvertMatrixGaussJordan(matrix, inverse),
                  "Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                  "scale by 0 on Z-axis?");
    state.clip.matrix = matrix;
    state.clip.inverseMatrix = inverse;
    if (!state.clip.entries.empty())
        GUIClipApplyTop(state);
}

void GUIClipApplyTop(GUIState& state)
{
    if (state.clip.entries.empty())
        return;
    GUIClipState& clip = state.clip;
    const GUIClipEntry& top = clip.entries.back();
    EventData& e = state.GetEvent();
    const Vector2f local = LocalPosition(state, clip.absoluteMousePosition);
    const Vector2f gui = GUIClipTransformPoint(clip.inverseMatrix, clip.absoluteMousePosition);
    e.mousePositionX = local.x;
    e.mousePositionY = local.y;
    const Rectf& pr = top.physicalRect;
    // Tested in GUI space before origin and scroll are removed, as that is where physicalRect
    // lies. The far edges are excluded, so two adjoining rects never both contain the mouse.
    clip.mouseInClip = gui.x >= pr.x && gui.x < pr.x + pr.width && gui.y >= pr.y && gui.y < pr.y + pr.height;
    // A scroll wheel event carries the wheel amount in its delta, not a movement, so it is not
    // converted.
    if (e.GetType() != kGUIEventScrollWheel)
    {
        const Vector2f prev = LocalPosition(state, clip.absolutePreviousMousePosition);
        e.deltaX = local.x - prev.x;
        e.deltaY = local.y - prev.y;
    }
    // The visible part in local coordinates: a scroll of -30 makes it start at 30.
    clip.visibleRect = Rectf(-top.scrollOffset.x, -top.scrollOffset.y, pr.width, pr.height);
    if (e.GetType() != kGUIEventRepaint)
        return;
    GfxDevice* device = PeekGfxDevice();
    if (device == nullptr)
        return;

    float W, H;
    if (RenderTexture* rt = GetActiveRenderTexture())
    {
        W = static_cast<float>(rt->GetWidth());
        H = static_cast<float>(rt->GetHeight());
    }
    else
    {
        ScreenManager* screen = GetScreenManagerPtr();
        W = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 1.0f;
        H = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 1.0f;
    }
    // Both are divisors below, so they are kept at 1 or more.
    W = std::max(W, 1.0f);
    H = std::max(H, 1.0f);
    // The share of the target that the clip covers, for example 400 of 800 pixels gives 0.5.
    const Vector2f k(std::max(0.0f, pr.width) / W, std::max(0.0f, pr.height) / H);
    const Vector2f t =
        GUIClipTransformPoint(clip.matrix, Vector2f(pr.x - top.renderOffset.x, pr.y - top.renderOffset.y));
    Matrix4x4f T;
    T.MakeTranslationRotationScale(Vector3f(k.x * t.x, k.y * t.y, 0.0f), Quaternionf::identity(),
                                   Vector3f(k.x, k.y, 1.0f));
    device->SetViewport(RectInt(0, 0, static_cast<int>(W), static_cast<int>(H)));
    const Vector2f u = GUIClipTransformPoint(clip.matrix, Vector2f(-top.scrollOffset.x, -top.scrollOffset.y));
    const Vector2f v(k.x * u.x, k.y * u.y);
    // Bottom is passed as the larger y, so y grows downwards as in GUI coordinates.
    Matrix4x4f ortho;
    ortho.MakeOrthographic(v.x, v.x + pr.width / state.pixelsPerPoint, v.y + pr.height / state.pixelsPerPoint, v.y,
                           -1.0f, 100.0f);
    // Reads from right to left: the GUI matrix acts first, then the scale and shift for the clip,
    // then the projection.
    const Matrix4x4f projection = ortho * T * clip.matrix;
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(Matrix4x4f::identity);
    SetGUIClipTextureMatrix(clip.visibleRect);
}
