// The recipe pages of the main window: the traditional page's grid and track
// bars, the two charts with zoom, show all and the point/row link, the page
// change and the volume and start-temperature track bars.
#include "custom_page_fixture.h"
#include "user_input.h"

#include "../recipes/recipe_test_support.h"

#include "recipes/recipe_records.h"

#include <QApplication>
#include <QLocale>
#include <QTabBar>
#include <QTest>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using pultara::SettingsField;

// The main window as the program creates it (OnCreate included), without the
// other two windows, so no connection attempt runs.
class RecipesPageTest : public CustomPageTest {
protected:
    // Adds to the base's step a check that the window is shown, since the tests below click into
    // it and use its focus.
    void CreateMainWindow()
    {
        CustomPageTest::CreateMainWindow();
        ASSERT_TRUE(Form1->isVisible());
    }

    // Column 1 holds the values. The rows for durations are 3, 5 and 7; the other six each have a
    // track bar.
    static std::array<std::string, 9> GridTexts()
    {
        std::array<std::string, 9> texts;
        for (int row = 0; row < 9; ++row)
            texts[row] = Form1->TraditionRecipeGrid->Cells(1, row).toStdString();
        return texts;
    }

    // The number in a bar's name is its grid row plus two: AdvTrackBar2 belongs to row 0 and
    // AdvTrackBar10 to row 8. The numbers left out, 5, 7 and 9, fall on the duration rows.
    static std::array<int, 6> BarPositions()
    {
        return {Form1->AdvTrackBar2->Position(), Form1->AdvTrackBar3->Position(), Form1->AdvTrackBar4->Position(),
                Form1->AdvTrackBar6->Position(), Form1->AdvTrackBar8->Position(), Form1->AdvTrackBar10->Position()};
    }

    // Reads the record itself, not the grid. Durations come back in ticks, 64 to the second.
    static std::uint32_t Field(SettingsField field)
    {
        return pultara::GetSettingsField(Form1->Records.SettingsBlock, field);
    }

    // The series must have at least one point, or index -1 is asked for.
    static double LastX(const TLineSeries *series) { return series->XValue(series->Count() - 1); }

    // Copies the points with their labels, so the drawing before a step can be compared with the
    // one after it, or with a drawing made into a RecordingSeries.
    static std::vector<pultara::Point> PointsOf(const TLineSeries *series)
    {
        std::vector<pultara::Point> points;
        for (int i = 0; i < series->Count(); ++i)
            points.push_back({series->XValue(i), series->YValue(i), series->Label(i).toStdString()});
        return points;
    }

};

TEST_F(RecipesPageTest, TraditionalPageAtStartInTheUsersDecimalSeparator)
{
    struct Case {
        QLocale locale;
        const char *point;
    };
    for (const Case &c : {Case{QLocale::c(), "."}, Case{QLocale(QLocale::German, QLocale::Germany), ","}}) {
        SCOPED_TRACE(c.point);
        // Set before the window is created, because the grid's texts are formatted during the
        // start.
        QLocale::setDefault(c.locale);
        CreateMainWindow();
        const std::string p = c.point;
        // The durations are ticks divided by 64 and shown with two decimals: 5760 gives 90.00, 69
        // gives 1.08 and 128 gives 2.00.
        EXPECT_EQ(GridTexts(), (std::array<std::string, 9>{"100", "30", "94", "90" + p + "00", "70", "1" + p + "08",
                                                           "4", "2" + p + "00", "45"}));
        EXPECT_EQ(BarPositions(), (std::array<int, 6>{100, 30, 94, 70, 4, 45}));
        // The bars were moved while the window was set up. The guard flag must be down again, and
        // filling the controls must not count as a change by the user.
        EXPECT_FALSE(Form1->TraditionalEditor->UpdatingControls);
        EXPECT_FALSE(Form1->Records.TraditionalModified);
        pultara::app::EndProgram();
    }
}

