// TListView in report view: columns with captions and widths, grid lines,
// whole-row selection, read-only, column headers that do not react to clicks,
// and a selection that stays visible when the list loses the focus.
#pragma once

#include "platform/types.h"

#include <QStringList>
#include <QTableWidget>

class TListView : public QTableWidget {
    Q_OBJECT
public:
    explicit TListView(QWidget *parent);

    void AddColumn(const QString &caption, int width);
    QString ColumnCaption(int column) const;
    int ColumnWidth(int column) const { return columnWidth(column); }

    // Adds an item (caption and sub-items); returns its index.
    int AddItem(const QString &caption, const QStringList &subItems = {});
    int ItemCount() const { return rowCount(); }
    QString ItemCaption(int index) const;
    QStringList SubItems(int index) const;
    void SetItemData(int index, qulonglong data);
    qulonglong ItemData(int index) const;
    void Clear();
};
