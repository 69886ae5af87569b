// The step editor on the custom pages, driven as the user drives it: a row
// selected in the step grid, values typed and the control left, an item
// chosen in the kind selector, the insert and delete buttons pressed.
#include "custom_page_fixture.h"

#include "recipes/step_editor.h"
#include "recipes/step_grid.h"

#include <QApplication>
#include <QLineEdit>

namespace {

using pultara::RecipeStep;

const QString ZeroRuleRussian = QStringLiteral("Температура и время не могут одновременно равняться нулю");
const QString ZeroRuleEnglish = QStringLiteral("Temperature and time cannot be zero at the same time");

// MORNING's rows used below: 0 heating (50, 50, 0), 3 heating (94, 20, 7680),
// 4 crema sensor on (0x71, 0, 7), 6 pause (0x75, 0, 128), 12 signal (0x70, 4, 4).
class StepEditorTest : public CustomPageTest {
protected:
    void SetUp() override
    {
        CustomPageTest::SetUp();
        CreateMainWindow();
        QApplication::setActiveWindow(Form1);
    }

    // Shows record 0 on the first custom page, rebuilt from the record.
    void ShowFirstCustomPage()
    {
        if (Form1->MainPageControl->ActivePageIndex() == 1)
            ClickTab(0);
        ClickTab(1);
        Leave();
        handlers.clear();
    }

    void Select(int row) { grid->UserSelectCell(1, row); }

    // Focus goes to a control that has no exit handler of its own.
    static void Leave() { Form1->LanguageButton->setFocus(Qt::TabFocusReason); }

    static void TypeInto(QWidget *control, const QString &text)
    {
        control->setFocus(Qt::MouseFocusReason);
        if (auto *dropdown = qobject_cast<TAdvCalculatorDropdown *>(control)) {
            dropdown->Editor()->selectAll();
            QTest::keyClicks(dropdown->Editor(), text);
        } else {
            auto *spin = qobject_cast<TSpinEdit *>(control);
            ASSERT_NE(spin, nullptr);
            spin->selectAll();
            QTest::keyClicks(spin, text);
        }
    }

    // The user's choice of an item with the arrow keys.
    static void Choose(int item)
    {
        TComboBox *combo = Form1->OperationComboBox;
        combo->setFocus(Qt::MouseFocusReason);
        combo->SetItemIndex(item == 0 ? 1 : item - 1);
        QTest::keyClick(combo, item == 0 ? Qt::Key_Up : Qt::Key_Down);
        ASSERT_EQ(combo->ItemIndex(), item);
    }

    static QString Text(const char *control)
    {
        QWidget *widget = Form1->findChild<QWidget *>(QString::fromLatin1(control));
        if (auto *spin = qobject_cast<TSpinEdit *>(widget))
            return spin->Text();
        if (auto *dropdown = qobject_cast<TAdvCalculatorDropdown *>(widget))
            return dropdown->Text();
        return QStringLiteral("<no control %1>").arg(QString::fromLatin1(control));
    }

    // The one group box shown (null when none).
    static TGroupBox *ShownBox()
    {
        TGroupBox *shown = nullptr;
        for (TGroupBox *box : {Form1->heatGroupBox, Form1->pauseGroupBox, Form1->signalGroupBox,
                               Form1->FoamSensorGroupBox}) {
            if (!box->isHidden()) {
                EXPECT_EQ(shown, nullptr) << "one box at a time";
                shown = box;
            }
        }
        return shown;
    }

    // The step's text as the row must show it.
    static std::string ExpectedText(const RecipeStep &step)
    {
        return pultara::StepText(step, Form1->UiLanguage, ".").value_or("");
    }

    std::vector<QString> BoxTexts() const
    {
        std::vector<QString> texts;
        for (const MessageBoxRequest &box : boxes.boxes)
            texts.push_back(box.text);
        return texts;
    }

    // Shows `step` as step 0 of record 0, selects it, enters and leaves
    // `control` without a change; gives what is stored then.
    RecipeStep StoredAfterLeavingUnchanged(const RecipeStep &step, QWidget *control)
    {
        SetSteps(0, {step});
        ShowFirstCustomPage();
        Select(0);
        control->setFocus(Qt::MouseFocusReason);
        Leave();
        return Step(0, 0);
    }