TEST_F(RecipesPageTest, DefaultTraditionalChartDrawnAndShownWholeAtStart)
{
    CreateMainWindow();
    EXPECT_EQ(Form1->CurrentChart, Form1->TraditionChart);
    // 22740 ticks at 64 a second are 355.3 seconds, which the label below shows as 5m 55sec.
    EXPECT_EQ(LastX(Form1->Tradition_Recipe_Power_Series), 22740);
    EXPECT_EQ(Form1->Tradition_Recipe_Power_Series->Label(Form1->Tradition_Recipe_Power_Series->Count() - 1),
              QStringLiteral("5m 55sec"));
    EXPECT_EQ(LastX(Form1->Tradition_Recipe_Temperature_Series), 22740);
    EXPECT_EQ(Form1->Chart.ChartEndTime, 22740);
    EXPECT_EQ(Form1->TraditionChart->BottomAxis().Minimum(), 0);
    // Showing the whole chart leaves 640 ticks, ten seconds, free behind the end: 22740 + 640 =
    // 23380.
    EXPECT_EQ(Form1->TraditionChart->BottomAxis().Maximum(), 23380);
    EXPECT_EQ(Form1->TraditionChart->LeftAxis().Minimum(), 0);
    EXPECT_EQ(Form1->TraditionChart->LeftAxis().Maximum(), 110);
    // The custom chart is not drawn on the traditional page.
    EXPECT_EQ(Form1->CustomChart->BottomAxis().Maximum(), 25000);
    for (TChart *chart : {Form1->TraditionChart, Form1->CustomChart}) {
        EXPECT_EQ(chart->Hint(), QStringLiteral("Используйте кнопки мыши для навигации по графику"));
        EXPECT_EQ(chart->LeftAxis().Title(), QStringLiteral("Температура, град С, / Мощность, %"));
    }
}

TEST_F(RecipesPageTest, OnlyTheDurationRowsAreSelectedAndEdited)
{
    CreateMainWindow();
    TAdvStringGrid *grid = Form1->TraditionRecipeGrid;
    // Starts on a duration row, so the refusal of row 0 is tested with a valid selection already
    // in place.
    ASSERT_TRUE(grid->SetRow(3));
    for (int row = 0; row < 9; ++row) {
        const bool duration = row == 3 || row == 5 || row == 7;
        EXPECT_EQ(grid->SetRow(row), duration) << row;
        EXPECT_EQ(grid->EditCell(1, row), duration) << row;
        // An accepted row leaves an editor open, which has to end before the next row is tried.
        // For a refused row there may be no editor; the cast then gives null and nothing is done.
        if (auto *editor = qobject_cast<TAdvCalculatorDropdown *>(grid->InplaceEditor()))
            editor->OnExit(editor); // left unchanged
    }
    // Passed by reference and true at first, so false afterwards can only come from the handler.
    bool canScroll = true;
    grid->OnDragScroll(grid, 0, 1, dsDown, canScroll);
    EXPECT_FALSE(canScroll);
}

TEST_F(RecipesPageTest, EditingADurationStoresItAndRedrawsWithoutMarkingModified)
{
    struct Case {
        int row;
        QString text;
        SettingsField field;
        std::uint32_t ticks;
        double chartEnd; // 22740 moved by the change
    };
    // Seconds times 64, with the fraction cut off and not rounded: 120.5 gives 7712, and 1.09
    // gives 69.76 and so 69, the value already stored, which leaves the chart end alone. The pause
    // counts once for each of the four pulses: from 128 to 192 ticks adds 4 * 64, and an empty
    // cell, read as 0, takes away 4 * 128.
    const Case cases[] = {
        {3, QStringLiteral("120.5"), SettingsField::CookingTime, 7712, 22740 + (7712 - 5760)},
        {5, QStringLiteral("1.09"), SettingsField::PulseDuration, 69, 22740},
        {7, QStringLiteral("3"), SettingsField::PulsePause, 192, 22740 + 4 * 64},
        {7, QStringLiteral(""), SettingsField::PulsePause, 0, 22740 - 4 * 128},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A new window for each case, so the expected chart ends can all be counted from the
        // default 22740.
        CreateMainWindow();
        EditDurationCell(c.row, c.text);
        EXPECT_EQ(Field(c.field), c.ticks);
        EXPECT_EQ(Form1->TraditionRecipeGrid->Cells(1, c.row), c.text) << "the grid keeps the entry as typed";
        EXPECT_EQ(LastX(Form1->Tradition_Recipe_Power_Series), c.chartEnd);
        EXPECT_FALSE(Form1->Records.TraditionalModified);
        EXPECT_EQ(Count("TraditionRecipeGridCellsChanged"), 1);
        EXPECT_TRUE(boxes.boxes.empty());
        pultara::app::EndProgram();
    }
}

