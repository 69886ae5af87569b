// Every event of the window reaches the handler that the design names, and
// no other event is handled.
#include "program_fixture.h"

#include <QTabBar>
#include <QTest>

namespace {

// Records which handlers of the running window are called. The observer is set after Start, so the
// handlers that the start itself brings about are not recorded.
class BindingTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Start();
        pultara::app::SetHandlerObserver([this](const char *name) { seen.emplace_back(name); });
    }
    // Runs `trigger` and returns the handlers it reached.
    std::vector<std::string> Reached(const std::function<void()> &trigger)
    {
        // Drops what earlier triggers recorded, so the result belongs to this trigger alone. It is
        // read as soon as the trigger returns: a handler that runs later from the event loop is
        // not in it.
        seen.clear();
        trigger();
        return seen;
    }
    // The handler that `trigger` reached first; what that handler brings
    // about itself (the step editor's own text changes) follows it.
    std::string FirstReached(const std::function<void()> &trigger)
    {
        const std::vector<std::string> reached = Reached(trigger);
        // The placeholder keeps front() from being called on an empty vector, and makes a failed
        // comparison say that nothing was reached.
        return reached.empty() ? std::string("<none>") : reached.front();
    }
    // Handler names in the order of the calls; a handler called twice appears twice.
    std::vector<std::string> seen;
};

using Handlers = std::vector<std::string>;

} // namespace

TEST_F(BindingTest, ButtonsReachTheirHandlers)
{
    struct Row {
        const char *control;
        const char *handler;
    };
    // Controls are looked up by object name at run time, so renaming one compiles but fails the
    // test here. Some handlers serve two controls, such as SpeedButton2 and RunRecipeButton, and
    // both must stay bound.
    const Row rows[] = {
        {"ConnectButton", "ConnectButtonClick"},
        {"LanguageButton", "LanguageButtonClick"},
        {"SaveTraditionalRecipeButton", "SaveTraditionalRecipeButtonClick"},
        {"ReadTraditionalRecipeButton", "ReadTraditionalRecipeButtonClick"},
        {"ResetTraditionalRecipeButton", "ResetTraditionalRecipeButtonClick"},
        {"SpeedButton2", "RunRecipeButtonClick"},
        {"RunRecipeButton", "RunRecipeButtonClick"},
        {"SpeedButton1", "StopRecipeButtonClick"},
        {"StopRecipeButton", "StopRecipeButtonClick"},
        {"SpeedButton25", "PlusScaleButtonClick"},
        {"PlusScaleButton", "PlusScaleButtonClick"},
        {"SpeedButton24", "MinusScaleButtonClick"},
        {"MinusScaleButton", "MinusScaleButtonClick"},
        {"SpeedButton20", "AllScaleButtonClick"},
        {"AllScaleButton", "AllScaleButtonClick"},
        {"SaveCustomRecipeButton", "SaveCustomRecipeButtonClick"},
        {"ReadCustomRecipeButton", "ReadCustomRecipeButtonClick"},
        {"ResetCustomRecipeButton", "ResetCustomRecipeButtonClick"},
        {"SaveToFileCustomRecipeButton", "SaveToFileCustomRecipeButtonClick"},
        {"ReadFromFileCustomRecipeButton", "ReadFromFileCustomRecipeButtonClick"},
        {"SpeedButton18", "InsertStepButtonClick"},
        {"SpeedButton19", "DeleteStepButtonClick"},
        {"LiquidButton", "LiquidButtonClick"},
        {"TimeButton", "TimeButtonClick"},
        {"PlusButton", "PlusButtonClick"},
        {"MinusButton", "MinusButtonClick"},
        {"StartButton", "StartButtonClick"},
        {"RESET_CONTROLLERButton1", "RESET_CONTROLLERButton1Click"},
        {"ReadStatusButton", "ReadStatusButtonClick"},
        {"BadDataButton", "BadDataButtonClick"},
        {"btSetValue", "btSetValueClick"},
        {"copyButton1", "copyButton1Click"},
        {"clearButton2", "clearButton2Click"},
        {"Save_ini_file", "Save_ini_fileClick"},
    };
    for (const Row &row : rows) {
        QObject *control = Form1->findChild<QObject *>(QString::fromLatin1(row.control));
        ASSERT_NE(control, nullptr) << row.control;
        const std::string reached = FirstReached([control] {
            if (auto *button = qobject_cast<TButton *>(control))
                button->Click();
            else if (auto *speed = qobject_cast<TSpeedButton *>(control))
                speed->Click();
        });
        EXPECT_EQ(reached, row.handler) << row.control;
    }
}

