// The water temperature model behind the recipe charts and the routine that
// turns one recipe step into points of a power line and a temperature line.
//
// Arithmetic: floating-point expressions are evaluated in x87 extended
// precision (64-bit significand) in the order written, every conversion to an
// integer truncates toward zero, heater energy is a 64-bit integer. Times and
// temperatures are held in 64 bits so that any step the appliance or a file
// can bring (durations up to 2^32 - 1 ticks) is drawn without overflow.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <string_view>

static_assert(LDBL_MANT_DIG == 64, "the chart simulation needs x87 extended precision long double");

namespace pultara {

constexpr std::int64_t HoldEdgeTicks = 192;
constexpr std::int32_t HoldLevel = 10;

// The longest hold drawn as a square wave: the step editor's longest duration
// (100 hours). Longer holds, which only the appliance or a file can bring, are
// drawn flat at the hold level.
constexpr std::int64_t MaxSquareWaveHoldTicks = 23040000;
// Square-wave edges one drawing draws at most: as many as the editors can ask
// for (27 steps, each the longest hold; the traditional recipe needs fewer).
// A hold that would go beyond it (a 28th long hold, or thousands of pulses
// from the appliance) is drawn flat, so that a drawing stays a few million
// points whatever the records hold.
constexpr std::int64_t MaxHoldEdgesPerDrawing = 27 * (MaxSquareWaveHoldTicks / HoldEdgeTicks);

// Receives the points of one line (a chart series, or a recorder in tests).
class SeriesSink {
public:
    virtual ~SeriesSink() = default;
    // Removes all points.
    virtual void Clear() = 0;
    // Appends a point; the label (often empty) is the point's time label.
    virtual void AddXY(double x, double y, std::string_view label) = 0;
    // Announces that `points` more points follow (a hold's square wave), so
    // that a sink can make room once. A hint: the points are appended anyway.
    virtual void Reserve(std::int64_t points) { (void)points; }
    // Appends the edges of a square wave: for k = 1 .. edges, the points
    // (start + k x period, level before the edge) and (start + k x period,
    // level after it), unlabelled, the level starting at `low` and switching
    // between `low` and `high` at each edge. The same points as that many
    // AddXY calls, which is what it makes unless a sink has a quicker way.
    virtual void AddSquareWave(std::int64_t start, std::int64_t period, std::int64_t edges, std::int32_t low,
                               std::int32_t high);
};

// A sink that only counts the points it is given.
class PointCounter : public SeriesSink {
public:
    std::int64_t Points = 0;
    void Clear() override { Points = 0; }
    void AddXY(double, double, std::string_view) override { ++Points; }
    void AddSquareWave(std::int64_t, std::int64_t, std::int64_t edges, std::int32_t, std::int32_t) override
    {
        if (edges > 0)
            Points += 2 * edges;
    }
};

// The simulation's inputs, the chart cursor and the chart state shared by the
// two recipe charts. One object, owned by the main window; tests make their own.
// (`CurrentChart`, the chart that zoom, show-all and the step circle act on, is
// the window's own TChart pointer, handed to those handlers.)
struct ChartState {
    // Inputs (set by the volume and start-temperature track bars).
    std::int32_t WaterVolume = 200;     // ml, 70..400
    std::int32_t StartTemperature = 22; // deg C, 10..50

    // Cursor.
    std::int64_t ChartTime = 0;          // ticks: start of the next step
    std::int64_t ChartTemperature = 0;   // deg C at ChartTime
    std::int64_t StepEndTime = 0;        // end of the step being added
    std::int64_t StepEndTemperature = 0; // deg C at StepEndTime
    std::int32_t FirstChartPoint = 1;    // 1 until the drawing has a temperature point
    bool CremaSensorActive = false;
    std::int64_t ChartEndTime = 19200; // end of the last drawing (show-all)

    // Square-wave edges the rest of this drawing may still draw (see
    // MaxHoldEdgesPerDrawing).
    std::int64_t HoldEdgesLeft = MaxHoldEdgesPerDrawing;

    // Starts a drawing: ChartTime 0, ChartTemperature StartTemperature,
    // FirstChartPoint 1, the full square-wave allowance.
    void ResetCursor();
};

// Heat capacity of the water: WaterVolume x 4.187 J/K.
long double HeatCapacity(std::int32_t waterVolume);

// Heater power in watts at `percent`: (percent x 320) / 100, truncated.
std::int64_t HeaterWatts(std::int64_t percent);

// Temperature after `duration` ticks at heater `percent` (0 = off, cooling at
// 16 W) from `temperature`.
std::int64_t SimulateTemperature(const ChartState &state, std::int64_t percent, std::int64_t temperature,
                                 std::int64_t duration);

// "<minutes>m <seconds>sec" of a tick count: 9344 -> "2m 26sec".
std::string TimeLabel(std::int64_t ticks);

// Adds one step to the two series and moves the cursor; returns the number of
// points added to the temperature series (0..3). `duration` is the step's
// 32-bit StepValue taken unsigned (0..2^32-1). Holds longer than the step
// editor's limit, or beyond the drawing's square-wave allowance, are drawn
// flat at the hold level (two power points) instead of as a square wave.
int AddStepToChart(ChartState &state, SeriesSink &powerSeries, SeriesSink &temperatureSeries, std::int64_t stepCode,
                   std::int64_t power, std::int64_t duration, bool withLabel);

} // namespace pultara
