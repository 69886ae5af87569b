/*
 * Shows and edits a sparse table of texts through Qt's model/view classes. The texts live in a map
 * keyed by row, then column; the model keeps no data of its own and reads the grid's fields, so a
 * change of the counts must stand between its begin and end calls. Mouse and keys go through
 * TrySelect, which asks OnSelectCell, and on to edit(), which asks OnCanEditCell; the delegate
 * then has the grid make the editor and hands the text back to CommitEdit. The grid owns the
 * current cell, row_ and col_, and ShowCurrent copies it to Qt's selection model.
 */
#include "platform/grid.h"

#include "platform/application.h"
#include "platform/edits.h"
#include "platform/numbers.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <limits>

using pultara::platform::RunGuarded;

// ---------------------------------------------------------------- model

class TGridModel : public QAbstractTableModel {
public:
    explicit TGridModel(TAdvStringGrid *grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex &parent) const override
    {
        // Qt also asks for the children of a cell; a table has none, so a valid parent gives 0.
        return parent.isValid() ? 0 : grid_->rowCount_;
    }
    int columnCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : grid_->colCount_;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const int col = index.column();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return grid_->Cells(col, index.row());
        case Qt::BackgroundRole:
            if (grid_->IsFixed(col))
                return QColor(240, 240, 240);
            break;
        case Qt::FontRole:
            if (grid_->IsFixed(col) && grid_->hasFixedFont_)
                return grid_->fixedFont_;
            break;
        case Qt::TextAlignmentRole:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            break;
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Enabled alone: a fixed cell is drawn as usual but can be neither selected nor edited.
        if (grid_->IsFixed(index.column()))
            return Qt::ItemIsEnabled;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (grid_->editing_)
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    // Both ends are inclusive: growing from 3 rows to 5 announces 3 to 4. Call it before the
    // grid's count changes and EndRows after, since Qt takes the old count to hold until the end
    // call.
    void BeginRows(int from, int to, bool insert)
    {
        if (insert)
            beginInsertRows({}, from, to);
        else
            beginRemoveRows({}, from, to);
    }
    void EndRows(bool insert)
    {
        if (insert)
            endInsertRows();
        else
            endRemoveRows();
    }
    void BeginCols(int from, int to, bool insert)
    {
        if (insert)
            beginInsertColumns({}, from, to);
        else
            beginRemoveColumns({}, from, to);
    }
    void EndCols(bool insert)
    {
        if (insert)
            endInsertColumns();
        else
            endRemoveColumns();
    }
    // The cell must lie within the counts, as index() gives an invalid index otherwise;
    // CellChanged checks this.
    void Changed(int col, int row)
    {
        const QModelIndex i = index(row, col);
        emit dataChanged(i, i);
    }
    void ChangedAll()
    {
        // An empty grid has no last cell to name.
        if (grid_->rowCount_ > 0 && grid_->colCount_ > 0)
            emit dataChanged(index(0, 0), index(grid_->rowCount_ - 1, grid_->colCount_ - 1));
    }

private:
    TAdvStringGrid *grid_;
};

// ---------------------------------------------------------------- delegate

QWidget *TGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    return grid_->CreateEditor(parent, index.column(), index.row());
}

void TGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString text = grid_->Cells(index.column(), index.row());
    if (auto *calculator = qobject_cast<TAdvCalculatorDropdown *>(editor))
        calculator->SetText(text);
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(text);
}

// The text goes to the grid and not through the model's setData, so that CommitEdit can compare it
// with the old one and raise OnCellsChanged.
void TGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    QString text;
    if (auto *calculator = qobject_cast<TAdvCalculatorDropdown *>(editor))
        text = calculator->Text();
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        text = line->text();
    else
        return;
    grid_->CommitEdit(index.column(), index.row(), text);
}

void TGridDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    // Qt may destroy an editor some time after closing it; the comparison keeps a newer editor
    // that is already recorded.
    if (grid_->editor_ == editor)
        grid_->editor_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

// ---------------------------------------------------------------- grid

