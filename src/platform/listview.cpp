/*
 * A caption and its number share the cell in column 0, and the sub-items fill the columns after
 * it. Columns have to be added before the rows that use them, because AddItem stores only as many
 * texts as there are columns at that moment.
 */
#include "platform/listview.h"

#include <QHeaderView>

TListView::TListView(QWidget *parent) : QTableWidget(parent)
{
    setColumnCount(0);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(17);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(false);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(palette);
}

void TListView::AddColumn(const QString &caption, int width)
{
    // The old count is the index of the new column, which must exist before its caption and width
    // can be set.
    const int column = columnCount();
    setColumnCount(column + 1);
    setHorizontalHeaderItem(column, new QTableWidgetItem(caption));
    setColumnWidth(column, width);
}

QString TListView::ColumnCaption(int column) const
{
    const QTableWidgetItem *item = horizontalHeaderItem(column);
    return item ? item->text() : QString();
}

int TListView::AddItem(const QString &caption, const QStringList &subItems)
{
    const int row = rowCount();
    insertRow(row);
    const QStringList texts = QStringList{caption} + subItems;
    // Texts beyond the last column are dropped: with 2 columns, a caption and 3 sub-items fill
    // cells 0 and 1 only. Cells without a text stay null, which the readers below turn into empty
    // text.
    for (int column = 0; column < texts.size() && column < columnCount(); ++column)
        setItem(row, column, new QTableWidgetItem(texts[column]));
    return row;
}

QString TListView::ItemCaption(int index) const
{
    const QTableWidgetItem *cell = item(index, 0);
    return cell ? cell->text() : QString();
}

QStringList TListView::SubItems(int index) const
{
    QStringList texts;
    for (int column = 1; column < columnCount(); ++column) {
        const QTableWidgetItem *cell = item(index, column);
        texts << (cell ? cell->text() : QString());
    }
    return texts;
}

void TListView::SetItemData(int index, qulonglong data)
{
    // A row without a caption cell drops the number, and ItemData then gives 0.
    if (QTableWidgetItem *cell = item(index, 0))
        cell->setData(Qt::UserRole, data);
}

qulonglong TListView::ItemData(int index) const
{
    const QTableWidgetItem *cell = item(index, 0);
    return cell ? cell->data(Qt::UserRole).toULongLong() : 0;
}

void TListView::Clear()
{
    // Removes the rows with their data but keeps the columns and their captions.
    setRowCount(0);
}
