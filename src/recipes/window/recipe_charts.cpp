/*
 * Carries recipe drawings onto chart series, and turns clicks on the custom chart or the step grid
 * into a selected row or a circled point. A drawing counts its points first, then feeds two sinks,
 * which gather unlabelled points in a batch and hand it on when it is full, when a labelled point
 * comes or when the sink ends. A click reads the points held by the temperature series and the
 * rows of the grid, so it finds something only after a drawing has filled them.
 */
#include "recipes/window/recipe_charts.h"

#include "platform/application.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <qcustomplot.h>

#include <cmath>
#include <stdexcept>

namespace pultara {

ChartSeriesSink::~ChartSeriesSink()
{
    // The last partial batch must reach the series before EndUpdate, or the repaint asked for
    // there would lack those points.
    Flush();
    series_.EndUpdate();
}

void ChartSeriesSink::Clear()
{
    // Points still in the batch belong to the drawing being wiped, so they are dropped and not
    // flushed.
    pending_ = 0;
    series_.Clear();
    // ExpectPoints has to be called before Clear to have an effect. Reserve takes an int, so a
    // larger count is capped instead of wrapping.
    if (expected_ > 0)
        series_.Reserve(int(std::min<std::int64_t>(expected_, std::numeric_limits<int>::max())));
}

void ChartSeriesSink::Flush()
{
    series_.AddPoints(batch_.data(), pending_);
    pending_ = 0;
}

// AddXY comes here for a labelled point or a full batch. Flushing first keeps the points in the
// order they were added: the labelled point goes straight to the series, behind the earlier ones,
// and an unlabelled one starts the emptied batch at index 0.
void ChartSeriesSink::AddSlowly(double x, double y, std::string_view label)
{
    Flush();
    if (label.empty())
        batch_[pending_++] = {x, y};
    else
        series_.AddXY(x, y, QString::fromLatin1(label.data(), static_cast<int>(label.size())));
}

void ChartSeriesSink::Reserve(std::int64_t points)
{
    // The waiting points go in first, so that the extra room is asked for on top of them.
    Flush();
    series_.ReserveMore(points);
}

// Each edge is two points at the same time, the old level and then the new one, which draws a
// vertical line. With start 0, period 10, 2 edges, low 0 and high 100 the points are (10, 0), (10,
// 100), (20, 100), (20, 0); start itself gets no point.
void ChartSeriesSink::AddSquareWave(std::int64_t start, std::int64_t period, std::int64_t edges, std::int32_t low,
                                    std::int32_t high)
{
    double levels[2] = {double(low), double(high)};
    std::int64_t e = start;
    for (std::int64_t k = 0; k < edges; ++k) {
        // Both points of an edge are written without a further check, so room for two is needed:
        // at 1022 pending they just fit, at 1023 the batch is flushed first.
        if (pending_ + 2 > Batch)
            Flush();
        e += period;
        batch_[pending_++] = {double(e), levels[0]};
        batch_[pending_++] = {double(e), levels[1]};
        std::swap(levels[0], levels[1]);
    }
}

void SetUpRecipeChart(TChart &chart, TLineSeries &powerSeries, TLineSeries &temperatureSeries, int language)
{
    chart.resize(RecipeChartWidth, RecipeChartHeight);
    // The axes took the font the chart had when it was made, with nothing of
    // it marked as set, so that they (and the value marks) were painted in the
    // font of whatever they were painted on (on the window the application's).
    // Give them the program's font outright, so that a chart made anywhere,
    // in any program, is laid out and painted alike. (An axis ignores a font
    // that compares equal to its own, whatever is marked as set: hence
    // another size first.)
    const QFont font = PixelFont(QStringLiteral("Tahoma"), 11);
    QFont other = font;
    other.setPixelSize(font.pixelSize() + 1);
    chart.setFont(font);
    chart.Plot()->setFont(font); // the value marks' font
    for (QCPAxis *axis : chart.Plot()->axisRect()->axes()) {
        for (const QFont &f : {other, font}) {
            axis->setLabelFont(f);
            axis->setSelectedLabelFont(f);
            axis->setTickLabelFont(f);
            axis->setSelectedTickLabelFont(f);
        }
    }
    chart.SetBottomLabelsFromPoints(true);
    chart.BottomAxis().SetMinMax(0, 25000);
    chart.LeftAxis().SetMinMax(0, 110);
    chart.LeftAxis().SetIncrement(20);
    powerSeries.SetColor(QColor(0, 64, 128));
    powerSeries.SetLineWidth(1);
    powerSeries.SetMarksVisible(false);
    temperatureSeries.SetColor(QColor(128, 128, 0));
    temperatureSeries.SetLineWidth(3);
    temperatureSeries.SetMarksVisible(true);
    SetRecipeChartTexts(chart, language);
}

void SetRecipeChartTexts(TChart &chart, int language)
{
    const bool russian = language == 1;
    auto text = [russian](const char16_t *ru, const char16_t *en) { return QString::fromUtf16(russian ? ru : en); };
    chart.SetHint(text(u"Используйте кнопки мыши для навигации по графику",
                       u"Use mouse buttons to navigate the graph."));
    // The English title's C is a Latin letter.
    chart.LeftAxis().SetTitle(text(u"Температура, град С, / Мощность, %",
                                   u"Temperature, deg. C, / Power, %"));
}

void ShowWholeRecipe(TChart &chart, std::int64_t chartEndTime)
{
    TChartAxis &bottom = chart.BottomAxis();
    const double end = double(chartEndTime) + 640.0;
    // The end to move first is the one that keeps minimum below maximum throughout. From 0..25000
    // with an end time of 30000 the maximum goes to 30640 first; from 30000..40000 with an end
    // time of 20000 a maximum of 20640 would fall below the minimum, so the minimum goes to 0
    // first.
    if (double(chartEndTime) > bottom.Minimum()) {
        bottom.SetMaximum(end);
        bottom.SetMinimum(0);
    } else {
        bottom.SetMinimum(0);
        bottom.SetMaximum(end);
    }
    TChartAxis &left = chart.LeftAxis();
    if (110.0 > left.Minimum()) {
        left.SetMaximum(110);
        left.SetMinimum(0);
    } else {
        left.SetMinimum(0);
        left.SetMaximum(110);
    }
}

namespace {

// Truncation toward zero of an axis value, kept as a double.
double Trunc(double value) { return std::trunc(value); }

// A value inside the window leaves the axis alone. With 0..25000, value 30000 and margin 1280, the
// maximum becomes 25000 + 5000 + 1280 = 31280 and the minimum 31280 - 25000 = 6280.
void ScrollAxis(TChartAxis &axis, double value, double margin)
{
    const double w = Trunc(axis.Maximum() - axis.Minimum());
    const double vi = Trunc(value);
    if (vi > axis.Maximum()) {
        axis.SetMaximum(axis.Maximum() + ((vi - axis.Maximum()) + margin));
        axis.SetMinimum(axis.Maximum() - w);
    }
    if (axis.Minimum() > vi) {
        // Going back, the minimum moves first, away from the maximum. From 6280..31280 with value
        // 1000 it becomes 6280 - (5280 + 1280) = -280, so the window may start below zero, and the
        // maximum follows to 24720.
        axis.SetMinimum(axis.Minimum() - ((axis.Minimum() - vi) + margin));
        axis.SetMaximum(w + axis.Minimum());
    }
}

} // namespace

void ScrollChartToPoint(TChart &chart, double x, double y)
{
    ScrollAxis(chart.BottomAxis(), x, 1280);
    ScrollAxis(chart.LeftAxis(), y, 10);
}

// The set may be filled in late, so a series is checked at each use. If the second series of a
// drawing is missing, the exception still ends the first sink and with it the update begun on its
// series.
TLineSeries &RecipeCharts::Need(TLineSeries *series)
{
    if (!series)
        throw std::logic_error("recipe chart series not set");
    return *series;
}

void RecipeCharts::DrawTraditionalChart()
{
    const ChartPointCounts counts = CountTraditionalChartPoints(state_, records_.SettingsBlock);
    ChartSeriesSink power(Need(charts_.Tradition_Recipe_Power_Series));
    ChartSeriesSink temperature(Need(charts_.Tradition_Recipe_Temperature_Series));
    // The counts must be set before the drawing starts, because the sink uses them when the
    // drawing clears it.
    power.ExpectPoints(counts.Power);
    temperature.ExpectPoints(counts.Temperature);
    // The qualified name picks the free function; unqualified, it would find this method.
    pultara::DrawTraditionalChart(state_, records_.SettingsBlock, power, temperature);
}

void RecipeCharts::DrawCustomRecipeChart(int currentCustomRecipe)
{
    const ChartPointCounts counts = CountCustomRecipeChartPoints(state_, records_.RecipeBlock, currentCustomRecipe);
    ChartSeriesSink power(Need(charts_.Recipe_1_Power_Series));
    ChartSeriesSink temperature(Need(charts_.Recipe_1_Temperature_Series));
    power.ExpectPoints(counts.Power);
    temperature.ExpectPoints(counts.Temperature);
    pultara::DrawCustomRecipeChart(state_, records_.RecipeBlock, currentCustomRecipe, power, temperature, grid_);
}

void RecipeCharts::PlusScaleButtonClick(TChart &currentChart) { currentChart.ZoomPercent(110); }
void RecipeCharts::MinusScaleButtonClick(TChart &currentChart) { currentChart.ZoomPercent(90); }
// The end time comes from the shared chart state, whichever chart is passed in.
void RecipeCharts::AllScaleButtonClick(TChart &currentChart) { ShowWholeRecipe(currentChart, state_.ChartEndTime); }

void RecipeCharts::CustomChartClickSeries(TLineSeries *series, int valueIndex)
{
    // An index into the power series says nothing about temperature points, so those clicks are
    // ignored. The null test is needed on its own: with the temperature series unset, a null
    // argument would compare equal to it.
    if (series == nullptr || series != charts_.Recipe_1_Temperature_Series)
        return;
    if (const auto row = RowForTemperaturePoint(grid_, valueIndex))
        SelectStepRow(grid_, *row);
}

void RecipeCharts::CustomRecipe0GridClickCell(TChart &chart, int row)
{
    TLineSeries &temperature = Need(charts_.Recipe_1_Temperature_Series);
    const auto k = TemperaturePointOfRow(grid_, row, temperature.Count());
    if (!k)
        return; // the row names no point of the drawing on show
    TChartCanvas &canvas = chart.Canvas();
    canvas.SetPenColor(QColor(0, 0, 255));
    canvas.SetPenWidth(2);
    canvas.SetPenStyle(TChartCanvas::PenStyle::Solid);
    canvas.SetBrushStyle(TChartCanvas::BrushStyle::Clear);
    const double x = temperature.XValue(*k);
    const double y = temperature.YValue(*k);
    // Order matters: scrolling changes the axis ranges from which the pixel position is worked
    // out, and the circle is drawn straight on the canvas after the repaint, which would otherwise
    // paint over it.
    ScrollChartToPoint(chart, x, y);
    chart.Repaint();
    const int px = chart.BottomAxis().CalcPosValue(x);
    const int py = chart.LeftAxis().CalcPosValue(y);
    canvas.Ellipse(px - 5, py - 5, px + 5, py + 5);
}

} // namespace pultara