TAdvStringGrid::TAdvStringGrid(QWidget *parent) : QTableView(parent), model_(new TGridModel(this))
{
    setModel(model_);
    setItemDelegate(new TGridDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Without this the style's minimum would widen narrow columns.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(rowHeight_);
    horizontalHeader()->setDefaultSectionSize(64);
    // Scrolling by item makes the vertical bar's value a row number, which TopRow, SetTopRow and
    // VisibleRowCount rely on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setAutoScroll(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setShowGrid(true);
    setFocusPolicy(Qt::StrongFocus);
    QPalette palette = this->palette();
    // The selected cell keeps its colours while the window is not the active one.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(palette);
    ShowCurrent();
}

TAdvStringGrid::~TAdvStringGrid() = default;

// Texts in columns beyond a smaller count stay in cells_ and show again when the count grows; the
// same holds for SetRowCount. RemoveRows is what drops them.
void TAdvStringGrid::SetColCount(int count)
{
    count = std::max(0, count);
    if (count == colCount_)
        return;
    const bool insert = count > colCount_;
    if (insert)
        model_->BeginCols(colCount_, count - 1, true);
    else
        model_->BeginCols(count, colCount_ - 1, false);
    colCount_ = count;
    model_->EndCols(insert);
    // Newly inserted columns start at the default width, so stored widths, including those set
    // before the column existed, are applied again.
    for (const auto &[col, width] : colWidths_)
        if (col < colCount_)
            setColumnWidth(col, width);
    ClampCurrent();
}

void TAdvStringGrid::SetRowCount(int count)
{
    count = std::max(0, count);
    if (count == rowCount_)
        return;
    const bool insert = count > rowCount_;
    if (insert)
        model_->BeginRows(rowCount_, count - 1, true);
    else
        model_->BeginRows(count, rowCount_ - 1, false);
    rowCount_ = count;
    model_->EndRows(insert);
    ClampCurrent();
}

void TAdvStringGrid::SetFixedCols(int count)
{
    fixedCols_ = std::clamp(count, 0, 1);
    model_->ChangedAll();
    ClampCurrent();
}

QString TAdvStringGrid::Cells(int col, int row) const
{
    // A cell with no entry in the map reads as an empty text.
    const auto it = cells_.find({row, col});
    return it == cells_.end() ? QString() : it->second.text;
}

void TAdvStringGrid::SetCells(int col, int row, const QString &text)
{
    // Only negative positions are refused. A text beyond the current counts is stored and appears
    // once the grid has grown that far.
    if (col < 0 || row < 0)
        return;
    auto it = cells_.find({row, col});
    if (it == cells_.end()) {
        // Emptying a cell that has no entry adds none, which keeps the map sparse. An existing
        // entry stays even when emptied, as it also carries the read-only flag.
        if (text.isEmpty())
            return;
        it = cells_.emplace(Key{row, col}, Cell{}).first;
    }
    if (it->second.text == text)
        return;
    it->second.text = text;
    CellChanged(col, row);
}

void TAdvStringGrid::CellChanged(int col, int row)
{
    if (row < rowCount_ && col < colCount_)
        model_->Changed(col, row);
}

int TAdvStringGrid::Ints(int col, int row) const
{
    const QString text = Cells(col, row).trimmed();
    // An empty cell or a lone "-" counts as 0, but a lone "+" goes on and throws, as no digit
    // follows it.
    if (text.isEmpty() || text == QStringLiteral("-"))
        return 0;
    int start = 0;
    if (text.at(0) == QLatin1Char('-') || text.at(0) == QLatin1Char('+'))
        start = 1;
    bool digits = start < text.size();
    // isDigit also accepts digits of other scripts, hence the limit to values below 128.
    for (int i = start; i < text.size(); ++i)
        digits = digits && text.at(i).isDigit() && text.at(i).unicode() < 128;
    bool ok = false;
    const qlonglong value = digits ? text.toLongLong(&ok, 10) : 0;
    // The text is read as 64 bits first, so "3000000000" parses but is refused here instead of
    // wrapping round in the cast.
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw EGridConvertError("Cell does not contain integer value");
    return static_cast<int>(value);
}

void TAdvStringGrid::SetInts(int col, int row, int value)
{
    SetCells(col, row, QString::number(value));
}

double TAdvStringGrid::Floats(int col, int row) const
{
    const QString text = Cells(col, row).trimmed();
    if (text.isEmpty())
        return 0.0;
    bool ok = false;
    // The user's number format is tried first and so wins for a text that both formats accept; the
    // C format is the fallback.
    double value = pultara::platform::ParseUserNumber(text, &ok);
    if (!ok)
        value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        throw EGridConvertError(("'" + text + "' is not a valid floating point value").toStdString());
    return value;
}

void TAdvStringGrid::SetFloats(int col, int row, double value)
{
    // The cell holds only the formatted text, so digits that floatFormat_ drops are lost to a
    // later Floats.
    SetCells(col, row, pultara::platform::FormatWithFloatFormat(floatFormat_, value));
}

bool TAdvStringGrid::ReadOnly(int col, int row) const
{
    const auto it = cells_.find({row, col});
    return it != cells_.end() && it->second.readOnly;
}

void TAdvStringGrid::SetReadOnly(int col, int row, bool readOnly)
{
    if (col < 0 || row < 0)
        return;
    // Makes an entry with an empty text if there is none, so a cell can be locked before it is
    // filled.
    cells_[{row, col}].readOnly = readOnly;
}

int TAdvStringGrid::ColWidths(int col) const
{
    const auto it = colWidths_.find(col);
    // The same 64 as the header's default section size in the constructor; the two must stay equal
    // for unset columns to report their real width.
    return it == colWidths_.end() ? 64 : it->second;
}

void TAdvStringGrid::SetColWidths(int col, int width)
{
    if (col < 0)
        return;
    colWidths_[col] = width;
    if (col < colCount_)
        setColumnWidth(col, width);
}

void TAdvStringGrid::SetDefaultRowHeight(int height)
{
    // At least 1, because VisibleRowCount divides by it.
    rowHeight_ = std::max(1, height);
    verticalHeader()->setDefaultSectionSize(rowHeight_);
}

void TAdvStringGrid::HideColumn(int col)
{
    setColumnHidden(col, true);
}

bool TAdvStringGrid::IsHiddenColumn(int col) const
{
    return isColumnHidden(col);
}

void TAdvStringGrid::SetRowSelect(bool rowSelect)
{
    rowSelect_ = rowSelect;
    setSelectionBehavior(rowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    ShowCurrent();
}

void TAdvStringGrid::SetEditing(bool editing)
{
    editing_ = editing;
    // Qt's triggers cover the keyboard only; a mouse click starts the edit through UserSelectCell.
    setEditTriggers(editing ? (QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed)
                            : QAbstractItemView::NoEditTriggers);
    // The editable flag of the cells depends on editing_, so the view is told to look again.
    model_->ChangedAll();
}

void TAdvStringGrid::SetScrollBars(TScrollStyle style)
{
    const bool vertical = style == ssVertical || style == ssBoth;
    const bool horizontal = style == ssHorizontal || style == ssBoth;
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TAdvStringGrid::SetFixedFont(const QFont &font)
{
    fixedFont_ = font;
    hasFixedFont_ = true;
    model_->ChangedAll();
}

// Brings the current cell back inside after a change of the counts, without asking OnSelectCell:
// with row_ at 4 and the rows cut to 3, it becomes 2. In an empty grid row_ is 0 and col_ is
// fixedCols_, which ShowCurrent takes as no cell.
void TAdvStringGrid::ClampCurrent()
{
    row_ = std::clamp(row_, 0, std::max(0, rowCount_ - 1));
    col_ = std::clamp(col_, fixedCols_, std::max(fixedCols_, colCount_ - 1));
    ShowCurrent();
}

void TAdvStringGrid::ShowCurrent()
{
    QItemSelectionModel *selection = selectionModel();
    if (!selection)
        return;
    if (row_ >= rowCount_ || col_ >= colCount_) {
        selection->clear();
        return;
    }
    const QModelIndex index = model_->index(row_, col_);
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (rowSelect_)
        flags |= QItemSelectionModel::Rows;
    selection->setCurrentIndex(index, flags);
}

// Moves the current cell if it is in range, not fixed, and OnSelectCell agrees. For the user's
// input the handler runs guarded and an exception counts as a refusal; for a call by the program
// it reaches the caller. row_ and col_ change only after the handler, which therefore still sees
// the old cell as current.
bool TAdvStringGrid::TrySelect(int col, int row, bool byUser)
{
    if (row < 0 || row >= rowCount_ || col < fixedCols_ || col >= colCount_)
        return false;
    bool canSelect = true;
    if (OnSelectCell) {
        if (byUser) {
            bool failed = false;
            RunGuarded(this, [&] {
                try {
                    OnSelectCell(this, col, row, canSelect);
                } catch (...) {
                    failed = true;
                    throw;
                }
            });
            if (failed)
                canSelect = false;
        } else {
            OnSelectCell(this, col, row, canSelect);
        }
    }
    if (!canSelect)
        return false;
    row_ = row;
    col_ = col;
    ShowCurrent();
    scrollTo(model_->index(row_, col_));
    return true;
}

bool TAdvStringGrid::SetRow(int row)
{
    return TrySelect(col_, row, false);
}

// Selects a block of rows without asking OnSelectCell. ShowCurrent first replaces the old
// selection by the first row, then the rest is added; the view's single-selection mode limits the
// user's input, not the selection model.
void TAdvStringGrid::SelectRows(int row, int count)
{
    if (row < 0 || row >= rowCount_)
        return;
    row_ = row;
    ShowCurrent();
    QItemSelectionModel *selection = selectionModel();
    if (selection && count > 1) {
        // Cut at the last row: with 10 rows, row 8 and count 5 give min(9, 12) = 9.
        const int last = std::min(rowCount_ - 1, row + count - 1);
        selection->select(QItemSelection(model_->index(row, fixedCols_), model_->index(last, colCount_ - 1)),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    scrollTo(model_->index(row_, col_));
}

void TAdvStringGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    // Qt scrolls sideways to show a cell even when the bar is off, and the user would have no bar
    // to get back with; the old position is therefore restored.
    const int left = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
        horizontalScrollBar()->setValue(left);
}

int TAdvStringGrid::TopRow() const
{
    return verticalScrollBar()->value();
}

void TAdvStringGrid::SetTopRow(int row)
{
    verticalScrollBar()->setValue(std::clamp(row, 0, std::max(0, verticalScrollBar()->maximum())));
}

int TAdvStringGrid::VisibleRowCount() const
{
    // Whole rows only: a height of 105 with rows of 20 gives 5. Near the end fewer remain: 12 rows
    // with row 10 on top give min(5, 2) = 2.
    const int visible = viewport()->height() / rowHeight_;
    return std::min(visible, std::max(0, rowCount_ - TopRow()));
}

// Shifts the cells at and below the given row down: inserting 2 rows at row 3 moves row 3 to 5 and
// leaves row 2. The current cell keeps its row number and does not move with its old content.
void TAdvStringGrid::InsertRows(int row, int count)
{
    if (count <= 0)
        return;
    row = std::clamp(row, 0, rowCount_);
    // The key of a map entry cannot be changed in place, so the cells are moved into a new map.
    std::map<Key, Cell> moved;
    for (auto &[key, cell] : cells_) {
        const Key target = key.first >= row ? Key{key.first + count, key.second} : key;
        moved.emplace(target, std::move(cell));
    }
    cells_ = std::move(moved);
    model_->BeginRows(row, row + count - 1, true);
    rowCount_ += count;
    model_->EndRows(true);
    ClampCurrent();
}

void TAdvStringGrid::RemoveRows(int row, int count)
{
    if (count <= 0 || row < 0 || row > rowCount_ || rowCount_ == 0)
        return;
    // A row equal to the count is taken as the last row.
    if (row == rowCount_)
        row = rowCount_ - 1;
    // Cut to the rows that exist: of 10 rows, asking for 5 from row 8 removes 2.
    count = std::min(count, rowCount_ - row);
    std::map<Key, Cell> kept;
    for (auto &[key, cell] : cells_) {
        if (key.first >= row && key.first < row + count)
            continue;
        // Rows below the gap move up: after removing 2 rows at row 3, the old row 5 becomes row 3.
        const Key target = key.first >= row + count ? Key{key.first - count, key.second} : key;
        kept.emplace(target, std::move(cell));
    }
    cells_ = std::move(kept);
    model_->BeginRows(row, row + count - 1, false);
    rowCount_ -= count;
    model_->EndRows(false);
    ClampCurrent();
}

QWidget *TAdvStringGrid::CreateEditor(QWidget *parent, int col, int row)
{
    TEditorType type = edNormal;
    if (OnGetEditorType)
        RunGuarded(this, [&] { OnGetEditorType(this, col, row, type); });
    QWidget *editor = nullptr;
    if (type == edCalculatorDropDown) {
        auto *calculator = new TAdvCalculatorDropdown(parent);
        auto *delegate = static_cast<TGridDelegate *>(itemDelegate());
        // Leaving the calculator ends the edit with its text. An editor that
        // the view has closed already (Return, Escape) loses the focus as the
        // view takes it back; that exit ends nothing more.
        calculator->OnExit = [this, delegate, calculator](TObject *) {
            if (editor_ != calculator)
                return;
            // The order matters: the view reads the text from the open editor, and closeEditor
            // then takes it away.
            emit delegate->commitData(calculator);
            emit delegate->closeEditor(calculator, QAbstractItemDelegate::NoHint);
        };
        editor = calculator;
    } else {
        auto *line = new QLineEdit(parent);
        line->setFrame(false);
        editor = line;
    }
    // The calculator's exit handler compares itself with this to tell whether its edit is still
    // open.
    editor_ = editor;
    return editor;
}

// Takes the text of a finished edit. An unchanged text raises nothing, and a text written by the
// program through SetCells does not raise OnCellsChanged. The QRect names the cell with its column
// as x and its row as y.
void TAdvStringGrid::CommitEdit(int col, int row, const QString &text)
{
    if (Cells(col, row) == text)
        return;
    SetCells(col, row, text);
    if (OnCellsChanged)
        RunGuarded(this, [&] { OnCellsChanged(this, QRect(col, row, 1, 1)); });
}

void TAdvStringGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // From here on the editor is no longer the open one, also while the view
    // hands the focus back to the grid (which makes the editor's exit run).
    if (editor == editor_)
        editor_ = nullptr;
    QTableView::closeEditor(editor, hint);
}

bool TAdvStringGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Calls that cannot open an editor, or that come while one is open, go straight to Qt, so
    // OnCanEditCell is asked only where a new edit could begin.
    if (trigger == QAbstractItemView::NoEditTriggers || !index.isValid() || !editing_ || IsFixed(index.column()))
        return QTableView::edit(index, trigger, event);
    if (state() == QAbstractItemView::EditingState)
        return QTableView::edit(index, trigger, event);
    // The read-only flag is just the starting value: the handler may overrule it either way, and
    // without a handler it decides alone.
    bool canEdit = !ReadOnly(index.column(), index.row());
    if (OnCanEditCell) {
        bool failed = false;
        RunGuarded(this, [&] {
            try {
                // This event passes the row before the column, as OnClickCell does; OnSelectCell
                // has the column first.
                OnCanEditCell(this, index.row(), index.column(), canEdit);
            } catch (...) {
                failed = true;
                throw;
            }
        });
        if (failed)
            canEdit = false;
    }
    if (!canEdit)
        return false;
    return QTableView::edit(index, trigger, event);
}

bool TAdvStringGrid::EditCell(int col, int row)
{
    if (row < 0 || row >= rowCount_ || col < 0 || col >= colCount_)
        return false;
    // AllEditTriggers makes Qt open the editor whatever edit triggers are set; the checks in
    // edit() still apply.
    return edit(model_->index(row, col), QAbstractItemView::AllEditTriggers, nullptr);
}

void TAdvStringGrid::UserSelectCell(int col, int row)
{
    if (col >= fixedCols_) {
        const bool sameCell = row == row_ && col == col_;
        // A click on the current cell edits it without asking OnSelectCell again. Another cell
        // must first be accepted by TrySelect.
        if (editing_ && sameCell)
            EditCell(col, row);
        else if (TrySelect(col, row, true) && editing_)
            EditCell(col, row);
    }
}

// Reached for a fixed column as well, unlike a selection.
void TAdvStringGrid::UserClickCell(int col, int row)
{
    if (OnClickCell)
        RunGuarded(this, [&] { OnClickCell(this, row, col); });
}

void TAdvStringGrid::mousePressEvent(QMouseEvent *event)
{
    // The grid has the focus before the cell changes, so an open calculator has been left, and its
    // text committed, while its cell is still the current one.
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid()) {
        pressed_ = {-1, -1};
        return;
    }
    // Remembered for whichever button was pressed, so that the release can tell a click from a
    // drag; only the left button selects.
    pressed_ = {index.row(), index.column()};
    if (event->button() == Qt::LeftButton)
        UserSelectCell(index.column(), index.row());
}

void TAdvStringGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends the second press of a double click as this event instead of a press; handling it as
    // one lets the following release count as a click too.
    mousePressEvent(event);
}

