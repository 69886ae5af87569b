/*
 * Tests the string grid: cell storage, number conversion, selection, scrolling and in-place
 * editing. Most tests build a StepGrid, which has one narrow fixed column, one wide text column
 * and four hidden ones; the editing tests use a plain grid of two columns. Handlers record what
 * the grid raises, and the tests compare that with the cells and the current row. Tests that click
 * or scroll show the window first, because they depend on the laid-out positions of the cells.
 */
#include "platform/edits.h"
#include "platform/grid.h"

#include "test_support.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Changes the process-wide default locale for one scope. The destructor sets the C locale and not
// the one found before, so guards must not be nested.
class LocaleGuard {
public:
    explicit LocaleGuard(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(QLocale::c()); }
};

// The window is the grid's Qt parent and deletes it. It must stay declared before the grid
// pointer, whose initializer takes the window's address. The grid starts with no rows; a test sets
// the count it needs.
struct StepGrid {
    QWidget window;
    TAdvStringGrid *grid = new TAdvStringGrid(&window);
    StepGrid()
    {
        grid->setGeometry(0, 0, 545, 130);
        grid->SetColCount(6);
        grid->SetRowCount(0);
        grid->SetFixedCols(1);
        grid->SetDefaultRowHeight(22);
        grid->SetRowSelect(true);
        grid->SetScrollBars(ssVertical);
        grid->SetColWidths(0, 25);
        grid->SetColWidths(1, 400);
        for (int col = 2; col <= 5; ++col)
            grid->HideColumn(col);
        window.resize(600, 200);
    }
};

// A small grid of two columns and nine rows whose cells may be edited.
void SetUpEditingGrid(TAdvStringGrid &grid)
{
    grid.setGeometry(0, 0, 397, 180);
    grid.SetColCount(2);
    grid.SetRowCount(9);
    grid.SetDefaultRowHeight(20);
    grid.SetEditing(true);
}

} // namespace

TEST(TAdvStringGrid, CellsWrittenBeyondRowCountShowWhenRowsAreAdded)
{
    StepGrid g;
    g.grid->SetRowCount(2);
    g.grid->SetInts(5, 4, 17); // the chart writes column 5 before the rows exist
    g.grid->SetCells(1, 3, QStringLiteral("text"));
    // Writing to rows 3 and 4 stores the cells but leaves the row count at 2.
    EXPECT_EQ(g.grid->RowCount(), 2);
    g.grid->SetRowCount(5);
    EXPECT_EQ(g.grid->Ints(5, 4), 17);
    // The model index takes row before column, the reverse of Cells and SetCells.
    EXPECT_EQ(g.grid->model()->data(g.grid->model()->index(3, 1)).toString(), QStringLiteral("text"));
    g.grid->SetRowCount(1);
    g.grid->SetRowCount(5);
    EXPECT_EQ(g.grid->Ints(5, 4), 17) << "shrinking keeps the cells";
}

TEST(TAdvStringGrid, InsertAndRemoveRowsMoveTheCellsBelow)
{
    StepGrid g;
    g.grid->SetRowCount(3);
    // Column 2 starts as 0, 10, 20. Inserting one row at 1 gives 0, empty, 10, 20; removing row 0
    // then gives empty, 10, 20, so 10 ends in row 1.
    for (int row = 0; row < 3; ++row)
        g.grid->SetInts(2, row, row * 10);
    g.grid->InsertRows(1, 1);
    EXPECT_EQ(g.grid->RowCount(), 4);
    EXPECT_EQ(g.grid->Cells(2, 1), QString());
    EXPECT_EQ(g.grid->Ints(2, 2), 10);
    EXPECT_EQ(g.grid->Ints(2, 3), 20);
    g.grid->RemoveRows(0, 1);
    EXPECT_EQ(g.grid->RowCount(), 3);
    EXPECT_EQ(g.grid->Ints(2, 1), 10);
    // At RowCount the last row goes; beyond it nothing.
    g.grid->RemoveRows(3, 1);
    EXPECT_EQ(g.grid->RowCount(), 2);
    g.grid->RemoveRows(5, 1);
    EXPECT_EQ(g.grid->RowCount(), 2);
}

