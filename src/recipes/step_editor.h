// The rules of the step editor below the step grid: which kind a step is
// shown as, how the editor's values become a step, and how typed values are
// clamped. The window's controls apply them (recipes/window/form_step_editor.cpp).
#pragma once

#include "recipes/recipe_records.h"

#include <cstdint>
#include <optional>

namespace pultara {

// The editor's kinds, in the order of `OperationComboBox`'s items.
enum class StepKind { Heating = 0, Pause = 1, Signal = 2, CremaOn = 3, CremaOff = 4 };

// The longest duration the editor takes, in seconds (100 hours).
constexpr double MaxEditorSeconds = 360000.0;

// The kind a step is shown as: heating when it has a power and a code of 100
// or less; then signal, pause, crema sensor on and off by code; none for any
// other step (the end step, power 0 with a target, other codes), which leaves
// the editor as it is.
std::optional<StepKind> KindOfStep(const RecipeStep &step);

// What the editor's controls hold (each as its control reads it).
struct StepEditorValues {
    int Temperature = 0;
    int Power = 10;
    double Time = 0;      // seconds
    double PauseTime = 0; // seconds
    int SignalSeries = 10;
    int SignalTicks = 30;
    int FoamSensor = 1;
    int Threshold = 0;
};

// Heating seconds as ticks, to the nearest tick, so that a duration shown
// with two decimals is stored back as the ticks it was shown from (50 ticks
// show as 0.78 s and store as 50). Negative values give 0; the result is
// bounded to 32 bits.
std::uint32_t HeatingSecondsToTicks(double seconds);
// Pause seconds as ticks, truncated: the pause is shown in whole seconds.
std::uint32_t PauseSecondsToTicks(double seconds);

// The step that `kind` stores from `values`; integers keep their low 16
// (code, parameter) or 32 (value) bits.
RecipeStep StepFromEditor(StepKind kind, const StepEditorValues &values);

// The clamping table of the editor's check: each returns the replacement,
// or the value itself when it is left as it is.
int CheckPower(int value);          // <= 9 -> 10, >= 101 -> 100
int CheckTemperature(int value);    // < 0 -> 0, 1..39 -> 40, >= 101 -> 100
double CheckDuration(double value); // < 0 -> 0, > 360000 -> 360000
// Sensitivity, signal series and signals per series: < 0 -> 1 (not 0),
// >= 101 -> 100; 0 stays 0.
int CheckCount(int value);

// Temperature and time may not both be zero.
inline bool BreaksZeroRule(int temperature, double time) { return temperature == 0 && time == 0.0; }
// What the zero rule puts in their place.
constexpr int ZeroRuleTemperature = 40;
constexpr double ZeroRuleSeconds = 10.0;

// The step an insert puts in: heating to 80 degrees at 50 % for 10 s.
constexpr RecipeStep InsertedStep{80, 50, 640};

} // namespace pultara
