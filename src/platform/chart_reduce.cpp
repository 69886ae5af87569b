// What a pixel column can show of a line series (see chart_reduce.h).
#include "platform/chart_reduce.h"

#include <cmath>
#include <iterator>
#include <limits>

namespace chart_detail {

namespace {

// The points every crowded stretch [first, next) of a line keeps (see
// ReduceToPixelColumns), added to `picks`: its first and last point, where
// it first reaches each extreme and leaves it, where it reaches the last
// point's value for the last time.
struct Skeleton {
    double lowValue;
    double highValue;
    qsizetype a; // where the line first reaches an extreme
    qsizetype b; // where it first reaches the other (a where both are one value)
};

Skeleton PickSkeleton(const PointRuns &runs, qsizetype first, qsizetype next, std::pair<double, double> lowHigh,
                      std::vector<qsizetype> &picks)
{
    const qsizetype last = next - 1;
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
    picks.insert(picks.end(), {first, before(a), a, aEnd, after(aEnd), before(b), b, bEnd, after(bEnd),
                               before(lastRun), lastRun, last});
    return {lowValue, highValue, a, b};
}

// Every visit to an extreme in [first, next), as the full line makes it,
// added to `picks`: each stroke there inks the pixels it crosses again, at
// its own place.
void PickVisits(const PointRuns &runs, qsizetype first, qsizetype next, double value, PointRuns::Extreme extreme,
                std::vector<qsizetype> &picks)
{
    const qsizetype last = next - 1;
    runs.ForEachRun(first, next, value, extreme, [&](qsizetype at, qsizetype runEnd) {
        picks.insert(picks.end(), {at > first ? at - 1 : first, at, runEnd, runEnd < last ? runEnd + 1 : last});
        return true;
    });
}

// Appends to `out` what a thin line keeps of the points [first, next) (more
// than four; `lowHigh` their lowest and highest value) inside one pixel
// column. `depth` 0 for a whole column, 1 for a stretch inside one.
void KeepThinStretch(const PointRuns &runs, qsizetype first, qsizetype next, std::pair<double, double> lowHigh,
                     const QCPAxis &keyAxis, const QCPAxis &valueAxis, bool wholePixels, int depth,
                     QVector<QCPGraphData> &out, std::vector<std::pair<QCPGraphData, QCPGraphData>> &apart)
{
    const QCPGraphData *data = runs.data;
    thread_local std::vector<qsizetype> picksAt[2];
    std::vector<qsizetype> &picks = picksAt[depth];
    picks.clear();
    // (Plain variables, not structured bindings: clang 14 cannot capture
    // those in lambdas.)
    const Skeleton skeleton = PickSkeleton(runs, first, next, lowHigh, picks);
    const double lowValue = skeleton.lowValue, highValue = skeleton.highValue;
    const qsizetype a = skeleton.a, b = skeleton.b;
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
    // How often the line comes to each extreme (counted up to a bound).
    int lowVisits = 0, highVisits = 0;
    if (a != b) {
        lowVisits = runs.Visits(first, next, lowValue, PointRuns::Low, MostRetracedRounds + 1).visits;
        highVisits = runs.Visits(first, next, highValue, PointRuns::High, MostRetracedRounds + 1).visits;
        // An extreme the line comes to a few times is kept at every visit,
        // each stroke at its own place.
        if (lowVisits <= ThinVisitsKept)
            PickVisits(runs, first, next, lowValue, PointRuns::Low, picks);
        if (highVisits <= ThinVisitsKept)
            PickVisits(runs, first, next, highValue, PointRuns::High, picks);
    }
    // Swings many times between the extremes: far more often than the kept
    // line goes between them.
    const bool retrace = lowVisits > ThinVisitsKept && highVisits > ThinVisitsKept && !wholePixels;
    // A narrower band's ends lie inside the column's span, in pixels that
    // the strokes to the column's own extremes cross: only a whole column's
    // ends are run over again.
    const bool retraceEnds = retrace && depth == 0;
    // Across the column the full line's strokes between the extremes lie
    // side by side, each inking the pixel column it lies in by 1 - f and
    // the next by f, f the fraction of a pixel it lies right of the
    // column's start (the anti-aliased line is drawn half a pixel right);
    // the many strokes ink both dark, the few kept ones lighter where no
    // neighbouring column's strokes fill them in (where the swings start
    // and stop). The full line's strokes are taken as spread evenly
    // between the first to reach the second extreme and the last to leave
    // the first (one for each visit to an extreme), which the kept line
    // keeps; where they leave a pixel column less uninked than the kept
    // strokes do, a stroke between the extremes is added at the place in
    // the column whose shares make up the difference (`apart`: painted
    // apart from the line, after its end, so that the line is not broken
    // where it would take caps).
    thread_local std::vector<double> extraStrokesAt[2]; // pixels, left to right
    std::vector<double> &extraStrokes = extraStrokesAt[depth];
    extraStrokes.clear();
    qsizetype firstStroke = -1, lastStroke = -1; // a stroke's later point
    if (retrace) {
        lastStroke = 1 + std::min(runs.Find(first, next, lowValue, PointRuns::Low, PointRuns::Backward),
                                  runs.Find(first, next, highValue, PointRuns::High, PointRuns::Backward));
        firstStroke = b;
        picks.insert(picks.end(), {lastStroke - 1, lastStroke});
    }
    std::sort(picks.begin(), picks.end());
    picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
    if (retrace) {
        const auto pixel = [&](qsizetype stroke) {
            return (keyAxis.coordToPixel(data[stroke - 1].key) + keyAxis.coordToPixel(data[stroke].key)) / 2;
        };
        const auto share = [](double x) { return x - std::floor(x); };
        // The strokes in key order lie left to right, or right to left on a
        // reversed axis.
        const bool ascending = keyAxis.pixelOrientation() > 0;
        const double leftX = pixel(ascending ? firstStroke : lastStroke);
        const double left = share(leftX), right = share(pixel(ascending ? lastStroke : firstStroke));
        // What `strokes` strokes spread evenly over the shares [from, to] of
        // a pixel leave of it uninked: the product of their (1 - share).
        const int strokes = lowVisits + highVisits - 1;
        const auto uninked = [strokes](double from, double to) {
            const auto integral = [](double t) { return t < 1 ? -(1 - t) * std::log1p(-t) - t : -1.0; };
            const double meanLog = to - from > 1e-6 ? (integral(to) - integral(from)) / (to - from) : std::log1p(-to);
            return std::exp(double(strokes) * meanLog);
        };
        const double ownWanted = uninked(1 - right, 1 - left), nextWanted = uninked(left, right);
        // What the kept strokes between the extremes leave.
        double own = 1, next = 1;
        const auto extreme = [&](qsizetype k) { return data[k].value == lowValue || data[k].value == highValue; };
        for (std::size_t i = 1; i < picks.size(); ++i) {
            const QCPGraphData &p = data[picks[i - 1]], &q = data[picks[i]];
            if (extreme(picks[i - 1]) && extreme(picks[i]) && !(p.value == q.value)) {
                const double f = share((keyAxis.coordToPixel(p.key) + keyAxis.coordToPixel(q.key)) / 2);
                own *= f;
                next *= 1 - f;
            }
        }
        const double column = std::floor(leftX);
        if (nextWanted < next) {
            // A stroke at share f leaves (1 - f) of the next pixel column.
            const double f = std::min(1 - nextWanted / next, 0.999);
            extraStrokes.push_back(column + f);
            own *= f;
        }
        if (ownWanted < own)
            extraStrokes.push_back(column + std::max(ownWanted / own, 0.001));
    }
    // Each stroke to or from an extreme inks the pixel where it ends by the
    // share of it that it covers; the full line's many strokes (two at each
    // visit) make it dark. The retrace runs over an end until the kept
    // line's strokes there are as many, or enough to ink it nearly full
    // (the anti-aliased line is drawn half a pixel down and right).
    const auto endStrokes = [&](double value) {
        const auto at = [&](qsizetype k) { return data[k].value == value; };
        int count = int(extraStrokes.size());
        for (std::size_t i = 1; i < picks.size(); ++i)
            count += at(picks[i - 1]) != at(picks[i]);
        return count;
    };
    const int lowEndStrokes = retraceEnds ? endStrokes(lowValue) : 0;
    const int highEndStrokes = retraceEnds ? endStrokes(highValue) : 0;
    const auto rounds = [&](qsizetype end) {
        const double y = valueAxis.coordToPixel(data[end].value) + 0.5;
        const double other = valueAxis.coordToPixel(data[end == a ? b : a].value) + 0.5;
        const double share = other > y ? std::floor(y) + 1 - y : y - std::floor(y);
        const bool low = data[end].value == lowValue;
        const int wanted = 2 * (low ? lowVisits : highVisits);
        const int kept = low ? lowEndStrokes : highEndStrokes;
        // (a share a hair above 0 needs more rounds than an int holds)
        const int needed = share > 0 && share < 1
                               ? int(std::min(std::ceil(std::log(0.08) / std::log1p(-share)), double(MostRetracedRounds)))
                               : 0;
        const int enough = 2 * std::max(RetracedRounds, needed);
        return std::clamp((std::min(wanted, enough) - kept + 1) / 2, 0, MostRetracedRounds);
    };
    qsizetype previous = -1;
    for (qsizetype k : picks) {
        // Between two points kept, the line may swing inside a narrower
        // band than the column's (beside a spike to the column's extreme):
        // its strokes there are kept as a stretch of their own.
        if (depth == 0 && previous >= 0 && k - previous > BlockPoints) {
            const std::pair<double, double> band = runs.LowHigh(previous + 1, k);
            if (band.first > lowValue || band.second < highValue)
                KeepThinStretch(runs, previous + 1, k, band, keyAxis, valueAxis, wholePixels, depth + 1, out, apart);
        }
        out.append(data[k]);
        previous = k;
        if (retraceEnds && (k == a || k == b)) {
            const QCPGraphData back = toward(data[k], data[k == a ? b : a]);
            for (int round = 0, last = rounds(k); round < last; ++round) {
                out.append(back);
                out.append(data[k]);
            }
        }
    }
    if (!extraStrokes.empty()) {
        // A stroke apart from the line takes the pen's square caps, half a
        // pixel beyond each end: it ends half a pixel short of each extreme.
        const double lowY = valueAxis.coordToPixel(lowValue), highY = valueAxis.coordToPixel(highValue);
        const double inward = highY < lowY ? 0.5 : -0.5;
        const double from = valueAxis.pixelToCoord(lowY - inward), to = valueAxis.pixelToCoord(highY + inward);
        for (const double x : extraStrokes) {
            const double key = keyAxis.pixelToCoord(x);
            apart.push_back({QCPGraphData(key, from), QCPGraphData(key, to)});
        }
    }
}

} // namespace

void ReduceToPixelColumns(const QCPGraphData *data, qsizetype begin, qsizetype end, const PointBlocks &blocks,
                          const QCPAxis &keyAxis, const QCPAxis &valueAxis, bool wholePixels, bool wide,
                          ReducedLine &reduced)
{
    QVector<QCPGraphData> &out = reduced.points;
    std::vector<float> &weights = reduced.weights;
    std::vector<std::pair<QCPGraphData, QCPGraphData>> &apart = reduced.apart;
    out.clear();
    weights.clear();
    apart.clear();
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
        const std::pair<double, double> lowHigh = runs.LowHigh(first, next);
        if (!wide) {
            KeepThinStretch(runs, first, next, lowHigh, keyAxis, valueAxis, wholePixels, 0, out, apart);
            continue;
        }
        thread_local std::vector<qsizetype> picks;
        picks.clear();
        const Skeleton skeleton = PickSkeleton(runs, first, next, lowHigh, picks);
        const double lowValue = skeleton.lowValue, highValue = skeleton.highValue;
        const qsizetype a = skeleton.a, b = skeleton.b;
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
                PickVisits(runs, first, next, lowValue, PointRuns::Low, picks);
            if (high.visits <= WideVisitsKept)
                PickVisits(runs, first, next, highValue, PointRuns::High, picks);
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
        thread_local std::vector<float> lineWeights;
        thread_local std::vector<char> onSpike; // at an extreme whose kept spikes are weighted
        lineWeights.assign(line.size(), 1.0f);
        onSpike.assign(line.size(), 0);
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
                onSpike[i] = 1;
                lineWeights[i] = std::max(lineWeights[i], weight);
                if (i > 0 && line[i - 1] == line[i] - 1)
                    lineWeights[i - 1] = std::max(lineWeights[i - 1], weight);
                if (i + 1 < line.size() && line[i + 1] == line[i] + 1)
                    lineWeights[i + 1] = std::max(lineWeights[i + 1], weight);
            }
        }
        weights.resize(std::size_t(out.size()), 1.0f);
        for (std::size_t i = 0; i < line.size(); ++i) {
            // A kept segment from where one weighted spike rejoins the
            // line to where the next leaves it stands for the stretch of
            // the full line between them, stroked once (a segment counts
            // as often as the lesser weight of its ends says): a point
            // halfway, of weight 1, keeps the spikes' own strokes and
            // bends weighted and this one not. (Where the two ends are
            // neighbours in the series, the full line has that segment
            // between each of its spikes.)
            if (i > 0 && lineWeights[i - 1] > 1 && lineWeights[i] > 1 && !onSpike[i - 1] && !onSpike[i] &&
                line[i] > line[i - 1] + 1) {
                const QCPGraphData &p = data[line[i - 1]], &q = data[line[i]];
                out.append(QCPGraphData(p.key + (q.key - p.key) / 2, p.value + (q.value - p.value) / 2));
                weights.push_back(1.0f);
            }
            out.append(data[line[i]]);
            weights.push_back(lineWeights[i]);
        }
        continue;
    }
    if (wide)
        weights.resize(std::size_t(out.size()), 1.0f);
}

} // namespace chart_detail
