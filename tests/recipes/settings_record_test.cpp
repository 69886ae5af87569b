/*
 * Checks how a settings record of 28 bytes is turned into nine grid texts and six track bar
 * positions, and how edits to either are stored back. Durations are held in ticks of 1/64 second
 * and cut down to a whole tick when a text is read. The first tests use the conversions alone. The
 * page tests join a record, a fake page and the editor: a moved bar calls the editor at once,
 * which either ignores it while UpdatingControls is set or stores all six bars and draws the
 * chart.
 */
#include "recipes/grid_text.h"
#include "recipes/settings_record.h"

#include <gtest/gtest.h>

#include <map>

namespace pultara {
namespace {

TEST(SettingsBlock, StartBytes)
{
    // Two-byte fields fill bytes 0 to 11 and four-byte durations start at byte 16, low byte first.
    // The last one is 0x1680, or 5760 ticks, which is 90 seconds.
    const SettingsBytes expected = {94, 0, 30, 0, 70, 0, 4, 0, 45, 0, 100, 0, 0, 1, 0, 0,
                                    128, 0, 0, 0, 69, 0, 0, 0, 0x80, 0x16, 0, 0};
    EXPECT_EQ(StartSettingsBlock(), expected);

    // The start sequence writes the nine parameters only.
    SettingsBytes block;
    // 0xEE differs from the start values 0 and 1 of bytes 12 to 15, so a stray write of either
    // would show.
    block.fill(0xEE);
    WriteDefaultTraditionalSettings(block);
    for (int i = 12; i < 16; ++i)
        EXPECT_EQ(block[i], 0xEE) << i;
}

TEST(SettingsBlock, FieldsAreLittleEndianAndCutToTheirWidth)
{
    SettingsBytes block{};
    // CupCount is two bytes wide: 0x12345 keeps 0x2345, and the leading 1 is dropped instead of
    // spilling into byte 16.
    SetSettingsField(block, SettingsField::CupCount, 0x12345);
    EXPECT_EQ(block[14], 0x45);
    EXPECT_EQ(block[15], 0x23);
    EXPECT_EQ(block[16], 0); // the next field is untouched
    SetSettingsField(block, SettingsField::CookingTime, 0xA1B2C3D4);
    EXPECT_EQ(block[24], 0xD4);
    EXPECT_EQ(block[27], 0xA1);
    EXPECT_EQ(GetSettingsField(block, SettingsField::CookingTime), 0xA1B2C3D4u);
    SetSettingsField(block, SettingsField::DeviceFlag, 0x1FF);
    EXPECT_EQ(block[13], 0xFF);
    EXPECT_EQ(block[12], 0);
}

TEST(SettingsGrid, TextsAtStartFollowTheDecimalSeparator)
{
    const auto dot = SettingsToGridTexts(StartSettingsBlock(), ".");
    // Grid rows do not follow the byte order: Stage1Power comes first here but sits in bytes 10
    // and 11. Row 5 shows 69 / 64 = 1.078 as 1.08.
    const std::array<std::string, 9> expectedDot = {"100", "30", "94", "90.00", "70", "1.08", "4", "2.00", "45"};
    EXPECT_EQ(dot, expectedDot);
    const auto comma = SettingsToGridTexts(StartSettingsBlock(), ",");
    EXPECT_EQ(comma[3], "90,00");
    EXPECT_EQ(comma[5], "1,08");
    EXPECT_EQ(comma[7], "2,00");
    // A multi-byte separator (U+066B) works as well.
    EXPECT_EQ(SettingsToGridTexts(StartSettingsBlock(), "\xD9\xAB")[5], "1\xD9\xAB" "08");
}

TEST(SettingsGrid, StartTextsReadBackToTheStartRecord)
{
    for (const std::string sep : {".", ","}) {
        SettingsBytes block = StartSettingsBlock();
        const auto texts = SettingsToGridTexts(block, sep);
        // Starts from zeros, so byte 13, which is 1 in the start record, can show that the read
        // leaves it out.
        SettingsBytes read{};
        ReadSettingsFromGridTexts(read, texts, sep);
        for (int i = 0; i < 28; ++i)
            if (i < 12 || i >= 16) {
                EXPECT_EQ(read[i], block[i]) << "byte " << i << " separator " << sep;
            }
        EXPECT_EQ(read[13], 0); // bytes 12..15 are not the grid's
    }
}

TEST(SettingsGrid, DurationConversionsBothWays)
{
    struct Case {
        SettingsField field;
        int row;
        std::uint32_t ticks;
        const char *shown;
        std::uint32_t readBack;
    };
    // CookingTime shows whole seconds only, so 63 ticks become 0. The pulse rows round to the
    // nearest hundredth, then lose any part of a tick on the way back. The largest value ends in
    // .98, and 0.98 x 64 = 62.72 gives 62 where 63 was stored.
    const Case cases[] = {
        {SettingsField::CookingTime, 3, 5760, "90.00", 5760},
        {SettingsField::CookingTime, 3, 5792, "90.00", 5760}, // 90.5 s: the fraction is dropped
        {SettingsField::CookingTime, 3, 63, "0.00", 0},
        {SettingsField::PulseDuration, 5, 69, "1.08", 69},
        {SettingsField::PulseDuration, 5, 70, "1.09", 69}, // 1.09 x 64 = 69.76
        {SettingsField::PulseDuration, 5, 8, "0.13", 8},   // 0.125 rounds up
        {SettingsField::PulseDuration, 5, 1, "0.02", 1},
        {SettingsField::PulsePause, 7, 128, "2.00", 128},
        {SettingsField::PulsePause, 7, 0, "0.00", 0},
        {SettingsField::PulsePause, 7, 0xFFFFFFFF, "67108863.98", 0xFFFFFFFE},
    };
    for (const auto &c : cases) {
        SettingsBytes block = StartSettingsBlock();
        SetSettingsField(block, c.field, c.ticks);
        auto texts = SettingsToGridTexts(block, ",");
        std::string expected = c.shown;
        expected[expected.find('.')] = ',';
        EXPECT_EQ(texts[c.row], expected) << c.ticks;
        ReadSettingsFromGridTexts(block, texts, ",");
        EXPECT_EQ(GetSettingsField(block, c.field), c.readBack) << c.ticks;
    }
}

TEST(SettingsGrid, TwoDecimalTextsAreReadExactly)
{
    // A shown text reads back as exactly its decimal value: trunc(h / 100 x 64)
    // for h hundredths, with no binary rounding on the way.
    for (std::uint64_t h = 0; h < 200000; ++h) {
        const std::string text = FormatHundredths(h, ",");
        ASSERT_EQ(ReadGridSecondsAsTicks(text, ","), (h * 64) / 100) << text;
    }
    // 2^32 ticks and more keep their low 32 bits.
    EXPECT_EQ(ReadGridSecondsAsTicks("67108864", ","), 0u);
    // 67108864 x 64 is exactly 2^32, which wraps to 0; the extra half second leaves 32 ticks.
    EXPECT_EQ(ReadGridSecondsAsTicks("67108864,5", ","), 32u);
}

TEST(SettingsGrid, UserEntries)
{
    // Blank text counts as 0, a point is taken even when the separator is a comma, and digits may
    // be missing on one side of it. The result is cut, not rounded: 0,01 x 64 = 0.64 gives 0.
    const std::map<std::string, std::uint32_t> accepted = {
        {"", 0},        {"  ", 0},       {"90", 5760},     {"90,5", 5792},   {"90.5", 5792},
        {"+1,5", 96},   {" 2,00 ", 128}, {"1,078125", 69}, {"0,01", 0},      {"1e2", 6400},
        {"1,5E+1", 960}, {"15e-1", 96},  {",5", 32},       {"5,", 320},      {"0000000000000000000000000000000000000000001", 64},
    };
    for (const auto &[text, ticks] : accepted)
        EXPECT_EQ(ReadGridSecondsAsTicks(text, ","), ticks) << text;
    // A negative number, a second separator, an exponent without digits and a blank between digits
    // are refused. The two huge numbers throw too, instead of wrapping as 67108864 does.
    for (const std::string text : {"abc", "-1", "1,2,3", "1e", ",", "1 2", "1e99", "99999999999999999999"})
        EXPECT_THROW(ReadGridSecondsAsTicks(text, ","), GridConversionError) << text;
}

TEST(SettingsGrid, AnUnreadableCellStopsTheReadAtItsRow)
{
    SettingsBytes block = StartSettingsBlock();
    // Only row 5 is bad. Rows are stored one at a time from the top, so rows 0 to 4 reach the
    // record before the throw and the later ones keep their old values; a caller that catches the
    // error holds a mix of both.
    std::array<std::string, 9> texts = {"50", "60", "95", "100,00", "80", "x", "7", "3,00", "20"};
    try {
        ReadSettingsFromGridTexts(block, texts, ",");
        FAIL() << "no error";
    } catch (const GridConversionError &e) {
        EXPECT_STREQ(e.what(), "'x' is not a valid floating point value");
    }
    EXPECT_EQ(GetSettingsField(block, SettingsField::Stage1Power), 50u);
    EXPECT_EQ(GetSettingsField(block, SettingsField::CookingTime), 6400u);
    EXPECT_EQ(GetSettingsField(block, SettingsField::CremaRisePower), 80u);
    EXPECT_EQ(GetSettingsField(block, SettingsField::PulseDuration), 69u); // kept
    EXPECT_EQ(GetSettingsField(block, SettingsField::PulseCount), 4u);     // kept
    EXPECT_EQ(GetSettingsField(block, SettingsField::CremaSensitivity), 45u);
}

TEST(SettingsGrid, OnlyTheDurationRowsAreEditable)
{
    for (int row = 0; row < 9; ++row) {
        const bool duration = row == 3 || row == 5 || row == 7;
        EXPECT_EQ(TraditionalSettingsEditor::CanEditCell(row), duration) << row;
        EXPECT_EQ(TraditionalSettingsEditor::CanSelectCell(row), duration) << row;
        EXPECT_EQ(TraditionalSettingsEditor::UsesCalculatorEditor(row), duration) << row;
    }
    EXPECT_FALSE(TraditionalSettingsEditor::CanDragScroll());
}

// A traditional page whose track bars clamp and raise their change event, as
// the window's do.
class FakeTraditionalPage : public TraditionalPageView {
public:
    // Set by the fixture, since the editor is built after the page; a bar that changes position
    // before then would call through null.
    TraditionalSettingsEditor *editor = nullptr;
    std::string separator = ",";
    std::array<std::string, 9> cells;
    std::array<int, 6> positions{};
    int draws = 0;
    int changeEvents = 0;

