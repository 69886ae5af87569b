// The main window as laid out, before its OnCreate has run.
#include "program_fixture.h"

#include "platform/chart.h"

#include <QTabBar>

namespace {

// Lies far outside real coordinates. A small negative number would not do as a mark, since the
// table holds real positions such as -1, -2 and -3.
constexpr int Any = -10000; // not checked

// What the design fixes for one control. The name is the key: it must equal the object name,
// because Find looks the control up by it.
struct Row {
    const char *name;
    // Compared with the exact class name from the meta object, so a control of a derived class
    // would not pass as its base class.
    const char *kind;
    // Object name of the direct parent. The coordinates below are relative to that parent, so a
    // control moved to another panel needs both changed.
    const char *parent;
    // Checked as two pairs: x decides for x and y, w decides for w and h. PowerSpinEdit with 71,
    // 8, Any, Any has its place checked but not its size. Putting Any in y or h alone would not
    // skip anything; the value would be compared.
    int x, y, w, h;
    bool visible;
    // An empty string is a real expectation, namely that the control shows no text; only nullptr
    // leaves the text out.
    const char *text; // design text (caption, text or hint), nullptr: not checked
};

// The state before creation, which differs in places from what a user sees: the boxes for pause,
// signal and foam sensor lie over the area of CustomChart. For example, signalGroupBox covers x
// 123 to 469 and y 145 to 185, inside the chart's 16 to 561 and 25 to 262. Rows without a text,
// such as most labels with a name, have their wording covered by the language tests. All
// coordinates are whole pixels inside the parent.
const Row Layout[] = {
    // Strip above the pages.
    {"ConnectButton", "TButton", "Form1", 8, 4, 24, 25, true, ""},
    {"ConnectImage", "TImage", "Form1", 16, 29, 10, 10, true, nullptr},
    {"CustomRecipe0TrackBar2", "TAdvTrackBar", "Form1", 128, 1, 200, 34, true, nullptr},
    {"CustomRecipe0TrackBar1", "TAdvTrackBar", "Form1", 334, 1, 200, 32, true, nullptr},
    {"LanguageButton", "TButton", "Form1", 560, 8, 38, 25, true, "RUS"},
    {"MainPageControl", "TPageControl", "Form1", 1, 46, 605, 548, true, nullptr},
    // Page 0.
    {"TraditionalPanel", "TPanel", "TraditionTabSheet", 0, 0, 593, 517, true, nullptr},
    {"SaveTraditionalRecipeButton", "TSpeedButton", "TraditionalPanel", 11, -2, 29, 29, true, nullptr},
    {"ReadTraditionalRecipeButton", "TSpeedButton", "TraditionalPanel", 40, -2, 29, 29, true, nullptr},
    {"ResetTraditionalRecipeButton", "TSpeedButton", "TraditionalPanel", 69, -2, 29, 29, true, nullptr},
    {"Bevel1", "TBevel", "TraditionalPanel", 107, 4, 11, 15, true, nullptr},
    {"SpeedButton2", "TSpeedButton", "TraditionalPanel", 121, -2, 29, 29, true, nullptr},
    {"SpeedButton1", "TSpeedButton", "TraditionalPanel", 148, -2, 29, 29, true, nullptr},
    {"SpeedButton25", "TSpeedButton", "TraditionalPanel", 487, -1, 29, 29, true, nullptr},
    {"SpeedButton24", "TSpeedButton", "TraditionalPanel", 513, -1, 29, 29, true, nullptr},
    {"SpeedButton20", "TSpeedButton", "TraditionalPanel", 540, -2, 29, 29, true, nullptr},
    {"TraditionChart", "TChart", "TraditionalPanel", 16, 25, 545, 237, true, nullptr},
    {"TraditionRecipeGrid", "TAdvStringGrid", "TraditionalPanel", 16, 303, 397, 180, true, nullptr},
    {"AdvTrackBar2", "TAdvTrackBar", "TraditionalPanel", 419, 303, 134, 18, true, nullptr},
    {"AdvTrackBar3", "TAdvTrackBar", "TraditionalPanel", 419, 323, 134, 18, true, nullptr},
    {"AdvTrackBar4", "TAdvTrackBar", "TraditionalPanel", 419, 343, 134, 18, true, nullptr},
    {"AdvTrackBar6", "TAdvTrackBar", "TraditionalPanel", 419, 383, 134, 18, true, nullptr},
    {"AdvTrackBar8", "TAdvTrackBar", "TraditionalPanel", 419, 423, 134, 18, true, nullptr},
    {"AdvTrackBar10", "TAdvTrackBar", "TraditionalPanel", 419, 461, 134, 18, true, nullptr},
    // CustomPanel.
    {"CustomPanel", "TPanel", "CustomTabSheet0", 0, 0, 593, 517, true, nullptr},
    {"SaveCustomRecipeButton", "TSpeedButton", "CustomPanel", 12, -2, 29, 29, true, nullptr},
    {"ReadCustomRecipeButton", "TSpeedButton", "CustomPanel", 41, -2, 29, 29, true, nullptr},
    {"ResetCustomRecipeButton", "TSpeedButton", "CustomPanel", 70, -3, 29, 29, true, nullptr},
    {"Bevel2", "TBevel", "CustomPanel", 108, 6, 11, 15, true, nullptr},
    {"SaveToFileCustomRecipeButton", "TSpeedButton", "CustomPanel", 115, -3, 29, 29, true, nullptr},
    {"ReadFromFileCustomRecipeButton", "TSpeedButton", "CustomPanel", 144, -3, 29, 29, true, nullptr},
    {"Bevel3", "TBevel", "CustomPanel", 181, 4, 11, 15, true, nullptr},
    {"RunRecipeButton", "TSpeedButton", "CustomPanel", 197, -2, 29, 29, true, nullptr},
    {"StopRecipeButton", "TSpeedButton", "CustomPanel", 224, -2, 29, 29, true, nullptr},
    {"PlusScaleButton", "TSpeedButton", "CustomPanel", 487, -1, 29, 29, true, nullptr},
    {"MinusScaleButton", "TSpeedButton", "CustomPanel", 513, -1, 29, 29, true, nullptr},
    {"AllScaleButton", "TSpeedButton", "CustomPanel", 540, -2, 29, 29, true, nullptr},
    {"CustomChart", "TChart", "CustomPanel", 16, 25, 545, 237, true, nullptr},
    {"SpeedButton18", "TSpeedButton", "CustomPanel", 20, 264, 29, 29, true, "Вставить шаг"},
    {"SpeedButton19", "TSpeedButton", "CustomPanel", 46, 264, 29, 29, true, "Удалить шаг"},
    {"CustomRecipe0Grid", "TAdvStringGrid", "CustomPanel", 20, 290, 545, 130, true, nullptr},
    {"OperationComboBox", "TComboBox", "CustomPanel", 20, 426, 229, 22, true, nullptr},
    {"heatGroupBox", "TGroupBox", "CustomPanel", 20, 454, 545, 40, true, ""},
    {"pauseGroupBox", "TGroupBox", "CustomPanel", 343, 71, 230, 40, true, ""},
    {"signalGroupBox", "TGroupBox", "CustomPanel", 123, 145, 346, 40, true, ""},
    {"FoamSensorGroupBox", "TGroupBox", "CustomPanel", 31, 191, 545, 59, true, ""},
    {"Label5", "TLabel", "heatGroupBox", Any, Any, Any, Any, true, nullptr},
    {"PowerSpinEdit", "TSpinEdit", "heatGroupBox", 71, 8, Any, Any, true, nullptr},
    {"Label4", "TLabel", "heatGroupBox", Any, Any, Any, Any, true, nullptr},
    {"TemperatureSpinEdit", "TSpinEdit", "heatGroupBox", 258, 8, Any, Any, true, nullptr},
    {"Label6", "TLabel", "heatGroupBox", Any, Any, Any, Any, true, nullptr},
    {"TimeDropdown", "TAdvCalculatorDropdown", "heatGroupBox", 463, 8, Any, Any, true, nullptr},
    {"Label9", "TLabel", "pauseGroupBox", Any, Any, Any, Any, true, nullptr},
    {"PauseTimeDropdown", "TAdvCalculatorDropdown", "pauseGroupBox", 148, 8, Any, Any, true, nullptr},
    {"Label7", "TLabel", "signalGroupBox", Any, Any, Any, Any, true, nullptr},
    {"SignalTicksSpinEdit", "TSpinEdit", "signalGroupBox", 124, 9, Any, Any, true, nullptr},
    {"Label8", "TLabel", "signalGroupBox", Any, Any, Any, Any, true, nullptr},
    {"SignalSeriesSpinEdit", "TSpinEdit", "signalGroupBox", 266, 9, Any, Any, true, nullptr},
    {"Label20", "TLabel", "FoamSensorGroupBox", Any, Any, Any, Any, true, nullptr},
    {"FoamSensorSpinEdit", "TSpinEdit", "FoamSensorGroupBox", 215, 8, Any, Any, true, nullptr},
    {"Label22", "TLabel", "FoamSensorGroupBox", Any, Any, Any, Any, true, nullptr},
    {"ThresholdSpinEdit", "TSpinEdit", "FoamSensorGroupBox", 463, 8, Any, Any, true, nullptr},
    {"Label21", "TLabel", "FoamSensorGroupBox", Any, Any, Any, Any, true, nullptr},
    // Page 5.
    {"Panel2", "TPanel", "HandControlSheet", 92, 12, 429, 304, true, nullptr},
    {"Label11", "TLabel", "Panel2", 192, 7, Any, Any, true, "100"},
    {"RecipeNameLabel", "TLabel", "Panel2", 8, 52, 409, 25, true, "RecipeNameLabel"},
    {"Image13", "TImage", "Panel2", 24, 114, 201, 57, true, nullptr},
    {"StartLEDImage", "TImage", "Panel2", 354, 158, 10, 10, true, nullptr},
    {"LiquidButton", "TSpeedButton", "Panel2", 24, 182, 85, 99, true, nullptr},
    {"TimeButton", "TSpeedButton", "Panel2", 120, 190, 80, 81, true, nullptr},
    {"PlusButton", "TSpeedButton", "Panel2", 214, 158, 86, 72, true, nullptr},
    {"MinusButton", "TSpeedButton", "Panel2", 214, 231, 85, 62, true, nullptr},
    {"StartButton", "TSpeedButton", "Panel2", 317, 190, 82, 81, true, nullptr},
    {"GroupBox2", "TGroupBox", "HandControlSheet", 194, 322, 221, 194, true, nullptr},
    {"Label12", "TLabel", "GroupBox2", 16, 32, Any, Any, true, nullptr},
    {"Label2", "TLabel", "GroupBox2", 177, 32, Any, Any, true, "00"},
    {"Label13", "TLabel", "GroupBox2", 16, 51, Any, Any, true, nullptr},
    {"Label15", "TLabel", "GroupBox2", 177, 51, Any, Any, true, "00"},
    {"Label14", "TLabel", "GroupBox2", 16, 70, Any, Any, true, nullptr},
    {"Label16", "TLabel", "GroupBox2", 177, 70, Any, Any, true, "00"},
    {"Label18", "TLabel", "GroupBox2", 16, 89, Any, Any, true, nullptr},
    {"RecipeLabel", "TLabel", "GroupBox2", 177, 89, Any, Any, true, "00"},
    {"Label3", "TLabel", "GroupBox2", 16, 108, Any, Any, true, nullptr},
    {"StepLabel", "TLabel", "GroupBox2", 177, 108, Any, Any, true, "00"},
    {"Label10", "TLabel", "GroupBox2", 16, 127, Any, Any, true, nullptr},
    {"TargetTemperaturaLabel", "TLabel", "GroupBox2", 177, 127, Any, Any, true, "00"},
    {"Label19", "TLabel", "GroupBox2", 16, 146, Any, Any, true, nullptr},
    {"CupsNumberLabel", "TLabel", "GroupBox2", 177, 147, Any, Any, true, "00"},
    {"Label17", "TLabel", "GroupBox2", 16, 165, Any, Any, true, nullptr},
    {"SoftwareVersionLabel", "TLabel", "GroupBox2", 177, 166, Any, Any, true, "00"},
    {"RESET_CONTROLLERButton1", "TButton", "HandControlSheet", 463, 480, 126, 25, true, nullptr},
    // Diagnostic area outside the visible client area.
    {"edCharVal", "TEdit", "Form1", 648, 8, 185, 21, true, "123456"},
    {"btSetValue", "TButton", "Form1", 839, 8, 67, 25, true, "Set value"},
    {"Memo1", "TMemo", "Form1", 648, 35, 209, 131, true, ""},
    {"clearButton2", "TButton", "Form1", 648, 172, 105, 25, true, "Clear"},
    {"copyButton1", "TButton", "Form1", 752, 172, 105, 25, true, "Copy to clipboard"},
    {"lvDevices", "TListView", "Form1", 636, 217, 476, 95, true, nullptr},
    {"lvServices", "TListView", "Form1", 636, 318, 476, 79, true, nullptr},
    {"lvCharacteristics", "TListView", "Form1", 636, 407, 476, 99, true, nullptr},
    {"lvDescriptors", "TListView", "Form1", 636, 512, 476, 114, true, nullptr},
    {"ReadStatusButton", "TButton", "Form1", 730, 632, 85, 25, true, "READ_STATUS"},
    {"BadDataButton", "TButton", "Form1", 821, 632, 85, 25, true, "send bad data"},
    {"Save_ini_file", "TButton", "Form1", 912, 630, 85, 25, true, "save ini file"},
    {"Label1", "TLabel", "Form1", 923, 644, Any, Any, true, "OK"},
    {"GrayImage", "TImage", "Form1", 1019, 207, 10, 10, false, nullptr},
    {"RedImage", "TImage", "Form1", 1035, 207, 10, 10, false, nullptr},
    {"CoffeeLEDImage", "TImage", "Form1", 773, 656, 10, 10, false, nullptr},
    {"WaterLEDImage", "TImage", "Form1", 797, 656, 10, 10, false, nullptr},
    {"MilkLEDImage", "TImage", "Form1", 821, 656, 10, 10, false, nullptr},
    {"TemperatureLEDImage", "TImage", "Form1", 876, 656, 10, 10, false, nullptr},
    {"TimeLEDImage", "TImage", "Form1", 904, 656, 10, 10, false, nullptr},
};

// Finds the one text that counts as the design text of a control. Each cast gives null when the
// class does not match, so the first fitting class decides. For speed buttons this is the hint,
// because that is what the table lists for SpeedButton18 and SpeedButton19.
QString DesignText(QWidget *w)
{
    if (auto *b = qobject_cast<TButton *>(w))
        return b->Caption();
    if (auto *s = qobject_cast<TSpeedButton *>(w))
        return s->Hint();
    if (auto *l = qobject_cast<TLabel *>(w))
        return l->Caption();
    if (auto *e = qobject_cast<TEdit *>(w))
        return e->Text();
    if (auto *m = qobject_cast<TMemo *>(w))
        return m->Text();
    if (auto *g = qobject_cast<TGroupBox *>(w))
        return g->Caption();
    // Differs from an empty string on purpose of the comparison: a table row that expects "" for a
    // class not handled above fails instead of passing by chance. Such a class needs its own
    // branch before its row can carry a text.
    return QStringLiteral("<no text>");
}

// Gives each test a fresh window that has been constructed and nothing more. The tests go through
// this window and not through Form1, so they see the design values and not what the program sets
// later.
class LayoutTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Built after the base SetUp, so whatever that prepares is in place when the constructor
        // runs.
        window = std::make_unique<TForm1>(); // built from its description only
    }
    void TearDown() override
    {
        // The window goes before the base TearDown. Left to the member's own destructor it would
        // live on until the fixture object is destroyed, which is after TearDown.
        window.reset();
        ProgramTest::TearDown();
    }
    QWidget *Find(const char *name) const
    {
        // The search below looks only at descendants, so the window cannot find itself and needs
        // this case. It is used when a row names "Form1".
        if (QString::fromLatin1(name) == QStringLiteral("Form1"))
            return window.get();
        // Searches at every depth, so a control is found on whatever panel it sits; the parent is
        // checked separately. The result is null when no widget has the name, and the caller must
        // test for that.
        return window->findChild<QWidget *>(QString::fromLatin1(name));
    }
    std::unique_ptr<TForm1> window;
};

} // namespace

