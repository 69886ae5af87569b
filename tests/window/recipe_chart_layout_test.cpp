// A recipe chart set up away from the window (as the benchmarks and the stall
// search make theirs) is laid out exactly as the window's two charts: same
// size, fonts, axis title and hint, so the same plot area and the same picture
// for the same points, in either language, whatever the application's font.
#include "program_fixture.h"

#include "recipes/window/recipe_charts.h"

#include <QApplication>
#include <QFont>
#include <qcustomplot.h>

namespace {

class RecipeChartLayoutTest : public ProgramTest {
protected:
    void TearDown() override
    {
        QApplication::setFont(applicationFont);
        ProgramTest::TearDown();
    }
    const QFont applicationFont = QApplication::font();
};

// The points and axis ranges of `from` copied into `to`.
void CopyDrawing(TChart &from, TChart &to)
{
    ASSERT_EQ(from.SeriesCount(), to.SeriesCount());
    for (int s = 0; s < from.SeriesCount(); ++s) {
        const TLineSeries &source = *from.Series(s);
        TLineSeries &target = *to.Series(s);
        target.Clear();
        for (int i = 0; i < source.Count(); ++i)
            target.AddXY(source.XValue(i), source.YValue(i), source.Label(i));
    }
    to.BottomAxis().SetMinMax(from.BottomAxis().Minimum(), from.BottomAxis().Maximum());
    to.LeftAxis().SetMinMax(from.LeftAxis().Minimum(), from.LeftAxis().Maximum());
}

TEST_F(RecipeChartLayoutTest, AChartSetUpAwayFromTheWindowIsLaidOutAsTheWindowsCharts)
{
    StartStill();
    // A program that never installed the window's look (a benchmark) has
    // another application font: the set-up must not depend on it.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Serif"), 14));
    for (const int language : {1, 0}) {
        Form1->ApplyLanguage(language);
        for (TChart *windowChart : {Form1->TraditionChart, Form1->CustomChart}) {
            SCOPED_TRACE(testing::Message() << windowChart->objectName().toStdString() << ", language " << language);
            TChart chart;
            TLineSeries *power = chart.AddSeries();
            TLineSeries *temperature = chart.AddSeries();
            pultara::SetUpRecipeChart(chart, *power, *temperature, language);
            CopyDrawing(*windowChart, chart);
            chart.Repaint();
            windowChart->Repaint();

            EXPECT_EQ(chart.size(), windowChart->size());
            EXPECT_EQ(chart.LeftAxis().Title(), windowChart->LeftAxis().Title());
            EXPECT_EQ(chart.Hint(), windowChart->Hint());
            const QCustomPlot &plot = *chart.Plot();
            const QCustomPlot &windowPlot = *windowChart->Plot();
            EXPECT_EQ(plot.xAxis->tickLabelFont(), windowPlot.xAxis->tickLabelFont());
            EXPECT_EQ(plot.yAxis->tickLabelFont(), windowPlot.yAxis->tickLabelFont());
            EXPECT_EQ(plot.yAxis->labelFont(), windowPlot.yAxis->labelFont());
            EXPECT_EQ(chart.font(), windowChart->font());
            EXPECT_EQ(plot.axisRect()->rect(), windowPlot.axisRect()->rect());
            EXPECT_TRUE(chart.PaintToImage() == windowChart->PaintToImage()) << "the same picture";
        }
    }
}

} // namespace
