// The step list of the custom pages: step texts in both languages and both
// decimal separators, the duration rule, the rows built from a record and the
// rows stored back.
#include "recipe_test_support.h"

#include "recipes/grid_text.h"
#include "recipes/step_grid.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pultara {
namespace {

// StepText gives Russian for 1; the tests below get English for 0, 2 and -1 alike.
constexpr int RussianUi = 1;
constexpr int EnglishUi = 0;

// ---------------------------------------------------------------- duration rule

struct DurationCase {
    // In 1/64 seconds. It also forms the test's name, which must be unique, so a value may be
    // listed once only.
    std::uint32_t ticks;
    const char *withComma;
};

class StepDuration : public ::testing::TestWithParam<DurationCase> {};

// The value is rounded to three significant digits and then printed with two decimals: 790 ticks
// are 12.34375 s, which becomes 12.3 and is shown as 12,30. From 1000 on it switches to exponent
// form, so 76800 ticks, 1200 s, give 1,2E03.
TEST_P(StepDuration, ThreeSignificantDigitsThenExponentForm)
{
    const DurationCase &c = GetParam();
    EXPECT_EQ(FormatStepDuration(c.ticks, ","), c.withComma);
    std::string withPoint = c.withComma;
    for (char &ch : withPoint)
        if (ch == ',')
            ch = '.';
    EXPECT_EQ(FormatStepDuration(c.ticks, "."), withPoint);
}

// Rounding comes before the choice of form. 63968 ticks are 999.5 s, a tie that rounds up to 1000
// and so prints as 1E03; 6397 ticks, 99.953 s, gain a digit and become 100,00.
INSTANTIATE_TEST_SUITE_P(
    Examples, StepDuration,
    ::testing::Values(
        // The table of examples.
        DurationCase{1, "0,02"}, DurationCase{8, "0,13"}, DurationCase{50, "0,78"}, DurationCase{69, "1,08"},
        DurationCase{640, "10,00"}, DurationCase{790, "12,30"}, DurationCase{6399, "100,00"},
        DurationCase{7680, "120,00"}, DurationCase{63968, "1E03"}, DurationCase{76800, "1,2E03"},
        // Below 0.1 s one digit, below 1 s two; rounding half up.
        DurationCase{6, "0,09"}, DurationCase{63, "0,98"}, DurationCase{639, "9,98"}, DurationCase{64, "1,00"},
        // Carries: into a new digit and into the exponent form.
        DurationCase{6397, "100,00"}, DurationCase{63999, "1E03"}, DurationCase{639680, "1E04"},
        // Exponent form: digits without trailing zeros, two exponent digits.
        DurationCase{64000, "1E03"}, DurationCase{636800, "9,95E03"}, DurationCase{23040000, "3,6E05"},
        DurationCase{4294967295u, "6,71E07"}),
    [](const ::testing::TestParamInfo<DurationCase> &info) { return "ticks_" + std::to_string(info.param.ticks); });

// ---------------------------------------------------------------- step texts

struct TextCase {
    // Used as a test name, so letters, digits and underscores only, and no repeats.
    const char *name;
    RecipeStep step;
    std::optional<std::string> russian; // none: the row keeps its text
    std::optional<std::string> english;
};

// Texts with a comma as the decimal separator.
const TextCase TextCases[] = {
    {"crema_on_without_sensitivity", {0x71, 0, 7},
     "Датчик пенки включить, после срабатывания перейти на шаг 7",
     "Switch on the crema sensor, after triggering go to step 7"},
    {"crema_on_with_sensitivity_and_no_heating", {0x71, 45, 7},
     "Датчик пенки включить, после срабатывания перейти на шаг 7, чувствительность 45",
     "Switch on the crema sensor, after triggering go to step 7, sensitivity 45"},
    {"crema_on_step_as_signed", {0x71, 0, 0xFFFFFFFFu},
     "Датчик пенки включить, после срабатывания перейти на шаг -1",
     "Switch on the crema sensor, after triggering go to step -1"},
    {"crema_off_whatever_the_power", {0x72, 5, 9}, "Датчик пенки выключить", "Switch off the crema sensor"},
    {"signal", {0x70, 4, 4}, "Включить сигнал - 4 раз по 4", "Enable signal - 4 times in 4"},
    {"pause_whole_seconds", {0x75, 0, 128}, "Пауза 2 сек.", "Pause 2 sec."},
    {"pause_below_a_second", {0x75, 0, 50}, "Пауза 0 сек.", "Pause 0 sec."},
    {"pause_whatever_the_power", {0x75, 3, 100}, "Пауза 1 сек.", "Pause 1 sec."},
    {"heating_target_and_duration", {94, 20, 7680},
     "Нагрев, мощность 20%, до температуры 94 град \u0421 , продолжительность 120,00 сек.",
     "Heating, power 20%, to temperature 94 deg \u0421 , duration 120,00 sec."},
    {"heating_target_only", {50, 50, 0}, "Нагрев, мощность 50%, до температуры 50 град \u0421 .",
     "Heating, power 50%, to temperature 50 deg \u0421 ."},
    {"heating_duration_only", {0, 70, 384}, "Нагрев, мощность 70%, продолжительность 6,00 сек.",
     "Heating, power 70%, duration 6,00 sec."},
    {"heating_code_above_100", {150, 30, 0}, "Нагрев, мощность 30%, до температуры 150 град \u0421 .",
     "Heating, power 30%, to temperature 150 deg \u0421 ."},
    {"heating_exponent_duration", {90, 100, 76800},
     "Нагрев, мощность 100%, до температуры 90 град \u0421 , продолжительность 1,2E03 сек.",
     "Heating, power 100%, to temperature 90 deg \u0421 , duration 1,2E03 sec."},
    {"no_power_no_text", {60, 0, 640}, std::nullopt, std::nullopt},
    {"end_step_no_text", {CodeEnd, 0, 0}, std::nullopt, std::nullopt},
};

// Instantiated tests run under the suite name EdgeCases/StepTexts, so the plain TEST that also
// uses StepTexts does not clash with this fixture.
class StepTexts : public ::testing::TestWithParam<TextCase> {};

// The same text with a point as the separator (a comma between two digits).
std::optional<std::string> WithPoint(std::optional<std::string> text)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Only a comma with a digit on both sides is a decimal separator; the one in "step 7,
    // sensitivity 45" has a blank after it and stays. The loop skips the first and last character
    // so that both neighbours exist, and no text stays no text.
    if (text)
        for (std::size_t at = 1; at + 1 < text->size(); ++at)
            if ((*text)[at] == ',' && digit((*text)[at - 1]) && digit((*text)[at + 1]))
                (*text)[at] = '.';
    return text;
}

