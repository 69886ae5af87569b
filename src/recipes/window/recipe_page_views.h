// The recipe logic's views of the main window's controls: the step grid as a
// StepGridView, and the traditional page (parameter grid and six track bars)
// as a TraditionalPageView.
#pragma once

#include "platform/grid.h"
#include "platform/trackbar.h"
#include "recipes/recipe_drawing.h"
#include "recipes/settings_record.h"
#include "recipes/step_grid.h"

#include <array>
#include <functional>
#include <string>

namespace pultara {

// The step grid `CustomRecipe0Grid`. Cells are UTF-8 both ways; cells in rows
// at or beyond the row count keep their text (the grid does so).
class AdvStringGridStepView : public StepRowsView {
public:
    explicit AdvStringGridStepView(TAdvStringGrid &grid) : grid_(grid) {}

    int RowCount() const override { return grid_.RowCount(); }
    std::string CellText(int column, int row) const override;
    void SetCellText(int column, int row, const std::string &text) override;
    int TopRow() const override { return grid_.TopRow(); }
    int VisibleRowCount() const override { return grid_.VisibleRowCount(); }
    void SetTopRow(int row) override { grid_.SetTopRow(row); }
    // The grid's own row move: OnSelectCell is asked (and may refuse), no
    // cell click is raised.
    void SelectRow(int row) override { grid_.SetRowEx(row); }
    // Row changes raise no select-cell event.
    void SetRowCount(int count) override { grid_.SetRowCount(count); }
    void SetCellReadOnly(int column, int row, bool readOnly) override { grid_.SetReadOnly(column, row, readOnly); }
    void InsertRow(int row) override { grid_.InsertRows(row, 1); }
    void RemoveRow(int row) override { grid_.RemoveRows(row, 1); }

private:
    TAdvStringGrid &grid_;
};

// The traditional page: column 1 of the parameter grid and the six track
// bars. The decimal separator is the user's (QLocale()).
class TraditionalPageControls : public TraditionalPageView {
public:
    // The bars in the order of TraditionalTrackBar: AdvTrackBar2, 3, 4, 6, 8, 10.
    using TrackBars = std::array<TAdvTrackBar *, TraditionalTrackBarCount>;

    TraditionalPageControls(TAdvStringGrid &grid, const TrackBars &bars, std::function<void()> drawChart);

    std::string DecimalSeparator() const override;
    std::string SettingsGridText(int row) const override;
    void SetSettingsGridText(int row, const std::string &text) override;
    int TrackBarPosition(TraditionalTrackBar bar) const override;
    // Clamps to the bar's range; a changed position raises the bar's OnChange.
    void SetTrackBarPosition(TraditionalTrackBar bar, int position) override;
    void DrawTraditionalChart() override;

private:
    TAdvTrackBar &Bar(TraditionalTrackBar bar) const;

    TAdvStringGrid &grid_;
    TrackBars bars_;
    std::function<void()> drawChart_;
};

} // namespace pultara