    std::string DecimalSeparator() const override { return separator; }
    std::string SettingsGridText(int row) const override { return cells.at(row); }
    void SetSettingsGridText(int row, const std::string &text) override { cells.at(row) = text; }
    // The enumerator's value is the index, whatever the number in its name: AdvTrackBar10 is the
    // last of the six.
    int TrackBarPosition(TraditionalTrackBar bar) const override { return positions[int(bar)]; }
    void SetTrackBarPosition(TraditionalTrackBar bar, int position) override
    {
        const int clamped = ClampToTrackBar(bar, position);
        if (clamped == positions[int(bar)])
            return;
        positions[int(bar)] = clamped;
        ++changeEvents;
        // Runs inside the setter, so the editor is called again while it is still moving bars;
        // that is what UpdatingControls has to hold off.
        editor->AdvTrackBar0Change();
    }
    void DrawTraditionalChart() override { ++draws; }
    // The user drags a bar.
    void UserMoves(TraditionalTrackBar bar, int position) { SetTrackBarPosition(bar, position); }
};

class TraditionalPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        records.SettingsBlock = StartSettingsBlock();
        page.editor = &editor;
    }
    DeviceRecords records;
    FakeTraditionalPage page;
    // Members are built in the order declared, and the editor takes records and page, so it must
    // stay last.
    TraditionalSettingsEditor editor{records, page};
};