TEST_F(BindingTest, ChangeEventsReachTheirHandlers)
{
    // Both track bars share one handler, so the second expects the name of the first. Comparing
    // the whole list also proves that the handler runs once and calls no other observed one.
    EXPECT_EQ(Reached([] { Form1->CustomRecipe0TrackBar1->SetPosition(250); }), Handlers{"CustomRecipe0TrackBar1Change"});
    EXPECT_EQ(Reached([] { Form1->CustomRecipe0TrackBar2->SetPosition(30); }), Handlers{"CustomRecipe0TrackBar1Change"});
    // These bars share one handler as well. Moving a bar to its own minimum gives a valid position
    // without knowing its range.
    for (TAdvTrackBar *bar : {Form1->AdvTrackBar2, Form1->AdvTrackBar3, Form1->AdvTrackBar4, Form1->AdvTrackBar6,
                              Form1->AdvTrackBar8, Form1->AdvTrackBar10})
        EXPECT_EQ(Reached([bar] { bar->SetPosition(bar->Min()); }), Handlers{"AdvTrackBar0Change"})
            << bar->objectName().toStdString();
    // The signal is emitted directly because Qt sends activated for a choice made by the user, not
    // for an index set by code.
    EXPECT_EQ(FirstReached([] { emit Form1->OperationComboBox->activated(1); }), "ApplyInputValues");
    EXPECT_EQ(Reached([] { Form1->TimeDropdown->SetText(QStringLiteral("5")); }), Handlers{"CheckInputValues"});
    // Unlike TimeDropdown, this editor has no handler for text changes; the empty list demands
    // that nothing at all is reached.
    EXPECT_EQ(Reached([] { Form1->PauseTimeDropdown->SetText(QStringLiteral("5")); }), Handlers{});
    for (QObject *editor : std::initializer_list<QObject *>{
             Form1->PowerSpinEdit, Form1->TemperatureSpinEdit, Form1->TimeDropdown, Form1->PauseTimeDropdown,
             Form1->SignalTicksSpinEdit, Form1->SignalSeriesSpinEdit, Form1->FoamSensorSpinEdit,
             Form1->ThresholdSpinEdit}) {
        const std::string reached = FirstReached([editor] {
            if (auto *spin = qobject_cast<TSpinEdit *>(editor)) {
                ASSERT_TRUE(spin->OnExit);
                // Spin edits apply their value when they lose the focus, not while it is being
                // typed, so no change handler may be bound.
                EXPECT_FALSE(spin->OnChange);
                spin->OnExit(spin);
            } else if (auto *dropdown = qobject_cast<TAdvCalculatorDropdown *>(editor)) {
                ASSERT_TRUE(dropdown->OnExit);
                dropdown->OnExit(dropdown);
            }
        });
        EXPECT_EQ(reached, "ApplyInputValues") << editor->objectName().toStdString();
    }
}

