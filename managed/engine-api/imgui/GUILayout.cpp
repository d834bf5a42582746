// The layout nodes, the layout engine's caches and passes, and the
// automatic-layout calls.
#include "managed/engine-api/imgui/GUILayout.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/New.h"
#include "core/log/Assert.h"
#include "managed/engine-api/Screen.h"
#include "managed/engine-api/imgui/GUIControls.h"
#include "managed/engine-api/imgui/GUIEvent.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

namespace VeltoEngine
{
int32_t GUILayoutNode::s_DebugIndent = 0;
// The working set that layout calls use. SelectCache overwrites its three pointers with those of
// the chosen cache, so this object stays the same while the tree behind it changes.
GUILayoutCache* GUILayoutUtility::s_Current = nullptr;
// Serves as an identity marker as well as a style: IsSpacer recognises a spacer by comparing this
// pointer, so a different style with equal settings is not a spacer.
GUIStyle* GUILayoutUtility::s_SpacerStyle = nullptr;

namespace
{
// The lower bound is tested first, so it wins for small values even when the bounds are crossed:
// Clamp(5, 10, 3) gives 10.
float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * Clamp(t, 0.0f, 1.0f);
}

// nearbyint follows the current rounding mode. In the default mode halves go to the even
// neighbour, so 2.5 becomes 2 and 3.5 becomes 4.
float Round(float v)
{
    return std::nearbyint(v);
}

// Dereferences the current event without a null check, so the layout calls that branch on the type
// need a current event in place.
EventType CurrentType()
{
    return Event::get_current()->get_type();
}

// Marked noreturn so callers can go straight on to use the value they have just checked, with no
// fallback result.
[[noreturn]] void RaiseInvalidCast(const char* from, const char* to)
{
    const std::string message = std::string("Specified cast is not valid: ") + from + " to " + to + ".";
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", "InvalidCastException", message.c_str()));
}

ambrel::Class* SingleClass()
{
    static ambrel::Class* c = ambrel::FindClass(ambrel::GetCorlib(), "System", "Single");
    return c;
}

ambrel::Class* Int32Class()
{
    static ambrel::Class* c = ambrel::FindClass(ambrel::GetCorlib(), "System", "Int32");
    return c;
}

// The class must match exactly and no conversion takes place: a boxed Int32 holding 20 raises here
// even though 20 would fit a float. Width and Height therefore box their argument as
// System.Single.
float FloatValue(Ref<ambrel::Object> boxed)
{
    if (boxed->klass != SingleClass())
        RaiseInvalidCast("System.Object", "System.Single");
    return *static_cast<float*>(ambrel::Unbox(boxed));
}

int32_t IntValue(Ref<ambrel::Object> boxed)
{
    if (boxed->klass != Int32Class())
        RaiseInvalidCast("System.Object", "System.Int32");
    return *static_cast<int32_t*>(ambrel::Unbox(boxed));
}

// The second test matters while the spacer style has not been created yet: both pointers would be
// null, and a node without a style would otherwise count as a spacer.
bool IsSpacer(GUILayoutNode* n)
{
    VELTO_ASSERT(n != nullptr);
    return n->style == GUILayoutUtility::s_SpacerStyle && n->style != nullptr;
}

// Gives null both for a missing node and for one that is not a group, so callers handle the two
// cases with a single check before the downcast.
GUILayoutGroupNode* AsGroup(GUILayoutNode* n)
{
    return n != nullptr && n->IsGroup() ? static_cast<GUILayoutGroupNode*>(n) : nullptr;
}

ambrel::Stack* NewStack()
{
    auto* stack = static_cast<ambrel::Stack*>(
        ambrel::NewObject(ambrel::FindClass(ambrel::GetCorlib(), "System.Collections", "Stack")));
    stack->Ctor(0);
    return stack;
}

// Two maps keep the ID spaces apart: owner 5 and window 5 get separate layout caches. The values
// are garbage collector handles, not pointers, and must be resolved before use.
std::unordered_map<int32_t, uint32_t>& Caches(bool windows)
{
    static std::unordered_map<int32_t, uint32_t> owners, windowCaches;
    return windows ? windowCaches : owners;
}

// The group's own measure and place, without the scroll overrides.
void GroupMeasureWidth(GUILayoutGroupNode* g);
void GroupMeasureHeight(GUILayoutGroupNode* g);
void GroupPlaceHorizontally(GUILayoutGroupNode* g, float x, float width);
void GroupPlaceVertically(GUILayoutGroupNode* g, float y, float height);
} // namespace

// ---------------------------------------------------------------- nodes
void GUILayoutNode::CtorSizes(float minW, float maxW, float minH, float maxH, GUIStyle* s)
{
    nodeKind = kLayoutLeaf;
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    // A null style is replaced by the shared none style, because TakeStyle and get_margin
    // dereference the style without checking.
    TakeStyle(s != nullptr ? s : GUIStyle::none());
}

void GUILayoutNode::CtorSizesRequests(float minW, float maxW, float minH, float maxH, GUIStyle* s,
                                      GUILayoutRequests* requests)
{
    nodeKind = kLayoutLeaf;
    minWidth = minW;
    maxWidth = maxW;
    minHeight = minH;
    maxHeight = maxH;
    style = s;
    TakeStyle(s);
    // Requests are applied after the style so that they win: a style that stretches sets
    // stretchWidth to 1, and a fixed width request then clears it. The style must not be null in
    // this constructor, as there is no substitute for it.
    ApplyRequests(requests);
}

void GUILayoutGroupNode::Ctor()
{
    nodeKind = kLayoutGroup;
    children = ambrel::NewList(ambrel::ClassOf<GUILayoutNode>());
    isVertical = true;
    resetOrigin = false;
    spacing = 0.0f;
    isWindow = false;
    // -1 marks a tree that belongs to no window. RunLayout tests for it to choose between fitting
    // the tree to the screen and fitting it to a window rectangle.
    windowID = -1;
    cursor = 0;
    stretchSumX = stretchSumY = 100;
    heightRequested = widthRequested = false;
    childMinWidth = childMaxWidth = childMinHeight = childMaxHeight = 100.0f;
    // Must exist before TakeStyle runs at the end of this constructor, since for a group TakeStyle
    // writes the style's margins into it.
    ownMargin = ambrel::New<RectOffset>();
    // Zero stands for "no size given". The measuring code relies on this: a group whose maximum is
    // still zero takes its maximum from its children and may stretch.
    minWidth = maxWidth = minHeight = maxHeight = 0.0f;
    TakeStyle(GUIStyle::none());
}

void GUIScrollGroupNode::Ctor()
{
    GUILayoutGroupNode::Ctor();
    // Has to follow the base constructor, which sets the kind to kLayoutGroup. Without this line
    // the node would be measured and placed as a plain group and its scroll handling would be
    // skipped.
    nodeKind = kLayoutScrollGroup;
    horizontalScrollAllowed = verticalScrollAllowed = true;
}

void GUIWrappedContentNode::CtorContent(GUIStyle* s, GUIContent* c, GUILayoutRequests* requests)
{
    nodeKind = kLayoutWrapped;
    // Zero means the size is still to be worked out. Widths left at zero are filled in by
    // MeasureWidth, and heights by MeasureHeight once the width has been placed.
    minWidth = maxWidth = minHeight = maxHeight = 0.0f;
    TakeStyle(s != nullptr ? s : GUIStyle::none());
    // The node gets a content object of its own because the content is needed again after this
    // call, when the layout passes measure it.
    content = ambrel::New<GUIContent, &GUIContent::CtorCopy>(c);
    ApplyRequests(requests);
    // Saved after the requests have been applied, because MeasureHeight overwrites minHeight and
    // maxHeight with computed values. These copies still tell later which heights were asked for
    // and which were left at zero.
    forcedMinHeight = minHeight;
    forcedMaxHeight = maxHeight;
}

void GUILayoutGroupNode::Add(GUILayoutNode* node)
{
    ambrel::ListAdd(children, node);
}

int32_t GUILayoutGroupNode::ChildCount() const
{
    return children->size;
}

GUILayoutNode* GUILayoutGroupNode::Child(int32_t i) const
{
    return static_cast<GUILayoutNode*>(ambrel::ListGet(children, i));
}

// Hands out the children in the order they were added, one per call, so an event pass has to make
// the same layout calls in the same order as the measure pass. With three children, the fourth
// call finds the cursor at 3 and raises instead of returning a wrong rectangle.
GUILayoutNode* GUILayoutGroupNode::GetNext()
{
    if (cursor >= ChildCount())
    {
        const std::string message =
            "Getting control " + std::to_string(cursor) + "'s position in a group with only " +
            std::to_string(ChildCount()) + " controls when doing " +
            std::to_string(static_cast<int32_t>(Event::get_current()->get_rawType())) +
            "\nAborting";
        ambrel::RaiseArgument(message.c_str());
    }
    return Child(cursor++);
}

// A group answers with its own margin object because measuring can replace those numbers with
// margins taken from its children. Other nodes answer with the style's margin object itself, so
// callers should treat the result as read-only.
RectOffset* GUILayoutNode::get_margin()
{
    if (IsGroup())
        return static_cast<GUILayoutGroupNode*>(this)->ownMargin;
    return style->get_margin();
}

// Also resets both stretch flags from the new style, so stretch settings made earlier are lost.
// Where requests should win, as in OpenGroup, they are applied after this call.
void GUILayoutNode::set_style(GUIStyle* s)
{
    style = s;
    TakeStyle(s);
}

