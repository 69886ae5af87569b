#include "recipes/thermal_simulation.h"

#include "recipes/recipe_records.h"

#include <cmath>

// Exactness depends on every long double operation being rounded once to the
// 64-bit significand: no contraction, no reassociation.
#if defined(__FAST_MATH__)
#error "the chart simulation must not be built with -ffast-math"
#endif

namespace pultara {

static_assert(MaxSquareWaveHoldTicks == MaxEditorStepDuration, "square waves up to the step editor's longest step");
static_assert(MaxHoldEdgesPerDrawing == MaxEditorSteps * (MaxEditorStepDuration / HoldEdgeTicks));

namespace {

constexpr double SpecificHeat = 4.187; // J/(g K), double nearest to 4.187
constexpr std::int64_t LossDivisor = 16;

std::int64_t TruncToInt(long double value)
{
    // Values here stay far inside the 64-bit range; clamp anyway so that no
    // input can make the conversion undefined.
    if (!(value < 9.0e18L))
        return INT64_MAX;
    if (!(value > -9.0e18L))
        return INT64_MIN;
    // Rounded in the current rounding mode, then moved one toward zero where
    // that went past the value: truncation without a plain conversion's
    // switch of the x87 rounding mode, which costs more than the rest of a
    // step (a drawing of 65535 pulses makes hundreds of thousands of these).
    std::int64_t n = std::llrintl(value);
    const long double back = static_cast<long double>(n); // exact: 64-bit significand
    if (value >= 0 && back > value)
        --n;
    else if (value < 0 && back < value)
        ++n;
    return n;
}

// Whole seconds to bring C x (target - from) joules at d watts: trunc(|Q / d|).
std::int64_t SecondsToReach(long double C, std::int64_t target, std::int64_t from, long double d)
{
    const long double Q = C * static_cast<long double>(target - from);
    return TruncToInt(std::fabs(Q / d));
}

class Step {
public:
    Step(ChartState &s, SeriesSink &power, SeriesSink &temperature, bool withLabel)
        : s_(s), power_(power), temperature_(temperature), withLabel_(withLabel)
    {
    }

    std::string Label(std::int64_t t) const { return withLabel_ ? TimeLabel(t) : std::string(); }

    void PowerPair(std::int64_t a, std::int64_t b, std::int64_t y)
    {
        power_.AddXY(double(a), double(y), std::string_view());
        power_.AddXY(double(b), double(y), Label(b));
    }

    int TemperaturePair()
    {
        int count = 0;
        if (s_.FirstChartPoint != 0) {
            temperature_.AddXY(double(s_.ChartTime), double(s_.ChartTemperature), std::string_view());
            ++count;
        }
        temperature_.AddXY(double(s_.StepEndTime), double(s_.StepEndTemperature), std::string_view());
        return count + 1;
    }

    void Commit()
    {
        s_.ChartTime = s_.StepEndTime;
        s_.ChartTemperature = s_.StepEndTemperature;
        s_.FirstChartPoint = 0;
    }

    int Finish(int count)
    {
        s_.ChartEndTime = s_.StepEndTime;
        return count;
    }

