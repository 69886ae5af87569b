// What a pixel column can show of a line series (see chart_reduce.h).
#include "platform/chart_reduce.h"

#include <cmath>
#include <iterator>
#include <limits>

namespace chart_detail {

void ReduceToPixelColumns(const QCPGraphData *data, qsizetype begin, qsizetype end, const PointBlocks &blocks,
                          const QCPAxis &keyAxis, const QCPAxis &valueAxis, bool wholePixels, bool wide,
                          ReducedLine &reduced)
{
    QVector<QCPGraphData> &out = reduced.points;
    std::vector<float> &weights = reduced.weights;
    out.clear();
    weights.clear();
    if (begin >= end)
        return;
    const PointRuns runs{data, blocks};
    const double span = std::fabs(keyAxis.coordToPixel(data[begin].key) - keyAxis.coordToPixel(data[end - 1].key));
    const double bound = std::isfinite(span) ? std::min(double(end - begin), 28.0 * span + 28.0) : 28.0;
    out.reserve(qsizetype(std::min(bound, double(end - begin))));
    // Keys grow to the right (or, on a reversed axis, to the left): the
    // column of a point ends at the pixel boundary that larger keys cross.
    const bool ascending = keyAxis.pixelOrientation() > 0;
    // Rounded to whole pixels, column c holds [c - 0.5, c + 0.5).
    const double shift = wholePixels ? 0.5 : 0.0;
    qsizetype next = begin;
    while (next != end) {
        const qsizetype first = next;
        const double column = std::floor(keyAxis.coordToPixel(data[first].key) + shift);
        double limit = keyAxis.pixelToCoord((ascending ? column + 1.0 : column) - shift);
        if (!(limit > data[first].key)) // rounding at a boundary: the column holds at least this key
            limit = std::nextafter(data[first].key, std::numeric_limits<double>::infinity());
        next = std::lower_bound(data + first + 1, data + end, limit,
                                [](const QCPGraphData &d, double key) { return d.key < key; }) -
               data;
        const qsizetype last = next - 1;
        if (last - first < 4) {
            for (qsizetype p = first; p != next; ++p)
                out.append(data[p]);
            continue;
        }
        // Lowest and highest value, then where each first occurs.
        const std::pair<double, double> lowHigh = runs.LowHigh(first, next);
        const double lowValue = lowHigh.first, highValue = lowHigh.second;
        qsizetype lowest = runs.Find(first, next, lowValue, PointRuns::Low);
        qsizetype highest = runs.Find(first, next, highValue, PointRuns::High);
        if (lowest == next)
            lowest = first;
        if (highest == next)
            highest = first;
        const qsizetype a = std::min(lowest, highest);
        const qsizetype b = std::max(lowest, highest);
        // Where the line reaches an extreme (the point before it) and leaves
        // it (the end of the run of points at its value, and the point after
        // it), and where it reaches the last point's value for the last time
        // (the start of that run, and the point before it): an edge there
        // stays where it is instead of slanting between the points kept.
        const qsizetype aEnd = runs.RunEnd(a, next);
        const qsizetype bEnd = runs.RunEnd(b, next);
        const qsizetype lastRun = runs.RunStart(first, last);
        const auto before = [first](qsizetype k) { return k > first ? k - 1 : first; };
        const auto after = [last](qsizetype k) { return k < last ? k + 1 : last; };
        const qsizetype kept[] = {first,       before(a), a,      aEnd,    after(aEnd), before(b),
                                  b,           bEnd,      after(bEnd), before(lastRun), lastRun, last};
        thread_local std::vector<qsizetype> picks;
        picks.assign(std::begin(kept), std::end(kept));
        // Every visit to an extreme, as the full line makes it: each stroke
        // there inks the pixels it crosses again, at its own place.
        const auto keepVisits = [&](double value, PointRuns::Extreme extreme) {
            runs.ForEachRun(first, next, value, extreme, [&](qsizetype at, qsizetype runEnd) {
                picks.insert(picks.end(), {before(at), at, runEnd, after(runEnd)});
                return true;
            });
        };
        if (wide) {
            // The line's outline is filled as one shape, each edge pixel
            // inked as often as the outline covers it. An extreme the line
            // comes to a few times is kept at every visit. Where it comes
            // more often, either it stays there most of the way, leaving it
            // for short excursions (then the kept line runs along it between
            // the excursions kept), or it comes to it in spikes (then the
            // spikes kept count for those left out).
            PointRuns::VisitCount low, high;
            if (a != b) {
                low = runs.Visits(first, next, lowValue, PointRuns::Low, MostVisitsCounted);
                high = runs.Visits(first, next, highValue, PointRuns::High, MostVisitsCounted);
                if (low.visits <= WideVisitsKept)
                    keepVisits(lowValue, PointRuns::Low);
                if (high.visits <= WideVisitsKept)
                    keepVisits(highValue, PointRuns::High);
            }
            const auto stays = [](const PointRuns::VisitCount &count) {
                return count.visits > WideVisitsKept && count.along > 0.5;
            };
            const bool alongLow = stays(low), alongHigh = !alongLow && stays(high);
            std::sort(picks.begin(), picks.end());
            picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
            thread_local std::vector<qsizetype> line;
            line.clear();
            qsizetype previous = -1;
            for (qsizetype k : picks) {
                if (previous >= 0 && k > previous + 1 && (alongLow || alongHigh)) {
                    // Along the extreme the line stays at, from where it
                    // first comes back to it to where it last leaves it.
                    const double value = alongLow ? lowValue : highValue;
                    const auto extreme = alongLow ? PointRuns::Low : PointRuns::High;
                    const qsizetype from = runs.Find(previous + 1, k, value, extreme);
                    const qsizetype to = runs.Find(previous + 1, k, value, extreme, PointRuns::Backward);
                    if (from < k && !(data[previous].value == value))
                        line.push_back(from);
                    if (to > previous && to != from)
                        line.push_back(to);
                } else if (previous >= 0 && k > previous + 1 && a != b && data[k].value == data[previous].value &&
                           (data[k].value == lowValue || data[k].value == highValue)) {
                    // Between two kept spikes to the same extreme, the full
                    // line leaves it; a stroke straight along it would thicken
                    // the edge there. The kept line leaves it where the full
                    // line does.
                    const qsizetype runEnd = runs.RunEnd(previous, k);
                    if (runEnd + 1 < k) {
                        if (runEnd > previous)
                            line.push_back(runEnd);
                        line.push_back(runEnd + 1);
                    }
                }
                line.push_back(k);
                previous = k;
            }
            weights.resize(std::size_t(out.size()), 1.0f);
            for (qsizetype k : line)
                out.append(data[k]);
            weights.resize(std::size_t(out.size()), 1.0f);
            float *lineWeights = weights.data() + (weights.size() - line.size());
            // Each spike kept to an extreme the line comes to in many spikes
            // stands for the spikes left out: its strokes, and the bends
            // where it leaves and rejoins the line, count for them.
            for (const bool isLow : {true, false}) {
                const PointRuns::VisitCount &count = isLow ? low : high;
                const double value = isLow ? lowValue : highValue;
                if (count.visits <= WideVisitsKept || (isLow ? alongLow : alongHigh))
                    continue;
                const auto at = [&](std::size_t i) { return data[line[i]].value == value; };
                int kept = 0;
                for (std::size_t i = 0; i < line.size(); ++i)
                    kept += at(i) && (i == 0 || !at(i - 1));
                const float weight = float(count.visits) / float(std::max(kept, 1));
                for (std::size_t i = 0; i < line.size(); ++i) {
                    if (!at(i))
                        continue;
                    lineWeights[i] = std::max(lineWeights[i], weight);
                    if (i > 0 && line[i - 1] == line[i] - 1)
                        lineWeights[i - 1] = std::max(lineWeights[i - 1], weight);
                    if (i + 1 < line.size() && line[i + 1] == line[i] + 1)
                        lineWeights[i + 1] = std::max(lineWeights[i + 1], weight);
                }
            }
            continue;
        }
        // The place a short way from `from` toward `to`, on the line between
        // them (all of it when they are close).
        const auto toward = [&](const QCPGraphData &from, const QCPGraphData &to) {
            const double dx = keyAxis.coordToPixel(to.key) - keyAxis.coordToPixel(from.key);
            const double dy = valueAxis.coordToPixel(to.value) - valueAxis.coordToPixel(from.value);
            const double length = std::hypot(dx, dy);
            if (!(length > 2 * RetraceLength)) // close, or too far off to measure
                return std::isfinite(length) ? to : from;
            const double t = RetraceLength / length;
            return QCPGraphData(from.key + (to.key - from.key) * t, from.value + (to.value - from.value) * t);
        };
        const int lowCount = runs.Count(first, next, lowValue, PointRuns::Low, MostRetracedRounds + 1);
        const int highCount = runs.Count(first, next, highValue, PointRuns::High, MostRetracedRounds + 1);
        const bool bothMany = lowCount > RetracedRounds && highCount > RetracedRounds;
        // An extreme that few points hold is kept at every visit.
        if (a != b) {
            if (lowCount <= RetracedRounds)
                keepVisits(lowValue, PointRuns::Low);
            if (highCount <= RetracedRounds)
                keepVisits(highValue, PointRuns::High);
        }
        std::sort(picks.begin(), picks.end());
        // Swings many times: both values occur more often than the kept line
        // goes between them.
        const bool retrace = bothMany && !wholePixels && a != b;
        // Each stroke inks the pixel where it ends by the share of it that it
        // covers; the full line's many strokes make it dark. The retrace runs
        // over an end until its pixel is nearly as dark (the anti-aliased
        // line is drawn half a pixel down and right).
        const auto rounds = [&](qsizetype end) {
            const double y = valueAxis.coordToPixel(data[end].value) + 0.5;
            const double other = valueAxis.coordToPixel(data[end == a ? b : a].value) + 0.5;
            const double share = other > y ? std::floor(y) + 1 - y : y - std::floor(y);
            const int count = data[end].value == lowValue ? lowCount : highCount;
            if (!(share > 0 && share < 1))
                return RetracedRounds;
            // (a share a hair above 0 needs more rounds than an int holds)
            const double needed = std::min(std::ceil(std::log(0.08) / std::log1p(-share)), double(MostRetracedRounds));
            return std::min(count, std::max(RetracedRounds, int(needed)));
        };
        qsizetype previous = -1;
        for (qsizetype k : picks)
            if (k > previous) {
                out.append(data[k]);
                previous = k;
                if (retrace && (k == a || k == b)) {
                    const QCPGraphData back = toward(data[k], data[k == a ? b : a]);
                    for (int round = 0, last = rounds(k); round < last; ++round) {
                        out.append(back);
                        out.append(data[k]);
                    }
                }
            }
    }
    if (wide)
        weights.resize(std::size_t(out.size()), 1.0f);
}

} // namespace chart_detail