TEST_F(RecipesPageTest, ADurationInTheUsersDecimalSeparator)
{
    // The default locale is changed before the window is made, and the comma in "120,5" is then
    // read as the decimal separator: 120.5 * 64 = 7712.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CreateMainWindow();
    EditDurationCell(3, QStringLiteral("120,5"));
    EXPECT_EQ(Field(SettingsField::CookingTime), 7712u);
}

// "Step 3. Time for preparing" edited by the user's own keys: a click on its
// value, F2, the text selected and 110 typed, Return. The value is taken and
// stored, the editor ends once and the grid has the focus back (no Qt
// warning of an editor committed or closed twice).
TEST_F(RecipesPageTest, TheUserEditsADurationByClickKeysAndReturn)
{
    CreateMainWindow();
    // Key events go to the focus widget, and there is one only while the window is active.
    QApplication::setActiveWindow(Form1);
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    TAdvStringGrid *grid = Form1->TraditionRecipeGrid;
    ASSERT_TRUE(grid->isVisible());
    // visualRect gives viewport coordinates, so the click goes to the viewport and not to the grid
    // around it.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(3, 1)).center());
    auto *editor = qobject_cast<TAdvCalculatorDropdown *>(grid->InplaceEditor());
    ASSERT_NE(editor, nullptr) << "the click opens the calculator editor";
    // The focus reaches the editor through the event loop, so the test waits up to a second for it
    // before it sends keys.
    ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == editor->Editor(); }, 1000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    // Selects the old text, so the digits replace the value and are not added to it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("110"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Lets queued events run, such as the deferred removal of the editor. The `editor` pointer
    // must not be used from here on.
    PumpFor(50);
    EXPECT_EQ(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(grid->Cells(1, 3), QStringLiteral("110"));
    EXPECT_EQ(Field(SettingsField::CookingTime), 110u * 64);
    // A second count here would mean that the value was taken twice, for instance on Return and
    // again when the focus left the editor.
    EXPECT_EQ(Count("TraditionRecipeGridCellsChanged"), 1);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(RecipesPageTest, AnUnreadableDurationReachesTheExceptionDisplayAndStoresNothingAfterIt)
{
    CreateMainWindow();
    // A copy of the whole record, so a change to another field would be noticed as well.
    const pultara::SettingsBytes before = Form1->Records.SettingsBlock;
    const auto powerPoints = PointsOf(Form1->Tradition_Recipe_Power_Series);
    EditDurationCell(5, QStringLiteral("abc"));
    // ASSERT, because the checks that follow index the first box.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].exceptionDisplay);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("'abc' is not a valid floating point value"));
    EXPECT_EQ(Form1->Records.SettingsBlock, before);
    EXPECT_EQ(PointsOf(Form1->Tradition_Recipe_Power_Series), powerPoints) << "no redraw after a failed read";
    EXPECT_FALSE(Form1->Records.TraditionalModified);
}

TEST_F(RecipesPageTest, AUsersTrackBarMoveStoresAllSixBarsAndMarksModified)
{
    CreateMainWindow();
    // Values from the appliance that the bars cannot show as they are.
    pultara::SetSettingsField(Form1->Records.SettingsBlock, SettingsField::Stage2Power, 35);
    pultara::SetSettingsField(Form1->Records.SettingsBlock, SettingsField::CookingTemperature, 100);
    // Moving the bars from the program raises the same change events as a user's move. The checks
    // below show that these events store nothing: the record keeps 35 and 100, while the third bar
    // stops at 99.
    Form1->ShowSettingsOnTrackBars();
    Form1->ShowSettingsInGrid();
    EXPECT_GT(Count("AdvTrackBar0Change"), 0) << "the bars raise their change events";
    EXPECT_EQ(BarPositions(), (std::array<int, 6>{100, 35, 99, 70, 4, 45}));
    EXPECT_EQ(Field(SettingsField::Stage2Power), 35u) << "the program's own move stores nothing";
    EXPECT_EQ(Field(SettingsField::CookingTemperature), 100u);
    EXPECT_FALSE(Form1->Records.TraditionalModified);
    EXPECT_FALSE(Form1->TraditionalEditor->UpdatingControls);

    // The user moves the pulse count bar.
    const double endBefore = LastX(Form1->Tradition_Recipe_Power_Series);
    // Moves the slider as a user would. The handler reads all six bars back, so fields that the
    // user did not touch change too: Stage2Power goes from 35 to 30 and CookingTemperature from
    // 100 to 99.
    Form1->AdvTrackBar8->Slider()->setValue(3);
    EXPECT_EQ(Field(SettingsField::PulseCount), 3u);
    EXPECT_EQ(Field(SettingsField::Stage2Power), 30u);
    EXPECT_EQ(Field(SettingsField::CookingTemperature), 99u);
    EXPECT_EQ(Form1->AdvTrackBar3->Position(), 35) << "the bar keeps its position";
    EXPECT_EQ(GridTexts()[1], "30");
    EXPECT_EQ(GridTexts()[2], "99");
    EXPECT_EQ(GridTexts()[6], "3");
    EXPECT_TRUE(Form1->Records.TraditionalModified);
    EXPECT_NE(LastX(Form1->Tradition_Recipe_Power_Series), endBefore) << "redrawn";
}

TEST_F(RecipesPageTest, PageChangeSelectsRecipeChartAndPanel)
{
    CreateMainWindow();
    // The chart and the sheet are given as pointers to members of the form, so they are looked up
    // in Form1 when the checks run.
    struct Step {
        int tab;
        int selected;
        int current;
        TChart *TForm1::*chart;
        TTabSheet *TForm1::*panelSheet;
    };
    // The order of the rows matters, because two of them show what a page change leaves alone. Tab
    // 5 keeps the recipe chosen by tab 3. Tab 0 sets SelectedRecipe to 4, the traditional one, but
    // CurrentCustomRecipe stays 2 and the panel stays on its sheet.
    const Step steps[] = {
        {1, 0, 0, &TForm1::CustomChart, &TForm1::CustomTabSheet0},
        {3, 2, 2, &TForm1::CustomChart, &TForm1::CustomTabSheet2},
        {5, 2, 2, &TForm1::CustomChart, &TForm1::CustomTabSheet2}, // the manual page keeps both
        {0, 4, 2, &TForm1::TraditionChart, &TForm1::CustomTabSheet2},
        {4, 3, 3, &TForm1::CustomChart, &TForm1::CustomTabSheet3},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.tab);
        // Cleared for each page, so the count of 1 below belongs to this one click.
        handlers.clear();
        ClickTab(s.tab);
        EXPECT_EQ(Form1->SelectedRecipe, s.selected);
        EXPECT_EQ(Form1->CurrentCustomRecipe, s.current);
        EXPECT_EQ(Form1->CurrentChart, Form1->*s.chart);
        // The custom pages share one panel, which moves to the sheet of the page chosen.
        EXPECT_EQ(Form1->CustomPanel->parentWidget(), Form1->*s.panelSheet);
        // Qt hides a widget when its parent changes, so a moved panel has to be shown again.
        // isHidden is asked instead of isVisible, which would also be false while the panel's
        // sheet is not in front.
        EXPECT_FALSE(Form1->CustomPanel->isHidden());
        EXPECT_EQ(Count("AllScaleButtonClick"), 1) << "show all is pressed";
        // The current chart is drawn and shown whole.
        EXPECT_EQ(Form1->CurrentChart->BottomAxis().Minimum(), 0);
        // The same 640 ticks of free space behind the end as on the traditional chart.
        EXPECT_EQ(Form1->CurrentChart->BottomAxis().Maximum(), Form1->Chart.ChartEndTime + 640);
        EXPECT_EQ(Form1->CurrentChart->LeftAxis().Maximum(), 110);
        const TLineSeries *power = Form1->CurrentChart == Form1->CustomChart ? Form1->Recipe_1_Power_Series
                                                                            : Form1->Tradition_Recipe_Power_Series;
        EXPECT_EQ(LastX(power), Form1->Chart.ChartEndTime);
    }
    EXPECT_FALSE(Form1->CustomTabSheet0->isAncestorOf(Form1->CustomPanel));
}