// Derives the stretch flags: an axis stretches if the style asks for it and has no fixed size on
// that axis. A fixed width of 100 with stretching switched on therefore gives stretchWidth 0.
void GUILayoutNode::TakeStyle(Ref<GUIStyle> s)
{
    stretchWidth = s->get_fixedWidth() == 0.0f && s->get_stretchWidth() ? 1 : 0;
    stretchHeight = s->get_fixedHeight() == 0.0f && s->get_stretchHeight() ? 1 : 0;
    style = s;
    if (IsGroup())
    {
        // The four numbers are copied instead of sharing the style's object. Group measuring
        // writes to ownMargin, and with a shared object that would change the margin of everything
        // else using the style.
        RectOffset* m = s->get_margin();
        RectOffset* own = static_cast<GUILayoutGroupNode*>(this)->ownMargin;
        own->set_left(m->get_left());
        own->set_right(m->get_right());
        own->set_top(m->get_top());
        own->set_bottom(m->get_bottom());
    }
}

// Applies size and stretch requests to the node first, then makes a second pass for settings that
// exist on groups alone. A null array leaves the node as it is. Requests take effect in array
// order, so a later one overrides an earlier one on the same size.
void GUILayoutNode::ApplyRequests(GUILayoutRequests* requests)
{
    if (requests == nullptr)
        return;
    for (Ref<GUILayoutRequest> r : *requests)
    {
        const int32_t kind = static_cast<int32_t>(r->kind);
        // Kinds 0 to 5 carry a boxed float and kinds 6 and 7 a boxed Int32. Kinds outside 0 to 7
        // pass through this loop without effect; kind 13 is picked up by the second loop.
        if (kind >= 0 && kind <= 5)
        {
            const float v = FloatValue(r->value);
            switch (kind)
            {
            case 0:
                minWidth = maxWidth = v;
                stretchWidth = 0;
                break;
            case 1:
                minHeight = maxHeight = v;
                stretchHeight = 0;
                break;
            case 2:
                // A minimum pushes the maximum up with it: asking for 50 when the maximum is 30
                // sets both to 50. On a new group, whose maximum is 0, this also gives it a
                // non-zero maximum, which measuring takes as a set limit.
                minWidth = v;
                if (maxWidth < v)
                    maxWidth = v;
                break;
            case 3:
                // A maximum pulls the minimum down with it: 30 against a minimum of 50 leaves both
                // at 30. Stretching is switched off, since it could grow the node past the limit
                // just set.
                maxWidth = v;
                if (minWidth > v)
                    minWidth = v;
                stretchWidth = 0;
                break;
            case 4:
                minHeight = v;
                if (maxHeight < v)
                    maxHeight = v;
                break;
            default:
                maxHeight = v;
                if (minHeight > v)
                    minHeight = v;
                stretchHeight = 0;
                break;
            }
        }
        else if (kind == 6)
            stretchWidth = IntValue(r->value);
        else if (kind == 7)
            stretchHeight = IntValue(r->value);
    }
    // Repairs a maximum below the minimum, which can come from the sizes passed at construction. A
    // maximum of zero is left alone because it means no maximum has been given.
    if (maxWidth != 0.0f && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0.0f && maxHeight < minHeight)
        maxHeight = minHeight;
    if (!IsGroup())
        return;
    GUILayoutGroupNode* g = static_cast<GUILayoutGroupNode*>(this);
    for (GUILayoutRequest* r : *requests)
    {
        const int32_t kind = static_cast<int32_t>(r->kind);
        if (kind == 0 || kind == 2 || kind == 3)
            g->widthRequested = true;
        else if (kind == 1 || kind == 4 || kind == 5)
            g->heightRequested = true;
        else if (kind == 13)
            g->spacing = static_cast<float>(IntValue(r->value));
    }
}