TEST_F(BindingTest, PagesGridsChartAndTimersReachTheirHandlers)
{
    QTabBar *tabs = Form1->MainPageControl->tabBar();
    // A real mouse click on the tab takes the path of a user: the sheet's show handler comes
    // first, then the page change, which is followed by the handler of the scale button.
    EXPECT_EQ(Reached([&] { QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(5).center()); }),
              (Handlers{"HandControlSheetShow", "MainPageControlChange", "AllScaleButtonClick"}));
    // Setting the page from code runs the hide handler of the page being left but not
    // MainPageControlChange. The next switch, from page 0 to page 2, reaches no handler at all.
    EXPECT_EQ(Reached([] { Form1->MainPageControl->SetActivePageIndex(0); }), Handlers{"HandControlSheetHide"});
    EXPECT_EQ(Reached([] { Form1->MainPageControl->SetActivePageIndex(2); }), Handlers{});

    TAdvStringGrid *traditional = Form1->TraditionRecipeGrid;
    // These two serve as arguments for the grid events below; what the handlers leave in them is
    // not checked.
    bool flag = true;
    TEditorType editor = edNormal;
    EXPECT_EQ(Reached([&] { traditional->OnSelectCell(traditional, 1, 3, flag); }),
              Handlers{"TraditionRecipeGridSelectCell"});
    EXPECT_EQ(Reached([&] { traditional->OnCanEditCell(traditional, 3, 1, flag); }),
              Handlers{"TraditionRecipeGridCanEditCell"});
    EXPECT_EQ(Reached([&] { traditional->OnCellsChanged(traditional, QRect(1, 3, 1, 1)); }),
              Handlers{"TraditionRecipeGridCellsChanged"});
    EXPECT_EQ(Reached([&] { traditional->OnGetEditorType(traditional, 1, 3, editor); }),
              Handlers{"TraditionRecipeGridGetEditorType"});
    EXPECT_EQ(Reached([&] { traditional->OnDragScroll(traditional, 0, 1, dsDown, flag); }),
              Handlers{"TraditionRecipeGridDragScroll"});
    EXPECT_FALSE(traditional->OnClickCell);

    TAdvStringGrid *steps = Form1->CustomRecipe0Grid;
    EXPECT_EQ(Reached([&] { steps->OnClickCell(steps, 0, 1); }), Handlers{"CustomRecipe0GridClickCell"});
    EXPECT_EQ(Reached([&] { steps->OnSelectCell(steps, 1, 0, flag); }), Handlers{"CustomRecipe0GridSelectCell"});
    EXPECT_FALSE(steps->OnCellsChanged);

    // The test fires the chart event alone; the cell selection follows from the chart's handler.
    // Its place after the chart's name shows that a handler is noted before its own effects.
    EXPECT_EQ(Reached([] {
                  Form1->CustomChart->OnClickSeries(Form1->CustomChart, Form1->Recipe_1_Temperature_Series, 0,
                                                    Qt::LeftButton, {}, 10, 10);
              }),
              (Handlers{"CustomChartClickSeries", "CustomRecipe0GridSelectCell"})) // the point's step row
        << "the manual page shows the step rows of custom recipe 0";
    EXPECT_FALSE(Form1->TraditionChart->OnClickSeries);

    // The timer events are called directly, so the test neither waits for an interval nor depends
    // on the timers being enabled.
    EXPECT_EQ(Reached([] { Form1->StateMachineTimer->OnTimer(Form1->StateMachineTimer); }),
              Handlers{"StateMachineTimerTimer"});
    EXPECT_EQ(Reached([] { Form1->CheckStatusTimer->OnTimer(Form1->CheckStatusTimer); }),
              Handlers{"CheckStatusTimerTimer"});
}

TEST_F(BindingTest, NoOtherWindowEventIsHandled)
{
    EXPECT_FALSE(Form1->OnActivate);
    for (TTabSheet *sheet : {Form1->TraditionTabSheet, Form1->CustomTabSheet0, Form1->CustomTabSheet1,
                             Form1->CustomTabSheet2, Form1->CustomTabSheet3}) {
        EXPECT_FALSE(sheet->OnShow) << sheet->objectName().toStdString();
        EXPECT_FALSE(sheet->OnHide) << sheet->objectName().toStdString();
    }
    // Closing comes last, since the checks above need the window as it was started.
    EXPECT_EQ(Reached([] { Form1->close(); }), Handlers{"FormClose"});
}