TEST_F(RecipesPageTest, TheFirstCustomPageDrawsMorningAndFillsColumnFive)
{
    CreateMainWindow();
    ClickTab(1);
    // The chart ends at 38806 ticks, about 606 seconds.
    EXPECT_EQ(LastX(Form1->Recipe_1_Power_Series), 38806);
    EXPECT_EQ(Form1->Recipe_1_Temperature_Series->Count(), 13);
    EXPECT_EQ(Form1->CustomChart->BottomAxis().Maximum(), 38806 + 640);
    // Column 5 is written before the rows are rebuilt and is kept whatever
    // the row count.
    std::vector<std::string> column5;
    for (int row = 0; row < 13; ++row)
        column5.push_back(Form1->CustomRecipe0Grid->Cells(5, row).toStdString());
    // The numbers are not simply the row plus one: rows 3 and 4 both name 5, and rows 11 and 12
    // both name 12. The numbers 4 and 13 do not occur, which the point clicks below depend on.
    EXPECT_EQ(column5, (std::vector<std::string>{"1", "2", "3", "5", "5", "6", "7", "8", "9", "10", "11", "12", "12"}));
    EXPECT_EQ(Form1->CustomRecipe0Grid->Cells(5, 13), QString()) << "the end step gets no value";
}

// The custom page with "MORNING" drawn and its 13 step rows.
class MorningPageTest : public RecipesPageTest {
protected:
    void SetUp() override
    {
        RecipesPageTest::SetUp();
        CreateMainWindow();
        ClickTab(1);
        ASSERT_EQ(grid->RowCount(), 13);
        // The page change above has raised handlers too; the tests count from here.
        handlers.clear();
    }
    // Calls the chart's click handler with the point already found. The pixel position is passed
    // as 0, 0, so the tests depend on the index and not on where the point is drawn.
    void ClickPoint(TLineSeries *series, int index)
    {
        Form1->CustomChart->OnClickSeries(Form1->CustomChart, series, index, Qt::LeftButton, {}, 0, 0);
    }
};