namespace
{
// Measures the children first, which recurses down the tree, then combines their widths by
// stacking direction, adds the group's insets and settles its stretch weight. The child totals and
// stretchSumX it leaves behind are what GroupPlace later uses to share out the real width.
void GroupMeasureWidth(GUILayoutGroupNode* g)
{
    VELTO_ASSERT(g != nullptr);
    RectOffset* pad = g->style->get_padding();
    const int32_t n = g->ChildCount();
    if (n == 0)
    {
        // An empty group is exactly as wide as its style's padding, and this replaces a size set
        // earlier. The early return leaves the child totals and the stretch weight untouched.
        g->minWidth = g->maxWidth = static_cast<float>(pad->get_horizontal());
        return;
    }
    // Cleared before summing, since they hold either the initial 100 or the totals of an earlier
    // measurement.
    g->childMinWidth = g->childMaxWidth = 0.0f;
    g->stretchSumX = 0;
    int32_t leftMin = 0, rightMin = 0;
    // In a column the children share one width, so the widest one, margins included, decides.
    // Spacers take no part in the width but still add their stretch weight.
    if (g->isVertical)
    {
        bool first = true;
        for (int32_t i = 0; i < n; ++i)
        {
            GUILayoutNode* c = g->Child(i);
            c->MeasureWidth();
            RectOffset* m = c->get_margin();
            if (!IsSpacer(c))
            {
                if (first)
                {
                    // The first real child supplies the starting values. Starting the minimum
                    // search from zero would keep the result at zero for positive margins.
                    leftMin = m->get_left();
                    rightMin = m->get_right();
                    first = false;
                }
                else
                {
                    leftMin = std::min(leftMin, m->get_left());
                    rightMin = std::min(rightMin, m->get_right());
                }
                const float h = static_cast<float>(m->get_horizontal());
                g->childMinWidth = std::max(c->minWidth + h, g->childMinWidth);
                g->childMaxWidth = std::max(c->maxWidth + h, g->childMaxWidth);
            }
            g->stretchSumX += c->stretchWidth;
        }
        // The margin common to the whole column is taken out because it is added back as padding
        // or passed up as the group's margin. Take children 50 wide with margins 4 and 4, and 80
        // wide with margins 2 and 6: the sums are 58 and 88, the smallest margins are 2 and 4, and
        // the result is 88 - 6 = 82.
        g->childMinWidth -= static_cast<float>(leftMin + rightMin);
        g->childMaxWidth -= static_cast<float>(leftMin + rightMin);
    }
    else
    {
        int32_t lastMargin = 0;
        bool first = true;
        for (int32_t i = 0; i < n; ++i)
        {
            GUILayoutNode* c = g->Child(i);
            c->MeasureWidth();
            RectOffset* m = c->get_margin();
            if (!IsSpacer(c))
            {
                // Adjoining margins overlap instead of adding up: the larger of the previous right
                // margin and this left margin is the gap. The first child has no gap, as its left
                // margin is dealt with at the group's edge.
                const int32_t gap = first ? 0 : std::max(lastMargin, m->get_left());
                g->childMinWidth += c->minWidth + g->spacing + static_cast<float>(gap);
                g->childMaxWidth += c->maxWidth + g->spacing + static_cast<float>(gap);
                lastMargin = m->get_right();
                first = false;
            }
            else
            {
                // A spacer adds its bare width, without margin or spacing. lastMargin is left
                // alone, so the margins of the controls on its two sides still overlap across it.
                g->childMinWidth += c->minWidth;
                g->childMaxWidth += c->maxWidth;
            }
            g->stretchSumX += c->stretchWidth;
        }
        // Removes the spacing counted after the last control. For widths 50 and 80, spacing 10 and
        // a gap of 6, the loop sums 60 and 96 to 156, and this brings it to 146.
        g->childMinWidth -= g->spacing;
        g->childMaxWidth -= g->spacing;
        leftMin = g->Child(0)->get_margin()->get_left();
        rightMin = lastMargin;
    }
    float leftPad = 0, rightPad = 0;
    if (g->style != GUIStyle::none() || g->heightRequested)
    {
        // Padding and edge margin overlap, so the larger one is used and not the sum: padding 10
        // with a child margin of 4 gives an inset of 10.
        leftPad = static_cast<float>(std::max(pad->get_left(), leftMin));
        rightPad = static_cast<float>(std::max(pad->get_right(), rightMin));
    }
    else
    {
        // Here the group adds no inset and takes over its children's edge margins as its own. Its
        // parent can then overlap them with neighbouring margins as if the children stood directly
        // in the parent.
        g->ownMargin->set_left(leftMin);
        g->ownMargin->set_right(rightMin);
    }
    // A minimum set earlier can be raised by the content but not lowered: a requested 100 with
    // content of 146 becomes 146, and with content of 60 stays 100.
    g->minWidth = std::max(g->minWidth, g->childMinWidth + leftPad + rightPad);
    // A zero maximum means no limit was given, so the group inherits its children's stretch
    // weights and takes its maximum from them. Otherwise it does not stretch. A second run on the
    // same plain group finds the maximum left by the first and so drops the stretch weight.
    if (g->maxWidth == 0.0f)
    {
        g->stretchWidth += g->stretchSumX + (g->style->get_stretchWidth() ? 1 : 0);
        g->maxWidth = g->childMaxWidth + leftPad + rightPad;
    }
    else
        g->stretchWidth = 0;
    g->maxWidth = std::max(g->maxWidth, g->minWidth);
    // A fixed width in the style has the last word over content and requests alike.
    if (g->style->get_fixedWidth() != 0.0f)
    {
        g->minWidth = g->maxWidth = g->style->get_fixedWidth();
        g->stretchWidth = 0;
    }
}

// Repeats the width logic with the roles of rows and columns exchanged. It must run after the
// widths have been placed, because a wrapped child works out its height from rect.width.
void GroupMeasureHeight(GUILayoutGroupNode* g)
{
    VELTO_ASSERT(g != nullptr);
    RectOffset* pad = g->style->get_padding();
    const int32_t n = g->ChildCount();
    if (n == 0)
    {
        g->minHeight = g->maxHeight = static_cast<float>(pad->get_vertical());
        return;
    }
    g->childMinHeight = g->childMaxHeight = 0.0f;
    g->stretchSumY = 0;
    int32_t topMin = 0, bottomMin = 0;
    if (g->isVertical)
    {
        int32_t lastBottom = 0;
        bool first = true;
        for (int32_t i = 0; i < n; ++i)
        {
            GUILayoutNode* c = g->Child(i);
            c->MeasureHeight();
            RectOffset* m = c->get_margin();
            if (!IsSpacer(c))
            {
                // Vertical margins between neighbours overlap just as horizontal ones do in a row:
                // a bottom margin of 6 above a top margin of 3 leaves a gap of 6.
                const int32_t gap = first ? 0 : std::max(lastBottom, m->get_top());
                g->childMinHeight += c->minHeight + g->spacing + static_cast<float>(gap);
                g->childMaxHeight += c->maxHeight + g->spacing + static_cast<float>(gap);
                lastBottom = m->get_bottom();
                first = false;
            }
            else
            {
                g->childMinHeight += c->minHeight;
                g->childMaxHeight += c->maxHeight;
            }
            g->stretchSumY += c->stretchHeight;
        }
        g->childMinHeight -= g->spacing;
        g->childMaxHeight -= g->spacing;
        topMin = g->Child(0)->get_margin()->get_top();
        bottomMin = lastBottom;
    }
    else
    {
        bool first = true;
        for (int32_t i = 0; i < n; ++i)
        {
            GUILayoutNode* c = g->Child(i);
            c->MeasureHeight();
            RectOffset* m = c->get_margin();
            if (!IsSpacer(c))
            {
                if (first)
                {
                    topMin = m->get_top();
                    bottomMin = m->get_bottom();
                    first = false;
                }
                else
                {
                    topMin = std::min(topMin, m->get_top());
                    bottomMin = std::min(bottomMin, m->get_bottom());
                }
                // In a row the tallest child decides, and margins are left out of this maximum, so
                // nothing has to be subtracted afterwards. The smallest top and bottom margins are
                // tracked separately for the group's edges.
                g->childMinHeight = std::max(c->minHeight, g->childMinHeight);
                g->childMaxHeight = std::max(c->maxHeight, g->childMaxHeight);
            }
            g->stretchSumY += c->stretchHeight;
        }
    }
    float topPad = 0, bottomPad = 0;
    if (g->style != GUIStyle::none() || g->widthRequested)
    {
        topPad = static_cast<float>(std::max(pad->get_top(), topMin));
        bottomPad = static_cast<float>(std::max(pad->get_bottom(), bottomMin));
    }
    else
    {
        g->ownMargin->set_top(topMin);
        g->ownMargin->set_bottom(bottomMin);
    }
    g->minHeight = std::max(g->minHeight, g->childMinHeight + topPad + bottomPad);
    // As with widths, zero means no maximum was given and lets the group stretch; a maximum
    // already set clears the stretch weight.
    if (g->maxHeight == 0.0f)
    {
        g->stretchHeight += g->stretchSumY + (g->style->get_stretchHeight() ? 1 : 0);
        g->maxHeight = g->childMaxHeight + topPad + bottomPad;
    }
    else
        g->stretchHeight = 0;
    g->maxHeight = std::max(g->maxHeight, g->minHeight);
    if (g->style->get_fixedHeight() != 0.0f)
    {
        g->minHeight = g->maxHeight = g->style->get_fixedHeight();
        g->stretchHeight = 0;
    }
}

// One axis of a group's placement; the stacking axis distributes and rounds.
struct Axis
{
    // True selects x, width, left and right, and false selects y, height, top and bottom, so
    // GroupPlace needs to be written once for both directions. Pos and Size return references,
    // which lets it assign straight into a rectangle.
    bool horizontal;
    float& Pos(Rect& r) const { return horizontal ? r.x : r.y; }
    float& Size(Rect& r) const { return horizontal ? r.width : r.height; }
    int32_t Lead(RectOffset* o) const { return horizontal ? o->get_left() : o->get_top(); }
    int32_t Trail(RectOffset* o) const { return horizontal ? o->get_right() : o->get_bottom(); }
    int32_t Sum(RectOffset* o) const { return horizontal ? o->get_horizontal() : o->get_vertical(); }
    float Min(GUILayoutNode* n) const { return horizontal ? n->minWidth : n->minHeight; }
    float Max(GUILayoutNode* n) const { return horizontal ? n->maxWidth : n->maxHeight; }
    int32_t Stretch(GUILayoutNode* n) const { return horizontal ? n->stretchWidth : n->stretchHeight; }
    // Goes back through the node's own placing method, so a nested group or scroll view places its
    // children in turn.
    void Place(GUILayoutNode* n, float p, float s) const
    {
        if (horizontal)
            n->PlaceHorizontally(p, s);
        else
            n->PlaceVertically(p, s);
    }
};

// Gives a group its position and size on one axis and divides that room among its children. Across
// the stacking direction the children are fitted independently to the full size; along it they
// share the size and follow one another. The measuring pass for the same axis must have run, since
// the child totals come from it.
void GroupPlace(GUILayoutGroupNode* g, const Axis& a, float pos, float size)
{
    VELTO_ASSERT(g != nullptr);
    a.Pos(g->rect) = pos;
    a.Size(g->rect) = size;
    const int32_t n = g->ChildCount();
    if (!a.horizontal && n == 0)
        return;
    // The group's rectangle has already been stored with its outer position. The children are
    // placed from zero because areas, scroll views and windows draw their content in coordinates
    // of their own.
    if (g->resetOrigin)
        pos = 0.0f;
    RectOffset* pad = g->style->get_padding();
    const bool stacking = a.horizontal ? !g->isVertical : g->isVertical;
    if (!stacking)
    {
        if (g->style != GUIStyle::none())
        {
            for (int32_t i = 0; i < n; ++i)
            {
                GUILayoutNode* c = g->Child(i);
                RectOffset* m = c->get_margin();
                // On each side the larger of margin and padding is the inset. With size 100,
                // padding 10 on both sides and margins 4 and 12, the child starts at 10 and has 78
                // left; a child that does not stretch and has a maximum of 50 gets 50.
                const float lead = static_cast<float>(std::max(a.Lead(m), a.Lead(pad)));
                const float childPos = pos + lead;
                const float childSize = size - static_cast<float>(std::max(a.Trail(m), a.Trail(pad))) - lead;
                a.Place(c, childPos, a.Stretch(c) != 0 ? childSize : Clamp(childSize, a.Min(c), a.Max(c)));
            }
        }
        else
        {
            // Undoes the margin the group took over while being measured, so that each child can
            // apply its own in full. At position 10 with size 82 and own margins 2 and 4, the base
            // is 8 with size 88; a child with margins 4 and 4 then starts at 12 and is 80 wide.
            const float base = pos - static_cast<float>(a.Lead(g->ownMargin));
            const float baseSize = size + static_cast<float>(a.Sum(g->ownMargin));
            for (int32_t i = 0; i < n; ++i)
            {
                GUILayoutNode* c = g->Child(i);
                RectOffset* m = c->get_margin();
                const float childSize = baseSize - static_cast<float>(a.Sum(m));
                a.Place(c, base + static_cast<float>(a.Lead(m)),
                        a.Stretch(c) != 0 ? childSize : Clamp(childSize, a.Min(c), a.Max(c)));
            }
        }
        return;
    }
    if (g->style != GUIStyle::none())
    {
        float leadMar = static_cast<float>(a.Lead(pad)), trailMar = static_cast<float>(a.Trail(pad));
        if (n > 0)
        {
            // Just the outer edges are settled here: the first child's leading and the last
            // child's trailing margin overlap with the padding. Margins between children are
            // handled in the loop below.
            leadMar = std::max(leadMar, static_cast<float>(a.Lead(g->Child(0)->get_margin())));
            trailMar = std::max(trailMar, static_cast<float>(a.Trail(g->Child(n - 1)->get_margin())));
        }
        pos += leadMar;
        size -= trailMar + leadMar;
    }
    const float childMin = a.horizontal ? g->childMinWidth : g->childMinHeight;
    const float childMax = a.horizontal ? g->childMaxWidth : g->childMaxHeight;
    const int32_t stretchSum = a.horizontal ? g->stretchSumX : g->stretchSumY;
    const float extra = size - g->spacing * static_cast<float>(n - 1);
    // How far the children move from their minimum towards their maximum sizes. With no spacing,
    // totals of 100 and 200 and a size of 150 give 0.5, so a child ranging from 40 to 80 gets 60.
    // Equal totals would divide by zero and use 0. Below the minimum total the children keep their
    // minimums and overflow the group.
    const float t = childMin == childMax ? 0.0f : Clamp((extra - childMin) / (childMax - childMin), 0.0f, 1.0f);
    // Room beyond the maximum total is split by stretch weight: 60 left over with weights 1 and 2
    // gives a share of 20, so those children grow by 20 and 40. If nothing stretches, the extra
    // room stays empty at the end.
    const float share = extra > childMax && stretchSum > 0 ? (extra - childMax) / static_cast<float>(stretchSum) : 0.0f;
    int32_t lastMargin = 0;
    bool first = true;
    for (int32_t i = 0; i < n; ++i)
    {
        GUILayoutNode* c = g->Child(i);
        const float s = Lerp(a.Min(c), a.Max(c), t) + share * static_cast<float>(a.Stretch(c));
        if (!IsSpacer(c))
        {
            RectOffset* m = c->get_margin();
            // The first control gets no gap here, because its leading margin is already part of
            // the inset or of the group's own margin.
            const int32_t gap = std::max(lastMargin, first ? 0 : a.Lead(m));
            pos += static_cast<float>(gap);
            lastMargin = a.Trail(m);
            first = false;
        }
        // The child receives whole numbers while pos keeps its fraction, so rounding errors do not
        // build up. Children 33.4 wide with no gaps sit at 0, 33.4 and 66.8, which are placed at
        // 0, 33 and 67.
        a.Place(c, Round(pos), Round(s));
        pos += s + g->spacing;
    }
}

void GroupPlaceHorizontally(GUILayoutGroupNode* g, float x, float width)
{
    GroupPlace(g, Axis{true}, x, width);
}

void GroupPlaceVertically(GUILayoutGroupNode* g, float y, float height)
{
    GroupPlace(g, Axis{false}, y, height);
}
} // namespace