// Goes through the table row by row. A missing control or parent ends the test at that row, while
// a wrong place, size or text is reported and the loop goes on.
TEST_F(LayoutTest, EveryControlAtItsPlaceWithItsDesignValues)
{
    for (const Row &row : Layout) {
        SCOPED_TRACE(row.name);
        QWidget *w = Find(row.name);
        // Must be an ASSERT, since the lines after it use the pointer.
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->metaObject()->className(), row.kind);
        ASSERT_NE(w->parentWidget(), nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(row.parent));
        // ConnectButton is compared with the point 8, 4; Label5 has Any here and in the width, so
        // neither its place nor its size is looked at.
        if (row.x != Any) {
            EXPECT_EQ(w->pos(), QPoint(row.x, row.y));
        }
        if (row.w != Any) {
            EXPECT_EQ(w->size(), QSize(row.w, row.h));
        }
        // The window is never shown in this test, so isVisible would be false for each control.
        // isHidden tells only whether the control itself was hidden, which also works for controls
        // on pages that are not in front.
        EXPECT_EQ(!w->isHidden(), row.visible);
        if (row.text) {
            // The table holds narrow strings, and two of them are Russian, so they have to be read
            // as UTF-8.
            EXPECT_EQ(DesignText(w), QString::fromUtf8(row.text));
        }
    }
}

