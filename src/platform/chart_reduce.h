// What a pixel column can show of a line series: the points of a crowded
// column reduced to the few that ink the same pixels, found from the block
// ranges kept beside the points, so that a paint costs the chart's width,
// not its points.
#pragma once

#include "platform/chart_points.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace chart_detail {

// Questions about the points [from, to) of a series, answered from its block
// ranges where a whole block lies inside, and point by point elsewhere.
struct PointRuns {
    const QCPGraphData *data;
    const PointBlocks &blocks;

    enum Extreme { Low, High };
    enum Direction { Forward, Backward };

    // Walks the points [from, to) in `direction`: a whole block with a known
    // range for which `skip(range)` holds is passed over without reading its
    // points; `stop(i)` is asked of every other point, and the walk ends at
    // the first that it holds for. Returns where the walk ended (one past
    // the last point walked, `to` or `from - 1`, when it did not).
    template <class Skip, class Stop>
    qsizetype Walk(qsizetype from, qsizetype to, Direction direction, Skip skip, Stop stop) const
    {
        const bool forward = direction == Forward;
        const qsizetype step = forward ? 1 : -1;
        const qsizetype past = forward ? to : from - 1;
        for (qsizetype i = forward ? from : to - 1; i != past;) {
            const std::size_t block = std::size_t(i / BlockPoints);
            const qsizetype blockStart = qsizetype(block) * BlockPoints;
            const qsizetype blockEnd = blockStart + BlockPoints;
            const bool atNearEnd = i == (forward ? blockStart : blockEnd - 1);
            if (atNearEnd && blockStart >= from && blockEnd <= to && block < blocks.size() && skip(blocks[block])) {
                i += step * BlockPoints;
                continue;
            }
            for (const qsizetype stopAt = forward ? std::min(to, blockEnd) : std::max(from, blockStart) - 1;
                 i != stopAt; i += step)
                if (stop(i))
                    return i;
        }
        return past;
    }

    std::pair<double, double> LowHigh(qsizetype from, qsizetype to) const
    {
        double low = data[from].value, high = low;
        const auto takeBlock = [&](const BlockRange &range) {
            low = std::min(low, range.low);
            high = std::max(high, range.high);
            return true;
        };
        Walk(from, to, Forward, takeBlock, [&](qsizetype i) {
            low = std::min(low, data[i].value);
            high = std::max(high, data[i].value);
            return false;
        });
        return {low, high};
    }

    // Whether a block cannot hold `value`, the lowest or highest there.
    static auto Without(double value, Extreme extreme)
    {
        return [value, extreme](const BlockRange &range) {
            return !((extreme == Low ? range.low : range.high) == value);
        };
    }

    // The first point (forward) or the last (backward) in [from, to) holding
    // `value`, the lowest or highest there (`to` or `from - 1` when none does).
    qsizetype Find(qsizetype from, qsizetype to, double value, Extreme extreme, Direction direction = Forward) const
    {
        return Walk(from, to, direction, Without(value, extreme), [&](qsizetype i) { return data[i].value == value; });
    }

    static auto AllOf(double value)
    {
        return [value](const BlockRange &range) { return range.low == value && range.high == value; };
    }

    // The last point of the run of points with the value of point `at`.
    qsizetype RunEnd(qsizetype at, qsizetype to) const
    {
        const double value = data[at].value;
        return Walk(at + 1, to, Forward, AllOf(value), [&](qsizetype i) { return !(data[i].value == value); }) - 1;
    }

    // The first point of the run of points with the value of point `at`.
    qsizetype RunStart(qsizetype from, qsizetype at) const
    {
        const double value = data[at].value;
        return Walk(from, at, Backward, AllOf(value), [&](qsizetype i) { return !(data[i].value == value); }) + 1;
    }

    // Calls `visit(start, end)` for each run of points at `value` (the lowest
    // or highest there) in [from, to), in their order, while it returns true.
    template <class Visit>
    void ForEachRun(qsizetype from, qsizetype to, double value, Extreme extreme, Visit visit) const
    {
        for (qsizetype at = Find(from, to, value, extreme); at < to;) {
            const qsizetype runEnd = RunEnd(at, to);
            if (!visit(at, runEnd))
                return;
            at = Find(runEnd + 1, to, value, extreme);
        }
    }