// Selects the behaviour by nodeKind. A plain leaf passes through unchanged, as its widths were
// settled when it was created, whereas groups recurse into their children.
void GUILayoutNode::MeasureWidth()
{
    if (nodeKind == kLayoutGroup)
        return GroupMeasureWidth(static_cast<GUILayoutGroupNode*>(this));
    if (nodeKind == kLayoutScrollGroup)
    {
        auto* s = static_cast<GUIScrollGroupNode*>(this);
        const float givenMin = minWidth, givenMax = maxWidth;
        // Clearing the widths lets the content be measured as if no limit had been set on the
        // view. The limits that were set are put back further down.
        if (s->horizontalScrollAllowed)
            minWidth = maxWidth = 0.0f;
        GroupMeasureWidth(s);
        // Records what the content needs before the view's own size is decided. PlaceHorizontally
        // compares this width with the available one to tell whether scrolling is needed.
        s->measuredMinWidth = minWidth;
        s->measuredMaxWidth = maxWidth;
        if (s->horizontalScrollAllowed)
        {
            // A view that scrolls can be narrower than its content, so its minimum is cut to 32
            // unless another was set. Content needing 400 leaves measuredMinWidth at 400 and
            // minWidth at 32, or at 150 if 150 had been given.
            if (minWidth > 32.0f)
                minWidth = 32.0f;
            if (givenMin != 0.0f)
                minWidth = givenMin;
            if (givenMax != 0.0f)
            {
                maxWidth = givenMax;
                stretchWidth = 0;
            }
        }
        return;
    }
    // The style is asked only if one of the two widths is still zero, and just the missing one is
    // filled in, so a requested width survives.
    if (nodeKind == kLayoutWrapped && (minWidth == 0.0f || maxWidth == 0.0f))
    {
        auto* w = static_cast<GUIWrappedContentNode*>(this);
        float mn = 0.0f, mx = 0.0f;
        style->CalcMinMaxWidth(w->content, mn, mx);
        if (minWidth == 0.0f)
            minWidth = mn;
        if (maxWidth == 0.0f)
            maxWidth = mx;
    }
}

// Expects PlaceHorizontally to have run on the same node: wrapped content reads rect.width, and a
// scroll view needs to know whether its horizontal bar is shown.
void GUILayoutNode::MeasureHeight()
{
    if (nodeKind == kLayoutGroup)
        return GroupMeasureHeight(static_cast<GUILayoutGroupNode*>(this));
    if (nodeKind == kLayoutScrollGroup)
    {
        auto* s = static_cast<GUIScrollGroupNode*>(this);
        const float givenMin = minHeight, givenMax = maxHeight;
        if (s->verticalScrollAllowed)
            minHeight = maxHeight = 0.0f;
        GroupMeasureHeight(s);
        s->measuredMinHeight = minHeight;
        s->measuredMaxHeight = maxHeight;
        // The bar takes height of its own below the content, so it is added after the content
        // heights have been recorded. The cap that follows still applies: content of 20 with a bar
        // of 15 and a margin of 1 gives 36, which is cut to 32 where vertical scrolling is
        // allowed.
        if (s->horizontalBarShown && s->horizontalBarStyle != nullptr)
        {
            const float bar = s->horizontalBarStyle->get_fixedHeight() +
                              static_cast<float>(s->horizontalBarStyle->get_margin()->get_top());
            minHeight += bar;
            maxHeight += bar;
        }
        if (s->verticalScrollAllowed)
        {
            if (minHeight > 32.0f)
                minHeight = 32.0f;
            if (givenMin != 0.0f)
                minHeight = givenMin;
            if (givenMax != 0.0f)
            {
                maxHeight = givenMax;
                stretchHeight = 0;
            }
        }
        return;
    }
    if (nodeKind == kLayoutWrapped)
    {
        auto* w = static_cast<GUIWrappedContentNode*>(this);
        // Tests the saved requests and not minHeight, which an earlier run has already filled in.
        // The height can thus be worked out again when the width changes, as happens when a scroll
        // view makes room for its vertical bar.
        if (w->forcedMinHeight == 0.0f || w->forcedMaxHeight == 0.0f)
        {
            const float h = style->CalcHeight(w->content, rect.width);
            minHeight = w->forcedMinHeight != 0.0f ? w->forcedMinHeight : h;
            maxHeight = w->forcedMaxHeight != 0.0f ? w->forcedMaxHeight : h;
        }
    }
}

// Stores the final horizontal position of a leaf, or passes the room on to a group's children. For
// a scroll view it also decides whether the horizontal bar is shown and how wide the scrolled
// content is.
void GUILayoutNode::PlaceHorizontally(float x, float width)
{
    if (nodeKind == kLayoutGroup)
        return GroupPlaceHorizontally(static_cast<GUILayoutGroupNode*>(this), x, width);
    if (nodeKind == kLayoutScrollGroup)
    {
        auto* s = static_cast<GUIScrollGroupNode*>(this);
        float available = width;
        if (s->verticalBarShown && s->verticalBarStyle != nullptr)
            available -= s->verticalBarStyle->get_fixedWidth() +
                         static_cast<float>(s->verticalBarStyle->get_margin()->get_left());
        // The content is wider than the view, so the children are laid out at their full minimum
        // width and the rest is reached by scrolling. With width 200, a vertical bar of 15 and a
        // margin of 1, 184 remain; content needing 300 gives a clientWidth of 300.
        if (s->horizontalScrollAllowed && available < s->measuredMinWidth)
        {
            s->horizontalBarShown = true;
            minWidth = s->measuredMinWidth;
            maxWidth = s->measuredMaxWidth;
            GroupPlaceHorizontally(s, x, s->measuredMinWidth);
            // GroupPlace has just stored the content's width in rect. The view itself occupies the
            // width it was given, so that is put back.
            rect.width = width;
            s->clientWidth = s->measuredMinWidth;
        }
        else
        {
            s->horizontalBarShown = false;
            if (s->horizontalScrollAllowed)
            {
                minWidth = s->measuredMinWidth;
                maxWidth = s->measuredMaxWidth;
            }
            GroupPlaceHorizontally(s, x, available);
            // Restores the full width here as well, because the children were placed in the room
            // left beside the vertical bar and that smaller number went into rect.
            rect.width = width;
            s->clientWidth = available;
        }
        return;
    }
    rect.x = x;
    rect.width = width;
}

// Mirrors PlaceHorizontally for y and height, with one addition for scroll views: finding that the
// content is too tall can send it back to redo the widths.
void GUILayoutNode::PlaceVertically(float y, float height)
{
    if (nodeKind == kLayoutGroup)
        return GroupPlaceVertically(static_cast<GUILayoutGroupNode*>(this), y, height);
    if (nodeKind == kLayoutScrollGroup)
    {
        auto* s = static_cast<GUIScrollGroupNode*>(this);
        float available = height;
        auto hBar = [&] {
            return s->horizontalBarStyle != nullptr
                       ? s->horizontalBarStyle->get_fixedHeight() +
                             static_cast<float>(s->horizontalBarStyle->get_margin()->get_top())
                       : 0.0f;
        };
        if (s->horizontalBarShown)
            available -= hBar();
        if (s->verticalScrollAllowed && available < s->measuredMinHeight)
        {
            // The widths were placed without leaving room for a vertical bar, and the content now
            // proves too tall. The children are placed again in the narrower width and measured
            // again, since wrapped text may need more lines.
            if (!s->horizontalBarShown && !s->verticalBarShown && s->verticalBarStyle != nullptr)
            {
                const float keptWidth = rect.width;
                s->clientWidth = rect.width - s->verticalBarStyle->get_fixedWidth() -
                                 static_cast<float>(s->verticalBarStyle->get_margin()->get_left());
                // The content is not squeezed below its minimum width, even if that leaves it
                // wider than the room beside the bar.
                if (s->clientWidth < s->measuredMinWidth)
                    s->clientWidth = s->measuredMinWidth;
                // verticalBarShown is still false at this point, so the call does not subtract the
                // bar's width a second time.
                PlaceHorizontally(rect.x, s->clientWidth);
                MeasureHeight();
                rect.width = keptWidth;
            }
            const float keptMin = minHeight, keptMax = maxHeight;
            minHeight = s->measuredMinHeight;
            maxHeight = s->measuredMaxHeight;
            GroupPlaceVertically(s, y, s->measuredMinHeight);
            minHeight = keptMin;
            maxHeight = keptMax;
            // Placing the children stored the content's height in rect, and the visible height
            // replaces it. With a view 100 high and content of 400, rect.height ends as 100 and
            // clientHeight as 400.
            rect.height = height;
            s->clientHeight = s->measuredMinHeight;
        }
        else
        {
            if (s->verticalScrollAllowed)
            {
                minHeight = s->measuredMinHeight;
                maxHeight = s->measuredMaxHeight;
            }
            GroupPlaceVertically(s, y, available);
            rect.height = height;
            s->clientHeight = available;
        }
        return;
    }
    rect.y = y;
    rect.height = height;
}