TEST_F(TraditionalPage, ShowingOnTheBarsStoresNothingAndSetsNoFlag)
{
    editor.ShowSettingsOnTrackBars();
    EXPECT_EQ(page.positions, (std::array<int, 6>{100, 30, 94, 70, 4, 45}));
    // Each of the six start positions differs from 0, so every bar raises an event, and the checks
    // below show that the editor ignored them.
    EXPECT_EQ(page.changeEvents, 6);
    EXPECT_EQ(page.draws, 0);
    EXPECT_FALSE(records.TraditionalModified);
    EXPECT_FALSE(editor.UpdatingControls);
    EXPECT_EQ(records.SettingsBlock, StartSettingsBlock());
}

TEST_F(TraditionalPage, ValuesOutsideABarAreShownClampedAndKeptInTheRecord)
{
    SetSettingsField(records.SettingsBlock, SettingsField::CookingTemperature, 100);
    SetSettingsField(records.SettingsBlock, SettingsField::PulseCount, 20);
    SetSettingsField(records.SettingsBlock, SettingsField::Stage2Power, 35);
    editor.ShowSettingsOnTrackBars();
    editor.ShowSettingsInGrid();
    EXPECT_EQ(page.positions, (std::array<int, 6>{100, 35, 99, 70, 15, 45}));
    EXPECT_EQ(GetSettingsField(records.SettingsBlock, SettingsField::CookingTemperature), 100u);
    EXPECT_EQ(page.cells[6], "20");

    // Any user move stores all six bars, powers cut down to tens.
    page.UserMoves(TraditionalTrackBar::AdvTrackBar10, 40);
    EXPECT_TRUE(records.TraditionalModified);
    EXPECT_EQ(page.draws, 1);
    // 35 is cut to 30 although the user moved another bar, and the clamped 99 and 15 now replace
    // 100 and 20 in the record.
    EXPECT_EQ(GetSettingsField(records.SettingsBlock, SettingsField::Stage2Power), 30u);
    EXPECT_EQ(page.positions[1], 35); // the bar still shows 35
    EXPECT_EQ(page.cells[1], "30");
    EXPECT_EQ(GetSettingsField(records.SettingsBlock, SettingsField::CookingTemperature), 99u);
    EXPECT_EQ(GetSettingsField(records.SettingsBlock, SettingsField::PulseCount), 15u);
    EXPECT_EQ(GetSettingsField(records.SettingsBlock, SettingsField::CremaSensitivity), 40u);
    EXPECT_EQ(page.cells[8], "40");
}

