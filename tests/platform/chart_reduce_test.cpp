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
                int count = 0, visits = 0;
                for (qsizetype i = from; i < to; ++i)
                    if (data[i].value == value) {
                        first = std::min(first, i);
                        last = i;
                        ++count;
                        visits += i == from || data[i - 1].value != value;
                    }
                EXPECT_EQ(runs.Find(from, to, value, extreme), first);
                EXPECT_EQ(runs.Find(from, to, value, extreme, PointRuns::Backward), last);
                EXPECT_EQ(runs.Count(from, to, value, extreme, 1 << 20), count);
                EXPECT_EQ(runs.Count(from, to, value, extreme, 3), std::min(count, 3));
                EXPECT_EQ(runs.Visits(from, to, value, extreme, 1 << 20).visits, visits);
                EXPECT_EQ(runs.Visits(from, to, value, extreme, 2).visits, std::min(visits, 2));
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
        for (std::size_t i = 0; i < values.size(); ++i)
            data.append(QCPGraphData(columnStart + columnWidth * double(i) / double(values.size()), values[i]));
        const double pixel = std::floor(plot.xAxis->coordToPixel(data.first().key));
        EXPECT_EQ(std::floor(plot.xAxis->coordToPixel(data.last().key)), pixel);
        return data;
    }

    ReducedLine Reduce(const QVector<QCPGraphData> &data, bool wide) const
    {
        ReducedLine line;
        ReduceToPixelColumns(data.constData(), 0, data.size(), BlocksOf(data), *plot.xAxis, *plot.yAxis, false, wide,
                             line);
        return line;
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
        EXPECT_LE(Reduce(data, wide).points.size(), 500);
    }
}

TEST_F(ReductionTest, TheRetraceOverAnEndOfTinyShareRunsAsManyRoundsAsThePointsThere)
{
    // A thin line swinging 20 times between 10 and a value whose pixel lies a
    // hair inside a pixel boundary: each stroke inks that end's pixel by a
    // share of about 1e-14, so the retrace runs as often as the points at
    // that value (20), however many rounds full ink would take.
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
    const ReducedLine line = Reduce(data, false);
    // The retrace's turning points lie a few pixels from the end toward 10.
    int retraces = 0;
    for (const QCPGraphData &p : line.points)
        retraces += p.value < value && p.value > value - 10;
    EXPECT_EQ(retraces, 20);
}