TEST_P(StepTexts, BothLanguagesBothSeparators)
{
    const TextCase &c = GetParam();
    // Both sides are optionals, so a case without a text demands that StepText returns none, not
    // an empty string.
    EXPECT_EQ(StepText(c.step, RussianUi, ","), c.russian);
    EXPECT_EQ(StepText(c.step, RussianUi, "."), WithPoint(c.russian));
    for (int language : {0, 2, -1}) {
        EXPECT_EQ(StepText(c.step, language, ","), c.english) << language;
        EXPECT_EQ(StepText(c.step, language, "."), WithPoint(c.english)) << language;
    }
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, StepTexts, ::testing::ValuesIn(TextCases),
                         [](const ::testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });

TEST(StepTexts, TheLetterAfterTheDegreesIsTheCyrillicEs)
{
    for (int language : {RussianUi, EnglishUi}) {
        // The step must have power, or StepText returns none and there is nothing to dereference.
        // A duration of 0 puts the blank and full stop right after the letter, which both searches
        // rely on.
        const std::string text = *StepText({94, 20, 0}, language, ",");
        EXPECT_NE(text.find("\xD0\xA1 ."), std::string::npos) << text; // U+0421 in UTF-8
        EXPECT_EQ(text.find("C ."), std::string::npos) << text;
    }
}