TEST_F(TraditionalPage, ABarMoveLeavesDurationsAndDeviceBytesAlone)
{
    // The bars start at 0 and one move stores all six, so they must show the record first.
    editor.ShowSettingsOnTrackBars();
    SetSettingsField(records.SettingsBlock, SettingsField::DeviceByte, 7);
    SetSettingsField(records.SettingsBlock, SettingsField::CupCount, 321);
    SetSettingsField(records.SettingsBlock, SettingsField::CookingTime, 1234);
    page.UserMoves(TraditionalTrackBar::AdvTrackBar2, 57);
    EXPECT_EQ(GetSettingsField(records.SettingsBlock, SettingsField::Stage1Power), 50u);
    EXPECT_EQ(GetSettingsField(records.SettingsBlock, SettingsField::DeviceByte), 7u);
    EXPECT_EQ(GetSettingsField(records.SettingsBlock, SettingsField::CupCount), 321u);
    EXPECT_EQ(GetSettingsField(records.SettingsBlock, SettingsField::CookingTime), 1234u);
}

TEST_F(TraditionalPage, AGridEditStoresAndRedrawsButSetsNoFlag)
{
    // The change event does not say which cell was edited, so the whole grid is filled before one
    // is altered.
    editor.ShowSettingsInGrid();
    page.cells[5] = "1,09";
    editor.TraditionRecipeGridCellsChanged();
    EXPECT_EQ(GetSettingsField(records.SettingsBlock, SettingsField::PulseDuration), 69u);
    page.cells[3] = "120";
    editor.TraditionRecipeGridCellsChanged();
    EXPECT_EQ(GetSettingsField(records.SettingsBlock, SettingsField::CookingTime), 7680u);
    EXPECT_EQ(page.cells[3], "120"); // the grid keeps the user's text
    EXPECT_EQ(page.draws, 2);
    EXPECT_FALSE(records.TraditionalModified);

    records.TraditionalModified = true;
    page.cells[7] = "3";
    editor.TraditionRecipeGridCellsChanged();
    EXPECT_TRUE(records.TraditionalModified);
}

TEST_F(TraditionalPage, ChangeEventsAreSilentWhileTheProgramMovesTheBars)
{
    editor.UpdatingControls = true;
    // Written straight into the array, so no event is raised. Each position differs from the start
    // record, so a store would show.
    page.positions = {50, 50, 50, 50, 5, 5};
    editor.AdvTrackBar0Change();
    editor.TraditionRecipeGridCellsChanged();
    EXPECT_EQ(records.SettingsBlock, StartSettingsBlock());
    EXPECT_EQ(page.draws, 0);
    EXPECT_FALSE(records.TraditionalModified);
}

} // namespace
} // namespace pultara
