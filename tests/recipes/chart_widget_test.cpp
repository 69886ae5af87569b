// The chart control: the operations the recipe charts rely on.
#include "platform/chart.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Exercises the chart control through its public face: points go into the series, the axes turn
// values into pixels, and painting and mouse events show what comes of both. Every fixture test
// starts with a fresh, parentless chart of 545 by 237 pixels holding two empty series, "power" and
// "temperature". Tests of ranges and stored points work on it unshown; those that read pixels or
// send mouse events first add their points and then call Show(), or Repaint() where no window is
// needed. The last group of checks builds its own charts in pairs and compares their pictures.
class ChartWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(545, 237);
        series = chart.AddSeries("power");
        other = chart.AddSeries("temperature");
    }
    // Waits until the window is really exposed and then repaints, so that the layout and the
    // value-to-pixel mapping are settled before a test reads pixels or clicks.
    void Show()
    {
        chart.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
        chart.Repaint();
    }
    // Maps through the axis ranges of the moment, so call it after Show() and again after any zoom
    // or pan; a pixel kept from before would point elsewhere.
    QPoint PixelOf(TLineSeries *s, int i)
    {
        return {chart.BottomAxis().CalcPosValue(s->XValue(i)), chart.LeftAxis().CalcPosValue(s->YValue(i))};
    }
    TChart chart{nullptr};
    TLineSeries *series = nullptr;
    TLineSeries *other = nullptr;
};

TEST_F(ChartWidget, StartsWithTheRecipeRanges)
{
    EXPECT_EQ(chart.BottomAxis().Minimum(), 0);
    EXPECT_EQ(chart.BottomAxis().Maximum(), 25000);
    EXPECT_EQ(chart.LeftAxis().Minimum(), 0);
    EXPECT_EQ(chart.LeftAxis().Maximum(), 110);
    EXPECT_EQ(chart.LeftAxis().Increment(), 20);
}

TEST_F(ChartWidget, AnAxisRefusesAMinimumAboveItsMaximum)
{
    TChartAxis &axis = chart.BottomAxis();
    // Each of the three writes would leave the minimum above the maximum: 25001 over 25000, 0 over
    // -1, and 10 over 9. The two checks after them show that a refused write leaves both limits as
    // they were.
    EXPECT_THROW(axis.SetMinimum(25001), TChartAxisError);
    EXPECT_THROW(axis.SetMaximum(-1), TChartAxisError);
    EXPECT_THROW(axis.SetMinMax(10, 9), TChartAxisError);
    EXPECT_EQ(axis.Minimum(), 0);
    EXPECT_EQ(axis.Maximum(), 25000);
    // Ordered writes pass, an empty range included.
    axis.SetMaximum(60000);
    // The order matters: 50000 is accepted only because the maximum was raised to 60000 first.
    // Against the starting maximum of 25000 it would throw.
    axis.SetMinimum(50000);
    axis.SetMinimum(60000);
    EXPECT_EQ(axis.Minimum(), 60000);
    EXPECT_EQ(axis.Maximum(), 60000);
}

TEST_F(ChartWidget, ZoomPercentNarrowsAndWidensBothAxes)
{
    chart.BottomAxis().SetMinMax(0, 23380);
    // 110 takes a tenth of the range off each end: 23380 / 10 = 2338, giving 2338 to 21042, and on
    // the left axis 110 / 10 = 11, giving 11 to 99.
    chart.ZoomPercent(110);
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Minimum(), 2338);
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Maximum(), 21042);
    EXPECT_DOUBLE_EQ(chart.LeftAxis().Minimum(), 11);
    EXPECT_DOUBLE_EQ(chart.LeftAxis().Maximum(), 99);
    // Only the bottom axis is put back; the left one still has its narrowed range, which is why
    // the widening is checked on the bottom axis alone.
    chart.BottomAxis().SetMinMax(0, 23380);
    // 90 adds a tenth at each end: 0 - 2338 and 23380 + 2338. The minimum may go below zero.
    chart.ZoomPercent(90);
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Minimum(), -2338);
    EXPECT_DOUBLE_EQ(chart.BottomAxis().Maximum(), 25718);
}