TEST_F(MorningPageTest, ClickingATemperaturePointSelectsItsStepRow)
{
    struct Case {
        int point;
        int row; // -1: nothing selected
    };
    // A click on point p selects the first row with p + 1 in column 5. Point 4 finds 5 in row 3,
    // ahead of row 4, and point 5 finds 6 in row 5. Points 3 and 12 would need 4 and 13, which no
    // row has.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {4, 3}, {5, 5}, {11, 11}, {3, -1}, {12, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.point);
        // Row 8 is not the answer to any case, so a selection that did not move can be told from
        // one that did.
        ASSERT_TRUE(grid->SetRow(8));
        // Cleared after SetRow, so only the selection made by the click is counted.
        handlers.clear();
        ClickPoint(Form1->Recipe_1_Temperature_Series, c.point);
        EXPECT_EQ(grid->Row(), c.row < 0 ? 8 : c.row);
        EXPECT_EQ(Count("CustomRecipe0GridSelectCell"), c.row < 0 ? 0 : 1) << "the step editor follows";
        EXPECT_EQ(Count("CustomRecipe0GridClickCell"), 0) << "no cell click";
        if (c.row >= 0) {
            // The row must also be scrolled into view, not just selected.
            EXPECT_TRUE(grid->TopRow() <= c.row && c.row < grid->TopRow() + grid->VisibleRowCount());
        }
    }
    ASSERT_TRUE(grid->SetRow(8));
    ClickPoint(Form1->Recipe_1_Power_Series, 1);
    EXPECT_EQ(grid->Row(), 8) << "power points do nothing";
}