    // The hold after a reached target: from ChartTime to t0 + duration.
    int Hold(std::int64_t t0, std::int64_t duration, std::int64_t target)
    {
        const std::int64_t h = s_.ChartTime;
        s_.StepEndTime = t0 + duration;
        s_.StepEndTemperature = target;
        const std::int64_t end = s_.StepEndTime;
        // Edges at h + 192 k < end, k >= 1.
        const std::int64_t edges = h + HoldEdgeTicks < end ? (end - h - 1) / HoldEdgeTicks : 0;
        if (edges > 0 && duration <= MaxSquareWaveHoldTicks && edges <= s_.HoldEdgesLeft) {
            s_.HoldEdgesLeft -= edges;
            power_.Reserve(2 * edges + 2);
            power_.AddXY(double(h), 0.0, std::string_view());
            power_.AddSquareWave(h, HoldEdgeTicks, edges, 0, HoldLevel);
            const std::int32_t level = edges % 2 == 1 ? HoldLevel : 0;
            power_.AddXY(double(end), double(level), Label(end));
        } else {
            power_.AddXY(double(h), double(HoldLevel), std::string_view());
            power_.AddXY(double(end), double(HoldLevel), Label(end));
        }
        int count = 0;
        if (s_.FirstChartPoint != 0) {
            temperature_.AddXY(double(h), double(s_.ChartTemperature), std::string_view());
            ++count;
        }
        temperature_.AddXY(double(end), double(target), std::string_view());
        ++count;
        Commit();
        return count;
    }

private:
    ChartState &s_;
    SeriesSink &power_;
    SeriesSink &temperature_;
    bool withLabel_;
};

} // namespace

void SeriesSink::AddSquareWave(std::int64_t start, std::int64_t period, std::int64_t edges, std::int32_t low,
                               std::int32_t high)
{
    std::int32_t level = low;
    std::int64_t e = start;
    for (std::int64_t k = 0; k < edges; ++k) {
        e += period;
        AddXY(double(e), double(level), std::string_view());
        level = level == low ? high : low;
        AddXY(double(e), double(level), std::string_view());
    }
}

void ChartState::ResetCursor()
{
    ChartTime = 0;
    ChartTemperature = StartTemperature;
    FirstChartPoint = 1;
    HoldEdgesLeft = MaxHoldEdgesPerDrawing;
}

long double HeatCapacity(std::int32_t waterVolume)
{
    return static_cast<long double>(waterVolume) * static_cast<long double>(SpecificHeat);
}

std::int64_t HeaterWatts(std::int64_t percent) { return (percent * 320) / 100; }

std::int64_t SimulateTemperature(const ChartState &state, std::int64_t p, std::int64_t T, std::int64_t n)
{
    const long double C = HeatCapacity(state.WaterVolume);
    const std::int64_t Pw = HeaterWatts(p);
    // Pw x n stays below 2^63 for any power up to 65535 % and any 32-bit
    // duration; wider inputs are computed in 128 bits all the same.
    const __int128 energy = (static_cast<__int128>(Pw) * n) / 64;
    const long double E = static_cast<long double>(energy);
    const long double H = C * static_cast<long double>(T);
    if (p != 0)
        return TruncToInt((H + E) / C);
    const std::int64_t L = n / 4;
    return 2 * T - TruncToInt((H + static_cast<long double>(L)) / C);
}

std::string TimeLabel(std::int64_t ticks)
{
    return std::to_string(ticks / 3840) + "m " + std::to_string((ticks / 64) % 60) + "sec";
}

int AddStepToChart(ChartState &s, SeriesSink &powerSeries, SeriesSink &temperatureSeries, std::int64_t stepCode,
                   std::int64_t power, std::int64_t duration, bool withLabel)
{
    Step step(s, powerSeries, temperatureSeries, withLabel);
    const std::int64_t t0 = s.ChartTime;
    const std::int64_t T0 = s.ChartTemperature;
    const long double C = HeatCapacity(s.WaterVolume);
    // "stepCode < 101" compared as an unsigned 32-bit value.
    const bool heatingCode = stepCode >= 0 && stepCode < 101;

    // 1. End step.
    if (stepCode == CodeEnd && power == 0 && duration == 0) {
        s.StepEndTime = t0;
        s.StepEndTemperature = T0;
        powerSeries.AddXY(double(t0), 0.0, step.Label(t0));
        const int count = step.TemperaturePair();
        step.Commit();
        return step.Finish(count);
    }

    // 2. Cooling without heater down to stepCode.
    if (power == 0 && stepCode != 0 && T0 > stepCode) {
        const std::int64_t seconds =
            TruncToInt(std::fabs((C * static_cast<long double>(stepCode - T0)) * 0.0625L));
        s.StepEndTime = t0 + 64 * seconds;
        s.StepEndTemperature = stepCode;
        step.PowerPair(t0, s.StepEndTime, 0);
        const int count = step.TemperaturePair();
        step.Commit();
        return step.Finish(count);
    }

    // 3. Pause.
    if (stepCode == CodePause && power == 0 && duration != 0) {
        s.StepEndTime = t0 + duration;
        s.StepEndTemperature = SimulateTemperature(s, 0, T0, duration);
        step.PowerPair(t0, s.StepEndTime, 0);
        const int count = step.TemperaturePair();
        step.Commit();
        return step.Finish(count);
    }

    // 4. Heating to a target, no duration.
    if (heatingCode && power != 0 && duration == 0) {
        const std::int64_t drawn = T0 < stepCode ? power : 0;
        const std::int64_t target = stepCode > s.StartTemperature ? stepCode : s.StartTemperature;
        const long double d = drawn != 0 ? static_cast<long double>(HeaterWatts(drawn))
                                         : static_cast<long double>(LossDivisor);
        s.StepEndTime = t0 + 64 * SecondsToReach(C, target, T0, d);
        s.StepEndTemperature = target;
        step.PowerPair(t0, s.StepEndTime, drawn);
        const int count = step.TemperaturePair();
        step.Commit();
        return step.Finish(count);
    }

    // 5. Heating with a duration.
    if (heatingCode && power != 0 && duration != 0) {
        std::int64_t target = stepCode == 0 ? 100 : stepCode;
        if (target < s.StartTemperature)
            target = s.StartTemperature;
        const std::int64_t drawn = target >= T0 ? power : 0;
        const std::int64_t Ts = SimulateTemperature(s, drawn, T0, duration);
        const bool reached = (drawn != 0 && Ts > target) || (drawn == 0 && Ts < target);
        if (!reached) {
            s.StepEndTime = t0 + duration;
            s.StepEndTemperature = Ts;
            step.PowerPair(t0, s.StepEndTime, drawn);
            const int count = step.TemperaturePair();
            step.Commit();
            return step.Finish(count);
        }
        int count = 0;
        if (target != T0) {
            const long double d = target >= T0 ? static_cast<long double>(HeaterWatts(drawn))
                                               : static_cast<long double>(LossDivisor);
            s.StepEndTime = t0 + 64 * SecondsToReach(C, target, T0, d);
            s.StepEndTemperature = target;
            step.PowerPair(t0, s.StepEndTime, drawn);
            count = step.TemperaturePair();
            step.Commit();
        }
        if (target == 100 && s.CremaSensorActive) {
            s.CremaSensorActive = false;
            return step.Finish(count);
        }
        count += step.Hold(t0, duration, target);
        return step.Finish(count);
    }

    // 6. Anything else draws nothing.
    return step.Finish(0);
}

} // namespace pultara