// Builds a debug line with the style name, kind, rectangle and size ranges, where a plus sign
// marks an axis that stretches. A group goes on to print its children between braces, one to a
// line.
String* GUILayoutNode::ToString()
{
    std::string line(static_cast<size_t>(std::max(0, s_DebugIndent)), ' ');
    std::string name;
    if (style != nullptr)
        for (String* n = style->get_name(); n != nullptr && name.size() < static_cast<size_t>(n->length);)
            name += static_cast<char>(n->Chars()[name.size()]);
    line += (style != nullptr ? "[" + name + "]" : std::string("[null style]")) + " ";
    // Indexed directly by nodeKind, so the names must stay in the order of the node kind values
    // and a new kind needs an entry here.
    static const char* const kClassNames[] = {"GUILayoutNode", "GUILayoutGroupNode", "GUIScrollGroupNode",
                                              "GUIWrappedContentNode"};
    line += kClassNames[nodeKind] + std::string(" (") + std::to_string(rect.x) + ".." + std::to_string(rect.x + rect.width) +
            ", " + std::to_string(rect.y) + ".." + std::to_string(rect.y + rect.height) + ") - W: " +
            std::to_string(minWidth) + "-" + std::to_string(maxWidth) + (stretchWidth != 0 ? "+" : "") +
            ", H: " + std::to_string(minHeight) + "-" + std::to_string(maxHeight) + (stretchHeight != 0 ? "+" : "");
    if (IsGroup())
    {
        auto* g = static_cast<GUILayoutGroupNode*>(this);
        line += " | " + std::to_string(g->childMinHeight) + " {\n";
        // The depth is kept in a static that the children's ToString calls read, so the increase
        // has to be matched by the decrease after the loop.
        s_DebugIndent += 4;
        for (int32_t i = 0; i < g->ChildCount(); ++i)
        {
            String* child = g->Child(i)->ToString();
            for (int32_t k = 0; k < child->length; ++k)
                line += static_cast<char>(child->Chars()[k] < 0x80 ? child->Chars()[k] : '?');
            line += "\n";
        }
        s_DebugIndent -= 4;
        line += std::string(static_cast<size_t>(std::max(0, s_DebugIndent)), ' ') + "}";
    }
    return ambrel::NewString(line.c_str());
}

// ---------------------------------------------------------------- layout engine
void GUILayoutCache::Ctor()
{
    topLevel = ambrel::New<GUILayoutGroupNode>();
    openGroups = NewStack();
    freeGroups = ambrel::New<GUILayoutGroupNode>();
    // The root sits at the bottom of the stack, so that after the last nested group is closed
    // CloseGroup still finds a group to return to.
    openGroups->Push(topLevel);
}

GUILayoutCache* GUILayoutUtility::get_current()
{
    if (s_Current == nullptr)
        s_Current = ambrel::New<GUILayoutCache>();
    return s_Current;
}

GUIStyle* GUILayoutUtility::get_spacerStyle()
{
    if (s_SpacerStyle == nullptr)
        s_SpacerStyle = ambrel::New<GUIStyle>();
    // Set again on each request because the style is one shared object, so a change made to this
    // flag elsewhere does not last.
    s_SpacerStyle->set_stretchWidth(false);
    return s_SpacerStyle;
}

// Finds or creates the cache for an ID and makes it current. The pointers are copied, so nodes
// added through the current object land in the selected tree, but replacing a pointer on one side
// does not reach the other. FreshTree therefore writes both.
GUILayoutCache* GUILayoutUtility::SelectCache(int32_t id, bool isWindow)
{
    auto& caches = Caches(isWindow);
    GUILayoutCache* cache = nullptr;
    const auto it = caches.find(id);
    if (it != caches.end())
        cache = static_cast<GUILayoutCache*>(ambrel::GCHandleGetTarget(it->second));
    if (cache == nullptr)
    {
        cache = ambrel::New<GUILayoutCache>();
        // The map is native memory, where the garbage collector would not see a plain pointer. A
        // normal handle keeps the cache alive from one pass to the next.
        caches[id] = ambrel::GCHandleNew(cache, ambrel::kGCHandleNormal);
    }
    GUILayoutCache* current = get_current();
    current->topLevel = cache->topLevel;
    current->openGroups = cache->openGroups;
    current->freeGroups = cache->freeGroups;
    return cache;
}

namespace
{
// Starts a new tree by replacing the top group and the list of free groups in both the stored and
// the current cache. The stack object is reused, and clearing it drops groups left open by an
// earlier pass.
void FreshTree(GUILayoutCache* cache, GUILayoutGroupNode* top)
{
    GUILayoutCache* current = GUILayoutUtility::get_current();
    cache->topLevel = current->topLevel = top;
    cache->openGroups->Clear();
    cache->openGroups->Push(top);
    current->openGroups = cache->openGroups;
    cache->freeGroups = current->freeGroups = ambrel::New<GUILayoutGroupNode>();
}

void CopyFields(GUILayoutCache* cache)
{
    GUILayoutCache* current = GUILayoutUtility::get_current();
    current->topLevel = cache->topLevel;
    current->openGroups = cache->openGroups;
    current->freeGroups = cache->freeGroups;
}
} // namespace

// A measure pass discards the old tree and builds a new one. For other events the tree from the
// last measure pass is kept, because its rectangles are what GetRect hands out.
void GUILayoutUtility::BeginPass(int32_t ownerID)
{
    GUILayoutCache* cache = SelectCache(ownerID, false);
    if (CurrentType() == EventType::Measure)
        FreshTree(cache, ambrel::New<GUILayoutGroupNode>());
    else
        CopyFields(cache);
}

void GUILayoutUtility::BeginWindowPass(int32_t windowID, GUIStyle* style, GUILayoutRequests* requests)
{
    GUILayoutCache* cache = SelectCache(windowID, true);
    if (CurrentType() == EventType::Measure)
    {
        GUILayoutGroupNode* top = ambrel::New<GUILayoutGroupNode>();
        top->set_style(style);
        // With an ID other than -1 on the top group, RunLayout fits it to the window's rectangle
        // instead of to the screen.
        top->windowID = windowID;
        if (requests != nullptr)
            top->ApplyRequests(requests);
        FreshTree(cache, top);
    }
    else
        CopyFields(cache);
}

// Raises for a null type and for one not derived from the group class, because the result is cast
// without further checks.
GUILayoutGroupNode* GUILayoutUtility::CreateGroupOfType(ambrel::Class* groupType)
{
    if (groupType == nullptr || !ambrel::IsAssignableFrom(ambrel::ClassOf<GUILayoutGroupNode>(), groupType))
        ambrel::RaiseArgument("The layout type must be derived from GUILayoutGroupNode.");
    if (groupType == ambrel::ClassOf<GUIScrollGroupNode>())
        return ambrel::New<GUIScrollGroupNode>();
    // Other derived types are created by class, but the base constructor is what runs on them, so
    // fields they add are not set up here. Scroll groups take the separate path above for that
    // reason.
    auto* g = static_cast<GUILayoutGroupNode*>(ambrel::NewObject(groupType));
    g->Ctor();
    return g;
}

namespace
{
// Outside measuring, groups are looked up and not created. A node of another kind at this position
// means the layout calls no longer match those of the measure pass, and that raises. The cursor is
// reset so that the group's own children are handed out from the first one.
GUILayoutGroupNode* TakeGroup(GUILayoutGroupNode* from)
{
    VELTO_ASSERT(from != nullptr);
    GUILayoutGroupNode* g = AsGroup(from->GetNext());
    if (g == nullptr)
    {
        const std::string message = "GUILayout: Mismatched LayoutGroup." +
                                    std::to_string(static_cast<int32_t>(CurrentType()));
        ambrel::RaiseArgument(message.c_str());
    }
    g->ResetCursor();
    return g;
}

// Keeps the top of the stack and topLevel pointing to the same group. New nodes are added through
// topLevel, while CloseGroup restores it from the stack.
void PushOpen(GUILayoutGroupNode* g)
{
    GUILayoutCache* current = GUILayoutUtility::get_current();
    current->openGroups->Push(g);
    current->topLevel = g;
}
} // namespace

// Opens a nested group: created while measuring, looked up in the existing tree for other events.
// A consumed event also builds a new group, so the calls that follow it need not match the
// recorded order.
GUILayoutGroupNode* GUILayoutUtility::OpenGroup(GUIStyle* style, GUILayoutRequests* requests, ambrel::Class* groupType)
{
    GUILayoutCache* current = get_current();
    const EventType type = CurrentType();
    GUILayoutGroupNode* g;
    if (type == EventType::Measure || type == EventType::Consumed)
    {
        g = CreateGroupOfType(groupType);
        g->set_style(style);
        if (requests != nullptr)
            g->ApplyRequests(requests);
        // Must come before PushOpen, which makes the new group topLevel; in the other order the
        // group would be added to itself.
        current->topLevel->Add(g);
    }
    else
        g = TakeGroup(current->topLevel);
    PushOpen(g);
    return g;
}

// Must pair with an earlier OpenGroup. One pop without a matching push would remove the root and
// leave Peek with nothing to return.
void GUILayoutUtility::CloseGroup()
{
    (void)CurrentType();
    GUILayoutCache* current = get_current();
    current->openGroups->Pop();
    current->topLevel = static_cast<GUILayoutGroupNode*>(current->openGroups->Peek());
}