TEST_F(MorningPageTest, ClickingARowScrollsTheChartToItsLastPointAndCirclesIt)
{
    TChart *chart = Form1->CustomChart;
    // A fixed view 25000 wide, so the scrolled range can be given as plain numbers.
    chart->BottomAxis().SetMinMax(0, 25000);
    grid->UserClickCell(1, 3);
    EXPECT_EQ(Count("CustomRecipe0GridClickCell"), 1);
    // Row 3 names point 5, which lies at 37888. The view keeps its width of 25000 and ends 1280
    // ticks, twenty seconds, behind the point: 37888 + 1280 = 39168, and 39168 - 25000 = 14168.
    EXPECT_EQ(chart->BottomAxis().Minimum(), 14168);
    EXPECT_EQ(chart->BottomAxis().Maximum(), 39168);
    EXPECT_EQ(chart->LeftAxis().Minimum(), 0);
    EXPECT_EQ(chart->LeftAxis().Maximum(), 110);
    const auto &shapes = chart->Canvas().Shapes();
    ASSERT_EQ(shapes.size(), 1u);
    // Worked out after the click, because the scroll changes where 37888 falls on the screen. The
    // circle fills a square reaching five pixels to each side of the point.
    const int px = chart->BottomAxis().CalcPosValue(37888);
    const int py = chart->LeftAxis().CalcPosValue(94);
    EXPECT_EQ(shapes[0].x1, px - 5);
    EXPECT_EQ(shapes[0].y1, py - 5);
    EXPECT_EQ(shapes[0].x2, px + 5);
    EXPECT_EQ(shapes[0].y2, py + 5);
    // The next repaint removes it.
    Form1->PlusScaleButton->Click();
    EXPECT_TRUE(chart->Canvas().Shapes().empty());
}

TEST_F(MorningPageTest, ARowThatNamesNoPointDoesNothing)
{
    TChart *chart = Form1->CustomChart;
    const double min = chart->BottomAxis().Minimum(), max = chart->BottomAxis().Maximum();
    // The series has 13 points with indexes 0 to 12, so "13" is the first number beyond the end.
    // The empty text and "x" are no numbers at all, and unlike a bad duration they bring up no
    // exception box.
    for (const char *text : {"-1", "13", "99", "", "x"}) {
        SCOPED_TRACE(text);
        grid->SetCells(5, 2, QString::fromLatin1(text));
        EXPECT_NO_THROW(grid->UserClickCell(1, 2));
        EXPECT_EQ(chart->BottomAxis().Minimum(), min);
        EXPECT_EQ(chart->BottomAxis().Maximum(), max);
        EXPECT_TRUE(chart->Canvas().Shapes().empty());
        EXPECT_TRUE(boxes.boxes.empty());
    }
}

TEST_F(RecipesPageTest, ZoomActsOnTheChartOfThePageShown)
{
    CreateMainWindow();
    Form1->SpeedButton25->Click();
    // Zooming in takes a tenth of the width off each side: 2338 of 23380, which leaves 2338 to
    // 21042.
    EXPECT_EQ(Form1->TraditionChart->BottomAxis().Minimum(), 2338);
    EXPECT_EQ(Form1->TraditionChart->BottomAxis().Maximum(), 21042);
    // Back to the whole chart first. Zooming out from the narrowed view would add a tenth of 18704
    // and not the 2338 expected below.
    Form1->SpeedButton20->Click();
    Form1->SpeedButton24->Click();
    EXPECT_EQ(Form1->TraditionChart->BottomAxis().Minimum(), -2338);
    EXPECT_EQ(Form1->TraditionChart->BottomAxis().Maximum(), 25718);

    ClickTab(1);
    const double traditionalMin = Form1->TraditionChart->BottomAxis().Minimum();
    Form1->PlusScaleButton->Click();
    const double w = 38806 + 640;
    // Compared as doubles with a small tolerance, because 0.1 and 0.9 have no exact binary form.
    EXPECT_DOUBLE_EQ(Form1->CustomChart->BottomAxis().Minimum(), w * 0.1);
    EXPECT_DOUBLE_EQ(Form1->CustomChart->BottomAxis().Maximum(), w * 0.9);
    // The traditional chart keeps the range it had, so the zoom buttons of the custom page leave
    // it alone.
    EXPECT_EQ(Form1->TraditionChart->BottomAxis().Minimum(), traditionalMin);
    Form1->AllScaleButton->Click();
    EXPECT_EQ(Form1->CustomChart->BottomAxis().Minimum(), 0);
    EXPECT_EQ(Form1->CustomChart->BottomAxis().Maximum(), w);
}

