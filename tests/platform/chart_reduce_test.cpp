// The reduction of a line to what each pixel column can show: the block
// walks answer as a plain pass over the points does, and a crowded column
// keeps the points its edges need.
#include "platform/chart_reduce.h"

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using chart_detail::BlockPoints;
using chart_detail::BlockRange;
using chart_detail::PointBlocks;
using chart_detail::PointRuns;
using chart_detail::ReducedLine;
using chart_detail::ReduceToPixelColumns;

namespace {

PointBlocks BlocksOf(const QVector<QCPGraphData> &data)
{
    PointBlocks blocks;
    for (qsizetype b = 0; (b + 1) * BlockPoints <= data.size(); ++b) {
        BlockRange range{data[b * BlockPoints].value, data[b * BlockPoints].value};
        for (qsizetype i = b * BlockPoints; i < (b + 1) * BlockPoints; ++i) {
            range.low = std::min(range.low, data[i].value);
            range.high = std::max(range.high, data[i].value);
        }
        blocks.push_back(range);
    }
    return blocks;
}

// Values in runs, from a few levels, so that extremes recur.
QVector<QCPGraphData> RandomRuns(std::mt19937 &random, int count)
{
    const double levels[] = {0, 20, 50, 80, 100};
    QVector<QCPGraphData> data;
    while (data.size() < count) {
        const double value = levels[random() % 5];
        const int run = std::uniform_int_distribution<int>(1, int(random() % 4 == 0 ? 200 : 6))(random);
        for (int k = 0; k < run && data.size() < count; ++k)
            data.append(QCPGraphData(double(data.size()), value));
    }
    return data;
}

} // namespace

TEST(PointRuns, AnswersAsAPassOverEveryPoint)
{
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        const QVector<QCPGraphData> data = RandomRuns(random, 1000);
        const PointBlocks blocks = BlocksOf(data);
        const PointRuns runs{data.constData(), blocks};
        for (int pick = 0; pick < 50; ++pick) {
            qsizetype from = random() % data.size(), to = random() % data.size() + 1;
            if (from >= to)
                std::swap(from, to);
            if (from == to)
                continue;
            SCOPED_TRACE("[" + std::to_string(from) + ", " + std::to_string(to) + ")");
            double low = data[from].value, high = low;
            for (qsizetype i = from; i < to; ++i) {
                low = std::min(low, data[i].value);
                high = std::max(high, data[i].value);
            }
            ASSERT_EQ(runs.LowHigh(from, to), std::make_pair(low, high));
            for (const auto &[value, extreme] : {std::make_pair(low, PointRuns::Low), std::make_pair(high, PointRuns::High)}) {
                qsizetype first = to, last = from - 1;
                std::vector<std::pair<qsizetype, qsizetype>> visits; // runs at the value
                for (qsizetype i = from; i < to; ++i)
                    if (data[i].value == value) {
                        first = std::min(first, i);
                        last = i;
                        if (i == from || data[i - 1].value != value)
                            visits.push_back({i, i});
                        visits.back().second = i;
                    }
                EXPECT_EQ(runs.Find(from, to, value, extreme), first);
                EXPECT_EQ(runs.Find(from, to, value, extreme, PointRuns::Backward), last);
                // The share of the keys up to the end of the last run counted
                // that the runs counted span.
                const auto along = [&](std::size_t counted) {
                    double runKeys = 0;
                    for (std::size_t r = 0; r < counted; ++r)
                        runKeys += data[visits[r].second].key - data[visits[r].first].key;
                    const double keys = counted ? data[visits[counted - 1].second].key - data[from].key : 0;
                    return keys > 0 ? runKeys / keys : 0;
                };
                for (const int enough : {1, 2, 1 << 20}) {
                    const std::size_t counted = std::min(visits.size(), std::size_t(enough));
                    const PointRuns::VisitCount count = runs.Visits(from, to, value, extreme, enough);
                    EXPECT_EQ(count.visits, int(counted)) << enough;
                    EXPECT_DOUBLE_EQ(count.along, along(counted)) << enough;
                }
            }
            const qsizetype at = from + qsizetype(random() % std::size_t(to - from));
            qsizetype end = at, start = at;
            while (end + 1 < to && data[end + 1].value == data[at].value)
                ++end;
            while (start > from && data[start - 1].value == data[at].value)
                --start;
            EXPECT_EQ(runs.RunEnd(at, to), end);
            EXPECT_EQ(runs.RunStart(from, at), start);
        }
    }
}