// ---------------------------------------------------------------- rows from the record

RecipeBytes BlockWithSteps(int recipe, const std::vector<RecipeStep> &steps)
{
    // The defaults are loaded first and stay in the slots after the given steps, so a caller that
    // wants a short recipe has to pass the CodeEnd step itself.
    RecipeBytes block{};
    LoadDefaultCustomRecipes(block);
    for (std::size_t i = 0; i < steps.size(); ++i)
        SetRecipeStep(block, recipe, int(i), steps[i]);
    return block;
}

std::vector<std::string> Column(const FakeStepGrid &grid, int column)
{
    std::vector<std::string> texts;
    for (int row = 0; row < grid.RowCount(); ++row)
        texts.push_back(grid.CellText(column, row));
    return texts;
}

TEST(StepRows, RowsUpToTheEndStepNumberedWithReadOnlyTexts)
{
    const RecipeBytes block = BlockWithSteps(2, {{0x75, 0, 128}, {0x70, 4, 4}, {60, 0, 640}, {CodeEnd, 0, 0}});
    FakeStepGrid grid;
    // The third step, a target without power, has no text of its own, so this text must survive
    // the rebuild.
    grid.cells[{StepGridTextColumn, 2}] = "old text";
    grid.cells[{StepGridPointColumn, 1}] = "7";
    EXPECT_EQ(ShowStepRows(grid, block, 2, {EnglishUi, "."}), 3);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"Pause 2 sec.", "Enable signal - 4 times in 4", "old text"}));
    // Codes are shown in decimal: 0x75 is 117 and 0x70 is 112.
    EXPECT_EQ(Column(grid, 2), (std::vector<std::string>{"117", "112", "60"}));
    EXPECT_EQ(Column(grid, 3), (std::vector<std::string>{"0", "4", "0"}));
    EXPECT_EQ(Column(grid, 4), (std::vector<std::string>{"128", "4", "640"}));
    EXPECT_EQ(grid.CellText(StepGridPointColumn, 1), "7") << "column 5 is the chart's";
    // The inner parentheses below keep the comma in the braces from splitting the macro's
    // argument.
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE((grid.readOnly[{StepGridTextColumn, row}])) << row;
}

TEST(StepRows, EmptyRecipeGivesNoRows)
{
    const RecipeBytes block = BlockWithSteps(0, {{CodeEnd, 0, 0}});
    FakeStepGrid grid;
    // Nine rows from before, so that a count of 0 shows the grid was cut.
    grid.rowCount = 9;
    EXPECT_EQ(ShowStepRows(grid, block, 0, {RussianUi, ","}), 0);
    EXPECT_EQ(grid.RowCount(), 0);
}

TEST(StepRows, ValuesOfTwoToTheThirtyFirstAndMoreShowAsNegativeAndStoreBackAsTheSameBits)
{
    RecipeBytes block = BlockWithSteps(1, {{0x71, 0, 0x80000000u}, {CodeEnd, 0, 0}});
    FakeStepGrid grid;
    ShowStepRows(grid, block, 1, {EnglishUi, "."});
    // The cell holds the value as a signed 32-bit number: 0x80000000 is -2^31. Reading it back
    // gives the same bits, while the positive text 2147483648 would be refused.
    EXPECT_EQ(grid.CellText(StepGridValueColumn, 0), "-2147483648");
    StoreGridToRecipe(grid, block, 1);
    EXPECT_EQ(GetRecipeStep(block, 1, 0).StepValue, 0x80000000u);
}