TEST(TAdvStringGrid, IntsReadsWholeNumbersOrRaises)
{
    StepGrid g;
    g.grid->SetRowCount(1);
    struct Case {
        const char *text;
        bool ok;
        int value;
    };
    // An empty cell and a lone minus read as 0, and blanks around a number are ignored. The limits
    // of a 32-bit int are accepted and 2147483648, one above the maximum, is refused. The minimum
    // is written as -2147483647 - 1 because 2147483648 alone does not fit an int.
    const Case cases[] = {
        {"", true, 0},          {"-", true, 0},        {" 42 ", true, 42},    {"-1", true, -1},
        {"+7", true, 7},        {"2147483647", true, 2147483647},            {"-2147483648", true, -2147483647 - 1},
        {"2147483648", false, 0}, {"1.5", false, 0},   {"abc", false, 0},     {"1 2", false, 0},
        {"--1", false, 0},
    };
    for (const Case &c : cases) {
        g.grid->SetCells(3, 0, QString::fromLatin1(c.text));
        if (c.ok) {
            EXPECT_EQ(g.grid->Ints(3, 0), c.value) << c.text;
        } else {
            // Caught by hand because the message is checked as well as the type; ADD_FAILURE
            // covers the path on which nothing is thrown.
            try {
                g.grid->Ints(3, 0);
                ADD_FAILURE() << "no error for " << c.text;
            } catch (const EGridConvertError &e) {
                EXPECT_STREQ(e.what(), "Cell does not contain integer value");
            }
        }
    }
}

TEST(TAdvStringGrid, FloatsUseTheUsersDecimalSeparatorAndReadBack)
{
    // Must be in place before the numbers are written and stay until they are read, since both
    // directions depend on the decimal separator.
    LocaleGuard russian{QLocale(QLocale::Russian, QLocale::Russia)};
    StepGrid g;
    g.grid->SetRowCount(9);
    g.grid->SetFloats(1, 3, 90.0);
    // The product is 1.078125, which the cell stores as the text 1,08. Reading it back gives 1.08,
    // so the digits beyond two decimals are lost.
    g.grid->SetFloats(1, 5, 69 * 0.015625);
    g.grid->SetFloats(1, 7, 1234.5);
    EXPECT_EQ(g.grid->Cells(1, 3), QStringLiteral("90,00"));
    EXPECT_EQ(g.grid->Cells(1, 5), QStringLiteral("1,08"));
    // The thousands are not grouped, even though the locale has a group separator.
    EXPECT_EQ(g.grid->Cells(1, 7), QStringLiteral("1234,50"));
    EXPECT_DOUBLE_EQ(g.grid->Floats(1, 5), 1.08);
    EXPECT_DOUBLE_EQ(g.grid->Floats(1, 7), 1234.5);
    EXPECT_DOUBLE_EQ(g.grid->Floats(1, 8), 0.0); // empty
    g.grid->SetCells(1, 8, QStringLiteral("x1"));
    EXPECT_THROW(g.grid->Floats(1, 8), EGridConvertError);
}

TEST(TAdvStringGrid, SelectionAsksOnSelectCellWhichMayRefuse)
{
    StepGrid g;
    g.grid->SetRowCount(4);
    std::vector<int> asked;
    g.grid->OnSelectCell = [&](TObject *, int, int row, bool &canSelect) {
        asked.push_back(row);
        canSelect = row != 2;
    };
    EXPECT_TRUE(g.grid->SetRowEx(1));
    EXPECT_EQ(g.grid->Row(), 1);
    // The handler refuses row 2, so the call returns false and the current row stays at 1.
    EXPECT_FALSE(g.grid->SetRow(2));
    EXPECT_EQ(g.grid->Row(), 1);
    g.grid->SelectRows(3, 1); // raises nothing
    EXPECT_EQ(g.grid->Row(), 3);
    // Row 3 is missing from the list because SelectRows does not ask; the refused row 2 is in it
    // because the question came first.
    EXPECT_EQ(asked, (std::vector<int>{1, 2}));
}