namespace {

// A plot of 400 x 300 pixels, value axis 0..100, whose key axis puts keys
// [10, 11) into one pixel column.
class ReductionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plot.resize(400, 300);
        plot.yAxis->setRange(0, 100);
        plot.xAxis->setRange(0, 40);
        plot.replot();
        // One pixel column holds the keys from `columnStart` on.
        const double pixel = std::floor(plot.xAxis->coordToPixel(10.0)) + 1;
        columnStart = plot.xAxis->pixelToCoord(pixel) + 1e-9;
        columnWidth = plot.xAxis->pixelToCoord(pixel + 1) - columnStart - 1e-9;
    }

    // `values` as points spread over the one column.
    QVector<QCPGraphData> InOneColumn(const std::vector<double> &values) const
    {
        QVector<QCPGraphData> data;
        AddInColumn(data, values, 0, 1);
        return data;
    }

    // Appends `values` spread over [from, to) of the one column (shares of
    // its width).
    void AddInColumn(QVector<QCPGraphData> &data, const std::vector<double> &values, double from, double to) const
    {
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double share = from + (to - from) * double(i) / double(values.size());
            data.append(QCPGraphData(columnStart + columnWidth * share, values[i]));
        }
        const double pixel = std::floor(plot.xAxis->coordToPixel(columnStart));
        EXPECT_EQ(std::floor(plot.xAxis->coordToPixel(data.first().key)), pixel);
        EXPECT_EQ(std::floor(plot.xAxis->coordToPixel(data.last().key)), pixel);
    }

    // The ink an anti-aliased thin line leaves on the rows between `low` and
    // `high`, in the pixel column its column's keys lie in (`own`) and the
    // next: each stroke across those rows at x inks the first by 1 - f and
    // the next by f, f the fraction of a pixel it lies right of the column's
    // start, as QPainter's anti-aliasing draws a line (half a pixel right);
    // strokes over the same pixel leave (1 - share) of what was uninked.
    struct Ink {
        double own = 0;
        double next = 0;
    };
    Ink InkAcross(const QVector<QCPGraphData> &points, double low, double high) const
    {
        double ownLeft = 1, nextLeft = 1;
        for (qsizetype i = 1; i < points.size(); ++i) {
            const QCPGraphData &p = points[i - 1], &q = points[i];
            if (!std::isfinite(p.value) || !std::isfinite(q.value)) // a gap in the line
                continue;
            if (std::min(p.value, q.value) > low || std::max(p.value, q.value) < high)
                continue;
            const double x = (plot.xAxis->coordToPixel(p.key) + plot.xAxis->coordToPixel(q.key)) / 2;
            const double f = x - std::floor(x);
            ownLeft *= f;
            nextLeft *= 1 - f;
        }
        return {1 - ownLeft, 1 - nextLeft};
    }

    ReducedLine Reduce(const QVector<QCPGraphData> &data, bool wide) const
    {
        ReducedLine line;
        ReduceToPixelColumns(data.constData(), 0, data.size(), BlocksOf(data), *plot.xAxis, *plot.yAxis, false, wide,
                             line);
        return line;
    }

    // What a paint strokes of `line`: its points, then each stroke painted
    // apart after a gap.
    static QVector<QCPGraphData> Stroked(const ReducedLine &line)
    {
        QVector<QCPGraphData> points = line.points;
        for (const auto &[from, to] : line.apart)
            points.append({QCPGraphData(from.key, qQNaN()), from, to});
        return points;
    }

    static bool Keeps(const ReducedLine &line, const QCPGraphData &point)
    {
        return std::any_of(line.points.begin(), line.points.end(), [&](const QCPGraphData &p) {
            return p.key == point.key && p.value == point.value;
        });
    }

    QCustomPlot plot;
    double columnStart = 0;
    double columnWidth = 0;
};

std::vector<double> Repeat(std::vector<double> pattern, int times)
{
    std::vector<double> values;
    for (int t = 0; t < times; ++t)
        values.insert(values.end(), pattern.begin(), pattern.end());
    return values;
}

} // namespace