TEST_F(RecipesPageTest, VolumeAndStartTemperatureRedrawTheChartShown)
{
    CreateMainWindow();
    // Traditional page: the six bars go into the record, not marked modified.
    pultara::SetSettingsField(Form1->Records.SettingsBlock, SettingsField::Stage2Power, 35);
    // The bar stands at 35 while the record holds 35 as well. The 30 found below therefore shows
    // that the volume bar's handler has read the six bars back into the record.
    Form1->ShowSettingsOnTrackBars();
    Form1->CustomRecipe0TrackBar1->Slider()->setValue(70);
    EXPECT_EQ(Form1->WaterVolume, 70);
    EXPECT_EQ(Form1->StartTemperature, 22);
    EXPECT_EQ(Field(SettingsField::Stage2Power), 30u);
    EXPECT_EQ(GridTexts()[1], "30");
    // Unlike a move of one of the six bars, this way of storing them does not mark the record
    // modified.
    EXPECT_FALSE(Form1->Records.TraditionalModified);
    {
        // What the drawing gives at 70 ml from the record as it stands.
        pultara::ChartState expected;
        expected.WaterVolume = 70;
        pultara::RecordingSeries power, temperature;
        // The expected points come from the same drawing function, run into a recording series.
        // The record is read after the bar has moved, so it already holds the 30 taken from the
        // bars.
        pultara::DrawTraditionalChart(expected, Form1->Records.SettingsBlock, power, temperature);
        EXPECT_EQ(PointsOf(Form1->Tradition_Recipe_Power_Series), power.points);
        EXPECT_EQ(PointsOf(Form1->Tradition_Recipe_Temperature_Series), temperature.points);
    }

    // Custom page: the custom chart follows both bars.
    ClickTab(1);
    // The volume set on the traditional page is still there after the page change.
    EXPECT_EQ(Form1->CustomRecipe0TrackBar1->Position(), 70);
    Form1->CustomRecipe0TrackBar2->Slider()->setValue(40);
    EXPECT_EQ(Form1->StartTemperature, 40);
    {
        pultara::ChartState expected;
        expected.WaterVolume = 70;
        expected.StartTemperature = 40;
        pultara::RecordingSeries power, temperature;
        // Takes what the drawing writes into the step grid, so the real grid is not touched by
        // this second drawing.
        pultara::FakeStepGrid steps;
        pultara::DrawCustomRecipeChart(expected, Form1->Records.RecipeBlock, 0, power, temperature, steps);
        EXPECT_EQ(PointsOf(Form1->Recipe_1_Power_Series), power.points);
        EXPECT_EQ(PointsOf(Form1->Recipe_1_Temperature_Series), temperature.points);
        EXPECT_EQ(temperature.points.front().y, 40);
    }

    // Manual page: only the values change; nothing is redrawn.
    ClickTab(5);
    // Taken after the change to the manual page, so a redraw caused by the page change itself does
    // not count.
    const auto customPoints = PointsOf(Form1->Recipe_1_Power_Series);
    const auto traditionalPoints = PointsOf(Form1->Tradition_Recipe_Power_Series);
    Form1->CustomRecipe0TrackBar1->Slider()->setValue(300);
    EXPECT_EQ(Form1->WaterVolume, 300);
    EXPECT_EQ(PointsOf(Form1->Recipe_1_Power_Series), customPoints);
    EXPECT_EQ(PointsOf(Form1->Tradition_Recipe_Power_Series), traditionalPoints);

    // Back on the traditional page the values are used and shown on the bars.
    ClickTab(0);
    EXPECT_EQ(Form1->CustomRecipe0TrackBar1->Position(), 300);
    // The traditional curve now starts at 40, the start temperature set on the custom page: both
    // charts use one pair of values.
    EXPECT_EQ(Form1->Tradition_Recipe_Temperature_Series->YValue(0), 40);
}

TEST_F(RecipesPageTest, TheTraditionalChartDoesNotDependOnTheCustomRecipeDrawnBefore)
{
    CreateMainWindow();
    // Has to come before the page change, because the custom chart must be drawn at this volume
    // for the flag to be left on.
    Form1->CustomRecipe0TrackBar1->SetPosition(70);
    ClickTab(1); // "MORNING" at 70 ml leaves the crema sensor on
    // Makes sure that the leftover state this test is about is really there; without it the checks
    // below would prove nothing.
    EXPECT_TRUE(Form1->Chart.CremaSensorActive);
    ClickTab(0);
    // The end at 70 ml, against 22740 at the volume the program starts with.
    EXPECT_EQ(LastX(Form1->Tradition_Recipe_Power_Series), 12308);
    // The flag is still on after the traditional chart is drawn, so the end above was reached
    // without the flag being cleared for good.
    EXPECT_TRUE(Form1->Chart.CremaSensorActive);
}

} // namespace
