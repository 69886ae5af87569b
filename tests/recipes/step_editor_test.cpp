// The step editor's rules: the kind a step is shown as, the step each kind
// stores, and heating durations that survive being shown and stored back.
#include "recipes/grid_text.h"
#include "recipes/step_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace pultara {
namespace {

struct KindCase {
    const char *name;
    RecipeStep step;
    std::optional<StepKind> kind;
};

class StepKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(StepKinds, ShownAs) { EXPECT_EQ(KindOfStep(GetParam().step), GetParam().kind); }

INSTANTIATE_TEST_SUITE_P(
    Steps, StepKinds,
    ::testing::Values(KindCase{"heating", {94, 20, 7680}, StepKind::Heating},
                      KindCase{"heating_without_target", {0, 70, 384}, StepKind::Heating},
                      KindCase{"heating_target_100", {100, 5, 0}, StepKind::Heating},
                      KindCase{"power_with_code_above_100", {101, 5, 0}, std::nullopt},
                      KindCase{"signal", {CodeSignal, 4, 4}, StepKind::Signal},
                      KindCase{"pause", {CodePause, 0, 128}, StepKind::Pause},
                      KindCase{"crema_on", {CodeCremaOn, 45, 7}, StepKind::CremaOn},
                      KindCase{"crema_off", {CodeCremaOff, 0, 0}, StepKind::CremaOff},
                      KindCase{"end_step", {CodeEnd, 0, 0}, std::nullopt},
                      KindCase{"target_without_power", {60, 0, 640}, std::nullopt},
                      KindCase{"other_code", {0x73, 0, 0}, std::nullopt}),
    [](const ::testing::TestParamInfo<KindCase> &info) { return std::string(info.param.name); });

TEST(StepFromEditor, EachKindTakesItsOwnControls)
{
    StepEditorValues v;
    v.Temperature = 70000; // beyond 16 bits: the low bits
    v.Power = 50;
    v.Time = 0.78;
    v.PauseTime = 1.99;
    v.SignalSeries = 0;
    v.SignalTicks = -1;
    v.FoamSensor = 50;
    v.Threshold = 45;
    EXPECT_EQ(StepFromEditor(StepKind::Heating, v), (RecipeStep{4464, 50, 50}));
    EXPECT_EQ(StepFromEditor(StepKind::Pause, v), (RecipeStep{CodePause, 0, 127}));
    EXPECT_EQ(StepFromEditor(StepKind::Signal, v), (RecipeStep{CodeSignal, 0, 0xFFFFFFFFu}));
    EXPECT_EQ(StepFromEditor(StepKind::CremaOn, v), (RecipeStep{CodeCremaOn, 45, 50}));
    EXPECT_EQ(StepFromEditor(StepKind::CremaOff, v), (RecipeStep{CodeCremaOff, 0, 0}));
}

// Every heating duration the editor allows is shown with two decimals (ties
// either way) and read back as the same double the text gives; rounding to
// the nearest tick returns the ticks it was shown from.
TEST(HeatingSecondsToTicks, EveryDurationSurvivesShowThenStore)
{
    std::uint32_t failures = 0;
    for (std::uint32_t ticks = 0; ticks <= MaxEditorStepDuration; ++ticks) {
        const std::uint64_t scaled = std::uint64_t(ticks) * 25; // hundredths x 16
        const std::uint64_t down = scaled / 16;
        const std::uint64_t up = (scaled + 15) / 16;
        for (std::uint64_t hundredths : {down, up}) {
            if (hundredths * 16 + 8 < scaled || hundredths * 16 > scaled + 8)
                continue; // not a nearest hundredth
            if (HeatingSecondsToTicks(double(hundredths) / 100.0) != ticks && ++failures < 5)
                ADD_FAILURE() << ticks << " ticks shown as " << FormatHundredths(hundredths, ".");
        }
    }
    EXPECT_EQ(failures, 0u);
}

TEST(HeatingSecondsToTicks, NearestTickWhilePausesTruncate)
{
    EXPECT_EQ(HeatingSecondsToTicks(0.78), 50u); // truncation would give 49
    EXPECT_EQ(HeatingSecondsToTicks(10.0), 640u);
    EXPECT_EQ(HeatingSecondsToTicks(-1.0), 0u);
    EXPECT_EQ(HeatingSecondsToTicks(std::nan("")), 0u);
    EXPECT_EQ(HeatingSecondsToTicks(1e12), 0xFFFFFFFFu);
    EXPECT_EQ(PauseSecondsToTicks(1.0), 64u);
    EXPECT_EQ(PauseSecondsToTicks(1.99), 127u);
    EXPECT_EQ(PauseSecondsToTicks(MaxEditorSeconds), MaxEditorStepDuration);
}

} // namespace
} // namespace pultara