// A recipe of 28 steps without an end step: all 28 rows; after one is
// deleted the 27 rows and the end step fill the 28 slots.
TEST(StepRows, TwentyEightStepsWithoutAnEndStep)
{
    std::vector<RecipeStep> steps;
    // Each step differs from the others in code and value, so one stored in the wrong slot is
    // noticed; the last code is 40 + 27 = 67.
    for (int i = 0; i < RecipeStepSlots; ++i)
        steps.push_back({std::uint16_t(40 + i), 10, std::uint32_t(64 * i)});
    RecipeBytes block = BlockWithSteps(3, steps);
    FakeStepGrid grid;
    EXPECT_EQ(ShowStepRows(grid, block, 3, {RussianUi, ","}), 28);
    EXPECT_EQ(grid.CellText(StepGridNumberColumn, 27), "28");
    EXPECT_EQ(grid.CellText(StepGridCodeColumn, 27), "67");

    // Row r now holds the former step r + 1, and the remaining 27 rows leave exactly one slot for
    // the end step.
    grid.RemoveRow(0);
    StoreGridToRecipe(grid, block, 3);
    for (int slot = 0; slot < 27; ++slot)
        EXPECT_EQ(GetRecipeStep(block, 3, slot), steps[std::size_t(slot + 1)]) << slot;
    EXPECT_EQ(GetRecipeStep(block, 3, 27), (RecipeStep{CodeEnd, 0, 0}));
    EXPECT_EQ(RecipeStepCount(block, 3), 27);
}

// ---------------------------------------------------------------- rows stored back

TEST(StoreGridToRecipe, ThirtyRowsAreStoredAsTwentySevenAndTheEndStep)
{
    RecipeBytes block{};
    LoadDefaultCustomRecipes(block);
    FakeStepGrid grid;
    std::vector<std::array<std::string, 3>> rows;
    // Row i carries i as its code, so a slot shows which row it came from. Rows 27 to 29 are
    // dropped without an error, because the last of the 28 slots is kept for the end step.
    for (int i = 0; i < 30; ++i)
        rows.push_back({std::to_string(i), "50", std::to_string(i * 10)});
    grid.SetSteps(rows);
    StoreGridToRecipe(grid, block, 0);
    for (int slot = 0; slot < 27; ++slot)
        EXPECT_EQ(GetRecipeStep(block, 0, slot), (RecipeStep{std::uint16_t(slot), 50, std::uint32_t(slot * 10)}));
    EXPECT_EQ(GetRecipeStep(block, 0, 27), (RecipeStep{CodeEnd, 0, 0}));
    // The rebuild that follows shows 27 rows.
    EXPECT_EQ(ShowStepRows(grid, block, 0, {RussianUi, ","}), 27);
}

TEST(StoreGridToRecipe, AShortRecipeOverALongOneLeavesTheOldTailBehindItsEndStep)
{
    std::vector<RecipeStep> longRecipe;
    for (int i = 0; i < 12; ++i)
        longRecipe.push_back({std::uint16_t(i + 1), 20, 640});
    longRecipe.push_back({CodeEnd, 0, 0});
    RecipeBytes block = BlockWithSteps(1, longRecipe);
    const RecipeBytes before = block;
    FakeStepGrid grid;
    // Five rows go to slots 0 to 4 and the end step to slot 5; slots 6 and up are not written. A
    // reader of the record therefore has to stop at the first end step.
    grid.SetSteps({{"90", "100", "0"}, {"112", "1", "2"}, {"117", "0", "64"}, {"113", "5", "3"}, {"114", "0", "0"}});
    StoreGridToRecipe(grid, block, 1);
    EXPECT_EQ(GetRecipeStep(block, 1, 0), (RecipeStep{90, 100, 0}));
    EXPECT_EQ(GetRecipeStep(block, 1, 4), (RecipeStep{CodeCremaOff, 0, 0}));
    EXPECT_EQ(GetRecipeStep(block, 1, 5), (RecipeStep{CodeEnd, 0, 0}));
    for (int slot = 6; slot < RecipeStepSlots; ++slot)
        EXPECT_EQ(GetRecipeStep(block, 1, slot), GetRecipeStep(before, 1, slot)) << slot;
    EXPECT_EQ(GetRecipeStep(block, 1, 12), (RecipeStep{CodeEnd, 0, 0})) << "the old end step stays behind";
    // A store reaches only the step slots of its own recipe: its name and the steps of the other
    // three stay the same.
    EXPECT_EQ(RecipeNameBytes(block, 1), RecipeNameBytes(before, 1));
    for (int other : {0, 2, 3})
        for (int slot = 0; slot < RecipeStepSlots; ++slot)
            EXPECT_EQ(GetRecipeStep(block, other, slot), GetRecipeStep(before, other, slot));
    FakeStepGrid shown;
    EXPECT_EQ(ShowStepRows(shown, block, 1, {EnglishUi, "."}), 5) << "the tail never shows";
}

