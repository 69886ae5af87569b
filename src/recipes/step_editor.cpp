/*
 * Classifies recipe steps for the editor, builds steps from its values and clamps typed input. The
 * two duration conversions share TicksOf for their 32-bit bounds but round differently, to match
 * how each kind is displayed.
 */
#include "recipes/step_editor.h"

#include <cmath>

namespace pultara {

namespace {

// Seconds x 64 as 32 bits, NaN and negatives as 0, huge values saturated.
std::uint32_t TicksOf(double ticks)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also returns 0
    // and never reaches the cast.
    if (!(ticks > 0))
        return 0;
    // Converting a double outside the target's range is undefined in C++, so the bound has to come
    // before the cast.
    if (ticks >= 4294967295.0)
        return 4294967295u;
    return static_cast<std::uint32_t>(ticks);
}

} // namespace

std::optional<StepKind> KindOfStep(const RecipeStep &step)
{
    if (step.StepParam != 0 && step.StepCode <= 100)
        return StepKind::Heating;
    switch (step.StepCode) {
    case CodeSignal:
        return StepKind::Signal;
    case CodePause:
        return StepKind::Pause;
    case CodeCremaOn:
        return StepKind::CremaOn;
    case CodeCremaOff:
        return StepKind::CremaOff;
    default:
        return std::nullopt;
    }
}

std::uint32_t HeatingSecondsToTicks(double seconds)
{
    // Hundredths of a second are 0.64 ticks, so rounding to the nearest tick
    // undoes the two-decimal rounding of the display exactly.
    return TicksOf(std::round(seconds * 64.0));
}

std::uint32_t PauseSecondsToTicks(double seconds)
{
    // 1.99 s is 127.36 ticks and stores as 127.
    return TicksOf(std::trunc(seconds * 64.0));
}

// The meaning of parameter and value depends on the kind: power and ticks for heating, series and
// signal ticks for a signal, threshold and sensor value for crema on.
RecipeStep StepFromEditor(StepKind kind, const StepEditorValues &v)
{
    switch (kind) {
    case StepKind::Heating:
        return {static_cast<std::uint16_t>(v.Temperature), static_cast<std::uint16_t>(v.Power),
                HeatingSecondsToTicks(v.Time)};
    case StepKind::Pause:
        return {CodePause, 0, PauseSecondsToTicks(v.PauseTime)};
    case StepKind::Signal:
        return {CodeSignal, static_cast<std::uint16_t>(v.SignalSeries), static_cast<std::uint32_t>(v.SignalTicks)};
    case StepKind::CremaOn:
        return {CodeCremaOn, static_cast<std::uint16_t>(v.Threshold), static_cast<std::uint32_t>(v.FoamSensor)};
    case StepKind::CremaOff:
        return {CodeCremaOff, 0, 0};
    }
    return {};
}

int CheckPower(int value)
{
    if (value <= 9)
        return 10;
    if (value >= 101)
        return 100;
    return value;
}

int CheckTemperature(int value)
{
    if (value < 0)
        return 0;
    // Zero is kept apart from 1..39 because a heating step with code 0 has no target temperature;
    // StepText leaves that part out.
    if (value >= 1 && value <= 39)
        return 40;
    if (value >= 101)
        return 100;
    return value;
}

double CheckDuration(double value)
{
    if (value < 0)
        return 0;
    if (value > MaxEditorSeconds)
        return MaxEditorSeconds;
    return value;
}

int CheckCount(int value)
{
    if (value < 0)
        return 1;
    if (value >= 101)
        return 100;
    return value;
}

} // namespace pultara
