/*
 * Passes cell texts and bar positions between the recipe logic and the window's controls,
 * converting between UTF-8 strings and QString on the way. No text or position is kept here, so
 * each read shows what the control holds at that moment.
 */
#include "recipes/window/recipe_page_views.h"

#include <QLocale>
#include <QString>

#include <stdexcept>
#include <utility>

namespace pultara {

std::string AdvStringGridStepView::CellText(int column, int row) const
{
    return grid_.Cells(column, row).toStdString();
}

void AdvStringGridStepView::SetCellText(int column, int row, const std::string &text)
{
    grid_.SetCells(column, row, QString::fromStdString(text));
}

TraditionalPageControls::TraditionalPageControls(TAdvStringGrid &grid, const TrackBars &bars,
                                                 std::function<void()> drawChart)
    : grid_(grid), bars_(bars), drawChart_(std::move(drawChart))
{
    // Checked once here, so that Bar can dereference without a null test. Only pointers are
    // copied: the bars must outlive this object.
    for (TAdvTrackBar *bar : bars_)
        if (!bar)
            throw std::logic_error("traditional page: track bar missing");
}

std::string TraditionalPageControls::DecimalSeparator() const
{
    // Read afresh at each call, so a changed default locale takes effect at once.
    return QLocale().decimalPoint().toStdString();
}

std::string TraditionalPageControls::SettingsGridText(int row) const
{
    return grid_.Cells(1, row).toStdString();
}

void TraditionalPageControls::SetSettingsGridText(int row, const std::string &text)
{
    grid_.SetCells(1, row, QString::fromStdString(text));
}

TAdvTrackBar &TraditionalPageControls::Bar(TraditionalTrackBar bar) const
{
    const auto index = static_cast<std::size_t>(bar);
    // A negative value turns into a huge index in the cast, so this one test catches both ends.
    if (index >= bars_.size())
        throw std::out_of_range("traditional track bar");
    return *bars_[index];
}

int TraditionalPageControls::TrackBarPosition(TraditionalTrackBar bar) const
{
    return Bar(bar).Position();
}

void TraditionalPageControls::SetTrackBarPosition(TraditionalTrackBar bar, int position)
{
    Bar(bar).SetPosition(position);
}

void TraditionalPageControls::DrawTraditionalChart()
{
    // Calling an empty std::function would throw; without a callback the redraw is skipped.
    if (drawChart_)
        drawChart_();
}

} // namespace pultara