void TAdvStringGrid::mouseReleaseEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const Key released{index.row(), index.column()};
    if (index.isValid() && released == pressed_)
        UserClickCell(index.column(), index.row());
    pressed_ = {-1, -1};
}

void TAdvStringGrid::mouseMoveEvent(QMouseEvent *event)
{
    // Only a left-button drag that began on a cell scrolls; pressed_ is -1 otherwise.
    if (!(event->buttons() & Qt::LeftButton) || pressed_.first < 0)
        return;
    const int y = event->position().toPoint().y();
    // Scrolling starts outside the viewport: with a height of 200, y = 199 is still inside and y =
    // 200 scrolls down. Each such move event scrolls by one row, so no timer is involved.
    if (y >= 0 && y < viewport()->height())
        return;
    const TDragScrollDirection direction = y < 0 ? dsUp : dsDown;
    bool canScroll = true;
    if (OnDragScroll)
        RunGuarded(this, [&] { OnDragScroll(this, TopRow(), col_, direction, canScroll); });
    if (canScroll)
        SetTopRow(TopRow() + (direction == dsUp ? -1 : 1));
}

void TAdvStringGrid::keyPressEvent(QKeyEvent *event)
{
    int row = row_;
    int col = col_;
    // One row less than fits, so a row of the old page stays in sight: with 10 visible rows, Page
    // Down goes from row 4 to 13. At least 1, so the key still moves in a very low grid.
    const int page = std::max(1, VisibleRowCount() - 1);
    switch (event->key()) {
    case Qt::Key_Up: --row; break;
    case Qt::Key_Down: ++row; break;
    case Qt::Key_PageUp: row -= page; break;
    case Qt::Key_PageDown: row += page; break;
    case Qt::Key_Home: row = (event->modifiers() & Qt::ControlModifier) ? 0 : row; col = fixedCols_; break;
    case Qt::Key_End:
        row = (event->modifiers() & Qt::ControlModifier) ? rowCount_ - 1 : row;
        col = colCount_ - 1;
        break;
    case Qt::Key_Left:
        // With whole rows selected there is no column to move to; the key is used up so that Qt
        // does not act on it.
        if (rowSelect_) {
            event->accept();
            return;
        }
        --col;
        break;
    case Qt::Key_Right:
        if (rowSelect_) {
            event->accept();
            return;
        }
        ++col;
        break;
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (editing_)
            EditCell(col_, row_);
        event->accept();
        return;
    default:
        // Other keys go to Qt, which starts an edit on a typed character by calling edit(), so the
        // same checks apply.
        QTableView::keyPressEvent(event);
        return;
    }
    event->accept();
    // Without rows the upper bound below would be -1, and clamp needs its bounds in order.
    if (rowCount_ == 0)
        return;
    row = std::clamp(row, 0, rowCount_ - 1);
    col = std::clamp(col, fixedCols_, std::max(fixedCols_, colCount_ - 1));
    while (col < colCount_ - 1 && isColumnHidden(col))
        ++col;
    // A key that leads nowhere, such as Up in the first row, does not ask OnSelectCell.
    if (row != row_ || col != col_)
        TrySelect(col, row, true);
}

void TAdvStringGrid::wheelEvent(QWheelEvent *event)
{
    if (!mouseWheel_) {
        // Accepted although nothing scrolls; an ignored wheel event would go on to the parent
        // widget and might scroll that.
        event->accept();
        return;
    }
    QTableView::wheelEvent(event);
}
