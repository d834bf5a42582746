// InputField: the text handed to the label (masked, with the composition,
// cut to the window that holds the caret), the line and hit-test routines
// over the generators, and the caret and selection mesh on the caret object.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Mathf.h"
#include "managed/engine-api/Screen.h"
#include "managed/ui/InputFieldInternal.h"
#include "managed/ui/LayoutElement.h"

#include <cmath>

namespace VeltoEngine::UI
{
using namespace InputFieldDetail;

namespace
{
// Gives the helper's lists back however the fill ends.
struct HelperScope
{
    VertexHelper* vh;
    explicit HelperScope(VertexHelper* h) : vh(h) {}
    ~HelperScope() { vh->Release(); }
    HelperScope(const HelperScope&) = delete;
    HelperScope& operator=(const HelperScope&) = delete;
};
} // namespace

// ---- the label ---------------------------------------------------------------------------------------
void InputField::UpdateLabel()
{
    // Changing the label can lead back here through OnTextVerticesDirty; m_LabelGuard makes that
    // inner call return at once instead of recursing.
    if (!ambrel::IsAlive(m_TextGraphic) || !ambrel::IsAlive(m_TextGraphic->get_font()) || m_LabelGuard)
        return;
    FlagScope guard(m_LabelGuard);
    String* current = get_text();
    String* composition = Input::get_compositionString();
    String* full = current;
    if (Length(composition) > 0)
    {
        // The keyboard's text may be shorter than the stored one.
        const int32_t at = std::clamp(m_CaretAnchor, 0, Length(current));
        std::u16string spliced = ToU16(current);
        // With "abcd", the anchor at 2 and "xy" being composed, the label gets "abxycd". The
        // splice is made in a copy for display, and the stored text stays as it is.
        spliced.insert(static_cast<size_t>(at), Chars(composition), static_cast<size_t>(Length(composition)));
        full = FromU16(spliced);
    }
    String* shown = full;
    // One mask character for each UTF-16 unit, composition included, keeps positions in the shown
    // text equal to positions in the real one.
    if (m_InputType == InputKind::Masked)
        shown = FromU16(std::u16string(static_cast<size_t>(Length(full)), m_AsteriskChar));
    // This is judged after the splice, so the placeholder goes as soon as a composition begins in
    // an empty field.
    const bool empty = Length(full) == 0;
    if (ambrel::IsAlive(m_Placeholder))
        m_Placeholder->set_enabled(empty);
    if (!m_IsEditing)
    {
        m_DrawStart = 0;
        m_DrawEnd = TextLength();
    }
    if (!empty)
    {
        TextGenerationSettings settings =
            m_TextGraphic->MakeGenerationSettings(m_TextGraphic->get_rectTransform()->get_rect().get_size());
        settings.generateOutOfBounds = true;
        if (m_InputGenerator == nullptr)
            m_InputGenerator = New<TextGenerator>();
        // This generator lays out the whole text, beyond the rectangle too, because the window can
        // be chosen only from measured lines and widths. The label's own generator works on the
        // slice handed over below, so the same character has indexes that differ by m_DrawStart in
        // the two.
        m_InputGenerator->Populate(shown, settings);
        SetWindowToContain(get_focusIndex(), Length(shown));
        shown = Slice(shown, m_DrawStart, std::min(m_DrawEnd, Length(shown)));
        ShowCaret();
    }
    else
    {
        // Nothing is shown: a window left from a longer text would point
        // past the end of this one.
        m_DrawStart = m_DrawEnd = 0;
    }
    m_TextGraphic->set_text(shown);
    QueueCaretRebuild();
}

void InputField::QueueCaretRebuild()
{
    CanvasRebuildRegistry::RegisterForGraphic(this);
}

void InputField::OnTextVerticesDirty()
{
    QueueCaretRebuild();
    UpdateLabel();
}

bool InputField::SelectionInWindow()
{
    const int32_t a = get_anchorIndex(), f = get_focusIndex();
    return m_DrawStart <= a && m_DrawStart <= f && m_DrawEnd >= a && m_DrawEnd >= f;
}

void InputField::SetWindowToContain(int32_t q, int32_t shownLength)
{
    // Starts from the window of the last update and shifts or refills it around q. UpdateLabel
    // then cuts the text to m_DrawStart up to, but not including, m_DrawEnd.
    TextGenerator* g = m_InputGenerator;
    const Vector2 extents = g->get_rectExtents().get_size();
    const int32_t visible = g->get_characterCountVisible();
    // Positions beyond what was laid out (a keyboard text shorter than the
    // stored one, characters cut by the generator) are held at its end, and
    // a window left from a longer text is brought back inside.
    q = std::clamp(q, 0, visible);
    m_DrawEnd = std::clamp(m_DrawEnd, 0, shownLength);
    m_DrawStart = std::clamp(m_DrawStart, 0, m_DrawEnd);
    if (get_isMultiLine())
    {
        const int32_t n = LineCount(g);
        if (n == 0)
        {
            m_DrawStart = m_DrawEnd = 0;
            return;
        }
        int32_t h = static_cast<int32_t>(extents.y);
        const int32_t line = LineOf(q, g);
        if (m_DrawEnd <= q)
        {
            m_DrawEnd = LineEnd(g, line);
            for (int32_t i = line; i >= 0; --i)
            {
                h -= LineAt(g, i).height;
                if (h < 0)
                    break;
                m_DrawStart = LineStart(g, i);
            }
        }
        else
        {
            if (m_DrawStart > q)
                m_DrawStart = LineStart(g, line);
            int32_t s = LineOf(m_DrawStart, g);
            int32_t e = s;
            m_DrawEnd = LineEnd(g, e);
            h -= LineAt(g, e).height;
            // The window is refilled downward from its first line. Once the last line is in, it
            // grows upward, so earlier lines come back into view when the end of the text has been
            // deleted. It stops at the first line that does not fit.
            for (;;)
            {
                if (e < n - 1)
                {
                    ++e;
                    if (h < LineAt(g, e).height)
                        break;
                    m_DrawEnd = LineEnd(g, e);
                    h -= LineAt(g, e).height;
                }
                else if (s > 0)
                {
                    --s;
                    if (h < LineAt(g, s).height)
                        break;
                    m_DrawStart = LineStart(g, s);
                    h -= LineAt(g, s).height;
                }
                else
                    break;
            }
        }
    }
    else
    {
        if (m_DrawEnd > visible)
            m_DrawEnd = visible;
        float w = 0.0f;
        // A caret past the end, or at the end of a scrolled window, refills the window leftward
        // from q. With characters 10 wide, a width of 35 and q at 8, characters 7, 6 and 5 fit and
        // 4 does not, so the window starts at 5.
        if (q > m_DrawEnd || (q == m_DrawEnd && m_DrawStart > 0))
        {
            m_DrawEnd = q;
            for (m_DrawStart = q - 1; m_DrawStart >= 0; --m_DrawStart)
            {
                const float width = CharAt(g, m_DrawStart).charWidth;
                if (w + width > extents.x)
                    break;
                w += width;
            }
            // The loop stops on the character that no longer fits, or at -1, so the first one kept
            // is one further on.
            m_DrawStart += 1;
        }
        else
        {
            if (q < m_DrawStart)
                m_DrawStart = q;
            m_DrawEnd = m_DrawStart;
        }
        while (m_DrawEnd < visible)
        {
            // After a leftward fill w already holds the width used, so both directions share one
            // limit; otherwise it starts from 0. The character that passes the limit is left out.
            w += CharAt(g, m_DrawEnd).charWidth;
            if (w > extents.x)
                break;
            ++m_DrawEnd;
        }
    }
    // Line ends and counts come from the generator, so the window is clamped once more: 0 <= start
    // <= end <= shownLength has to hold for the slice in UpdateLabel.
    m_DrawEnd = std::clamp(m_DrawEnd, 0, shownLength);
    m_DrawStart = std::clamp(m_DrawStart, 0, m_DrawEnd);
}

// ---- lines -------------------------------------------------------------------------------------------------
int32_t InputField::LineOf(int32_t pos, TextGenerator* g)
{
    if (!get_isMultiLine())
        return 0;
    const int32_t n = LineCount(g);
    for (int32_t i = 0; i + 1 < n; ++i)
        if (LineAt(g, i + 1).startCharIdx > pos)
            return i;
    return std::max(n - 1, 0);
}

int32_t InputField::LineStart(TextGenerator* g, int32_t line)
{
    const int32_t n = LineCount(g);
    return n > 0 ? LineAt(g, std::clamp(line, 0, n - 1)).startCharIdx : 0;
}

int32_t InputField::LineEnd(TextGenerator* g, int32_t line)
{
    line = std::max(line, 0);
    // The end is exclusive and equals the next line's start, so it counts a newline that closes
    // this line. The last line ends at the visible count.
    if (line + 1 < LineCount(g))
        return LineAt(g, line + 1).startCharIdx;
    return g != nullptr ? g->get_characterCountVisible() : 0;
}

int32_t InputField::CaretLineEnd(TextGenerator* g, int32_t line)
{
    const int32_t end = LineEnd(g, line);
    if (line + 1 >= LineCount(g) || end < 1)
        return end;
    String* laidOut = g->m_LastString;
    return end <= Length(laidOut) && Chars(laidOut)[end - 1] == u'\n' ? end - 1 : end;
}

float InputField::SumLineHeights(int32_t line, TextGenerator* g)
{
    float sum = 0.0f;
    const int32_t n = std::min(line, LineCount(g));
    for (int32_t i = 0; i < n; ++i)
        sum += float(LineAt(g, i).height);
    return sum;
}

int32_t InputField::LineUpPosition(int32_t p, bool toLineStart)
{
    TextGenerator* g = m_InputGenerator;
    if (g == nullptr || p >= g->get_characterCountVisible())
        return 0;
    const float x = CharAt(g, p).cursorPos.x;
    const int32_t line = LineOf(p, g);
    if (line < 1)
        return toLineStart ? 0 : p;
    const int32_t here = LineAt(g, line).startCharIdx;
    // Takes the first character on the line above whose cursor is at or to the right of x. With
    // lines starting at 0 and 6, characters 10 wide and p at 8, x is 20 and the answer is 2. When
    // the line above is too short, its last position, here - 1, is used.
    for (int32_t i = LineAt(g, line - 1).startCharIdx; i < here - 1; ++i)
        if (CharAt(g, i).cursorPos.x >= x)
            return i;
    return here - 1;
}

int32_t InputField::LineDownPosition(int32_t p, bool toLineEnd)
{
    TextGenerator* g = m_InputGenerator;
    if (g == nullptr || p >= g->get_characterCountVisible())
        return TextLength();
    const float x = CharAt(g, p).cursorPos.x;
    const int32_t line = LineOf(p, g);
    if (line + 1 >= LineCount(g))
        return toLineEnd ? TextLength() : p;
    const int32_t end = LineEnd(g, line + 1);
    for (int32_t i = LineAt(g, line + 1).startCharIdx; i < end; ++i)
        if (CharAt(g, i).cursorPos.x >= x)
            return i;
    // When the line below is too short to reach x, the caret stops ahead of its newline.
    return CaretLineEnd(g, line + 1);
}

// ---- hit tests ---------------------------------------------------------------------------------------------
int32_t InputField::LineAtY(float y)
{
    if (!get_isMultiLine())
        return 0;
    TextGenerator* g = m_TextGraphic->get_textGenerator();
    const float ppu = m_TextGraphic->get_pixelsPerUnit();
    float top = m_TextGraphic->get_rectTransform()->get_rect().get_yMax();
    // Local y grows upward, so the lines are walked from yMax down. A point above the text gives
    // -1 and one below the last line gives n, which CharIndexAt turns into the first and the last
    // position.
    if (y > top)
        return -1;
    const int32_t n = LineCount(g);
    for (int32_t i = 0; i < n; ++i)
    {
        const float height = float(LineAt(g, i).height) / ppu;
        if (y <= top && y > top - height)
            return i;
        top -= height;
    }
    return n;
}

int32_t InputField::CharIndexAt(Vector2 p)
{
    if (!ambrel::IsAlive(m_TextGraphic))
        return 0;
    TextGenerator* g = m_TextGraphic->get_textGenerator();
    const int32_t n = LineCount(g);
    if (n == 0)
        return 0;
    const int32_t line = LineAtY(p.y);
    const int32_t visible = g->get_characterCountVisible();
    if (line < 0)
        return 0;
    if (line >= n)
        return visible;
    const float ppu = m_TextGraphic->get_pixelsPerUnit();
    const int32_t end = LineEnd(g, line);
    for (int32_t i = LineAt(g, line).startCharIdx; i < end && i < visible; ++i)
    {
        const UICharInfo& c = CharAt(g, i);
        const Vector2 k = c.cursorPos / ppu;
        // The left half of a character picks the position before it, the right half moves on to
        // the next. With the cursor at 10 and a width of 8, x 13 compares 3 < 5 and stops here,
        // while x 15 compares 5 < 3 and goes on.
        if (p.x - k.x < k.x + c.charWidth / ppu - p.x)
            return i;
    }
    return CaretLineEnd(g, line);
}

Vector2 InputField::ScreenToLabelLocal(Vector2 screen)
{
    Canvas* canvas = m_TextGraphic->get_canvas();
    if (!ambrel::IsAlive(canvas))
        return screen;
    Transform* t = m_TextGraphic->get_transform();
    Vector3 local{};
    // Outside overlay mode the screen point becomes a camera ray, which is met with the plane
    // through the label that has its forward axis as normal. In overlay mode the screen position
    // is taken as a world position directly.
    if (canvas->get_renderMode() != RenderMode::ScreenSpaceOverlay)
    {
        Camera* camera = canvas->get_worldCamera();
        if (!ambrel::IsAlive(camera))
            return Vector2::get_zero();
        const Ray ray = camera->ScreenPointToRay(Vector3{screen.x, screen.y, 0.0f});
        Plane plane{};
        plane.Ctor(t->get_forward(), t->get_position());
        float distance = 0.0f;
        plane.Raycast(ray, distance);
        local = t->InverseTransformPoint(ray.GetPoint(distance));
    }
    else
        local = t->InverseTransformPoint(Vector3{screen.x, screen.y, 0.0f});
    return Vector2{local.x, local.y};
}

// ---- the caret object and its mesh -------------------------------------------------------------------
void InputField::AlignCaretTransform()
{
    if (!ambrel::IsAlive(m_TextGraphic) || !ambrel::IsAlive(m_CaretRectTransform))
        return;
    RectTransform* from = m_TextGraphic->get_rectTransform();
    RectTransform* to = m_CaretRectTransform;
    const bool differs = from->get_localPosition() != to->get_localPosition() ||
                         from->get_localRotation() != to->get_localRotation() ||
                         from->get_localScale() != to->get_localScale() ||
                         from->get_anchorMin() != to->get_anchorMin() || from->get_anchorMax() != to->get_anchorMax() ||
                         from->get_anchoredPosition() != to->get_anchoredPosition() ||
                         from->get_sizeDelta() != to->get_sizeDelta() || from->get_pivot() != to->get_pivot();
    if (!differs)
        return;
    to->set_localPosition(from->get_localPosition());
    to->set_localRotation(from->get_localRotation());
    to->set_localScale(from->get_localScale());
    to->set_anchorMin(from->get_anchorMin());
    to->set_anchorMax(from->get_anchorMax());
    to->set_anchoredPosition(from->get_anchoredPosition());
    to->set_sizeDelta(from->get_sizeDelta());
    to->set_pivot(from->get_pivot());
}

void InputField::Rebuild(CanvasRebuildStage stage)
{
    if (stage == CanvasRebuildStage::LateBeforeRender)
        UpdateCaretGeometry();
}

void InputField::UpdateCaretGeometry()
{
    // Where the system shows its own input line, the field draws no caret.
    if (!get_hideMobileInputEffective())
        return;
    if (!ambrel::IsAlive(m_CaretRenderer) && ambrel::IsAlive(m_TextGraphic))
    {
        auto* go =
            New<GameObject, &GameObject::CtorWithName>(ambrel::Concat(get_gameObject()->get_name(), kCaretSuffix));
        go->set_hideFlags(HideFlags::DontSave);
        go->get_transform()->SetParent(m_TextGraphic->get_transform()->get_parent(), true);
        // As the first sibling it is drawn before the label, so the selection lies behind the
        // text.
        go->get_transform()->SetAsFirstSibling();
        go->set_layer(get_gameObject()->get_layer());
        m_CaretRectTransform = go->AddComponent<RectTransform>();
        m_CaretRenderer = go->AddComponent<CanvasRenderer>();
        m_CaretRenderer->SetMaterial(m_TextGraphic->Graphic::get_defaultMaterial(), Texture2D::get_whiteTexture());
        // The caret object shares the label's parent; without this, a layout group there would
        // give it a place of its own.
        if (auto* element = go->AddComponent<LayoutElement>())
            element->set_excludeFromLayout(true);
        AlignCaretTransform();
    }
    if (!ambrel::IsAlive(m_CaretRenderer))
        return;
    VertexHelper* vh = New<VertexHelper>();
    {
        HelperScope scope(vh);
        FillCaretMesh(vh);
        if (m_CaretMesh == nullptr)
        {
            m_CaretMesh = New<Mesh>();
            m_CaretMesh->set_hideFlags(HideFlags::HideAndDontSave);
        }
        // The mesh is written even when nothing was filled in: this is how the caret disappears
        // when it blinks off or the edit ends.
        vh->WriteToMesh(m_CaretMesh);
    }
    m_CaretRenderer->SetMesh(m_CaretMesh);
}

void InputField::FillCaretMesh(VertexHelper* vh)
{
    if (!m_IsEditing || !ambrel::IsAlive(m_TextGraphic))
        return;
    const Rect r = m_TextGraphic->get_rectTransform()->get_rect();
    const Vector2 pivot = Text::AnchorPivot(m_TextGraphic->get_alignment());
    const Vector2 reference{Mathf::Lerp(r.get_xMin(), r.get_xMax(), pivot.x),
                            Mathf::Lerp(r.get_yMin(), r.get_yMax(), pivot.y)};
    Vector2 offset = m_TextGraphic->SnapPoint(reference) - reference +
                     Vector2{r.get_width() * pivot.x, r.get_height() * pivot.y};
    // Keeps only the distance to the nearest whole number: 12.3 becomes 0.3 and 12.7 becomes -0.3.
    // The quads are shifted by this remainder.
    offset.x -= std::floor(0.5f + offset.x);
    offset.y -= std::floor(0.5f + offset.y);
    if (get_anchorIndex() == get_focusIndex())
        BuildCaretQuad(vh, offset);
    else
        BuildHighlightQuads(vh, offset);
}

void InputField::BuildCaretQuad(VertexHelper* vh, Vector2 offset)
{
    if (!m_CaretVisible)
        return;
    if (m_CaretVertices == nullptr)
    {
        m_CaretVertices = static_cast<ambrel::ArrayOf<UIVertex>*>(ambrel::NewArray(ambrel::ClassOf<UIVertex>(), 4));
        for (UIVertex& v : *m_CaretVertices)
        {
            v = UIVertex::simpleVert;
            v.color = m_TextGraphic->get_color();
            v.uv0 = Vector2::get_zero();
        }
    }
    TextGenerator* g = m_TextGraphic->get_textGenerator();
    if (g == nullptr)
        return;
    const float ppu = m_TextGraphic->get_pixelsPerUnit();
    const Rect r = m_TextGraphic->get_rectTransform()->get_rect();
    float h = float(m_TextGraphic->get_fontSize());
    if (m_TextGraphic->get_autoSize())
        h = float(g->get_fontSizeUsedForBestFit()) / ppu;
    // The label's generator holds just the window, so the position is made relative to its start;
    // a caret to the left of the window is held at 0.
    const int32_t p = std::max(0, get_anchorIndex() - m_DrawStart);
    float x = 0.0f;
    if (g->get_characterCountVisible() >= p || p == 0)
    {
        // A generator that has laid nothing out (the text not built yet) has
        // no cursor at all; past its last cursor the caret stays at that one.
        const int32_t count = CharCount(g);
        if (p < count)
            x = CharAt(g, p).cursorPos.x;
        else if (count > 0)
            x = CharAt(g, count - 1).cursorPos.x + CharAt(g, count - 1).charWidth;
    }
    x = std::min(x / ppu, r.get_xMax());
    const float y = r.get_yMax() - SumLineHeights(LineOf(p, g), g) / ppu;
    const bool shifts = offset != Vector2::get_zero();
    const Vector3 corners[4] = {{x, y - h, 0.0f}, {x + 1.0f, y - h, 0.0f}, {x + 1.0f, y, 0.0f}, {x, y, 0.0f}};
    for (int k = 0; k < 4; ++k)
    {
        Vector3 position = corners[k];
        if (shifts)
        {
            position.x += offset.x;
            position.y += offset.y;
        }
        (*m_CaretVertices)[static_cast<size_t>(k)].position = position;
    }
    vh->AddQuad(m_CaretVertices);
    Input::set_compositionCursorPos(Vector2{x, float(Screen::get_height()) - y});
}

void InputField::BuildHighlightQuads(VertexHelper* vh, Vector2 offset)
{
    TextGenerator* g = m_TextGraphic->get_textGenerator();
    if (g == nullptr)
        return;
    const int32_t a = std::max(0, get_anchorIndex() - m_DrawStart);
    const int32_t b = std::max(0, get_focusIndex() - m_DrawStart);
    int32_t start = std::min(a, b);
    const int32_t last = std::max(a, b) - 1;
    int32_t line = LineOf(start, g);
    const float ppu = m_TextGraphic->get_pixelsPerUnit();
    const bool bestFit = m_TextGraphic->get_autoSize();
    float height = float(m_TextGraphic->get_fontSize());
    if (bestFit)
        height = float(g->get_fontSizeUsedForBestFit()) / ppu;
    if (m_InputGenerator != nullptr && LineCount(m_InputGenerator) > 0)
        height = float(LineAt(m_InputGenerator, 0).height);
    if (bestFit && m_InputGenerator != nullptr)
        height = float(m_InputGenerator->get_fontSizeUsedForBestFit());
    const Rect r = m_TextGraphic->get_rectTransform()->get_rect();
    UIVertex vertex = UIVertex::simpleVert;
    vertex.uv0 = Vector2::get_zero();
    vertex.color = m_SelectionColor;
    int32_t next = LineEnd(g, line);
    const int32_t visible = g->get_characterCountVisible();
    for (int32_t i = start; i <= last && i < visible; ++i)
    {
        if (i + 1 != next && i != last)
            continue;
        const float x0 = CharAt(g, start).cursorPos.x / ppu;
        const float yTop = r.get_yMax() - SumLineHeights(line, g) / ppu;
        float x1 = (CharAt(g, i).cursorPos.x + CharAt(g, i).charWidth) / ppu;
        const float yBottom = yTop - height / ppu;
        // A right edge that falls outside the rectangle on either side is drawn at the rectangle's
        // right border.
        if (x1 > r.get_xMax() || x1 < r.get_xMin())
            x1 = r.get_xMax();
        // The count is read before the four corners are added, so k is the index of the first one;
        // the two triangles share the diagonal from k to k + 2.
        const int32_t k = vh->get_vertexCount();
        const Vector2 corners[4] = {{x0, yBottom}, {x1, yBottom}, {x1, yTop}, {x0, yTop}};
        for (const Vector2& c : corners)
        {
            vertex.position = Vector3{c.x + offset.x, c.y + offset.y, 0.0f};
            vh->AddVertexRecord(vertex);
        }
        vh->AddTriangle(k, k + 1, k + 2);
        vh->AddTriangle(k + 2, k + 3, k);
        start = i + 1;
        ++line;
        next = LineEnd(g, line);
    }
}
} // namespace VeltoEngine::UI