TEST(StoreGridToRecipe, FieldsKeepTheirLowBitsAndCellsReadAsTheGridReadsIntegers)
{
    RecipeBytes block{};
    FakeStepGrid grid;
    // Cells are read as signed integers and then cut to the field: 70000 - 65536 = 4464, -1
    // becomes 65535 in 16 bits and 4294967295 in 32, and 65536 becomes 0. Blanks around a number
    // are ignored, and an empty cell or a lone minus reads as 0.
    grid.SetSteps({{"70000", "-1", "-1"}, {" 12 ", "", "-"}, {"+5", "65536", "2147483647"}});
    StoreGridToRecipe(grid, block, 2);
    EXPECT_EQ(GetRecipeStep(block, 2, 0), (RecipeStep{4464, 65535, 4294967295u}));
    EXPECT_EQ(GetRecipeStep(block, 2, 1), (RecipeStep{12, 0, 0}));
    EXPECT_EQ(GetRecipeStep(block, 2, 2), (RecipeStep{5, 0, 2147483647u}));
    EXPECT_EQ(GetRecipeStep(block, 2, 3), (RecipeStep{CodeEnd, 0, 0}));
}

TEST(StoreGridToRecipe, NoRowsLeaveOnlyTheEndStepInSlotZero)
{
    RecipeBytes block{};
    LoadDefaultCustomRecipes(block);
    FakeStepGrid grid;
    // The grid has no rows yet, so the end step goes straight into slot 0 and the recipe counts as
    // empty.
    StoreGridToRecipe(grid, block, 0);
    EXPECT_EQ(GetRecipeStep(block, 0, 0), (RecipeStep{CodeEnd, 0, 0}));
    EXPECT_EQ(RecipeStepCount(block, 0), 0);
}

// A cell that is no integer stops the store with the grid's error; the
// record is left exactly as it was, so no recipe is left half replaced.
TEST(StoreGridToRecipe, ACellThatIsNoIntegerChangesNothing)
{
    // 2147483648 is one more than the largest integer a cell may hold; an earlier test stores
    // 2147483647.
    for (const char *bad : {"1.5", "x", "2147483648", "--1", "1 2"}) {
        SCOPED_TRACE(bad);
        RecipeBytes block{};
        LoadDefaultCustomRecipes(block);
        const RecipeBytes before = block;
        FakeStepGrid grid;
        // The bad cell is in the third row, after two good ones, so a store that wrote rows as it
        // read them would already have changed slots 0 and 1.
        grid.SetSteps({{"90", "100", "0"}, {"91", "100", "64"}, {"92", bad, "0"}, {"93", "50", "0"}});
        try {
            StoreGridToRecipe(grid, block, 0);
            // Not FAIL, which would return from the test and skip the remaining texts.
            ADD_FAILURE() << "no error";
        } catch (const GridConversionError &error) {
            EXPECT_STREQ(error.what(), "Cell does not contain integer value");
        }
        EXPECT_EQ(block, before);
    }
}

} // namespace
} // namespace pultara