TEST_F(ReductionTest, ACrowdedColumnKeepsThePointsItsEdgesNeed)
{
    struct Case {
        std::string name;
        std::vector<double> values;
        std::vector<int> kept; // indices the reduced line must hold, thin and wide
    };
    std::vector<double> square; // runs of 10 at 0 and at 100, ten times each
    for (int run = 0; run < 20; ++run)
        square.insert(square.end(), 10, run % 2 ? 100.0 : 0.0);
    std::vector<double> spike = Repeat({50}, 60);
    spike[30] = 100;
    const std::vector<Case> cases = {
        {"few visits to each extreme",
         {50, 50, 20, 20, 20, 50, 50, 80, 80, 50, 50, 50, 20, 50, 50, 80, 50, 50, 60, 60},
         // first, last; the lowest's first run (1-5) and its other visit
         // (11-13); the highest's (6-9, 14-16); the last run's start and
         // the point before it (17, 18)
         {0, 1, 2, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {"square wave",
         square,
         // first; the first run at each extreme, its end and the point
         // after it; the last run's start and the point before it; last
         {0, 9, 10, 19, 20, 189, 190, 199}},
        {"a single spike in a level line", spike, {0, 29, 30, 31, 59}},
    };
    // A thin line that comes to each extreme a few times (up to 16) keeps
    // every stroke between them at its own place.
    Case everyStroke{"square wave, thin", square, {}};
    for (int run = 0; run < 20; ++run)
        everyStroke.kept.insert(everyStroke.kept.end(), {10 * run, 10 * run + 9});
    for (const Case &c : cases) {
        const QVector<QCPGraphData> data = InOneColumn(c.values);
        for (const bool wide : {false, true}) {
            SCOPED_TRACE(c.name + (wide ? ", wide" : ", thin"));
            const ReducedLine line = Reduce(data, wide);
            for (int i : c.kept)
                EXPECT_TRUE(Keeps(line, data[i])) << "point " << i;
            EXPECT_EQ(line.weights.size(), wide ? std::size_t(line.points.size()) : 0u);
            EXPECT_LT(line.points.size(), data.size());
        }
    }
    const QVector<QCPGraphData> data = InOneColumn(everyStroke.values);
    const ReducedLine line = Reduce(data, false);
    for (int i : everyStroke.kept)
        EXPECT_TRUE(Keeps(line, data[i])) << everyStroke.name << ", point " << i;
}

TEST_F(ReductionTest, KeptSpikesOfTheWideLineCountForThoseLeftOut)
{
    // Thirty short spikes up to 100 from a level of 50 (and thirty dips to
    // 0): each kept spike stands for the spikes left out, so the weights of
    // the kept ones add up to the spikes there are.
    std::vector<double> values;
    for (int spike = 0; spike < 30; ++spike) {
        values.insert(values.end(), {50, 50, 50, 100, 50, 50, 50, 0});
    }
    const QVector<QCPGraphData> data = InOneColumn(values);
    const ReducedLine line = Reduce(data, true);
    ASSERT_EQ(line.weights.size(), std::size_t(line.points.size()));
    for (const double extreme : {0.0, 100.0}) {
        SCOPED_TRACE(extreme);
        double counted = 0;
        int kept = 0;
        for (qsizetype i = 0; i < line.points.size(); ++i)
            if (line.points[i].value == extreme && (i == 0 || line.points[i - 1].value != extreme)) {
                counted += line.weights[std::size_t(i)];
                ++kept;
            }
        EXPECT_LT(kept, 30);
        EXPECT_NEAR(counted, 30.0, 0.01);
    }
}

TEST_F(ReductionTest, ACrowdedColumnCostsABoundedNumberOfPoints)
{
    const QVector<QCPGraphData> data = InOneColumn(Repeat({0, 100, 100, 0, 37, 0, 100, 63}, 100000));
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "wide" : "thin");
        EXPECT_LE(Stroked(Reduce(data, wide)).size(), 500);
    }
}

