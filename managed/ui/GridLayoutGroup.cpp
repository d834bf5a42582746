/*
 * Arranges children in equally sized cells and reports the space the grid needs.
 * ComputeHorizontalSizes has to run first, since it collects the children into m_LayoutChildren,
 * which the other three passes read. ComputeVerticalSizes may derive its rows from the current
 * width, so the width should be settled by then. ApplyHorizontalLayout only sets anchors and
 * sizes, while ApplyVerticalLayout positions both axes, because the column count can depend on the
 * height. HasCells guards every pass against unusable settings.
 */
#include "managed/ui/GridLayoutGroup.h"

#include "Platform/ambrel/ClassLibrary.h"

#include <climits>
#include <cmath>

namespace VeltoEngine::UI
{
namespace
{
// Absorbs float rounding: subtracted before rounding up and added before rounding down, so that an
// exact fit neither gains nor loses a cell.
constexpr float kEpsilon = 0.001f;

// A float count as a 32-bit integer: clamped, NaN as 0.
int32_t ToCount(float v)
{
    if (std::isnan(v))
        return 0;
    // The float literal rounds up to 2147483648, so this catches every value too large for the
    // cast below, which would be undefined for it.
    if (v >= 2147483647.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(v);
}

int32_t CeilCount(float v)
{
    return ToCount(std::ceil(v));
}

int32_t FloorCount(float v)
{
    return ToCount(std::floor(v));
}

int32_t ClampCount(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Cells that fit along an axis of that size.
int32_t FittingCells(float size, float insets, float cell, float spacing)
{
    // Cells that do not advance along the axis fit without limit. ApplyVerticalLayout clamps this
    // huge count to the number of children.
    if (cell + spacing <= 0.0f)
        return INT32_MAX;
    // Spacing is added once because n cells have only n - 1 gaps: size 340, insets 20, cell 100
    // and spacing 10 give 330.001 / 110, so 3 cells. At least one is reported however small the
    // space.
    return std::max(1, FloorCount((size - insets + spacing + kEpsilon) / (cell + spacing)));
}
} // namespace

void GridLayoutGroup::Ctor()
{
    LayoutGroupBase::Ctor();
    m_CellExtent = Vector2{100, 100};
    m_FixedCount = 2;
}

void GridLayoutGroup::set_cellExtent(Vector2 value)
{
    // Per component, not by the approximate vector equality.
    SetLayoutProperty(m_CellExtent, value);
}

void GridLayoutGroup::set_cellSpacing(Vector2 value)
{
    SetLayoutProperty(m_CellSpacing, value);
}

void GridLayoutGroup::set_fixedCount(int32_t value)
{
    // Stored data does not pass through here, which is why HasCells checks the count again.
    SetLayoutProperty(m_FixedCount, std::max(1, value));
}

bool GridLayoutGroup::HasCells()
{
    // Written as negated comparisons so that a NaN extent is refused as well.
    if (!(m_CellExtent.x > 0.0f) || !(m_CellExtent.y > 0.0f))
        return false;
    return m_CountRule == GridCountRule::None || m_FixedCount >= 1;
}

void GridLayoutGroup::ComputeHorizontalSizes()
{
    // Refreshes m_LayoutChildren for this pass and the three that follow.
    CollectChildren();
    const float insets = float(InsetsAlong(0));
    if (!HasCells())
    {
        SetAxisTotals(insets, insets, -1.0f, 0);
        return;
    }
    const int32_t n = m_LayoutChildren->size;
    int32_t minColumns, preferredColumns;
    if (m_CountRule == GridCountRule::ColumnCount)
        minColumns = preferredColumns = m_FixedCount;
    else if (m_CountRule == GridCountRule::RowCount)
        minColumns = preferredColumns = CeilCount(float(n) / float(m_FixedCount) - kEpsilon);
    else
    {
        // With a free count the grid can shrink to one column but prefers a roughly square shape:
        // 10 children have a root of about 3.16, so 4 columns.
        minColumns = 1;
        preferredColumns = CeilCount(std::sqrt(float(n)));
    }
    const float step = m_CellExtent.x + m_CellSpacing.x;
    // Each step includes a gap, so the one after the last column is taken off: insets 20 and three
    // columns of 100 with spacing 10 make 20 + 330 - 10 = 340.
    SetAxisTotals(insets + step * float(minColumns) - m_CellSpacing.x,
                  insets + step * float(preferredColumns) - m_CellSpacing.x, -1.0f, 0);
}

void GridLayoutGroup::ComputeVerticalSizes()
{
    const float insets = float(InsetsAlong(1));
    if (!HasCells())
    {
        SetAxisTotals(insets, insets, -1.0f, 1);
        return;
    }
    const int32_t n = m_LayoutChildren->size;
    int32_t rows;
    if (m_CountRule == GridCountRule::ColumnCount)
        rows = CeilCount(float(n) / float(m_FixedCount) - kEpsilon);
    else if (m_CountRule == GridCountRule::RowCount)
        rows = m_FixedCount;
    else
    {
        // Uses the width the group has now, so a later change of width makes this row count stale.
        const int32_t columns = FittingCells(OwnSize(0), float(InsetsAlong(0)), m_CellExtent.x, m_CellSpacing.x);
        rows = CeilCount(float(n) / float(columns));
    }
    const float h = insets + (m_CellExtent.y + m_CellSpacing.y) * float(rows) - m_CellSpacing.y;
    SetAxisTotals(h, h, -1.0f, 1);
}

void GridLayoutGroup::ApplyHorizontalLayout()
{
    if (!HasCells())
        return;
    for (int32_t i = 0; i < m_LayoutChildren->size; ++i)
    {
        RectTransform* child = ChildAt(i);
        if (!ambrel::IsAlive(child))
            continue;
        // Both anchors sit at the top left corner; with the anchors together, the size delta is
        // the child's actual size.
        child->set_anchorMin(Vector2{0, 1});
        child->set_anchorMax(Vector2{0, 1});
        child->set_sizeDelta(m_CellExtent);
    }
}

void GridLayoutGroup::ApplyVerticalLayout()
{
    const int32_t n = m_LayoutChildren->size;
    // An empty grid must stop here, since the clamps below use n as an upper bound with 1 as the
    // lower.
    if (!HasCells() || n == 0)
        return;
    const float width = OwnSize(0);
    const float height = OwnSize(1);
    int32_t columns, rows;
    if (m_CountRule == GridCountRule::ColumnCount)
    {
        columns = m_FixedCount;
        rows = CeilCount(float(n) / float(columns) - kEpsilon);
    }
    else if (m_CountRule == GridCountRule::RowCount)
    {
        rows = m_FixedCount;
        columns = CeilCount(float(n) / float(rows) - kEpsilon);
    }
    else
    {
        columns = FittingCells(width, float(InsetsAlong(0)), m_CellExtent.x, m_CellSpacing.x);
        rows = FittingCells(height, float(InsetsAlong(1)), m_CellExtent.y, m_CellSpacing.y);
    }

    // perLine drives the index split, while the used counts cover only cells that are really
    // filled, so alignment ignores empty ones. Five children filling three columns row by row use
    // 3 columns and at most 2 rows.
    int32_t perLine, usedColumns, usedRows;
    if (m_FillAxis == GridFillAxis::Horizontal)
    {
        perLine = columns;
        usedColumns = ClampCount(columns, 1, n);
        usedRows = ClampCount(rows, 1, CeilCount(float(n) / float(columns)));
    }
    else
    {
        perLine = rows;
        usedRows = ClampCount(rows, 1, n);
        usedColumns = ClampCount(columns, 1, CeilCount(float(n) / float(rows)));
    }

    // Size of the filled block without a trailing gap: three columns of 100 with spacing 10 take
    // 320.
    const float requiredX = float(usedColumns) * m_CellExtent.x + float(usedColumns - 1) * m_CellSpacing.x;
    const float requiredY = float(usedRows) * m_CellExtent.y + float(usedRows - 1) * m_CellSpacing.y;
    const float startX = AlignedStartOffset(0, requiredX);
    const float startY = AlignedStartOffset(1, requiredY);
    // The corner value packs two choices: its remainder by 2 means right, its half means bottom.
    // BottomRight is 3, so both are set.
    const bool fromRight = int32_t(m_OriginCorner) % 2 == 1;
    const bool fromBottom = int32_t(m_OriginCorner) / 2 == 1;
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t column, row;
        const int32_t along = perLine > 0 ? i % perLine : i;
        const int32_t across = perLine > 0 ? i / perLine : 0;
        if (m_FillAxis == GridFillAxis::Horizontal)
            column = along, row = across;
        else
            column = across, row = along;
        // Mirrors the index within the used columns: with three, column 0 becomes 2.
        if (fromRight)
            column = usedColumns - 1 - column;
        if (fromBottom)
            row = usedRows - 1 - row;
        RectTransform* child = ChildAt(i);
        PlaceChildAlongAxis(child, 0, startX + float(column) * (m_CellExtent.x + m_CellSpacing.x), m_CellExtent.x);
        PlaceChildAlongAxis(child, 1, startY + float(row) * (m_CellExtent.y + m_CellSpacing.y), m_CellExtent.y);
    }
}
} // namespace VeltoEngine::UI

AMBREL_CLASSES(VeltoUIGridLayoutGroup)
{
    using namespace ambrel;
    using namespace VeltoEngine::UI;
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    const char* ns = kUINamespace;
    // The enums are defined ahead of the class whose fields use them.
    DefineEnum<int32_t>(kUIAssembly, ns, "GridStartCorner");
    DefineEnum<int32_t>(kUIAssembly, ns, "GridFillAxis");
    DefineEnum<int32_t>(kUIAssembly, ns, "GridCountRule");
    using G = GridLayoutGroup;
    DefineClass<G>(kUIAssembly, ns, "GridLayoutGroup")
        .Parent(ns, "LayoutGroupBase")
        .Field("m_OriginCorner", &G::m_OriginCorner)
        .Field("m_FillAxis", &G::m_FillAxis)
        .Field("m_CellExtent", &G::m_CellExtent)
        .Field("m_CellSpacing", &G::m_CellSpacing)
        .Field("m_CountRule", &G::m_CountRule)
        .Field("m_FixedCount", &G::m_FixedCount)
        .Method<&G::Ctor>(".ctor")
        .Method<&G::get_originCorner>("get_originCorner")
        .Method<&G::set_originCorner>("set_originCorner")
        .Method<&G::get_fillAxis>("get_fillAxis")
        .Method<&G::set_fillAxis>("set_fillAxis")
        .Method<&G::get_cellExtent>("get_cellExtent")
        .Method<&G::set_cellExtent>("set_cellExtent")
        .Method<&G::get_cellSpacing>("get_cellSpacing")
        .Method<&G::set_cellSpacing>("set_cellSpacing")
        .Method<&G::get_countRule>("get_countRule")
        .Method<&G::set_countRule>("set_countRule")
        .Method<&G::get_fixedCount>("get_fixedCount")
        .Method<&G::set_fixedCount>("set_fixedCount")
        .Method<&G::ComputeHorizontalSizes>("ComputeHorizontalSizes", kVirtual)
        .Method<&G::ComputeVerticalSizes>("ComputeVerticalSizes", kVirtual)
        .Method<&G::ApplyHorizontalLayout>("ApplyHorizontalLayout", kVirtual)
        .Method<&G::ApplyVerticalLayout>("ApplyVerticalLayout", kVirtual);
}
