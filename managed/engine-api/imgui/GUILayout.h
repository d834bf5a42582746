/*
 * Lets scripts ask for controls and groups without giving positions. GUIAutoLayout is the
 * script-facing side, and its sizing wishes travel down as GUILayoutRequests arrays to the nodes.
 * GUILayoutUtility keeps the current cache in a static, so opening a group, asking for a rect and
 * closing a group all depend on which pass was begun before them. Each cache holds its own root
 * group, stack of open groups and free groups. Nodes carry both the measured size limits and the
 * final rect, which links the measuring and placing steps.
 */
#pragma once
// The automatic layout: layout requests, the node tree built on the
// measuring event and placed once per cycle (GUILayoutNode and its groups),
// the per-owner caches and passes (GUILayoutUtility) and the calls scripts
// make (GUIAutoLayout).
#include "managed/engine-api/imgui/GUIUtility.h"

#include <cstdint>

namespace VeltoEngine
{
// The values are explicit and not contiguous: 7 is followed by 13, so don't index a table by kind
// or loop over the range.
enum class GUILayoutRequestKind : int32_t
{
    FixedWidth = 0,
    FixedHeight = 1,
    MinWidth = 2,
    MaxWidth = 3,
    MinHeight = 4,
    MaxHeight = 5,
    StretchWidth = 6,
    StretchHeight = 7,
    Spacing = 13,
};

struct GUILayoutRequest : ambrel::Object
{
    GUILayoutRequestKind kind;
    // Typed as a plain managed object so that one request class serves every kind; a number has to
    // be boxed to be stored here, and kind tells the reader how to treat it.
    ambrel::Object* value;

    void Ctor(GUILayoutRequestKind k, ambrel::Object* v)
    {
        kind = k;
        value = v;
    }
};

using GUILayoutRequests = ambrel::ArrayOf<GUILayoutRequest*>;

// Which class a node is: the operations switch on it (managed classes carry
// no C++ virtual functions).
enum GUILayoutNodeKind : int32_t
{
    kLayoutLeaf = 0,
    kLayoutGroup = 1,
    kLayoutScrollGroup = 2,
    kLayoutWrapped = 3,
};

struct GUILayoutNode : ambrel::Object
{
    // Must agree with the real struct, because code that sees a group kind may cast to
    // GUILayoutGroupNode and touch fields a leaf doesn't have.
    int32_t nodeKind;
    float minWidth, maxWidth, minHeight, maxHeight;
    Rect rect;
    int32_t stretchWidth, stretchHeight;
    GUIStyle* style;

    static int32_t s_DebugIndent;

    // An ordinary method that the creator has to call itself. Derived structs hide it rather than
    // override it, so calling Ctor through a GUILayoutNode pointer to a group runs this one and
    // marks the group as a leaf.
    void Ctor() { nodeKind = kLayoutLeaf; }
    void CtorSizes(float minW, float maxW, float minH, float maxH, GUIStyle* s);
    void CtorSizesRequests(float minW, float maxW, float minH, float maxH, GUIStyle* s, GUILayoutRequests* requests);

    // Scroll groups (2) count as groups, but wrapped content (3) doesn't, so a test such as
    // nodeKind >= 1 would be wrong.
    bool IsGroup() const { return nodeKind == kLayoutGroup || nodeKind == kLayoutScrollGroup; }
    RectOffset* get_margin();
    void set_style(GUIStyle* s);
    // The measuring and placing methods aren't redeclared in the derived structs, so a new node
    // kind needs its own case in them.
    void MeasureWidth();
    void MeasureHeight();
    void PlaceHorizontally(float x, float width);
    void PlaceVertically(float y, float height);
    void TakeStyle(Ref<GUIStyle> s);
    void ApplyRequests(GUILayoutRequests* requests);
    String* ToString();
};

struct GUILayoutGroupNode : GUILayoutNode
{
    ambrel::List* children;
    bool isVertical;
    bool resetOrigin;
    float spacing;
    bool isWindow;
    int32_t windowID;
    // The read position lives in the group itself, so two walks with GetNext over the same group
    // would disturb each other; ResetCursor starts again from 0.
    int32_t cursor;
    int32_t stretchSumX, stretchSumY;
    bool heightRequested, widthRequested;
    float childMinWidth, childMaxWidth, childMinHeight, childMaxHeight;
    RectOffset* ownMargin;

    void Ctor();
    void Add(GUILayoutNode* node);
    GUILayoutNode* GetNext();
    void ResetCursor() { cursor = 0; }
    int32_t ChildCount() const;
    GUILayoutNode* Child(int32_t i) const;
};

struct GUIScrollGroupNode : GUILayoutGroupNode
{
    // Kept apart from the inherited minWidth to maxHeight, so a scroll group can hold two sets of
    // limits at once.
    float measuredMinWidth, measuredMaxWidth, measuredMinHeight, measuredMaxHeight;
    float clientWidth, clientHeight;
    bool horizontalScrollAllowed, verticalScrollAllowed;
    bool horizontalBarShown, verticalBarShown;
    GUIStyle* horizontalBarStyle;
    GUIStyle* verticalBarStyle;

    void Ctor();
};

struct GUIWrappedContentNode : GUILayoutNode
{
    GUIContent* content;
    float forcedMinHeight, forcedMaxHeight;

    void CtorContent(GUIStyle* s, GUIContent* c, GUILayoutRequests* requests);
};

struct GUILayoutCache : ambrel::Object
{
    GUILayoutGroupNode* topLevel;
    ambrel::Stack* openGroups;
    // A group node itself, so the groups kept under it can be walked through children like those
    // of an ordinary group.
    GUILayoutGroupNode* freeGroups;