GUILayoutGroupNode* GUILayoutUtility::OpenArea(GUIStyle* style, ambrel::Class* groupType)
{
    GUILayoutCache* current = get_current();
    const EventType type = CurrentType();
    GUILayoutGroupNode* g;
    if (type == EventType::Measure || type == EventType::Consumed)
    {
        g = CreateGroupOfType(groupType);
        g->set_style(style);
        // An area is stored apart from the open group, so it takes up no room in the surrounding
        // layout. LayoutFreeGroups arranges these groups after the main tree.
        current->freeGroups->Add(g);
    }
    else
        g = TakeGroup(current->freeGroups);
    PushOpen(g);
    return g;
}

// Where controls meet the layout: in a measure pass it records a node for the control, and in
// later passes it returns the rectangle computed for that node. The answers line up because both
// passes step through the nodes in the same order.
Rect GUILayoutUtility::GetRect(GUIContent* content, Ref<GUIStyle> style, GUILayoutRequests* requests)
{
    GUIUtility::RequireGUIPass();
    // Stands in for the real rectangle, which is not known before the layout has run.
    const Rect placeholder{0, 0, 1, 1};
    const EventType type = CurrentType();
    GUILayoutCache* current = get_current();
    if (type == EventType::Measure)
    {
        // If the height depends on the width it cannot be computed yet, so the node keeps the
        // content and MeasureHeight settles it once the width is known. Other styles give their
        // full size at once.
        if (style->get_heightDependsOnWidth())
            current->topLevel->Add(ambrel::New<GUIWrappedContentNode, &GUIWrappedContentNode::CtorContent>(
                style, content, requests));
        else
        {
            const Vector2 size = style->CalcSize(content);
            // Minimum and maximum start out equal, so the control keeps its natural size unless a
            // request or the style's stretching changes it.
            current->topLevel->Add(ambrel::New<GUILayoutNode, &GUILayoutNode::CtorSizesRequests>(
                size.x, size.x, size.y, size.y, style, requests));
        }
        return placeholder;
    }
    if (type == EventType::Consumed)
        return placeholder;
    return current->topLevel->GetNext()->rect;
}

// The order is essential: widths are measured and placed before heights are measured, because
// wrapped content takes its height from its final width. The free groups follow, since they do not
// depend on the main tree.
void GUILayoutUtility::RunLayout()
{
    GUILayoutGroupNode* top = get_current()->topLevel;
    if (top->windowID == -1)
    {
        const float ppp = GUIUtility::get_pixelsPerPoint();
        top->MeasureWidth();
        // Screen pixels are converted to points, and the tree is not made wider than it wants to
        // be. A 1920 pixel screen at 2 pixels per point offers 960; a tree with a maximum of 700
        // gets 700.
        top->PlaceHorizontally(0.0f, std::min(static_cast<float>(Screen::get_width()) / ppp, top->maxWidth));
        top->MeasureHeight();
        top->PlaceVertically(0.0f, std::min(static_cast<float>(Screen::get_height()) / ppp, top->maxHeight));
    }
    else
        LayoutOneGroup(top);
    LayoutFreeGroups(get_current()->freeGroups);
}

// Differs from RunLayout in giving the top group the full screen size whatever its maximum, and in
// not treating window trees separately.
void GUILayoutUtility::RunFullScreenLayout()
{
    GUILayoutGroupNode* top = get_current()->topLevel;
    const float ppp = GUIUtility::get_pixelsPerPoint();
    top->MeasureWidth();
    top->PlaceHorizontally(0.0f, static_cast<float>(Screen::get_width()) / ppp);
    top->MeasureHeight();
    top->PlaceVertically(0.0f, static_cast<float>(Screen::get_height()) / ppp);
    LayoutFreeGroups(get_current()->freeGroups);
}

void GUILayoutUtility::LayoutFreeGroups(GUILayoutGroupNode* group)
{
    for (int32_t i = 0; i < group->ChildCount(); ++i)
    {
        GUILayoutGroupNode* g = AsGroup(group->Child(i));
        if (g == nullptr)
            RaiseInvalidCast("VeltoEngine.GUILayoutNode", "VeltoEngine.GUILayoutGroupNode");
        LayoutOneGroup(g);
    }
    // The event passes that follow fetch these groups through GetNext, which has to begin again at
    // the first one.
    group->ResetCursor();
}

void GUILayoutUtility::LayoutOneGroup(GUILayoutGroupNode* g)
{
    if (!g->isWindow)
    {
        // These are the limits from before measuring, which BeginArea sets to the area's size.
        // Measuring may raise them, and clamping to the old values keeps the area as asked: for an
        // area of 200 with content of 350, Clamp(350, 200, 200) gives 200.
        const float minW = g->minWidth, maxW = g->maxWidth;
        g->MeasureWidth();
        g->PlaceHorizontally(g->rect.x, Clamp(g->maxWidth, minW, maxW));
        const float minH = g->minHeight, maxH = g->maxHeight;
        g->MeasureHeight();
        g->PlaceVertically(g->rect.y, Clamp(g->maxHeight, minH, maxH));
        return;
    }
    g->MeasureWidth();
    // A window starts from its present rectangle, and the measured limits correct it: one that is
    // 50 wide with content needing 120 becomes 120. Measuring has to come first, since it supplies
    // those limits.
    const Rect w = Internal_GetWindowRect(g->windowID);
    g->PlaceHorizontally(w.x, Clamp(w.width, g->minWidth, g->maxWidth));
    g->MeasureHeight();
    g->PlaceVertically(w.y, Clamp(w.height, g->minHeight, g->maxHeight));
    // Hands the corrected rectangle back, so the window itself takes the size its content was laid
    // out for.
    Internal_MoveWindow(g->windowID, g->rect);
}

Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowID)
{
    return AMBREL_ICALL("VeltoEngine.GUILayoutUtility::Internal_GetWindowRect(System.Int32)", Rect (*)(int32_t))(
        windowID);
}

void GUILayoutUtility::Internal_MoveWindow(int32_t windowID, Rect rect)
{
    AMBREL_ICALL("VeltoEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(System.Int32,VeltoEngine.Rect&)",
                 void (*)(int32_t, Rect*))(windowID, &rect);
}

// ---------------------------------------------------------------- front end
GUILayoutRequest* GUIAutoLayout::Width(float w)
{
    // Boxed as System.Single because ApplyRequests unboxes this kind through FloatValue, which
    // accepts no other class.
    return ambrel::New<GUILayoutRequest>(GUILayoutRequestKind::FixedWidth, ambrel::Box(SingleClass(), &w));
}

GUILayoutRequest* GUIAutoLayout::Height(float h)
{
    return ambrel::New<GUILayoutRequest>(GUILayoutRequestKind::FixedHeight, ambrel::Box(SingleClass(), &h));
}

// Leaves out null arguments, so the array holds no gaps for ApplyRequests to trip over. Two nulls
// give an empty array and not null. The order is kept, which matters because later requests
// override earlier ones.
GUILayoutRequests* GUIAutoLayout::Requests(GUILayoutRequest* a, GUILayoutRequest* b)
{
    const uintptr_t n = (a != nullptr ? 1 : 0) + (b != nullptr ? 1 : 0);
    auto* array = static_cast<GUILayoutRequests*>(ambrel::NewArray(ambrel::ClassOf<GUILayoutRequest>(), n));
    uintptr_t i = 0;
    for (GUILayoutRequest* r : {a, b})
        if (r != nullptr)
            (*array)[i++] = r;
    return array;
}

void GUIAutoLayout::Label(String* text, GUILayoutRequests* requests)
{
    GUIContent* content = GUIContent::Temp(text);
    GUIStyle* style = GUI::get_skin()->get_label();
    // GetRect receives the same content and style that are drawn, so the measured size fits.
    // During a measure pass the control is called with the 1 by 1 placeholder.
    GUI::Label(GUILayoutUtility::GetRect(content, style, requests), content, style);
}

bool GUIAutoLayout::Button(String* text, GUILayoutRequests* requests)
{
    GUIContent* content = GUIContent::Temp(text);
    GUIStyle* style = GUI::get_skin()->get_button();
    return GUI::Button(GUILayoutUtility::GetRect(content, style, requests), content, style);
}

void GUIAutoLayout::BeginHorizontal(GUILayoutRequests* requests)
{
    BeginHorizontal(GUIContent::none(), GUIStyle::none(), requests);
}

void GUIAutoLayout::BeginHorizontal(GUIContent* content, GUIStyle* style, GUILayoutRequests* requests)
{
    GUILayoutGroupNode* g = GUILayoutUtility::OpenGroup(style, requests, ambrel::ClassOf<GUILayoutGroupNode>());
    // New groups start out vertical, so a row has to be marked as such before the layout runs.
    g->isVertical = false;
    if (style != GUIStyle::none() || content != GUIContent::none())
        GUI::Box(g->rect, content, style);
}

void GUIAutoLayout::EndHorizontal()
{
    GUILayoutUtility::CloseGroup();
}

void GUIAutoLayout::BeginVertical(GUILayoutRequests* requests)
{
    BeginVertical(GUIContent::none(), GUIStyle::none(), requests);
}

void GUIAutoLayout::BeginVertical(GUIStyle* style, GUILayoutRequests* requests)
{
    BeginVertical(GUIContent::none(), style, requests);
}

