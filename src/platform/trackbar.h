// TAdvTrackBar: a track bar with an optional value label under it.
//
// - Setting the position by program clamps it to Min..Max and raises OnChange
//   (directly, an exception reaches the caller) when the position changed.
// - A user's move raises OnChange for each new position (guarded).
// - The label shows its format with "%d" replaced by the position; it is
//   repainted whenever the format or the position changes.
#pragma once

#include "platform/types.h"

#include <QWidget>

class QSlider;

class TAdvTrackBar : public QWidget {
    Q_OBJECT
public:
    explicit TAdvTrackBar(QWidget *parent);

    TNotifyEvent OnChange;

    int Min() const { return min_; }
    int Max() const { return max_; }
    void SetRange(int minimum, int maximum);
    int Position() const { return position_; }
    void SetPosition(int value);
    int PageSize() const { return pageSize_; }
    void SetPageSize(int value);

    void SetTrackLabelVisible(bool visible);
    bool TrackLabelVisible() const { return labelVisible_; }
    void SetTrackLabelFormat(const QString &format);
    QString TrackLabelFormat() const { return format_; }
    // The label's text as shown now.
    QString TrackLabelText() const;

    QSlider *Slider() const { return slider_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Layout();
    void UserMoved(int value);
    void Apply(int value, bool byUser);

    QSlider *slider_;
    int min_ = 0;
    int max_ = 10;
    int position_ = 0;
    int pageSize_ = 2;
    bool labelVisible_ = false;
    QString format_ = QStringLiteral("%d");
};