    void Ctor();
};

struct GUILayoutUtility
{
    static GUILayoutCache* s_Current;
    static GUIStyle* s_SpacerStyle;

    // The flag goes with the id so that window 5 and a non-window owner 5 can be told apart.
    static GUILayoutCache* SelectCache(int32_t id, bool isWindow);
    static void BeginPass(int32_t ownerID);
    static void BeginWindowPass(int32_t windowID, GUIStyle* style, GUILayoutRequests* requests);
    static GUILayoutGroupNode* OpenGroup(GUIStyle* style, GUILayoutRequests* requests, ambrel::Class* groupType);
    // Takes no argument, so groups have to be closed in the reverse order of opening.
    static void CloseGroup();
    static GUILayoutGroupNode* OpenArea(GUIStyle* style, ambrel::Class* groupType);
    static Rect GetRect(GUIContent* content, Ref<GUIStyle> style, GUILayoutRequests* requests);
    static GUILayoutGroupNode* CreateGroupOfType(ambrel::Class* groupType);
    static void RunLayout();
    static void RunFullScreenLayout();
    static void LayoutFreeGroups(GUILayoutGroupNode* group);
    static void LayoutOneGroup(GUILayoutGroupNode* group);
    static Rect Internal_GetWindowRect(int32_t windowID);
    static void Internal_MoveWindow(int32_t windowID, Rect rect);
    static GUIStyle* get_spacerStyle();
    static GUILayoutCache* get_current();
    // Reads through get_current on each call, so the result changes when another cache is
    // selected; don't hold on to it across passes.
    static GUILayoutGroupNode* get_topLevel() { return get_current()->topLevel; }
};

struct GUIWindowFunction : ambrel::Delegate
{
};

// Carries the arguments of a GUIAutoLayout::Window call to DoWindow, which receives nothing but
// the window id.
struct AutoLayoutWindow : ambrel::Object
{
    GUIWindowFunction* func;
    Rect screenRect;
    GUILayoutRequests* options;
    GUIStyle* style;

    void DoWindow(int32_t windowID);
};

struct GUIAutoLayout
{
    static void Label(String* text, GUILayoutRequests* requests);
    static bool Button(String* text, GUILayoutRequests* requests);
    static void BeginHorizontal(GUILayoutRequests* requests);
    static void BeginHorizontal(GUIContent* content, GUIStyle* style, GUILayoutRequests* requests);
    static void EndHorizontal();
    static void BeginVertical(GUILayoutRequests* requests);
    static void BeginVertical(GUIStyle* style, GUILayoutRequests* requests);
    static void BeginVertical(GUIContent* content, GUIStyle* style, GUILayoutRequests* requests);
    static void EndVertical();
    static void BeginArea(Rect area);
    static void BeginArea(Rect area, GUIContent* content, GUIStyle* style);
    static void EndArea();
    // The position is passed by value, so the caller has to store the returned one and pass it in
    // next time. Window works the same way with its rect.
    static Vector2 BeginScrollView(Vector2 scrollPosition, GUILayoutRequests* requests);
    static Vector2 BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   GUIStyle* horizontalBar, GUIStyle* verticalBar, GUIStyle* background,
                                   GUILayoutRequests* requests);
    static void EndScrollView();
    static void EndScrollView(bool handleScrollWheel);
    static Rect Window(int32_t id, Rect rect, GUIWindowFunction* func, String* title, GUILayoutRequests* requests);
    static Rect Window(int32_t id, Rect rect, GUIWindowFunction* func, GUIContent* content, GUIStyle* style,
                       GUILayoutRequests* requests);
    static GUILayoutRequest* Width(float w);
    static GUILayoutRequest* Height(float h);
    // Builds a request array from up to four requests (nulls end it).
    static GUILayoutRequests* Requests(GUILayoutRequest* a = nullptr, GUILayoutRequest* b = nullptr);
};
} // namespace VeltoEngine

// These sit outside the namespace and so use qualified names. The managed name is a separate
// string: GUIWindowFunction is registered as WindowFunction, and renaming a C++ struct doesn't
// rename its managed class.
AMBREL_MANAGED_NAME(VeltoEngine::GUILayoutRequestKind, "VeltoEngine", "GUILayoutRequestKind")
AMBREL_MANAGED_NAME(VeltoEngine::GUILayoutRequest, "VeltoEngine", "GUILayoutRequest")
AMBREL_MANAGED_NAME(VeltoEngine::GUILayoutNode, "VeltoEngine", "GUILayoutNode")
AMBREL_MANAGED_NAME(VeltoEngine::GUILayoutGroupNode, "VeltoEngine", "GUILayoutGroupNode")
AMBREL_MANAGED_NAME(VeltoEngine::GUIScrollGroupNode, "VeltoEngine", "GUIScrollGroupNode")
AMBREL_MANAGED_NAME(VeltoEngine::GUIWrappedContentNode, "VeltoEngine", "GUIWrappedContentNode")
AMBREL_MANAGED_NAME(VeltoEngine::GUILayoutCache, "VeltoEngine", "GUILayoutCache")
AMBREL_MANAGED_NAME(VeltoEngine::GUIWindowFunction, "VeltoEngine", "WindowFunction")
AMBREL_MANAGED_NAME(VeltoEngine::AutoLayoutWindow, "VeltoEngine", "AutoLayoutWindow")