TEST(TAdvStringGrid, AClickSelectsThenRaisesOnClickCell)
{
    StepGrid g;
    g.grid->SetRowCount(4);
    g.window.show();
    std::vector<std::string> events;
    g.grid->OnSelectCell = [&](TObject *, int col, int row, bool &) {
        events.push_back("select " + std::to_string(col) + "," + std::to_string(row));
    };
    // This event passes row before column, while OnSelectCell passes column before row. Both
    // handlers write column first, so the two entries can be compared.
    g.grid->OnClickCell = [&](TObject *, int row, int col) {
        events.push_back("click " + std::to_string(col) + "," + std::to_string(row));
    };
    const QRect cell = g.grid->visualRect(g.grid->model()->index(2, 1));
    // The click goes to the viewport, since visualRect gives viewport coordinates.
    QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(events, (std::vector<std::string>{"select 1,2", "click 1,2"}));
    EXPECT_EQ(g.grid->Row(), 2);
}

TEST(TAdvStringGrid, TopRowAndVisibleRowCountFollowScrolling)
{
    StepGrid g;
    g.grid->SetRowCount(28);
    g.window.show();
    EXPECT_EQ(g.grid->TopRow(), 0);
    const int visible = g.grid->VisibleRowCount();
    // The grid is 130 pixels high and a row 22, and 130 / 22 is about 5.9. The range leaves room
    // for what the frame takes and for how a partly visible row is counted.
    EXPECT_GE(visible, 4);
    EXPECT_LE(visible, 6);
    g.grid->SetRowEx(27);
    // Selecting the last row scrolls just far enough to make it the last visible one: the top row
    // plus the visible count equals all 28 rows.
    EXPECT_EQ(g.grid->TopRow() + g.grid->VisibleRowCount(), 28);
    g.grid->SetTopRow(3);
    EXPECT_EQ(g.grid->TopRow(), 3);
    EXPECT_TRUE(g.grid->IsHiddenColumn(4));
}