    // How many times the line comes to `value` (the lowest or highest there)
    // in [from, to): its runs of points at that value, counted up to
    // `enough`; and the share of the keys walked over that the runs span.
    struct VisitCount {
        int visits = 0;
        double along = 0;
    };
    VisitCount Visits(qsizetype from, qsizetype to, double value, Extreme extreme, int enough) const
    {
        // One walk: a block without the value ends a run, one all at the
        // value starts or goes on with one, both without reading points.
        VisitCount count;
        double runKeys = 0;
        qsizetype runStart = -1; // the first point of the run walked in, -1 outside one
        qsizetype runEnd = from; // the last point of the last run
        const auto leaveRun = [&] {
            if (runStart >= 0)
                runKeys += data[runEnd].key - data[runStart].key;
            runStart = -1;
        };
        const auto enter = [&](qsizetype at) {
            if (runStart < 0) {
                if (count.visits == enough)
                    return false;
                ++count.visits;
                runStart = at;
            }
            return true;
        };
        Walk(
            from, to, Forward,
            [&](const BlockRange &range) {
                const qsizetype start = qsizetype(&range - blocks.data()) * BlockPoints;
                if (!((extreme == Low ? range.low : range.high) == value)) {
                    leaveRun();
                    return count.visits < enough; // else its first point ends the walk
                }
                if (!(range.low == value && range.high == value) || !enter(start))
                    return false;
                runEnd = start + BlockPoints - 1;
                return true;
            },
            [&](qsizetype i) {
                if (!(data[i].value == value)) {
                    leaveRun();
                    return count.visits == enough;
                }
                if (!enter(i))
                    return true;
                runEnd = i;
                return false;
            });
        leaveRun();
        const double keys = data[runEnd].key - data[from].key;
        count.along = keys > 0 ? runKeys / keys : 0;
        return count;
    }
};

// A series' line as a paint strokes it: the points kept and, for a wide
// line, a weight per point (how many of the full line's strokes a kept one
// stands for; none for a thin line); and a thin line's strokes painted apart
// from it, after it, each on its own (its two ends).
struct ReducedLine {
    QVector<QCPGraphData> points;
    std::vector<float> weights;
    std::vector<std::pair<QCPGraphData, QCPGraphData>> apart;
};

// Reduces a line to what its pixels can show. The points [begin, end)
// (ascending keys) are reduced per pixel column of the key axis; a column
// with four or fewer points keeps them all. A column with more keeps, in their order: its
// first and last point; its lowest and highest point with the point before
// each, the end of the run of points at its value and the point after it;
// and the start of the last point's run with the point before it. So the
// line enters and leaves the column where the full line does, spans the
// same values inside it, and its edges into and out of the extremes stay
// where they are instead of slanting between the points kept.
// The anti-aliased pixels at the span's ends take ink from each stroke that
// reaches them, so their shade depends on how often the full line comes:
// - an extreme the line comes to a few times is kept at every visit, each
//   stroke at its own place;
// - a thin line that swings between extremes it comes to many times goes
//   back and forth over the last pixels at each end (a short stroke along
//   the line between the extremes) as often as it takes to ink the end
//   pixels about as dark as the full line's strokes do, and where the
//   full line's strokes ink the pixel columns on either side of its first
//   and last stroke between the extremes darker than the kept ones, a
//   stroke between the extremes is painted apart from the line at the
//   place in the column that makes up the difference; where it swings
//   inside a narrower band between two points kept (beside a spike to the
//   column's extreme), a long stretch between them is kept the same way,
//   but for the runs over its ends (they lie inside the column's span, in
//   pixels that the strokes to the column's extremes cross);
// - a wide line (`wide`, filled as one outline) keeps every visit to an
//   extreme it comes to up to `WideVisitsKept` times. Where it comes more
//   often, it either stays at the extreme most of the way, leaving it for
//   short excursions (the kept line then runs along it between the
//   excursions kept), or comes to it in spikes: the spikes kept then stand
//   for those left out, their strokes and bends weighted (`weights`, one
//   per point kept) by how many each stands for, the kept line between two
//   of them counted once. Between two kept spikes to the same extreme it
//   leaves the extreme where the full line does, instead of running along
//   it.
// So the picture is the same (a crowded column's anti-aliased edge pixels
// may take other shades) while the stroke costs a bounded number of points
// per column, however many points there are. Apart from the retraces, the
// strokes painted apart (`apart`)
// and the points halfway between weighted spikes, kept points are the
// series' own points: nothing is moved, and clicks and the step circle keep
// working on the full series. `wholePixels`: the line is drawn without
// anti-aliasing, its points rounded to whole pixels; a column then holds
// the points drawn at the same pixel, and strokes over the same pixels add
// nothing.
constexpr int RetracedRounds = 4;
// At most this many rounds at an end: 93 % of full ink at a share of 1/36.
constexpr int MostRetracedRounds = 96;
constexpr int WideVisitsKept = 8;
// A thin line keeps every visit to an extreme it comes to this often or less.
constexpr int ThinVisitsKept = 16;
// Visits to an extreme counted in a column: past this many, its edge pixels
// are dark however thinly each stroke covers them.
constexpr int MostVisitsCounted = 64;
// How far (pixels) a retrace runs back from an end of the span: past the
// anti-aliased row beyond the line.
constexpr double RetraceLength = 6.0;

void ReduceToPixelColumns(const QCPGraphData *data, qsizetype begin, qsizetype end, const PointBlocks &blocks,
                          const QCPAxis &keyAxis, const QCPAxis &valueAxis, bool wholePixels, bool wide,
                          ReducedLine &reduced);

} // namespace chart_detail