TEST_F(LayoutTest, TheWindowItself)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Brevona Pultara 1.2"));
    // Size, minimum and maximum are the same 605 by 594, which is what keeps the user from
    // resizing the window. Changing one of the three means changing all.
    EXPECT_EQ(window->size(), QSize(605, 594));
    EXPECT_EQ(window->minimumSize(), QSize(605, 594));
    EXPECT_EQ(window->maximumSize(), QSize(605, 594));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    // A window of fixed size has no use for this button, so the flag must be absent while minimise
    // and close are present.
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(window->font().family(), QStringLiteral("Tahoma"));
    // The font height is set in pixels. A font given in points would report -1 here.
    EXPECT_EQ(window->font().pixelSize(), 11);
    EXPECT_EQ(window->Position(), TForm::poScreenCenter);
    // The wish to be shown and the state of being shown are two things: the first is already set
    // by the design, the second must still be false.
    EXPECT_TRUE(window->VisibleAtCreation());
    EXPECT_FALSE(window->isVisible()) << "shown only at the end of its creation";
}

TEST_F(LayoutTest, SixPagesWithTheFirstCustomPageActive)
{
    TPageControl *pages = window->MainPageControl;
    const char *const names[] = {"TraditionTabSheet", "CustomTabSheet0", "CustomTabSheet1",
                                 "CustomTabSheet2",   "CustomTabSheet3", "HandControlSheet"};
    // The loop below asks for pages 0 to 5, so the count has to be certain first.
    ASSERT_EQ(pages->PageCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pages->Page(i)->objectName(), QString::fromLatin1(names[i]));
    // Index 1 is CustomTabSheet0, the page that carries CustomPanel in the design.
    EXPECT_EQ(pages->ActivePageIndex(), 1);
    // The other three custom pages hold no widget at any depth at this stage; the controls for
    // custom recipes exist once, on CustomPanel.
    for (TTabSheet *empty : {window->CustomTabSheet1, window->CustomTabSheet2, window->CustomTabSheet3})
        EXPECT_TRUE(empty->findChildren<QWidget *>().isEmpty());
}