void GUIAutoLayout::BeginVertical(GUIContent* content, GUIStyle* style, GUILayoutRequests* requests)
{
    GUILayoutGroupNode* g = GUILayoutUtility::OpenGroup(style, requests, ambrel::ClassOf<GUILayoutGroupNode>());
    g->isVertical = true;
    if (style != GUIStyle::none())
        GUI::Box(g->rect, content, style);
}

void GUIAutoLayout::EndVertical()
{
    GUILayoutUtility::CloseGroup();
}

void GUIAutoLayout::BeginArea(Rect area)
{
    BeginArea(area, GUIContent::none(), GUIStyle::none());
}

// Opens an area at a fixed place on the screen, independent of the surrounding layout, and begins
// a GUI group at its rectangle. EndArea closes both.
void GUIAutoLayout::BeginArea(Rect area, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    GUILayoutGroupNode* g = GUILayoutUtility::OpenArea(style, ambrel::ClassOf<GUILayoutGroupNode>());
    if (CurrentType() == EventType::Measure)
    {
        g->resetOrigin = true;
        // Equal minimum and maximum pin the size, and LayoutOneGroup uses them to keep the content
        // from enlarging the area.
        g->minWidth = g->maxWidth = area.width;
        g->minHeight = g->maxHeight = area.height;
        const Rect old = g->rect;
        // Moves the top left corner and keeps the old right and bottom edges. The corner is what
        // counts: the layout reads rect.x and rect.y from here and replaces the width and height.
        g->rect = Rect{area.x, area.y, old.x + old.width - area.x, old.y + old.height - area.y};
    }
    GUI::BeginGroup(g->rect, content, style);
}

void GUIAutoLayout::EndArea()
{
    GUIUtility::RequireGUIPass();
    if (CurrentType() == EventType::Consumed)
        return;
    GUILayoutCache* current = GUILayoutUtility::get_current();
    current->openGroups->Pop();
    current->topLevel = static_cast<GUILayoutGroupNode*>(current->openGroups->Peek());
    GUI::EndGroup();
}

Vector2 GUIAutoLayout::BeginScrollView(Vector2 scrollPosition, GUILayoutRequests* requests)
{
    GUISkin* skin = GUI::get_skin();
    return BeginScrollView(scrollPosition, false, false, skin->get_horizontalScrollbar(),
                           skin->get_verticalScrollbar(), skin->get_scrollView(), requests);
}

// Returns the scroll position that GUI::BeginScrollView gives back, which the caller should store
// and pass in again next time.
Vector2 GUIAutoLayout::BeginScrollView(Vector2 scrollPosition, bool alwaysH, bool alwaysV, GUIStyle* hBar,
                                       GUIStyle* vBar, GUIStyle* background, GUILayoutRequests* requests)
{
    GUIUtility::RequireGUIPass();
    // The requests are held back here and applied further down, because the stretch defaults set
    // there would otherwise overwrite them.
    GUILayoutGroupNode* node = GUILayoutUtility::OpenGroup(background, nullptr, ambrel::ClassOf<GUIScrollGroupNode>());
    // Outside measuring, the node comes from the recorded tree and may be a plain group if the
    // calls have changed, so its kind is checked before the downcast.
    if (node->nodeKind != kLayoutScrollGroup)
        RaiseInvalidCast("VeltoEngine.GUILayoutGroupNode", "VeltoEngine.GUIScrollGroupNode");
    auto* g = static_cast<GUIScrollGroupNode*>(node);
    if (CurrentType() == EventType::Measure)
    {
        g->resetOrigin = true;
        g->isVertical = true;
        g->stretchWidth = 1;
        g->stretchHeight = 1;
        g->verticalBarStyle = vBar;
        g->horizontalBarStyle = hBar;
        // Starting values for the layout: PlaceHorizontally reads the vertical flag to reserve
        // room for that bar, but decides the horizontal flag anew.
        g->verticalBarShown = alwaysV;
        g->horizontalBarShown = alwaysH;
        g->ApplyRequests(requests);
    }
    // The content rectangle uses the client sizes worked out during placement, which can exceed
    // g->rect; that difference is what can be scrolled.
    return GUI::BeginScrollView(g->rect, scrollPosition, Rect{0, 0, g->clientWidth, g->clientHeight}, alwaysH, alwaysV,
                                hBar, vBar, background);
}

void GUIAutoLayout::EndScrollView()
{
    EndScrollView(true);
}

void GUIAutoLayout::EndScrollView(bool handleScrollWheel)
{
    GUILayoutUtility::CloseGroup();
    GUI::EndScrollView(handleScrollWheel);
}

Rect GUIAutoLayout::Window(int32_t id, Rect rect, GUIWindowFunction* func, String* title, GUILayoutRequests* requests)
{
    GUIContent* content = GUIContent::Temp(title);
    return Window(id, rect, func, content, GUI::get_skin()->get_window(), requests);
}

namespace
{
// Looks the method up by name on first use and keeps the result. The text must match the name
// under which DoWindow is registered in the class table.
const ambrel::Method* AutoLayoutWindowMethod()
{
    static const ambrel::Method* m = nullptr;
    if (m == nullptr)
        for (const ambrel::Method* candidate : ambrel::ClassOf<AutoLayoutWindow>()->methods)
            if (candidate->name == "DoWindow")
                m = candidate;
    return m;
}
} // namespace

Rect GUIAutoLayout::Window(int32_t id, Rect rect, GUIWindowFunction* func, GUIContent* content, GUIStyle* style,
                           GUILayoutRequests* requests)
{
    GUIUtility::RequireGUIPass();
    // The window function gets a single argument, the window ID, so the rest of what it needs
    // travels in this object. The delegate has it as its target, and DoWindow reads the values
    // back.
    AutoLayoutWindow* w = ambrel::New<AutoLayoutWindow>();
    w->func = func;
    w->screenRect = rect;
    w->options = requests;
    w->style = style;
    auto* contents = static_cast<GUIWindowFunction*>(
        ambrel::NewDelegate(ambrel::ClassOf<GUIWindowFunction>(), w, AutoLayoutWindowMethod()));
    return GUI::Window(id, rect, contents, content, style);
}

// Runs as the window's content function. While measuring, it turns the current top group into the
// window's root, then calls the user's function, whose layout calls add to that group.
void AutoLayoutWindow::DoWindow(int32_t windowID)
{
    GUILayoutGroupNode* g = GUILayoutUtility::get_current()->topLevel;
    if (CurrentType() == EventType::Measure)
    {
        g->resetOrigin = true;
        g->rect = screenRect;
        if (options != nullptr)
            g->ApplyRequests(options);
        // Sends LayoutOneGroup down its window branch, which reads the actual window rectangle by
        // windowID and writes back the corrected one.
        g->isWindow = true;
        g->windowID = windowID;
        g->set_style(style);
    }
    else
        g->ResetCursor();
    if (func != nullptr)
    {
        int32_t arg = windowID;
        // Arguments are passed as pointers to their values, so the ID needs a local variable that
        // lives until the call returns.
        void* args[1] = {&arg};
        ambrel::Object* exception = nullptr;
        ambrel::InvokeDelegate(func, args, &exception);
        // The exception is caught by the invocation and handed back through the pointer, then
        // raised again here so that it reaches the caller.
        if (exception != nullptr)
            ambrel::Raise(exception);
    }
}
} // namespace VeltoEngine