// The step grid's text column is wider than the grid: selecting a row (by
// program, without an event, or by a click) never scrolls the fixed number
// column out of view while there is no horizontal scroll bar.
TEST(TAdvStringGrid, TheFixedColumnStaysInViewWithoutAHorizontalScrollBar)
{
    StepGrid g;
    // 25 + 540 = 565 pixels exceeds the grid's width of 545, so bringing the whole text column
    // into view would push the number column out. With the usual 400 the columns need 425 and fit.
    g.grid->SetColWidths(1, 540);
    g.grid->SetRowCount(28);
    g.window.show();
    const QModelIndex first = g.grid->model()->index(0, 0);
    // Row 20 needs vertical scrolling, which takes row 0 out of view; the check below uses just
    // the left edge of its rectangle, which vertical scrolling does not move.
    g.grid->SetRowEx(20);
    EXPECT_EQ(g.grid->visualRect(first).left(), 0);
    g.grid->SelectRows(3, 1);
    EXPECT_EQ(g.grid->visualRect(g.grid->model()->index(3, 0)).left(), 0);
    const QRect cell = g.grid->visualRect(g.grid->model()->index(4, 1));
    QTest::mouseClick(g.grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(g.grid->Row(), 4);
    EXPECT_EQ(g.grid->visualRect(g.grid->model()->index(4, 0)).left(), 0);

    g.grid->SetScrollBars(ssBoth);
    g.grid->SetRowEx(5);
    EXPECT_GT(g.grid->horizontalScrollBar()->value(), 0) << "with a horizontal bar the grid scrolls as before";
}

TEST(TAdvStringGrid, EditingOnlyWhereAllowedAndAChangeIsReported)
{
    QWidget window;
    TAdvStringGrid grid(&window);
    SetUpEditingGrid(grid);
    // Here the row comes before the column, whereas OnGetEditorType below gets the column first.
    // Swapping them would allow the wrong cells.
    grid.OnCanEditCell = [](TObject *, int row, int, bool &canEdit) { canEdit = row == 3; };
    grid.OnGetEditorType = [](TObject *, int, int row, TEditorType &editor) {
        if (row == 3)
            editor = edCalculatorDropDown;
    };
    int changes = 0;
    grid.OnCellsChanged = [&](TObject *, const QRect &r) {
        ++changes;
        EXPECT_EQ(r.top(), 3);
    };
    grid.SetCells(1, 3, QStringLiteral("90.00"));
    QLineEdit elsewhere(&window);
    elsewhere.move(0, 200);
    window.show();
    // Keyboard focus moves between widgets only within the active window, and the commit below
    // depends on the editor losing it.
    QApplication::setActiveWindow(&window);
    EXPECT_FALSE(grid.EditCell(1, 2));
    ASSERT_TRUE(grid.EditCell(1, 3));
    auto *editor = qobject_cast<TAdvCalculatorDropdown *>(grid.InplaceEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Text(), QStringLiteral("90.00"));
    editor->Editor()->setFocus();
    editor->Editor()->setText(QStringLiteral("120.5"));
    elsewhere.setFocus(Qt::MouseFocusReason); // leaving the editor commits it
    // Waits for the event because the commit need not have happened by the time setFocus returns.
    EXPECT_TRUE(PumpUntil([&] { return changes == 1; }, 10000));
    EXPECT_EQ(grid.Cells(1, 3), QStringLiteral("120.5"));
}

// The user ends the calculator editor by keys or by a click elsewhere: Return
// and leaving take the text, Escape drops it, and the editor ends once (Qt
// warns when an editor is committed or closed after the view has let it go,
// which fails the test).
TEST(TAdvStringGrid, TheUserEndsTheCalculatorEditorOnceByKeysOrByLeavingIt)
{
    enum class End { Return, Enter, Escape, ClickElsewhere };
    // If taken is true, the typed text must end up in the cell with exactly one change reported;
    // otherwise the old text stays and no change is reported.
    struct Case {
        const char *name;
        End end;
        bool taken;
    };
    const Case cases[] = {
        {"Return", End::Return, true},
        {"Enter", End::Enter, true},
        {"Escape", End::Escape, false},
        {"a click on another cell", End::ClickElsewhere, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        TAdvStringGrid grid(&window);
        SetUpEditingGrid(grid);
        grid.OnGetEditorType = [](TObject *, int, int, TEditorType &editor) { editor = edCalculatorDropDown; };
        int changes = 0;
        grid.OnCellsChanged = [&](TObject *, const QRect &) { ++changes; };
        // Written after OnCellsChanged is attached, yet the Escape case expects a count of zero: a
        // write by program must not raise the event.
        grid.SetCells(1, 3, QStringLiteral("90.00"));
        window.resize(420, 200);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(3, 1)).center());
        auto *editor = qobject_cast<TAdvCalculatorDropdown *>(grid.InplaceEditor());
        ASSERT_NE(editor, nullptr) << "a click opens the editor";
        // The keys below are sent to whatever widget has the focus, so they would miss the editor
        // if typing began before it got there.
        ASSERT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == editor->Editor(); }, 1000));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        ASSERT_EQ(grid.InplaceEditor(), editor) << "F2 keeps the open editor";
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("110"));
        // Read back from the editor instead of assumed, so the test does not depend on whether
        // typing replaces or extends the old text. The next check ensures that the text did
        // change; without it the Escape case would prove nothing.
        const QString typed = editor->Text();
        EXPECT_NE(typed, QStringLiteral("90.00"));
        switch (c.end) {
        case End::Return: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); break;
        // The keypad's Enter is a different key code from Return, so it needs its own case.
        case End::Enter: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier); break;
        case End::Escape: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
        case End::ClickElsewhere:
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(5, 1)).center());
            break;
        }
        // Gives queued events time to run, so that a second commit or close would show up in the
        // change count or as a Qt warning.
        PumpFor(50);
        EXPECT_EQ(grid.Cells(1, 3), c.taken ? typed : QStringLiteral("90.00"));
        EXPECT_EQ(changes, c.taken ? 1 : 0);
        // Left out for the click, because a click on an editable cell opens an editor there and
        // the grid may rightly have one again.
        if (c.end != End::ClickElsewhere) {
            EXPECT_EQ(grid.InplaceEditor(), nullptr) << "the editor is closed";
            EXPECT_EQ(QApplication::focusWidget(), &grid) << "the grid has the focus back";
        }
    }
}