TEST_F(LayoutTest, OffScreenControlsLieOutsideTheClientArea)
{
    // The casts give the list one element type; without them the differing pointer types could not
    // form one list.
    for (QWidget *w : {static_cast<QWidget *>(window->edCharVal), static_cast<QWidget *>(window->Memo1),
                       static_cast<QWidget *>(window->lvDevices), static_cast<QWidget *>(window->ReadStatusButton),
                       static_cast<QWidget *>(window->Save_ini_file), static_cast<QWidget *>(window->Label1)}) {
        // One direction is enough: edCharVal at 648, 8 lies to the right of the 605 wide area
        // although its y is inside. All of these controls are direct children of the window, so x
        // and y can be compared with the window's size.
        EXPECT_TRUE(w->x() >= 605 || w->y() >= 594) << w->objectName().toStdString();
        // Otherwise the Tab key could move the focus to a control that nobody can see.
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus) << w->objectName().toStdString();
    }
}

TEST_F(LayoutTest, GridsTrackBarsAndEditors)
{
    TAdvStringGrid *traditional = window->TraditionRecipeGrid;
    EXPECT_EQ(traditional->ColCount(), 2);
    EXPECT_EQ(traditional->RowCount(), 9);
    EXPECT_EQ(traditional->FixedCols(), 1);
    // The columns add up to 350 + 45 = 395 of the grid's 397 pixels, and nine rows of 20 make
    // exactly its height of 180. The content therefore fits without scrolling, which goes with the
    // scroll bar being switched off below.
    EXPECT_EQ(traditional->ColWidths(0), 350);
    EXPECT_EQ(traditional->ColWidths(1), 45);
    EXPECT_EQ(traditional->DefaultRowHeight(), 20);
    EXPECT_TRUE(traditional->FixedFont().bold());
    // Asks the model as the view does, so the bold font is shown to reach the cells of the fixed
    // column. The value column must give no font at all and so keeps the grid's own.
    EXPECT_TRUE(traditional->model()->data(traditional->model()->index(0, 0), Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(traditional->model()->data(traditional->model()->index(0, 1), Qt::FontRole).isValid());
    EXPECT_TRUE(traditional->Editing());
    EXPECT_FALSE(traditional->RowSelect());
    EXPECT_EQ(traditional->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(traditional->FloatFormat(), QStringLiteral("%.2f"));

    TAdvStringGrid *steps = window->CustomRecipe0Grid;
    EXPECT_EQ(steps->ColCount(), 6);
    // The step list starts empty; the rows come from the recipe later.
    EXPECT_EQ(steps->RowCount(), 0);
    EXPECT_EQ(steps->FixedCols(), 1);
    EXPECT_EQ(steps->DefaultRowHeight(), 22);
    // The opposite of the other grid: here a whole step is selected and cells are not edited in
    // place, while the traditional grid is edited cell by cell.
    EXPECT_TRUE(steps->RowSelect());
    EXPECT_FALSE(steps->Editing());
    // Always on, since the list can outgrow its place: at 22 pixels a row, a height of 130 shows
    // fewer than six rows.
    EXPECT_EQ(steps->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    struct Bar {
        TAdvTrackBar *bar;
        int min, max, position;
        bool label;
    };
    // Six of the bars stand beside TraditionRecipeGrid, whose rows are 20 pixels high from y 303.
    // The y of a bar gives its row: AdvTrackBar4 at 343 is (343 - 303) / 20 = row 2, the cooking
    // temperature, with the range 40 to 99. The others stand at rows 0, 1, 4, 6 and, two pixels
    // higher than the row, 8. A changed row height would part the bars from their rows.
    for (const Bar &b : {Bar{window->CustomRecipe0TrackBar2, 10, 50, 22, true},
                         Bar{window->CustomRecipe0TrackBar1, 70, 400, 200, true}, Bar{window->AdvTrackBar2, 10, 100, 100, false},
                         Bar{window->AdvTrackBar3, 10, 100, 100, false}, Bar{window->AdvTrackBar4, 40, 99, 90, false},
                         Bar{window->AdvTrackBar6, 10, 100, 100, false}, Bar{window->AdvTrackBar8, 0, 15, 15, false},
                         Bar{window->AdvTrackBar10, 5, 50, 50, false}}) {
        SCOPED_TRACE(b.bar->objectName().toStdString());
        EXPECT_EQ(b.bar->Min(), b.min);
        EXPECT_EQ(b.bar->Max(), b.max);
        EXPECT_EQ(b.bar->Position(), b.position);
        EXPECT_EQ(b.bar->TrackLabelVisible(), b.label);
        // The page size is checked only for the bars without a label; the two above the pages are
        // left out.
        if (!b.label) {
            EXPECT_EQ(b.bar->PageSize(), 10);
        }
    }

    struct Spin {
        TSpinEdit *spin;
        int min, max, increment;
    };
    // The upper limit 28 of FoamSensorSpinEdit is the same number that Label21 tells the user to
    // enter for ending the recipe, so the two must be changed together. Power moves in steps of 10
    // from 10 to 100.
    for (const Spin &s : {Spin{window->PowerSpinEdit, 10, 100, 10}, Spin{window->TemperatureSpinEdit, 0, 100, 1},
                          Spin{window->SignalTicksSpinEdit, 1, 100, 1}, Spin{window->SignalSeriesSpinEdit, 1, 100, 1},
                          Spin{window->FoamSensorSpinEdit, 1, 28, 1}, Spin{window->ThresholdSpinEdit, 0, 100, 1}}) {
        SCOPED_TRACE(s.spin->objectName().toStdString());
        EXPECT_EQ(s.spin->MinValue(), s.min);
        EXPECT_EQ(s.spin->MaxValue(), s.max);
        EXPECT_EQ(s.spin->Increment(), s.increment);
    }
    EXPECT_EQ(window->TimeDropdown->Precision(), 2);
    EXPECT_EQ(window->OperationComboBox->count(), 5);
    // The five step kinds are already in the box, but -1 means that none is selected.
    EXPECT_EQ(window->OperationComboBox->ItemIndex(), -1);
    EXPECT_TRUE(window->heatGroupBox->font().bold());
    // A child widget takes over its parent's font unless it sets its own. The bold title of the
    // group box must therefore be undone in the editor, or its number would be bold too.
    EXPECT_FALSE(window->PowerSpinEdit->font().bold());
}

TEST_F(LayoutTest, ListViewColumns)
{
    struct Column {
        const char *caption;
        int width;
    };
    // Checks one list view completely. The ASSERT leaves only this function when the number of
    // columns is wrong, so the loop never asks for a column that is not there, and the remaining
    // lists are still checked.
    auto expect = [](TListView *list, std::initializer_list<Column> columns) {
        SCOPED_TRACE(list->objectName().toStdString());
        ASSERT_EQ(list->columnCount(), static_cast<int>(columns.size()));
        int i = 0;
        for (const Column &c : columns) {
            EXPECT_EQ(list->ColumnCaption(i), QString::fromLatin1(c.caption));
            EXPECT_EQ(list->ColumnWidth(i), c.width);
            ++i;
        }
        // The lists are for reading only, and a click marks the whole row.
        EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_TRUE(list->showGrid());
    };
    expect(window->lvDevices, {{"Address", 150}, {"Name", 150}, {"Device type", 150}});
    expect(window->lvServices, {{"UUID", 200}, {"Is short UUID", 80}, {"Handle", 100}});
    // The widths add up to 1210 pixels in a view of 476, so these columns do not fit at once.
    // "Service handle" is 90 wide here but 80 in the descriptor list below, so the two lists
    // cannot share one width.
    expect(window->lvCharacteristics,
           {{"UUID", 200}, {"Is short UUID", 80}, {"Service handle", 90}, {"Handle", 100}, {"Value handle", 100},
            {"Is broadcastable", 80}, {"Is readable", 80}, {"Is writable", 80}, {"Is writable without response", 80},
            {"Is signed writable", 80}, {"Is notifiable", 80}, {"Is indicatable", 80}, {"Has extended properties", 80}});
    expect(window->lvDescriptors, {{"UUID", 200}, {"Is short UUID", 80}, {"Service handle", 80},
                                   {"Characteristic handle", 80}, {"Handle", 100}, {"Type", 100}});
}

TEST_F(LayoutTest, NonVisualComponentsAndPictures)
{
    // Both timers are off after construction, so nothing runs on its own in the window under test.
    EXPECT_FALSE(window->StateMachineTimer->Enabled());
    EXPECT_EQ(window->StateMachineTimer->Interval(), 20);
    EXPECT_FALSE(window->CheckStatusTimer->Enabled());
    EXPECT_EQ(window->CheckStatusTimer->Interval(), 5000);
    EXPECT_EQ(window->SaveDialog1->DefaultExt(), QStringLiteral("csv"));
    // The save dialog has a default extension, but the open dialog has neither extension nor
    // filter, so both must come back empty.
    EXPECT_EQ(window->OpenDialog1->DefaultExt(), QString());
    EXPECT_EQ(window->OpenDialog1->Filter(), QString());
    // Pictures 0 and 1 are read below, so both have to exist.
    ASSERT_EQ(window->ImageList1->Count(), 2);
    EXPECT_EQ(window->ImageList1->Picture(0).size(), QSize(16, 16));
    // The numbers are indexes into ImageList1: picture 0 is the normal one and picture 1 the one
    // under the mouse pointer.
    EXPECT_EQ(window->ConnectButton->ImageIndex(), 0);
    EXPECT_EQ(window->ConnectButton->HotImageIndex(), 1);
    EXPECT_TRUE(window->ConnectButton->ShowHint());

    // Grey sign and blue sign; grey disc and orange disc.
    auto colourAt = [](const QPixmap &p, int x, int y) { return p.toImage().pixelColor(x, y); };
    // One pixel stands for the whole picture, so a redrawn icon must still be coloured at 3, 8.
    const QColor grey = colourAt(window->ImageList1->Picture(0), 3, 8);
    const QColor blue = colourAt(window->ImageList1->Picture(1), 3, 8);
    // Colours are judged by the distance between red and blue, not by exact values. Grey has both
    // nearly equal: 130 and 120 differ by 10 and pass. A blue of 200 with a red of 50 passes the
    // next check, because 200 is more than 150. Slight changes of shade do no harm.
    EXPECT_LT(std::abs(grey.red() - grey.blue()), 20);
    EXPECT_GT(blue.blue(), blue.red() + 100);
    // The point 5, 5 is the middle of the 10 by 10 image, so it hits the disc and not its edge.
    const QColor unlit = colourAt(window->GrayImage->Picture(), 5, 5);
    const QColor lit = colourAt(window->RedImage->Picture(), 5, 5);
    EXPECT_LT(std::abs(unlit.red() - unlit.blue()), 20);
    // Orange has much red and little blue. Green is not looked at.
    EXPECT_GT(lit.red(), lit.blue() + 100);

    ASSERT_EQ(window->TraditionChart->SeriesCount(), 2);
    // The series are reached through the window's members but checked by name, so a member bound
    // to the other series of the chart would be noticed.
    EXPECT_EQ(window->Tradition_Recipe_Power_Series->Name(), QStringLiteral("Tradition_Recipe_Power_Series"));
    EXPECT_EQ(window->Tradition_Recipe_Temperature_Series->Name(), QStringLiteral("Tradition_Recipe_Temperature_Series"));
    ASSERT_EQ(window->CustomChart->SeriesCount(), 2);
    EXPECT_EQ(window->Recipe_1_Power_Series->Name(), QStringLiteral("Recipe_1_Power_Series"));
    EXPECT_EQ(window->Recipe_1_Temperature_Series->Name(), QStringLiteral("Recipe_1_Temperature_Series"));
    // Leaves 10 units of room above 100, the upper limit of both the power and the temperature
    // editor.
    EXPECT_EQ(window->CustomChart->LeftAxis().Maximum(), 110);
    EXPECT_EQ(window->CustomChart->BottomAxis().Maximum(), 25000);
}
