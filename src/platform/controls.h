// The simple controls of our platform layer.
//
// What the program relies on:
//  - A programmatic press (Click) runs the button's OnClick at once, even when
//    the button is disabled, and an exception from it reaches the caller. A
//    user's press runs OnClick with the exception display as its boundary.
//  - Labels always show plain text (text from the appliance or from a file is
//    never interpreted as markup).
//  - Pictures are copied on assignment: a lamp that takes the picture of a
//    hidden source image keeps its own copy.
//  - A combo box's OnChange is the user's choice only; choosing an item or
//    replacing the items by program raises nothing.
//  - A page control's selection by program raises no OnChange; the user's
//    change of tab does. A sheet's OnShow/OnHide run whenever it starts or
//    stops being shown (by program or user, and when the page control itself
//    is shown or hidden), before the page control's OnChange.
#pragma once

#include "platform/types.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <functional>
#include <vector>

class TImageList;

namespace pultara::platform {

// Test hook: called with the button on every press, programmatic or user's,
// before its OnClick runs. An empty function removes it.
using PressObserver = std::function<void(QObject *button)>;
void SetPressObserver(PressObserver observer);
void NotifyPress(QObject *button);

// Moves a control to a new parent, keeping its place and its visibility.
void SetParentKeepingPlace(QWidget *control, QWidget *parent);

} // namespace pultara::platform

// Hint (tooltip) with the platform's ShowHint switch.
class THintHolder {
public:
    QString Hint() const { return hint_; }
    bool ShowHint() const { return showHint_; }

protected:
    void StoreHint(QWidget *self, const QString &hint);
    void StoreShowHint(QWidget *self, bool show);

private:
    QString hint_;
    bool showHint_ = false;
};

class TImageList {
public:
    TImageList(int width = 16, int height = 16) : width_(width), height_(height) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Add(const QPixmap &picture);
    int Count() const { return static_cast<int>(pictures_.size()); }
    QPixmap Picture(int index) const;

private:
    int width_;
    int height_;
    std::vector<QPixmap> pictures_;
};

class TButton : public QPushButton, public THintHolder {
    Q_OBJECT
public:
    explicit TButton(QWidget *parent);

    TNotifyEvent OnClick;
    // Programmatic press: runs OnClick even when the button is disabled.
    void Click();

    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }
    void SetHint(const QString &hint) { StoreHint(this, hint); }
    void SetShowHint(bool show) { StoreShowHint(this, show); }

    // A non-zero result is given to the parent form when pressed.
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }

    // Pictures from an image list: ImageIndex normally, HotImageIndex while
    // the mouse is over the button (-1: none).
    void SetImages(TImageList *images);
    void SetImageIndex(int index);
    int ImageIndex() const { return imageIndex_; }
    void SetHotImageIndex(int index);
    int HotImageIndex() const { return hotImageIndex_; }
    // The picture index shown now.
    int ShownImageIndex() const;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Press();
    void UpdatePicture();

    int modalResult_ = mrNone;
    TImageList *images_ = nullptr;
    int imageIndex_ = -1;
    int hotImageIndex_ = -1;
    bool hot_ = false;
};

class TSpeedButton : public QToolButton, public THintHolder {
    Q_OBJECT
public:
    explicit TSpeedButton(QWidget *parent);

    TNotifyEvent OnClick;
    void Click();

    void SetGlyph(const QPixmap &glyph);
    QPixmap Glyph() const { return glyph_; }
    void SetFlat(bool flat) { setAutoRaise(flat); }
    bool Flat() const { return autoRaise(); }
    void SetHint(const QString &hint) { StoreHint(this, hint); }
    void SetShowHint(bool show) { StoreShowHint(this, show); }

private:
    void Press();
    QPixmap glyph_;
};

class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget *parent);
    QString Caption() const { return text(); }
    // Plain text; an auto-sized label takes the size of its text.
    void SetCaption(const QString &caption);
    void SetAutoSize(bool autoSize);
    bool AutoSize() const { return autoSize_; }
    void SetFontColor(const QColor &colour);

private:
    bool autoSize_ = true;
};

class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent);
    const QPixmap &Picture() const { return picture_; }
    void SetPicture(const QPixmap &picture);
    // Takes a copy of the source's picture.
    void AssignPicture(const TImage &source);
    void SetStretch(bool stretch);
    bool Stretch() const { return stretch_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap picture_;
    bool stretch_ = false;
};

class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent);
    void SetColor(const QColor &colour);
    // A flat one-pixel border (true) or none (false).
    void SetBorderLine(bool line);
};

class TGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TGroupBox(QWidget *parent);
    QString Caption() const { return title(); }
    void SetCaption(const QString &caption) { setTitle(caption); }
};

// A separator line drawn vertically in the middle of its place.
class TBevel : public QWidget {
    Q_OBJECT
public:
    explicit TBevel(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(QWidget *parent);
    QString Text() const { return text(); }
    void SetText(const QString &text) { setText(text); }
};

// Multi-line text. The memo keeps its text exactly as given (every character,
// the character 0 included); what it displays is a readable copy.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget *parent);
    QString Text() const { return text_; }
    void SetText(const QString &text);
    // Appends without a line break.
    void AppendText(const QString &text);
    void Clear() { SetText(QString()); }
    int TextLength() const { return static_cast<int>(text_.size()); }
    // Selects the whole text and copies it to the clipboard.
    void CopyAllToClipboard();

private:
    static QString Displayable(const QString &text);
    QString text_;
};

class TComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TComboBox(QWidget *parent);
    // The user's choice of an item.
    TNotifyEvent OnChange;
    // Replaces the items; no item is selected afterwards.
    void SetItems(const QStringList &items);
    QStringList Items() const;
    int ItemIndex() const { return currentIndex(); }
    // Selects by program (-1: none); raises nothing.
    void SetItemIndex(int index);
};

class TPageControl;

class TTabSheet : public QWidget {
    Q_OBJECT
public:
    explicit TTabSheet(TPageControl *pageControl, const QString &caption = QString());
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    QString Caption() const;
    void SetCaption(const QString &caption);
    int PageIndex() const;
    TPageControl *PageControl() const { return pageControl_; }

private:
    TPageControl *pageControl_;
};

class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget *parent);
    ~TPageControl() override;

    // The user changed the tab.
    TNotifyEvent OnChange;

    int ActivePageIndex() const { return currentIndex(); }
    // Selection by program: no OnChange (sheets' OnShow/OnHide do run).
    void SetActivePageIndex(int index);
    TTabSheet *ActivePage() const;
    int PageCount() const { return count(); }
    TTabSheet *Page(int index) const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class TTabSheet;
    void AddSheet(TTabSheet *sheet, const QString &caption);
    void CurrentChanged(int index);
    void SyncShowing(bool guarded);

    bool programmatic_ = false;
    bool dying_ = false;
    TTabSheet *showing_ = nullptr;
};