TEST_F(ChartWidget, SeriesKeepPointsInXOrderAndEqualXInTheOrderAppended)
{
    series->AddXY(10, 1, "a");
    series->AddXY(20, 2);
    series->AddXY(20, 3, "b");
    // AddXY returns the index the point ended up at, not the number of points. Only the 10 lies
    // before 15, hence 1.
    EXPECT_EQ(series->AddXY(15, 4, "c"), 1); // out of order: goes before 20
    // An equal x goes behind those already held, so this one also lands at 1 and pushes the 15 on
    // to index 2.
    EXPECT_EQ(series->AddXY(10, 5), 1);      // after the earlier 10
    ASSERT_EQ(series->Count(), 5);
    const double expectX[] = {10, 10, 15, 20, 20};
    const double expectY[] = {1, 5, 4, 2, 3};
    // Point order: (10,1,a) (10,5) (15,4,c) (20,2) (20,3,b)
    EXPECT_EQ(series->XValue(0), expectX[0]);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(series->XValue(i), expectX[i]) << i;
        EXPECT_EQ(series->YValue(i), expectY[i]) << i;
    }
    // Labels travel with their points: "c" was put in at index 1 and is now at 2, "b" moved from 2
    // to 4.
    EXPECT_EQ(series->Label(0), "a");
    EXPECT_EQ(series->Label(1), "");
    EXPECT_EQ(series->Label(2), "c");
    EXPECT_EQ(series->Label(4), "b");
    // Reading a value past the end throws, while asking an emptied series for a label just gives
    // an empty string.
    EXPECT_THROW(series->XValue(5), std::out_of_range);
    series->Clear();
    EXPECT_EQ(series->Count(), 0);
    EXPECT_EQ(series->Label(0), "");
}

TEST_F(ChartWidget, PointsAddedInOneGoKeepTheOrderOfAddXY)
{
    series->AddXY(10, 1, "a");
    const TChartPoint ascending[] = {{10, 2}, {20, 3}, {20, 4}};
    series->AddPoints(ascending, 3);
    const TChartPoint mixed[] = {{30, 5}, {15, 6}, {10, 7}};
    // The batch is not in order, so each point finds its own place: 30 goes to the end, 15 between
    // the tens and the twenties, and 10 behind both earlier tens.
    series->AddPoints(mixed, 3);
    // (10,1,a) (10,2) (10,7) (15,6) (20,3) (20,4) (30,5)
    const std::vector<std::pair<double, double>> expected = {{10, 1}, {10, 2}, {10, 7}, {15, 6},
                                                             {20, 3}, {20, 4}, {30, 5}};
    ASSERT_EQ(series->Count(), int(expected.size()));
    for (int i = 0; i < series->Count(); ++i) {
        EXPECT_EQ(series->XValue(i), expected[std::size_t(i)].first) << i;
        EXPECT_EQ(series->YValue(i), expected[std::size_t(i)].second) << i;
    }
    EXPECT_EQ(series->Label(0), "a");
    EXPECT_EQ(series->Label(1), "");
}

