#pragma once
// GridLayoutGroup: every laid-out child gets the same cell size, in rows and
// columns filled from one corner, row by row or column by column. The
// children's own sizes are ignored.
#include "managed/ui/LayoutGroupBase.h"

namespace VeltoEngine::UI
{
enum class GridStartCorner : int32_t
{
    TopLeft = 0,
    TopRight = 1,
    BottomLeft = 2,
    BottomRight = 3,
};
enum class GridFillAxis : int32_t
{
    Horizontal = 0,
    Vertical = 1,
};
enum class GridCountRule : int32_t
{
    None = 0,
    ColumnCount = 1,
    RowCount = 2,
};

struct GridLayoutGroup : LayoutGroupBase
{
    GridStartCorner m_OriginCorner;
    GridFillAxis m_FillAxis;
    Vector2 m_CellExtent;
    Vector2 m_CellSpacing;
    GridCountRule m_CountRule;
    int32_t m_FixedCount;

    void Ctor();

    GridStartCorner get_originCorner() { return m_OriginCorner; }
    void set_originCorner(GridStartCorner value) { SetLayoutProperty(m_OriginCorner, value); }
    GridFillAxis get_fillAxis() { return m_FillAxis; }
    void set_fillAxis(GridFillAxis value) { SetLayoutProperty(m_FillAxis, value); }
    Vector2 get_cellExtent() { return m_CellExtent; }
    void set_cellExtent(Vector2 value);
    Vector2 get_cellSpacing() { return m_CellSpacing; }
    void set_cellSpacing(Vector2 value);
    GridCountRule get_countRule() { return m_CountRule; }
    void set_countRule(GridCountRule value) { SetLayoutProperty(m_CountRule, value); }
    int32_t get_fixedCount() { return m_FixedCount; }
    // Stores at least 1.
    void set_fixedCount(int32_t value);

    void ComputeHorizontalSizes();
    void ComputeVerticalSizes();
    void ApplyHorizontalLayout();
    void ApplyVerticalLayout();

    // A grid with a cell size that is not positive, or a fixed count below 1
    // (stored data may hold one), lays out nothing: its sizes are its insets.
    bool HasCells();
};
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::GridStartCorner, "VeltoEngine.UI", "GridStartCorner")
AMBREL_MANAGED_NAME(VeltoEngine::UI::GridFillAxis, "VeltoEngine.UI", "GridFillAxis")
AMBREL_MANAGED_NAME(VeltoEngine::UI::GridCountRule, "VeltoEngine.UI", "GridCountRule")
AMBREL_MANAGED_NAME(VeltoEngine::UI::GridLayoutGroup, "VeltoEngine.UI", "GridLayoutGroup")
