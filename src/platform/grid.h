// TAdvStringGrid: a string grid with the platform grid's semantics.
//
// - Cells are addressed by their real column and row, hidden columns included.
// - A cell written at a row at or beyond RowCount keeps its text; it shows
//   when the row count grows to include that row. Shrinking the row count
//   keeps the cells too; InsertRows/RemoveRows move the cells below.
// - Column 0 can be a fixed column (never selected, own font and colour);
//   without a horizontal scroll bar nothing scrolls it out of view.
// - Selecting a cell (mouse, keys, SetRow/SetRowEx) first asks OnSelectCell,
//   which may refuse. A click raises OnClickCell (also on a fixed cell).
// - In-place editing (when switched on): a click on an editable cell opens
//   its editor at once; OnCanEditCell decides which cells are editable and
//   OnGetEditorType which editor opens; a changed text raises OnCellsChanged.
// - Ints reads a cell as a 32-bit integer: surrounding blanks ignored, an
//   empty text or "-" reads 0, anything else that is no whole decimal number
//   raises "Cell does not contain integer value". Floats reads a number in
//   the user's format (or with a point), empty reads 0; SetFloats writes with
//   FloatFormat ("%.2f") and the user's decimal separator.
#pragma once

#include "platform/types.h"

#include <QFont>
#include <QRect>
#include <QStyledItemDelegate>
#include <QTableView>

#include <map>
#include <stdexcept>
#include <utility>

enum TEditorType { edNormal, edCalculatorDropDown, edSpinEdit };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TDragScrollDirection { dsUp, dsDown, dsLeft, dsRight };

// The grid's conversion error (bad integer or number in a cell).
class EGridConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TGridModel;

class TAdvStringGrid : public QTableView {
    Q_OBJECT
public:
    explicit TAdvStringGrid(QWidget *parent);
    ~TAdvStringGrid() override;

    std::function<void(TObject *Sender, int ACol, int ARow, bool &CanSelect)> OnSelectCell;
    std::function<void(TObject *Sender, int ARow, int ACol, bool &CanEdit)> OnCanEditCell;
    std::function<void(TObject *Sender, int ACol, int ARow, TEditorType &AEditor)> OnGetEditorType;
    std::function<void(TObject *Sender, const QRect &R)> OnCellsChanged;
    std::function<void(TObject *Sender, int ARow, int ACol)> OnClickCell;
    std::function<void(TObject *Sender, int ATopRow, int ALeftCol, TDragScrollDirection Direction, bool &CanScroll)>
        OnDragScroll;

    int ColCount() const { return colCount_; }
    void SetColCount(int count);
    int RowCount() const { return rowCount_; }
    void SetRowCount(int count);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int count);

    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString &text);
    int Ints(int col, int row) const;
    void SetInts(int col, int row, int value);
    double Floats(int col, int row) const;
    void SetFloats(int col, int row, double value);
    QString FloatFormat() const { return floatFormat_; }
    void SetFloatFormat(const QString &format) { floatFormat_ = format; }
    bool ReadOnly(int col, int row) const;
    void SetReadOnly(int col, int row, bool readOnly);

    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int DefaultRowHeight() const { return rowHeight_; }
    void SetDefaultRowHeight(int height);
    void HideColumn(int col);
    bool IsHiddenColumn(int col) const;

    void SetRowSelect(bool rowSelect);
    bool RowSelect() const { return rowSelect_; }
    void SetEditing(bool editing);
    bool Editing() const { return editing_; }
    void SetMouseWheel(bool enabled) { mouseWheel_ = enabled; }
    void SetScrollBars(TScrollStyle style);
    void SetFixedFont(const QFont &font);
    QFont FixedFont() const { return fixedFont_; }
    bool HasFixedFont() const { return hasFixedFont_; }

    int Row() const { return row_; }
    int Col() const { return col_; }
    // Moves the current cell by program, asking OnSelectCell first (an
    // exception from it reaches the caller). Returns whether it moved.
    bool SetRow(int row);
    bool SetRowEx(int row) { return SetRow(row); }
    // Makes `row` current and selects `count` rows from it, raising nothing.
    void SelectRows(int row, int count);

    int TopRow() const;
    void SetTopRow(int row);
    // Rows that fit fully in the visible area.
    int VisibleRowCount() const;

    // Inserts `count` empty rows at `row` (appends when row >= RowCount).
    void InsertRows(int row, int count);
    // Removes up to `count` rows from `row`; a row equal to RowCount removes
    // the last row, a larger one nothing.
    void RemoveRows(int row, int count);

    // Starts the in-place editor on a cell, as a user's click would.
    bool EditCell(int col, int row);
    // The open in-place editor (null when none).
    QWidget *InplaceEditor() const { return editor_; }

    // Simulated user actions (the same paths as mouse and keys).
    void UserSelectCell(int col, int row);
    void UserClickCell(int col, int row);

    // Without a horizontal scroll bar the grid never scrolls sideways, so the
    // fixed column stays in view whichever cell becomes current.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void keyboardSearch(const QString &) override {}

protected slots:
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class TGridModel;
    friend class TGridDelegate;
    struct Cell {
        QString text;
        bool readOnly = false;
    };
    using Key = std::pair<int, int>; // row, column

    bool TrySelect(int col, int row, bool byUser);
    void ShowCurrent();
    void CellChanged(int col, int row);
    QWidget *CreateEditor(QWidget *parent, int col, int row);
    void CommitEdit(int col, int row, const QString &text);
    void ClampCurrent();
    bool IsFixed(int col) const { return col < fixedCols_; }

    TGridModel *model_;
    std::map<Key, Cell> cells_;
    std::map<int, int> colWidths_;
    int colCount_ = 5;
    int rowCount_ = 5;
    int fixedCols_ = 1;
    int rowHeight_ = 24;
    int row_ = 0;
    int col_ = 1;
    bool rowSelect_ = false;
    bool editing_ = false;
    bool mouseWheel_ = true;
    bool hasFixedFont_ = false;
    QFont fixedFont_;
    QString floatFormat_ = QStringLiteral("%.2f");
    Key pressed_{-1, -1};
    QWidget *editor_ = nullptr;
};

// The delegate that makes the grid's in-place editors.
class TGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TGridDelegate(TAdvStringGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

private:
    TAdvStringGrid *grid_;
};