// Room made ahead (Reserve, ReserveMore) is made present while the series
// fills it; the points must come out as AddXY one by one would leave them
// whatever way they arrive: batches, labelled points, points that go back
// (inserted, moving the later ones), growth past the room while it is being
// made present, a Clear half way. The reference is a plain list kept the
// same way.
TEST_F(ChartWidget, PointsInRoomMadeAheadAreThoseAddedWhateverWayTheyArrive)
{
    struct Case {
        const char *name;
        int room;   // Reserve before the first point (0: none)
        int points; // appended in all
        bool back;  // some points go back
        bool clearHalfWay;
    };
    // 1 MB of points and more is made present ahead, 8 MB and more is taken
    // with large pages.
    const Case cases[] = {
        {"small room filled", 1000, 1000, true, false},
        {"1 MB room half filled", 70000, 35000, true, false},
        {"1 MB room outgrown", 70000, 200000, true, false},
        {"8 MB room filled", 600000, 600000, false, false},
        {"8 MB room outgrown, points going back", 600000, 1300000, true, false},
        {"8 MB room cleared half way", 600000, 900000, true, true},
        {"no room, grown in steps", 0, 700000, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        series->Clear();
        std::vector<std::pair<double, double>> reference;
        std::vector<std::pair<std::size_t, QString>> labels;
        // Keeps the reference by the rule the series must follow: upper_bound gives the place
        // after all points with an equal x.
        const auto add = [&](double x, double y, const QString &label) {
            const auto at = std::upper_bound(reference.begin(), reference.end(), x,
                                             [](double k, const std::pair<double, double> &p) { return k < p.first; });
            // Taken before the insert, which may move the vector's storage and make the iterator
            // useless.
            const std::size_t index = std::size_t(at - reference.begin());
            reference.insert(at, {x, y});
            // Labels at or behind the new point move up by one (the comparison adds 0 or 1). The
            // new point's own label is recorded only afterwards, or it would be moved too.
            for (auto &l : labels)
                l.first += l.first >= index;
            if (!label.isEmpty())
                labels.emplace_back(index, label);
        };
        if (c.room > 0)
            series->Reserve(c.room);
        // A fixed seed gives the same sequence of steps for a case on every run, so a failure can
        // be repeated.
        std::uint32_t random = 12345;
        const auto next = [&random](std::uint32_t below) {
            // Unsigned arithmetic wraps around by definition. The result lies in 0..below-1, and
            // below must not be 0.
            random = random * 1664525U + 1013904223U;
            return (random >> 8) % below;
        };
        // Grows or stays the same over the whole case, even across the Clear; points that go back
        // do not change it.
        double x = 0;
        std::vector<TChartPoint> batch;
        int added = 0;
        bool cleared = false;
        while (added < c.points) {
            // Looked at only between steps, so a batch may have carried the count past the half
            // already; the flag keeps the Clear to one. The count runs on after it, so of 900000
            // points about 450000 are held at the end.
            if (c.clearHalfWay && !cleared && added >= c.points / 2) {
                series->Clear();
                reference.clear();
                labels.clear();
                cleared = true;
            }
            // Out of 100, 0 and 1 go back, 2 to 5 add a labelled point, the rest add a batch.
            // Where going back is not allowed, or nothing is held yet, 0 and 1 add a labelled
            // point as well.
            const std::uint32_t kind = next(100);
            if (kind < 2 && c.back && !reference.empty()) {
                // Goes back: before some of the points held.
                const double back = reference[next(std::uint32_t(reference.size()))].first;
                // The negative y, different for each point, tells inserted points from the others,
                // whose y lies between 0 and 10. Its x equals that of a held point, so it must
                // land behind all its equals.
                series->AddXY(back, -1.0 - added);
                add(back, -1.0 - added, QString());
                ++added;
            } else if (kind < 6) {
                x += next(3);
                const QString label = QString::number(added);
                series->AddXY(x, added % 7, label);
                add(x, added % 7, label);
                ++added;
            } else {
                // Only the case without room gets here, with kinds 6 to 9. The room asked for, 0
                // to 4999 points, is unrelated to the size of the batch that follows, so it may be
                // too small, too large or nothing.
                if (c.room == 0 && kind < 10)
                    series->ReserveMore(next(5000));
                batch.clear();
                // Batches hold 1 to 5000 points; the last is cut so that the case ends at exactly
                // the wanted number.
                const int count = std::min(int(1 + next(5000)), c.points - added);
                for (int i = 0; i < count; ++i) {
                    // Steps of 0 or 1 make many neighbours share an x, so the order among equals
                    // is tested within batches and across their borders.
                    x += next(2);
                    batch.push_back({x, double((added + i) % 11)});
                    add(x, double((added + i) % 11), QString());
                }
                series->AddPoints(batch.data(), batch.size());
                added += count;
            }
        }
        // Must stop the test on a mismatch, since the loop below indexes the series by the length
        // of the reference.
        ASSERT_EQ(std::size_t(series->Count()), reference.size());
        for (std::size_t i = 0; i < reference.size(); ++i) {
            // A plain comparison that fails at the first wrong point; one misplaced point would
            // otherwise report every point behind it, up to a million lines.
            if (series->XValue(int(i)) != reference[i].first || series->YValue(int(i)) != reference[i].second)
                FAIL() << "point " << i << " is (" << series->XValue(int(i)) << ", " << series->YValue(int(i))
                       << "), added (" << reference[i].first << ", " << reference[i].second << ")";
        }
        for (const auto &[index, label] : labels)
            EXPECT_EQ(series->Label(int(index)), label) << index;
    }
}

TEST_F(ChartWidget, PointLabelsAreTheBottomAxisLabelsWrittenVertically)
{
    series->AddXY(0, 50);
    series->AddXY(9344, 50, "2m 26sec");
    series->AddXY(9344, 40);
    series->AddXY(13504, 40, "3m 31sec");
    series->AddXY(30000, 40, "7m 48sec"); // outside 0..25000
    chart.Repaint();
    QCPAxis *axis = chart.Plot()->xAxis;
    // One tick for each labelled point in range: the unlabelled points at 0 and 9344 add none, and
    // 30000 lies beyond the axis.
    EXPECT_EQ(axis->tickVector(), (QVector<double>{9344, 13504}));
    EXPECT_EQ(axis->tickVectorLabels(), (QVector<QString>{"2m 26sec", "3m 31sec"}));
    // Either direction of upright text will do, so the sign is ignored.
    EXPECT_EQ(std::abs(axis->tickLabelRotation()), 90);
    EXPECT_FALSE(axis->subTicks());
}

TEST_F(ChartWidget, ValueToPixelFollowsTheAxes)
{
    Show();
    // QRect's right() and bottom() are the last pixel inside, one less than left plus width or top
    // plus height, hence the tolerance of one pixel there. Pixels count downwards, so the value 0
    // is at the bottom.
    const QRect area = chart.Plot()->axisRect()->rect();
    EXPECT_EQ(chart.BottomAxis().CalcPosValue(0), area.left());
    EXPECT_NEAR(chart.BottomAxis().CalcPosValue(25000), area.right(), 1);
    EXPECT_NEAR(chart.LeftAxis().CalcPosValue(0), area.bottom(), 1);
    EXPECT_NEAR(chart.LeftAxis().CalcPosValue(110), area.top(), 1);
    chart.BottomAxis().SetMinMax(12500, 37500);
    // The new range counts at once, without a repaint: the left edge now stands for 12500.
    EXPECT_EQ(chart.BottomAxis().CalcPosValue(12500), area.left());
}

TEST_F(ChartWidget, TheMappingIsRightBeforeTheChartIsShown)
{
    chart.Repaint();
    const int left = chart.BottomAxis().CalcPosValue(0);
    const int right = chart.BottomAxis().CalcPosValue(25000);
    EXPECT_GT(right - left, 400); // laid out at 545 pixels wide, not at a default size
    EXPECT_LT(right, 545);
}

TEST_F(ChartWidget, TheCanvasDrawsOverThePaintedChartUntilTheNextRepaint)
{
    Show();
    TChartCanvas &canvas = chart.Canvas();
    canvas.SetPenColor(QColor(0, 0, 255));
    canvas.SetPenWidth(2);
    canvas.SetBrushStyle(TChartCanvas::BrushStyle::Clear);
    // The box from (200, 100) to (210, 110) puts the centre at (205, 105) and the outline's
    // leftmost point at (200, 105), the two pixels looked at below.
    canvas.Ellipse(200, 100, 210, 110);
    ASSERT_EQ(canvas.Shapes().size(), 1u);
    const QImage image = chart.PaintToImage();
    EXPECT_EQ(image.pixelColor(200, 105), QColor(0, 0, 255));   // on the circle
    EXPECT_NE(image.pixelColor(205, 105), QColor(0, 0, 255));   // clear brush inside
    // A repaint drops the shapes as well as painting over them, so whoever wants a circle to stay
    // must draw it again after each repaint.
    chart.Repaint();
    EXPECT_TRUE(canvas.Shapes().empty());
    EXPECT_NE(chart.PaintToImage().pixelColor(200, 105), QColor(0, 0, 255));
}

TEST_F(ChartWidget, AClickOnAPointReportsTheSeriesAndTheIndex)
{
    for (int i = 0; i <= 10; ++i)
        series->AddXY(i * 2000, 20);
    other->AddXY(0, 60);
    other->AddXY(9000, 80);
    other->AddXY(20000, 90);
    Show();
    TLineSeries *clicked = nullptr;
    int index = -1;
    int calls = 0;
    // The handler writes to this test's locals by reference, so it is good only for clicks sent
    // while the test body runs.
    chart.OnClickSeries = [&](TChart *sender, TLineSeries *s, int valueIndex, Qt::MouseButton, Qt::KeyboardModifiers,
                              int, int) {
        EXPECT_EQ(sender, &chart);
        clicked = s;
        index = valueIndex;
        ++calls;
    };
    QTest::mouseClick(chart.Plot(), Qt::LeftButton, Qt::NoModifier, PixelOf(other, 1));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(clicked, other);
    EXPECT_EQ(index, 1);
    // Point 7 is at (14000, 20). Neighbours are 2000 ticks apart, more than 30 pixels at this
    // size, so a click two pixels off still belongs to it; the right button counts too.
    QTest::mouseClick(chart.Plot(), Qt::RightButton, Qt::NoModifier, PixelOf(series, 7) + QPoint(2, -2));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(clicked, series);
    EXPECT_EQ(index, 7);
    // Far from every point and line: nothing.
    QTest::mouseClick(chart.Plot(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(chart.BottomAxis().CalcPosValue(15000), chart.LeftAxis().CalcPosValue(45)));
    // At x = 15000 the power line is at 20 and the temperature line at about 85, so a click at 45
    // is far from both and the handler is not called.
    EXPECT_EQ(calls, 2);
}

TEST_F(ChartWidget, WheelZoomsAndDragPans)
{
    Show();
    const QPoint centre = chart.Plot()->axisRect()->rect().center();
    // 120 is one notch of an ordinary wheel, turned away from the user. With the pointer at the
    // centre both ends move inwards, so the minimum rises above 0.
    QWheelEvent wheel(centre, chart.Plot()->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart.Plot(), &wheel);
    const double width = chart.BottomAxis().Maximum() - chart.BottomAxis().Minimum();
    EXPECT_LT(width, 25000);
    EXPECT_GT(chart.BottomAxis().Minimum(), 0);

    const double before = chart.BottomAxis().Minimum();
    QTest::mousePress(chart.Plot(), Qt::LeftButton, Qt::NoModifier, centre);
    // A move event has no button of its own; the left button is given as held, which is what makes
    // the move a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(centre + QPoint(-100, 0)),
                     QPointF(chart.Plot()->mapToGlobal(centre + QPoint(-100, 0))), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(chart.Plot(), &move);
    QTest::mouseRelease(chart.Plot(), Qt::LeftButton, Qt::NoModifier, centre + QPoint(-100, 0));
    EXPECT_GT(chart.BottomAxis().Minimum(), before); // dragged left: later times come in
    // A pan shifts the range without changing its width; the small tolerance is for floating-point
    // rounding.
    EXPECT_NEAR(chart.BottomAxis().Maximum() - chart.BottomAxis().Minimum(), width, 1e-6);
}

TEST_F(ChartWidget, MarksWriteEachPointsValue)
{
    other->AddXY(5000, 50);
    other->AddXY(15000, 70);
    Show();
    const QImage without = chart.PaintToImage();
    // Nothing else changes between the two pictures, so any difference comes from the marks.
    other->SetMarksVisible(true);
    const QImage with = chart.PaintToImage();
    EXPECT_NE(with, without);
}

TEST_F(ChartWidget, LinesToFarOffPointsAreDrawnWhereTheyCrossTheChart)
{
    // From (12500, 55) toward a point a trillion ticks away on the line that
    // leaves the chart at its top right corner (25000, 110); and a line from
    // a billion degrees above to a billion below, across the middle.
    series->SetColor(QColor(255, 0, 0));
    series->SetLineWidth(3);
    series->AddXY(12500, 55);
    // The slope is 55 / 12500 = 0.0044 degrees per tick. At 15625 the line is at 55 + 3125 *
    // 0.0044 = 68.75, and the other red check points follow in the same way.
    series->AddXY(12500 + 1e12, 55 + 1e12 * 55.0 / 12500);
    other->SetColor(QColor(0, 0, 255));
    other->SetLineWidth(3);
    // The two ends are two ticks apart, less than a pixel, so within the chart the line is an
    // upright one at 6250, whatever the height.
    other->AddXY(6249, 1e9);
    other->AddXY(6251, -1e9);
    Show();
    const QImage image = chart.PaintToImage();
    // Looks at the 3 by 3 pixels around the place, to allow for rounding to whole pixels, but
    // wants the exact colour; a line three pixels wide has it in its middle.
    const auto colourNear = [&](double x, double y, QRgb colour) {
        const int px = chart.BottomAxis().CalcPosValue(x);
        const int py = chart.LeftAxis().CalcPosValue(y);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (image.pixel(px + dx, py + dy) == colour)
                    return true;
        return false;
    };
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    EXPECT_TRUE(colourNear(12500, 55, red));
    EXPECT_TRUE(colourNear(15625, 68.75, red));
    EXPECT_TRUE(colourNear(18750, 82.5, red));
    EXPECT_TRUE(colourNear(21875, 96.25, red));
    // This is where the line would pass if it were drawn on backwards: 55 - 3125 * 0.0044 = 41.25.
    EXPECT_FALSE(colourNear(9375, 41.25, red)); // the line starts at its first point
    EXPECT_TRUE(colourNear(6250, 10, blue));
    EXPECT_TRUE(colourNear(6250, 55, blue));
    EXPECT_TRUE(colourNear(6250, 100, blue));
}

// A crowded chart changed after it was painted is painted as a chart given
// the changed points at once: nothing of the points painted before stays in
// the picture (a paint reads what it kept of them, not every point).
TEST(ChartChanges, AChangedSeriesIsPaintedAsOneFilledWithItsPointsAtOnce)
{
    // Hundreds of points per pixel column, swinging between two values.
    const auto wave = [](double low, double high) {
        // The x values run from 0 to 24999.875 in steps of 0.125, which a double holds exactly;
        // even points are low, odd ones high.
        std::vector<TChartPoint> points;
        for (int i = 0; i < 200000; ++i)
            points.push_back({i * 0.125, i % 2 ? high : low});
        return points;
    };
    struct Change {
        const char *name;
        std::function<void(TLineSeries &)> apply;
    };
    const std::vector<Change> changes = {
        {"cleared and filled lower",
         [&](TLineSeries &s) {
             s.Clear();
             // 20 to 30 lies inside the first wave's 10 to 50, so anything left of the old picture
             // would show above or below the new one.
             const auto points = wave(20, 30);
             s.AddPoints(points.data(), points.size());
         }},
        {"a peak put in among the points",
         [](TLineSeries &s) {
             // 5000.0625 falls halfway between two held points, so each peak is inserted, not
             // appended, and at 100 it stands well above the wave.
             for (int k = 0; k < 5; ++k)
                 s.AddXY(5000.0625 + k * 2500, 100);
         }},
        {"more points after the last",
         [&](TLineSeries &s) {
             // Starts one step behind the last held point, 24999.875, and ends at 25124.875; the
             // axis set up below reaches to 25125 so that these points are in view.
             std::vector<TChartPoint> points;
             for (int i = 0; i < 1000; ++i)
                 points.push_back({25000.0 + i * 0.125, i % 2 ? 90.0 : 0.0});
             s.AddPoints(points.data(), points.size());
         }},
    };
    // Both charts get the same size, line width and range, so that their pictures can differ only
    // through the points.
    const auto makeChart = [](TChart &chart) {
        chart.resize(545, 237);
        TLineSeries *s = chart.AddSeries();
        s->SetLineWidth(3);
        chart.BottomAxis().SetMinMax(0, 25125);
        return s;
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        TChart changed(nullptr);
        TLineSeries *series = makeChart(changed);
        const auto first = wave(10, 50);
        series->AddPoints(first.data(), first.size());
        // Needed for the test to mean anything: the chart must have painted the first wave, and
        // kept what it keeps of it, before the change is made.
        changed.PaintToImage();
        change.apply(*series);

        TChart fresh(nullptr);
        TLineSeries *same = makeChart(fresh);
        std::vector<TChartPoint> points;
        // Reads the points back in the order the changed series holds them, so the fresh chart
        // gets the same points, already sorted, in one batch.
        for (int i = 0; i < series->Count(); ++i)
            points.push_back({series->XValue(i), series->YValue(i)});
        same->AddPoints(points.data(), points.size());
        fresh.PaintToImage();
        changed.PaintToImage();
        EXPECT_TRUE(changed.PaintToImage() == fresh.PaintToImage());
    }
}

TEST_F(ChartWidget, HintAndAxisTitle)
{
    chart.SetHint("Use mouse buttons to navigate the graph.");
    chart.LeftAxis().SetTitle("Temperature, deg. C, / Power, %");
    EXPECT_EQ(chart.Hint(), "Use mouse buttons to navigate the graph.");
    // The hint ends up as the widget's own Qt tool tip, and the left axis title as the label of
    // the plot's y axis.
    EXPECT_EQ(chart.toolTip(), "Use mouse buttons to navigate the graph.");
    EXPECT_EQ(chart.Plot()->yAxis->label(), "Temperature, deg. C, / Power, %");
}

} // namespace
