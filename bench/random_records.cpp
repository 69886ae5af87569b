/*
 * Draws random settings records and recipes, and makes altered copies of a given one. SampleValue
 * picks a fresh value for a field and MutateValue one derived from the present value; both work
 * from the field's width in bytes, and the settings and recipe functions apply them field by field
 * or step by step. A new record begins as StartRecords gives it, so whatever is not drawn keeps
 * its start value. Nothing is kept between calls except the state of the caller's generator, which
 * every draw advances, so adding or removing a draw changes all records that follow from the same
 * seed.
 */
#include "bench/random_records.h"

#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>

namespace pultara::bench {

double Uniform(Rng &rng) { return std::uniform_real_distribution<double>(0, 1)(rng); }
// Both ends are included, and lo must not be above hi; callers that index an array therefore pass
// its size less one.
std::uint64_t UniformInt(Rng &rng, std::uint64_t lo, std::uint64_t hi)
{
    return std::uniform_int_distribution<std::uint64_t>(lo, hi)(rng);
}

namespace {

// The largest value of a field: 255 for one byte, 65535 for two. Four bytes are handled apart
// because shifting a 32-bit 1 by 32 is undefined.
std::uint32_t MaxOf(unsigned bytes) { return bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1; }

// Rounds to the nearest whole number within 0 to max. The bounds are tested before the conversion,
// since a scaled value can lie far beyond 32 bits.
std::uint32_t Clamp(double v, std::uint32_t max)
{
    // Written as a negation so that NaN gives 0 as well.
    if (!(v > 0))
        return 0;
    if (v >= double(max))
        return max;
    return std::uint32_t(std::llround(v));
}

// A value of a field `bytes` wide whose value at start is `start`: the start
// value, small numbers, any size on a log scale, any value, edge values, or
// the start value scaled.
std::uint32_t SampleValue(Rng &rng, unsigned bytes, std::uint32_t start)
{
    const std::uint32_t max = MaxOf(bytes);
    // One draw is compared with rising bounds, so the share of a case is the difference between
    // its bound and the one before: 20% start value, 15% up to 200, 35% log scale, 10% any value,
    // 10% edge values, 10% scaled start value.
    const double r = Uniform(rng);
    if (r < 0.2)
        return start;
    if (r < 0.35)
        return std::uint32_t(UniformInt(rng, 0, std::min<std::uint32_t>(max, 200)));
    // Each order of magnitude is about equally likely: in a two-byte field, half of the draws lie
    // below 256, the square root of 65536. The result is at least 1; zero comes from the other
    // cases.
    if (r < 0.7)
        return Clamp(std::exp(Uniform(rng) * std::log(double(max) + 1.0)), max);
    if (r < 0.8)
        return std::uint32_t(UniformInt(rng, 0, max));
    if (r < 0.9) {
        const std::uint64_t special[] = {0, 1, 2, 3, 64, 128, 256, 1000, 65535, 1000000, MaxEditorStepDuration,
                                         max / 2, max - 1, max};
        // Edge values too large for the field become its maximum: in one byte 256, 1000, 65535 and
        // 1000000 all give 255.
        return std::uint32_t(std::min<std::uint64_t>(special[UniformInt(rng, 0, std::size(special) - 1)], max));
    }
    // A start value of 0 stays 0 here, as scaling cannot move it.
    return Clamp(double(start) * std::exp(std::normal_distribution<double>(0, 2)(rng)), max);
}

std::uint32_t MutateValue(Rng &rng, unsigned bytes, std::uint32_t value, std::uint32_t start)
{
    const std::uint32_t max = MaxOf(bytes);
    const double r = Uniform(rng);
    // The random offset of up to a half makes the rounding random, so that small values can move
    // too: 3 scaled to 3.15 becomes 4 in about 15% of the draws, where plain rounding would keep
    // it at 3.
    if (r < 0.3)
        return Clamp(double(value) * std::exp(std::normal_distribution<double>(0, 0.05)(rng)) + 0.5 - Uniform(rng),
                     max);
    if (r < 0.5)
        return Clamp(double(value) * std::exp(std::normal_distribution<double>(0, 0.5)(rng)), max);
    // A step of 1 to 16 up or down also moves a value away from 0, which the scaling cases hardly
    // do.
    if (r < 0.65) {
        const double step = double(UniformInt(rng, 1, 16));
        return Clamp(double(value) + (Uniform(rng) < 0.5 ? -step : step), max);
    }
    if (r < 0.8)
        return SampleValue(rng, bytes, start);
    // The flipped bit lies within the field's width, so a value that fits the field still fits and
    // needs no Clamp.
    if (r < 0.9)
        return value ^ (1u << UniformInt(rng, 0, 8 * bytes - 1));
    return Clamp(Uniform(rng) < 0.5 ? double(value) * 2 : double(value) / 2, max);
}

// ---------------------------------------------------------------------------
// Settings records: every field.

constexpr SettingsField AllFields[] = {
    SettingsField::CookingTemperature, SettingsField::Stage2Power,   SettingsField::CremaRisePower,
    SettingsField::PulseCount,         SettingsField::CremaSensitivity, SettingsField::Stage1Power,
    SettingsField::DeviceByte,         SettingsField::DeviceFlag,    SettingsField::CupCount,
    SettingsField::PulsePause,         SettingsField::PulseDuration, SettingsField::CookingTime,
};

const char *FieldName(SettingsField f)
{
    switch (f) {
    case SettingsField::CookingTemperature: return "CookingTemperature";
    case SettingsField::Stage2Power: return "Stage2Power";
    case SettingsField::CremaRisePower: return "CremaRisePower";
    case SettingsField::PulseCount: return "PulseCount";
    case SettingsField::CremaSensitivity: return "CremaSensitivity";
    case SettingsField::Stage1Power: return "Stage1Power";
    case SettingsField::DeviceByte: return "DeviceByte";
    case SettingsField::DeviceFlag: return "DeviceFlag";
    case SettingsField::CupCount: return "CupCount";
    case SettingsField::PulsePause: return "PulsePause";
    case SettingsField::PulseDuration: return "PulseDuration";
    case SettingsField::CookingTime: return "CookingTime";
    }
    return "?";
}

} // namespace

Records RandomSettings(Rng &rng)
{
    Records r = StartRecords(RecordKind::Settings);
    // A copy from before the loop, so that the values drawn are based on the start record and not
    // on fields already changed.
    const SettingsBytes start = r.settings;
    for (SettingsField f : AllFields)
        SetSettingsField(r.settings, f,
                         SampleValue(rng, unsigned(LayoutOf(f).size), GetSettingsField(start, f)));
    return r;
}

Records MutateSettings(Rng &rng, const Records &from)
{
    Records r = from;
    const SettingsBytes start = StartSettingsBlock();
    const int changes = int(UniformInt(rng, 1, 3));
    for (int i = 0; i < changes; ++i) {
        // The same field may be picked twice; the second change then builds on the first.
        const SettingsField f = AllFields[UniformInt(rng, 0, std::size(AllFields) - 1)];
        SetSettingsField(r.settings, f,
                         MutateValue(rng, unsigned(LayoutOf(f).size), GetSettingsField(r.settings, f),
                                     GetSettingsField(start, f)));
    }
    return r;
}

std::string DescribeSettings(const Records &r)
{
    std::ostringstream out;
    for (SettingsField f : AllFields)
        out << ' ' << FieldName(f) << '=' << GetSettingsField(r.settings, f);
    return out.str();
}

// ---------------------------------------------------------------------------
// Custom recipe 0: its 28 steps.

namespace {

RecipeStep RandomStep(Rng &rng)
{
    RecipeStep s;
    const double r = Uniform(rng);
    if (r < 0.55) {
        // Half of these codes come from 85 to 100 alone, so with the other half's share about 58%
        // of them fall in that range.
        s.StepCode = std::uint16_t(Uniform(rng) < 0.5 ? UniformInt(rng, 0, 100) : UniformInt(rng, 85, 100));
        s.StepParam = std::uint16_t(Uniform(rng) < 0.9 ? UniformInt(rng, 1, 100) : SampleValue(rng, 2, 100));
    } else if (r < 0.85) {
        s.StepCode = CodePause;
        s.StepParam = std::uint16_t(Uniform(rng) < 0.85 ? 0 : SampleValue(rng, 2, 0));
    } else if (r < 0.9) {
        s.StepCode = CodeSignal;
        s.StepParam = std::uint16_t(UniformInt(rng, 0, 10));
    } else if (r < 0.95) {
        s.StepCode = Uniform(rng) < 0.5 ? CodeCremaOn : CodeCremaOff;
        s.StepParam = std::uint16_t(Uniform(rng) < 0.5 ? 0 : UniformInt(rng, 5, 50));
    } else {
        // Any two-byte code can come out here, CodeEnd included.
        s.StepCode = std::uint16_t(SampleValue(rng, 2, 100));
        s.StepParam = std::uint16_t(SampleValue(rng, 2, 50));
    }
    s.StepValue = SampleValue(rng, 4, 5760);
    return s;
}

} // namespace

Records RandomRecipe(Rng &rng)
{
    Records r = StartRecords(RecordKind::Recipes);
    const int steps = int(UniformInt(rng, 1, RecipeStepSlots));
    // Now and then one or two steps repeated: long holds, swings.
    const int pattern = Uniform(rng) < 0.3 ? int(UniformInt(rng, 1, 2)) : 0;
    const RecipeStep repeated[2] = {RandomStep(rng), RandomStep(rng)};
    for (int slot = 0; slot < RecipeStepSlots; ++slot) {
        // With pattern 1 all steps are the same; with 2 the even slots take the first step and the
        // odd slots the second. Every slot is written, those from `steps` on with the end, so no
        // step of the start recipe remains. A recipe of all 28 steps has no end step.
        const RecipeStep step = pattern ? repeated[slot % pattern] : RandomStep(rng);
        SetRecipeStep(r.recipes, 0, slot, slot < steps ? step : RecipeStep{CodeEnd, 0, 0});
    }
    return r;
}

Records MutateRecipe(Rng &rng, const Records &from)
{
    Records r = from;
    const int changes = int(UniformInt(rng, 1, 3));
    for (int i = 0; i < changes; ++i) {
        // Counted anew for each change, as the one before may have moved the end.
        const int steps = RecipeStepCount(r.recipes, 0);
        // The slot just after the last step can be picked too: with 5 steps, slots 0 to 5. A full
        // recipe has no such slot, hence the limit.
        const int slot = int(UniformInt(rng, 0, std::max(0, std::min(steps, RecipeStepSlots - 1))));
        RecipeStep s = GetRecipeStep(r.recipes, 0, slot);
        const double k = Uniform(rng);
        if (k < 0.45) {
            s.StepValue = MutateValue(rng, 4, s.StepValue, 5760);
        } else if (k < 0.6) {
            s.StepParam = std::uint16_t(MutateValue(rng, 2, s.StepParam, 50));
        } else if (k < 0.7) {
            // The code is varied as a one-byte value although it is stored in two: scaling a code
            // of 300, for instance, gives 255.
            s.StepCode = std::uint16_t(Uniform(rng) < 0.7 ? MutateValue(rng, 1, s.StepCode, 94) : CodePause);
        } else if (k < 0.85) {
            s = RandomStep(rng);
        } else if (k < 0.95) {
            // another step copied here
            s = GetRecipeStep(r.recipes, 0, int(UniformInt(rng, 0, std::max(0, steps - 1))));
        } else {
            // the end moved: one step more or fewer
            if (steps < RecipeStepSlots && Uniform(rng) < 0.5) {
                // The new step takes the slot of the end, which moves one further: with 5 steps,
                // slot 5 gets the step and slot 6 the end. With 27 steps the last slot is filled
                // and no end is written.
                SetRecipeStep(r.recipes, 0, steps, RandomStep(rng));
                if (steps + 1 < RecipeStepSlots)
                    SetRecipeStep(r.recipes, 0, steps + 1, {CodeEnd, 0, 0});
            } else if (steps > 1) {
                // The last step becomes the end. A recipe of one step is left as it is, so this
                // never empties a recipe.
                SetRecipeStep(r.recipes, 0, std::min(steps, RecipeStepSlots) - 1, {CodeEnd, 0, 0});
            }
            // Skips the write below, which would put the step read earlier back into its slot and
            // could undo the move of the end.
            continue;
        }
        SetRecipeStep(r.recipes, 0, slot, s);
    }
    return r;
}

std::string DescribeRecipe(const Records &r)
{
    std::ostringstream out;
    const int steps = RecipeStepCount(r.recipes, 0);
    out << " steps=" << steps;
    // The end step is listed as well where there is one: 5 steps give 6 entries, 28 steps give 28.
    for (int slot = 0; slot < std::min(steps + 1, RecipeStepSlots); ++slot) {
        const RecipeStep s = GetRecipeStep(r.recipes, 0, slot);
        out << " (" << s.StepCode << ',' << s.StepParam << ',' << s.StepValue << ')';
    }
    return out.str();
}


} // namespace pultara::bench