// Registers the types under their managed names, which often differ from the C++ ones: children
// becomes "entries" and MeasureWidth becomes "CalcWidth". The strings are what lookups by name
// see, so a C++ member can be renamed freely as long as its string stays.
AMBREL_CLASSES(VeltoEngineGUILayout)
{
    using namespace ambrel;
    using namespace VeltoEngine;
    const char* kAsm = "VeltoEngine.dll";
    DefineEnum<int32_t>(kAsm, "VeltoEngine", "GUILayoutRequestKind");
    DefineClass<GUILayoutRequest>(kAsm, "VeltoEngine", "GUILayoutRequest")
        .Field("kind", &GUILayoutRequest::kind)
        .Field("value", &GUILayoutRequest::value);
    DefineClass<GUILayoutNode>(kAsm, "VeltoEngine", "GUILayoutNode")
        .Field("nodeKind", &GUILayoutNode::nodeKind, kFieldPrivate)
        .Field("minWidth", &GUILayoutNode::minWidth)
        .Field("maxWidth", &GUILayoutNode::maxWidth)
        .Field("minHeight", &GUILayoutNode::minHeight)
        .Field("maxHeight", &GUILayoutNode::maxHeight)
        .Field("rect", &GUILayoutNode::rect)
        .Field("stretchWidth", &GUILayoutNode::stretchWidth)
        .Field("stretchHeight", &GUILayoutNode::stretchHeight)
        .Field("m_Style", &GUILayoutNode::style, kFieldPrivate)
        .StaticField("indent", &GUILayoutNode::s_DebugIndent, kFieldPublic | kFieldStatic)
        .Method<&GUILayoutNode::Ctor>(".ctor")
        .Method<&GUILayoutNode::CtorSizes>(".ctor")
        .Method<&GUILayoutNode::CtorSizesRequests>(".ctor")
        .Method<&GUILayoutNode::get_margin>("get_margin")
        .Method<&GUILayoutNode::set_style>("set_style")
        .Method<&GUILayoutNode::MeasureWidth>("CalcWidth")
        .Method<&GUILayoutNode::MeasureHeight>("CalcHeight")
        .Method<&GUILayoutNode::PlaceHorizontally>("SetHorizontal")
        .Method<&GUILayoutNode::PlaceVertically>("SetVertical")
        .Method<&GUILayoutNode::ApplyRequests>("ApplyOptions")
        .Method<&GUILayoutNode::ToString>("ToString", kMethodPublic | kMethodVirtual);
    // The child list is a generic List of nodes, so its field is described by type reference and
    // offset instead of by the member pointer used for the other fields.
    DefineClass<GUILayoutGroupNode>(kAsm, "VeltoEngine", "GUILayoutGroupNode")
        .Parent("VeltoEngine", "GUILayoutNode")
        .FieldOfGenericType("entries", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{"VeltoEngine", "GUILayoutNode"}},
                            detail::MemberOffset(&GUILayoutGroupNode::children))
        .Field("isVertical", &GUILayoutGroupNode::isVertical)
        .Field("resetCoords", &GUILayoutGroupNode::resetOrigin)
        .Field("spacing", &GUILayoutGroupNode::spacing)
        .Field("isWindow", &GUILayoutGroupNode::isWindow)
        .Field("windowID", &GUILayoutGroupNode::windowID)
        .Field("m_Cursor", &GUILayoutGroupNode::cursor)
        .Field("m_StretchableCountX", &GUILayoutGroupNode::stretchSumX)
        .Field("m_StretchableCountY", &GUILayoutGroupNode::stretchSumY)
        .Field("m_UserSpecifiedHeight", &GUILayoutGroupNode::heightRequested)
        .Field("m_UserSpecifiedWidth", &GUILayoutGroupNode::widthRequested)
        .Field("m_ChildMinWidth", &GUILayoutGroupNode::childMinWidth)
        .Field("m_ChildMaxWidth", &GUILayoutGroupNode::childMaxWidth)
        .Field("m_ChildMinHeight", &GUILayoutGroupNode::childMinHeight)
        .Field("m_ChildMaxHeight", &GUILayoutGroupNode::childMaxHeight)
        .Field("m_Margin", &GUILayoutGroupNode::ownMargin)
        .Method<&GUILayoutGroupNode::Ctor>(".ctor")
        .Method<&GUILayoutGroupNode::Add>("Add")
        .Method<&GUILayoutGroupNode::GetNext>("GetNext")
        .Method<&GUILayoutGroupNode::ResetCursor>("ResetCursor");
    DefineClass<GUIScrollGroupNode>(kAsm, "VeltoEngine", "GUIScrollGroupNode")
        .Parent("VeltoEngine", "GUILayoutGroupNode")
        .Field("calcMinWidth", &GUIScrollGroupNode::measuredMinWidth)
        .Field("calcMaxWidth", &GUIScrollGroupNode::measuredMaxWidth)
        .Field("calcMinHeight", &GUIScrollGroupNode::measuredMinHeight)
        .Field("calcMaxHeight", &GUIScrollGroupNode::measuredMaxHeight)
        .Field("clientWidth", &GUIScrollGroupNode::clientWidth)
        .Field("clientHeight", &GUIScrollGroupNode::clientHeight)
        .Field("allowHorizontalScroll", &GUIScrollGroupNode::horizontalScrollAllowed)
        .Field("allowVerticalScroll", &GUIScrollGroupNode::verticalScrollAllowed)
        .Field("needsHorizontalScrollbar", &GUIScrollGroupNode::horizontalBarShown)
        .Field("needsVerticalScrollbar", &GUIScrollGroupNode::verticalBarShown)
        .Field("horizontalScrollbar", &GUIScrollGroupNode::horizontalBarStyle)
        .Field("verticalScrollbar", &GUIScrollGroupNode::verticalBarStyle)
        .Method<&GUIScrollGroupNode::Ctor>(".ctor");
    DefineClass<GUIWrappedContentNode>(kAsm, "VeltoEngine", "GUIWrappedContentNode")
        .Parent("VeltoEngine", "GUILayoutNode")
        .Field("content", &GUIWrappedContentNode::content)
        .Field("forcedMinHeight", &GUIWrappedContentNode::forcedMinHeight)
        .Field("forcedMaxHeight", &GUIWrappedContentNode::forcedMaxHeight)
        .Method<&GUIWrappedContentNode::CtorContent>(".ctor");
    DefineClass(kAsm, "VeltoEngine", "GUILayoutCache", sizeof(GUILayoutCache))
        .Field("topLevel", &GUILayoutCache::topLevel)
        .Field("layoutGroups", &GUILayoutCache::openGroups)
        .Field("windows", &GUILayoutCache::freeGroups);
    // The state registered here is static, so the instance size is that of a bare object.
    DefineClass(kAsm, "VeltoEngine", "GUILayoutUtility", sizeof(ambrel::Object))
        .StaticField("current", &GUILayoutUtility::s_Current, kFieldPrivate | kFieldStatic)
        .StaticField("s_SpaceStyle", &GUILayoutUtility::s_SpacerStyle, kFieldPrivate | kFieldStatic)
        .Method<&GUILayoutUtility::SelectCache>("SelectIDList", kMethodPrivate | kMethodStatic)
        .Method<&GUILayoutUtility::BeginPass>("Begin", kMethodPrivate | kMethodStatic)
        .Method<&GUILayoutUtility::BeginWindowPass>("BeginWindow", kMethodPrivate | kMethodStatic)
        .Method<&GUILayoutUtility::CloseGroup>("EndLayoutGroup", kMethodPrivate | kMethodStatic)
        .Method<&GUILayoutUtility::GetRect>("GetRect")
        .Method<&GUILayoutUtility::RunLayout>("Layout", kMethodPrivate | kMethodStatic)
        .Method<&GUILayoutUtility::RunFullScreenLayout>("LayoutFromEditorWindow", kMethodPrivate | kMethodStatic)
        .Method<&GUILayoutUtility::Internal_GetWindowRect>("Internal_GetWindowRect", kMethodPrivate | kMethodStatic)
        .Method<&GUILayoutUtility::Internal_MoveWindow>("Internal_MoveWindow", kMethodPrivate | kMethodStatic)
        .Method<&GUILayoutUtility::get_spacerStyle>("get_spaceStyle", kMethodPrivate | kMethodStatic);
    DefineClass<AutoLayoutWindow>(kAsm, "VeltoEngine", "AutoLayoutWindow")
        .Field("func", &AutoLayoutWindow::func)
        .Field("screenRect", &AutoLayoutWindow::screenRect)
        .Field("options", &AutoLayoutWindow::options)
        .Field("style", &AutoLayoutWindow::style)
        .Method<&AutoLayoutWindow::DoWindow>("DoWindow");
    using LabelFn = void (*)(String*, GUILayoutRequests*);
    using ButtonFn = bool (*)(String*, GUILayoutRequests*);
    using BeginH1 = void (*)(GUILayoutRequests*);
    using BeginH3 = void (*)(GUIContent*, GUIStyle*, GUILayoutRequests*);
    using BeginV2 = void (*)(GUIStyle*, GUILayoutRequests*);
    using Area1 = void (*)(Rect);
    using Area3 = void (*)(Rect, GUIContent*, GUIStyle*);
    using Scroll2 = Vector2 (*)(Vector2, GUILayoutRequests*);
    using Scroll7 = Vector2 (*)(Vector2, bool, bool, GUIStyle*, GUIStyle*, GUIStyle*, GUILayoutRequests*);
    using EndScroll0 = void (*)();
    using EndScroll1 = void (*)(bool);
    using Window5 = Rect (*)(int32_t, Rect, GUIWindowFunction*, String*, GUILayoutRequests*);
    using Window6 = Rect (*)(int32_t, Rect, GUIWindowFunction*, GUIContent*, GUIStyle*, GUILayoutRequests*);
    // Several of these methods are overloaded, and the casts choose which overload is registered.
    // Overloads share one managed name and differ in their parameters.
    DefineClass(kAsm, "VeltoEngine", "GUILayout", sizeof(ambrel::Object))
        .Method<static_cast<LabelFn>(&GUIAutoLayout::Label)>("Label")
        .Method<static_cast<ButtonFn>(&GUIAutoLayout::Button)>("Button")
        .Method<static_cast<BeginH1>(&GUIAutoLayout::BeginHorizontal)>("BeginHorizontal")
        .Method<static_cast<BeginH3>(&GUIAutoLayout::BeginHorizontal)>("BeginHorizontal")
        .Method<&GUIAutoLayout::EndHorizontal>("EndHorizontal")
        .Method<static_cast<BeginH1>(&GUIAutoLayout::BeginVertical)>("BeginVertical")
        .Method<static_cast<BeginV2>(&GUIAutoLayout::BeginVertical)>("BeginVertical")
        .Method<static_cast<BeginH3>(&GUIAutoLayout::BeginVertical)>("BeginVertical")
        .Method<&GUIAutoLayout::EndVertical>("EndVertical")
        .Method<static_cast<Area1>(&GUIAutoLayout::BeginArea)>("BeginArea")
        .Method<static_cast<Area3>(&GUIAutoLayout::BeginArea)>("BeginArea")
        .Method<&GUIAutoLayout::EndArea>("EndArea")
        .Method<static_cast<Scroll2>(&GUIAutoLayout::BeginScrollView)>("BeginScrollView")
        .Method<static_cast<Scroll7>(&GUIAutoLayout::BeginScrollView)>("BeginScrollView")
        .Method<static_cast<EndScroll0>(&GUIAutoLayout::EndScrollView)>("EndScrollView")
        .Method<static_cast<EndScroll1>(&GUIAutoLayout::EndScrollView)>("EndScrollView")
        .Method<static_cast<Window5>(&GUIAutoLayout::Window)>("Window")
        .Method<static_cast<Window6>(&GUIAutoLayout::Window)>("Window")
        .Method<&GUIAutoLayout::Width>("Width")
        .Method<&GUIAutoLayout::Height>("Height");
}