TEST_F(ReductionTest, TheRetraceOverAnEndOfTinyShareRunsAsOftenAsTheFullLinesStrokesThere)
{
    // A thin line swinging 20 times between 10 and a value whose pixel lies a
    // hair inside a pixel boundary: each stroke inks that end's pixel by a
    // share of about 1e-14, so that inking it nearly full would take more
    // rounds than an int holds. The kept line's strokes to and from that end
    // (the kept ones, those painted apart beside them and the retraces over
    // it) are as many as the full line's 39, give or take the column's ends.
    const double boundary = std::floor(plot.yAxis->coordToPixel(64.7) + 0.5);
    double value = plot.yAxis->pixelToCoord(boundary - 0.5);
    const auto share = [&](double v) {
        const double y = plot.yAxis->coordToPixel(v) + 0.5;
        return std::floor(y) + 1 - y;
    };
    for (int step = 0; step < 4000 && !(share(value) > 0 && share(value) < 1e-12); ++step)
        value = std::nextafter(value, share(value) >= 0.5 ? 100.0 : 0.0);
    ASSERT_GT(share(value), 0);
    ASSERT_LT(share(value), 1e-12);
    const QVector<QCPGraphData> data = InOneColumn(Repeat({10, value}, 20));
    const QVector<QCPGraphData> line = Stroked(Reduce(data, false));
    int strokes = 0;
    for (qsizetype i = 1; i < line.size(); ++i) {
        const QCPGraphData &p = line[i - 1], &q = line[i];
        if (std::isfinite(p.value) && std::isfinite(q.value)) // not a gap in the line
            strokes += (p.value == value) != (q.value == value);
    }
    EXPECT_GE(strokes, 39);
    EXPECT_LE(strokes, 41);
}

TEST_F(ReductionTest, AThinLinesStrokesInkThePixelColumnsBesideThemAsTheFullLinesDo)
{
    // Where a thin line swings across part of a column only, the pixel
    // column on the side where it stops (or starts) takes ink from each of
    // its strokes by a small share; the full line's many strokes ink it
    // dark, and so must the kept ones.
    struct Case {
        std::string name;
        std::vector<std::pair<std::vector<double>, std::pair<double, double>>> parts; // values over shares
    };
    const std::vector<double> swings = Repeat({0, 10}, 100);
    const std::vector<Case> cases = {
        {"swings that stop in the column's first half", {{swings, {0, 0.57}}, {Repeat({0}, 50), {0.57, 1}}}},
        {"swings that start in its second half", {{Repeat({0}, 50), {0, 0.6}}, {swings, {0.6, 1}}}},
        {"swings that start beside a spike to the top",
         {{Repeat({0}, 20), {0, 0.7}}, {{100, 100}, {0.72, 0.85}}, {swings, {0.85, 1}}}},
        {"swings that stop beside a spike to the top",
         {{swings, {0, 0.15}}, {{100, 100}, {0.15, 0.3}}, {Repeat({0}, 20), {0.3, 1}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVector<QCPGraphData> data;
        for (const auto &[values, shares] : c.parts)
            AddInColumn(data, values, shares.first, shares.second);
        // (on the rows inside the band: strokes painted apart from the line
        // end half a pixel short of its edges, where their caps reach)
        const Ink full = InkAcross(data, 1, 9);
        const Ink kept = InkAcross(Stroked(Reduce(data, false)), 1, 9);
        EXPECT_NEAR(kept.own, full.own, 0.1);
        EXPECT_NEAR(kept.next, full.next, 0.1);
    }
}

TEST_F(ReductionTest, TheWideLineAlongTheTopBetweenKeptNotchesCountsOnce)
{
    // A wide line that stays at 100 but for 13 short notches down to 71:
    // the notches kept stand for the 13, and the kept line along the top
    // between them is stroked once, as the full line's stretches there are.
    QVector<QCPGraphData> data;
    const double period = columnWidth / 13;
    for (int notch = 0; notch < 13; ++notch) {
        const double at = columnStart + period * notch;
        data.append({QCPGraphData(at, 100), QCPGraphData(at + period * 0.09, 71), QCPGraphData(at + period * 0.095, 100)});
    }
    data.append(QCPGraphData(columnStart + columnWidth * 0.999, 100));
    const ReducedLine line = Reduce(data, true);
    ASSERT_EQ(line.weights.size(), std::size_t(line.points.size()));
    double notches = 0;
    for (qsizetype i = 1; i < line.points.size(); ++i) {
        const QCPGraphData &p = line.points[i - 1], &q = line.points[i];
        if (p.value == 100 && q.value == 100 && q.key > p.key) {
            EXPECT_EQ(std::min(line.weights[std::size_t(i - 1)], line.weights[std::size_t(i)]), 1.0f)
                << "along the top from " << p.key << " to " << q.key;
        }
        if (q.value == 71 && p.value != 71)
            notches += line.weights[std::size_t(i)];
    }
    EXPECT_NEAR(notches, 13.0, 0.01);
}