    // Record 0 with `count` heating steps (target i, power 10, i seconds),
    // then the end step when there is room.
    static void SetHeatingSteps(int count)
    {
        std::vector<RecipeStep> steps;
        for (int i = 0; i < count; ++i)
            steps.push_back({std::uint16_t(i), 10, std::uint32_t(64 * (i + 1))});
        if (count < pultara::RecipeStepSlots)
            steps.push_back({pultara::CodeEnd, 0, 0});
        SetSteps(0, steps);
    }
};

// ---------------------------------------------------------------- the clamping table

struct ClampCase {
    const char *name;
    int row;
    const char *control;
    const char *typed;
    RecipeStep stored;
    const char *shownAfter;
};

class StepEditorClamping : public StepEditorTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(StepEditorClamping, TypedThenLeftStoresTheCheckedValueAndShowsTheStoredStep)
{
    const ClampCase &c = GetParam();
    ShowFirstCustomPage();
    // A heating step with a duration first: the check looks at the heating
    // controls whatever kind is shown, and both at 0 would give the zero box.
    Select(3);
    Select(c.row);
    QWidget *control = Form1->findChild<QWidget *>(QString::fromLatin1(c.control));
    ASSERT_NE(control, nullptr);
    TypeInto(control, QString::fromLatin1(c.typed));
    Leave();
    EXPECT_EQ(Step(0, c.row), c.stored);
    EXPECT_EQ(Text(c.control), QString::fromLatin1(c.shownAfter)) << "the step as stored, through the control";
    EXPECT_EQ(grid->Cells(1, c.row).toStdString(), ExpectedText(c.stored));
    EXPECT_EQ(grid->Cells(pultara::StepGridValueColumn, c.row).toStdString(),
              std::to_string(static_cast<std::int32_t>(c.stored.StepValue)));
    EXPECT_EQ(grid->Row(), c.row);
    EXPECT_TRUE(Form1->Records.CustomModified);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(Step(0, 13), (RecipeStep{pultara::CodeEnd, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Typed, StepEditorClamping,
    ::testing::Values(
        ClampCase{"power_0_becomes_10", 3, "PowerSpinEdit", "0", {94, 10, 7680}, "10"},
        ClampCase{"power_250_becomes_100", 3, "PowerSpinEdit", "250", {94, 100, 7680}, "100"},
        ClampCase{"power_no_number_reads_10", 3, "PowerSpinEdit", "+", {94, 10, 7680}, "10"},
        ClampCase{"temperature_20_becomes_40", 3, "TemperatureSpinEdit", "20", {40, 20, 7680}, "40"},
        ClampCase{"temperature_minus_5_becomes_0", 3, "TemperatureSpinEdit", "-5", {0, 20, 7680}, "0"},
        ClampCase{"temperature_150_becomes_100", 3, "TemperatureSpinEdit", "150", {100, 20, 7680}, "100"},
        ClampCase{"time_0_78_is_50_ticks", 3, "TimeDropdown", "0.78", {94, 20, 50}, "0.78"},
        ClampCase{"time_above_100_hours_replaced_while_typed", 3, "TimeDropdown", "400000", {94, 20, 23040000},
                  "360000.00"},
        ClampCase{"time_negative_becomes_0", 3, "TimeDropdown", "-7", {94, 20, 0}, "0.00"},
        ClampCase{"pause_above_100_hours_replaced_on_leaving", 6, "PauseTimeDropdown", "500000",
                  {0x75, 0, 23040000}, "360000.00"},
        ClampCase{"pause_in_whole_seconds", 6, "PauseTimeDropdown", "1.99", {0x75, 0, 127}, "1.00"},
        ClampCase{"threshold_minus_5_becomes_1", 4, "ThresholdSpinEdit", "-5", {0x71, 1, 7}, "1"},
        ClampCase{"threshold_0_stays_0", 4, "ThresholdSpinEdit", "0", {0x71, 0, 7}, "0"},
        ClampCase{"threshold_250_becomes_100", 4, "ThresholdSpinEdit", "250", {0x71, 100, 7}, "100"},
        ClampCase{"foam_sensor_50_stored_then_shown_29", 4, "FoamSensorSpinEdit", "50", {0x71, 0, 50}, "29"},
        ClampCase{"signal_series_0_stored_then_shown_1", 12, "SignalSeriesSpinEdit", "0", {0x70, 0, 4}, "1"},
        ClampCase{"signal_series_minus_3_becomes_1", 12, "SignalSeriesSpinEdit", "-3", {0x70, 1, 4}, "1"},
        ClampCase{"signal_ticks_150_becomes_100", 12, "SignalTicksSpinEdit", "150", {0x70, 4, 100}, "100"}),
    [](const ::testing::TestParamInfo<ClampCase> &info) { return std::string(info.param.name); });

TEST_F(StepEditorTest, TheHeatingTimeIsCheckedWhileTypedThePauseTimeWhenLeft)
{
    ShowFirstCustomPage();
    Select(3);
    TypeInto(Form1->TimeDropdown, QStringLiteral("400000"));
    EXPECT_EQ(Form1->TimeDropdown->Text(), QStringLiteral("360000.00")) << "before the control is left";
    Leave();
    Select(6);
    TypeInto(Form1->PauseTimeDropdown, QStringLiteral("500000"));
    EXPECT_EQ(Form1->PauseTimeDropdown->Text(), QStringLiteral("500000"));
    Leave();
    EXPECT_EQ(Form1->PauseTimeDropdown->Text(), QStringLiteral("360000.00"));
}

// ---------------------------------------------------------------- the zero rule

TEST_F(StepEditorTest, TemperatureAndTimeBothZeroGiveTheBoxThenFortyDegreesAndTenSeconds)
{
    struct Case {
        int language;
        QString text;
    };
    for (const Case &c : {Case{1, ZeroRuleRussian}, Case{0, ZeroRuleEnglish}}) {
        SCOPED_TRACE(c.language);
        Form1->UiLanguage = c.language;
        ShowFirstCustomPage();
        Select(0); // (50, 50, 0)
        boxes.boxes.clear();
        TypeInto(Form1->TemperatureSpinEdit, QStringLiteral("0"));
        Leave();
        ASSERT_EQ(BoxTexts(), std::vector<QString>{c.text});
        EXPECT_EQ(boxes.boxes[0].type, mtError);
        EXPECT_EQ(Step(0, 0), (RecipeStep{40, 50, 640}));
        EXPECT_EQ(Form1->TemperatureSpinEdit->Text(), QStringLiteral("40"));
        EXPECT_EQ(Form1->TimeDropdown->Text(), QStringLiteral("10.00"));
        pultara::SetRecipeStep(Form1->Records.RecipeBlock, 0, 0, {50, 50, 0});
    }
}

TEST_F(StepEditorTest, LeavingAControlBeforeAnyStepWasLoadedStoresNothingButMarksModified)
{
    ShowFirstCustomPage();
    const pultara::RecipeBytes before = Form1->Records.RecipeBlock;
    Form1->PowerSpinEdit->setFocus(Qt::MouseFocusReason);
    Leave();
    EXPECT_EQ(BoxTexts(), std::vector<QString>{ZeroRuleRussian});
    EXPECT_EQ(Form1->Records.RecipeBlock, before) << "no kind is selected";
    // The editor is loaded with the step of row 0, (50, 50, 0), afterwards.
    EXPECT_EQ(Form1->OperationComboBox->ItemIndex(), 0);
    EXPECT_EQ(Form1->TemperatureSpinEdit->Text(), QStringLiteral("50"));
    EXPECT_EQ(Form1->TimeDropdown->Text(), QStringLiteral("0.00"));
    EXPECT_EQ(grid->Row(), 0);
    EXPECT_TRUE(Form1->Records.CustomModified);
}

// ---------------------------------------------------------------- loading, kinds, ticks

TEST_F(StepEditorTest, SelectingARowShowsItsStepWithoutStoringOrMarking)
{
    ShowFirstCustomPage();
    const pultara::RecipeBytes before = Form1->Records.RecipeBlock;
    struct Case {
        int row;
        int item;
        TGroupBox *box;
        std::vector<std::pair<const char *, const char *>> texts;
    };
    const Case cases[] = {
        {3, 0, Form1->heatGroupBox, {{"PowerSpinEdit", "20"}, {"TemperatureSpinEdit", "94"}, {"TimeDropdown", "120.00"}}},
        {4, 3, Form1->FoamSensorGroupBox, {{"FoamSensorSpinEdit", "7"}, {"ThresholdSpinEdit", "0"}}},
        {6, 1, Form1->pauseGroupBox, {{"PauseTimeDropdown", "2.00"}}},
        {12, 2, Form1->signalGroupBox, {{"SignalSeriesSpinEdit", "4"}, {"SignalTicksSpinEdit", "4"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        Select(c.row);
        EXPECT_EQ(Form1->SelectedStep, c.row);
        EXPECT_EQ(Form1->OperationComboBox->ItemIndex(), c.item);
        EXPECT_EQ(ShownBox(), c.box);
        for (const auto &[control, text] : c.texts)
            EXPECT_EQ(Text(control), QString::fromLatin1(text)) << control;
        EXPECT_FALSE(Form1->StepEditorLoading);
    }
    EXPECT_EQ(Form1->Records.RecipeBlock, before);
    EXPECT_FALSE(Form1->Records.CustomModified);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(StepEditorTest, AHeatingStepWithPowerFiveShowsAndStoresTen)
{
    EXPECT_EQ(StoredAfterLeavingUnchanged({50, 5, 640}, Form1->TimeDropdown), (RecipeStep{50, 10, 640}));
    EXPECT_EQ(Form1->PowerSpinEdit->Text(), QStringLiteral("10"));
}

// A heating duration shown and stored back unchanged keeps its ticks (they
// are rounded to the nearest tick, not truncated); a pause keeps its whole
// seconds.
TEST_F(StepEditorTest, LeavingTheDurationUnchangedKeepsItsTicks)
{
    for (std::uint32_t ticks : {1u, 8u, 50u, 69u, 640u, 790u, 6399u, 63968u, 23039999u, 23040000u})
        EXPECT_EQ(StoredAfterLeavingUnchanged({94, 20, ticks}, Form1->TimeDropdown), (RecipeStep{94, 20, ticks}));
    EXPECT_EQ(StoredAfterLeavingUnchanged({0x75, 0, 100}, Form1->PauseTimeDropdown), (RecipeStep{0x75, 0, 64}));
    EXPECT_EQ(Form1->PauseTimeDropdown->Text(), QStringLiteral("1.00"));
}

// The control itself: every tick count shown reads back to itself, in both
// decimal separators (a sample of the range, its ends and the ties).
TEST_F(StepEditorTest, TheDurationControlGivesBackEveryTickCountItShows)
{
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)}) {
        QLocale::setDefault(locale);
        TAdvCalculatorDropdown dropdown(Form1);
        std::uint32_t failures = 0;
        auto check = [&](std::uint32_t ticks) {
            dropdown.SetValue(ticks / 64.0);
            if (pultara::HeatingSecondsToTicks(dropdown.Value()) != ticks && ++failures < 5)
                ADD_FAILURE() << ticks << " shown as " << dropdown.Text().toStdString();
        };
        for (std::uint32_t ticks = 0; ticks <= 4096; ++ticks)
            check(ticks);
        for (std::uint32_t ticks = 4096; ticks <= pultara::MaxEditorStepDuration; ticks += 997)
            check(ticks);
        check(pultara::MaxEditorStepDuration);
        EXPECT_EQ(failures, 0u);
    }
}

TEST_F(StepEditorTest, ChoosingAnotherKindTurnsTheStepIntoItAtOnce)
{
    ShowFirstCustomPage();
    Select(6); // the pause control now holds 2 s
    Select(3);
    Choose(1);
    EXPECT_EQ(Step(0, 3), (RecipeStep{0x75, 0, 128}));
    EXPECT_EQ(ShownBox(), Form1->pauseGroupBox);
    EXPECT_EQ(grid->Cells(1, 3).toStdString(), "Пауза 2 сек.");
    EXPECT_TRUE(Form1->Records.CustomModified);
    Choose(4);
    EXPECT_EQ(Step(0, 3), (RecipeStep{0x72, 0, 0}));
    EXPECT_EQ(ShownBox(), nullptr);
    EXPECT_EQ(Count("ApplyInputValues"), 2);
}

// ---------------------------------------------------------------- insert and delete

TEST_F(StepEditorTest, InsertAddsTheDefaultStepAtTheSelectedRowUpToTwentySevenRows)
{
    for (int rows : {26, 27, 28}) {
        SCOPED_TRACE(rows);
        SetHeatingSteps(rows);
        Form1->Records.CustomModified = false;
        ShowFirstCustomPage();
        boxes.boxes.clear();
        Select(5);
        const pultara::RecipeBytes before = Form1->Records.RecipeBlock;
        Form1->SpeedButton18->Click();
        if (rows >= 27) {
            EXPECT_EQ(BoxTexts(), std::vector<QString>{QStringLiteral("Количество шагов рецепта может быть не более 27")});
            EXPECT_EQ(boxes.boxes[0].type, mtError);
            EXPECT_EQ(grid->RowCount(), rows);
            EXPECT_EQ(Form1->Records.RecipeBlock, before);
            EXPECT_FALSE(Form1->Records.CustomModified);
            continue;
        }
        EXPECT_TRUE(boxes.boxes.empty());
        EXPECT_EQ(grid->RowCount(), 27);
        EXPECT_EQ(Step(0, 5), pultara::InsertedStep);
        EXPECT_EQ(Step(0, 6), (RecipeStep{5, 10, 384})) << "the selected step moved down";
        EXPECT_EQ(Step(0, 27), (RecipeStep{pultara::CodeEnd, 0, 0}));
        EXPECT_EQ(grid->Cells(1, 5).toStdString(), ExpectedText(pultara::InsertedStep));
        EXPECT_EQ(Column(0).back(), "27");
        EXPECT_EQ(Form1->SelectedStep, 5);
        EXPECT_EQ(Form1->TemperatureSpinEdit->Text(), QStringLiteral("80"));
        EXPECT_EQ(Form1->TimeDropdown->Text(), QStringLiteral("10.00"));
        EXPECT_TRUE(Form1->Records.CustomModified);
    }
    Form1->UiLanguage = 0;
    Form1->SpeedButton18->Click();
    EXPECT_EQ(BoxTexts().back(), QStringLiteral("The number of steps in the recipe can be no more than 27"));
}

TEST_F(StepEditorTest, InsertIntoARecipeWithoutStepsMakesTheDefaultStepItsOnlyStep)
{
    SetSteps(0, {{pultara::CodeEnd, 0, 0}});
    ShowFirstCustomPage();
    Form1->SpeedButton18->Click();
    EXPECT_EQ(grid->RowCount(), 1);
    EXPECT_EQ(Step(0, 0), pultara::InsertedStep);
    EXPECT_EQ(Step(0, 1), (RecipeStep{pultara::CodeEnd, 0, 0}));
    EXPECT_EQ(ShownBox(), Form1->heatGroupBox);
}

TEST_F(StepEditorTest, DeletingTheOnlyStepLeavesARecipeWithoutSteps)
{
    SetSteps(0, {{90, 100, 0}, {pultara::CodeEnd, 0, 0}});
    ShowFirstCustomPage();
    Select(0);
    Form1->SpeedButton19->Click();
    EXPECT_EQ(grid->RowCount(), 0);
    EXPECT_EQ(Step(0, 0), (RecipeStep{pultara::CodeEnd, 0, 0}));
    EXPECT_TRUE(Form1->Records.CustomModified);
    EXPECT_TRUE(boxes.boxes.empty());
}

// After the last row is deleted the selected step stands on the end step:
// the editor keeps showing the deleted step, a further delete removes
// nothing, and an apply stores nothing there.
TEST_F(StepEditorTest, AfterDeletingTheLastRowNothingIsStoredOnTheEndStep)
{
    ShowFirstCustomPage();
    Select(3); // the heating controls hold a duration
    Select(12);
    const RecipeStep eleventh = Step(0, 11);
    Form1->SpeedButton19->Click();
    EXPECT_EQ(grid->RowCount(), 12);
    EXPECT_EQ(Step(0, 12), (RecipeStep{pultara::CodeEnd, 0, 0}));
    EXPECT_EQ(Form1->SelectedStep, 12);
    EXPECT_EQ(ShownBox(), Form1->signalGroupBox) << "the deleted step is still shown";

    Form1->SpeedButton19->Click();
    EXPECT_EQ(grid->RowCount(), 12) << "no row stands at the selected step";

    TypeInto(Form1->SignalSeriesSpinEdit, QStringLiteral("9"));
    Leave();
    EXPECT_EQ(Step(0, 12), (RecipeStep{pultara::CodeEnd, 0, 0}));
    EXPECT_EQ(Step(0, 11), eleventh);
    EXPECT_EQ(pultara::RecipeStepCount(Form1->Records.RecipeBlock, 0), grid->RowCount());
    EXPECT_TRUE(boxes.boxes.empty());
}

// A step selected on a longer recipe and a page change to a shorter one:
// leaving a control stores nothing beyond the rows the grid shows.
TEST_F(StepEditorTest, AStepSelectedBeyondTheRowsOfTheRecipeShownIsNotStored)
{
    ShowFirstCustomPage();
    Select(11);
    ClickTab(4); // COCOA, 5 steps
    const pultara::RecipeBytes before = Form1->Records.RecipeBlock;
    Form1->TimeDropdown->setFocus(Qt::MouseFocusReason);
    Leave();
    EXPECT_EQ(Form1->Records.RecipeBlock, before);
    EXPECT_EQ(grid->RowCount(), 5);
}

// More rows than the record has slots (a file load whose storing failed):
// selecting, applying and deleting there never reach outside the record.
TEST_F(StepEditorTest, RowsBeyondTheRecordsSlotsAreNeverAddressed)
{
    ShowFirstCustomPage();
    grid->SetRowCount(30);
    for (int row = 13; row < 30; ++row) {
        grid->SetCells(pultara::StepGridCodeColumn, row, QStringLiteral("90"));
        grid->SetCells(pultara::StepGridParamColumn, row, QStringLiteral("100"));
        grid->SetCells(pultara::StepGridValueColumn, row, QStringLiteral("64"));
    }
    Select(3);
    Select(29);
    EXPECT_EQ(Form1->SelectedStep, 29);
    EXPECT_EQ(ShownBox(), Form1->heatGroupBox) << "row 3 is still shown";
    const pultara::RecipeBytes before = Form1->Records.RecipeBlock;
    TypeInto(Form1->PowerSpinEdit, QStringLiteral("60"));
    Leave();
    EXPECT_EQ(Form1->Records.RecipeBlock, before);
    Form1->SpeedButton19->Click();
    EXPECT_EQ(grid->RowCount(), 29);
    EXPECT_EQ(Step(0, 26), (RecipeStep{90, 100, 64})) << "the first 27 rows stored";
    EXPECT_EQ(Step(0, 27), (RecipeStep{pultara::CodeEnd, 0, 0}));
    EXPECT_TRUE(boxes.boxes.empty());
}

// A hidden step cell that is no integer (only a recipe file can bring one)
// stops a delete at the store with the grid's error; the record keeps every
// step it had.
TEST_F(StepEditorTest, ABadHiddenCellReachesTheExceptionDisplayAndChangesNoStep)
{
    ShowFirstCustomPage();
    grid->SetCells(pultara::StepGridValueColumn, 8, QStringLiteral("1.5"));
    const pultara::RecipeBytes before = Form1->Records.RecipeBlock;
    Select(2);
    QTest::mouseClick(Form1->SpeedButton19, Qt::LeftButton);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].exceptionDisplay);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Cell does not contain integer value"));
    EXPECT_EQ(Form1->Records.RecipeBlock, before);
}

} // namespace
