/*
 * Gives Qt's widgets handler members such as OnClick, OnChange, OnShow and OnHide in place of
 * signals. What the user does arrives as a Qt signal and reaches the handlers through RunGuarded,
 * while Click and SetActivePageIndex call them directly, so that an exception from a handler goes
 * to the calling code. Changes made by code do not count as the user's: the combo box and the page
 * control leave out OnChange for them. The page control also remembers which sheet it last
 * reported as showing, and derives OnHide and OnShow from changes to that.
 */
#include "platform/controls.h"

#include "platform/application.h"
#include "platform/forms.h"

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QShowEvent>
#include <QTabBar>

namespace pultara::platform {

namespace {
PressObserver &pressObserver()
{
    // Made at the first use, so it can be set or asked for at any point of the program's start.
    static PressObserver observer;
    return observer;
}
} // namespace

// There is one observer for all buttons: a new one replaces the last, and an empty one ends the
// notices.
void SetPressObserver(PressObserver observer)
{
    pressObserver() = std::move(observer);
}

void NotifyPress(QObject *button)
{
    if (pressObserver())
        pressObserver()(button);
}

void SetParentKeepingPlace(QWidget *control, QWidget *parent)
{
    if (!control || control->parentWidget() == parent)
        return;
    // Place and visibility are read first, because setParent hides the control and moves it to the
    // new parent's corner. The place is kept as numbers relative to the parent, not as a spot on
    // the screen.
    const QPoint place = control->pos();
    // Asks isHidden rather than isVisible: a control whose parent is not showing yet is not
    // visible, but it still has to appear along with its new parent.
    const bool shown = !control->isHidden();
    control->setParent(parent);
    control->move(place);
    if (shown)
        control->show();
}

} // namespace pultara::platform

using pultara::platform::NotifyPress;
using pultara::platform::RunGuarded;

// ---------------------------------------------------------------- hints

void THintHolder::StoreHint(QWidget *self, const QString &hint)
{
    // The hint is kept even while it is not shown, so that StoreShowHint can bring it back later.
    hint_ = hint;
    self->setToolTip(showHint_ ? hint_ : QString());
}

void THintHolder::StoreShowHint(QWidget *self, bool show)
{
    showHint_ = show;
    self->setToolTip(showHint_ ? hint_ : QString());
}

// ---------------------------------------------------------------- image list

int TImageList::Add(const QPixmap &picture)
{
    pictures_.push_back(picture);
    return Count() - 1;
}

QPixmap TImageList::Picture(int index) const
{
    // An index outside the list, such as -1, gives a null picture, which leaves a button without
    // an icon.
    if (index < 0 || index >= Count())
        return QPixmap();
    return pictures_[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------- TButton

TButton::TButton(QWidget *parent) : QPushButton(parent)
{
    // Otherwise a button in a dialog could become the default one and be pressed by Enter from
    // another control.
    setAutoDefault(false);
    connect(this, &QAbstractButton::clicked, this, [this] { RunGuarded(this, [this] { Press(); }); });
}

// The common path of the user's click and of Click(). The observer hears of the press first; the
// form gets its modal result before OnClick runs, so the handler still has the last word on it.
void TButton::Press()
{
    NotifyPress(this);
    if (modalResult_ != mrNone) {
        if (auto *form = qobject_cast<TForm *>(window()))
            form->SetModalResult(modalResult_);
    }
    if (OnClick)
        OnClick(this);
}

void TButton::Click()
{
    Press();
}

void TButton::SetImages(TImageList *images)
{
    images_ = images;
    UpdatePicture();
}

void TButton::SetImageIndex(int index)
{
    imageIndex_ = index;
    UpdatePicture();
}

void TButton::SetHotImageIndex(int index)
{
    hotImageIndex_ = index;
    UpdatePicture();
}

int TButton::ShownImageIndex() const
{
    // A button without a picture of its own for the pointer (a negative index) keeps the normal
    // one while the pointer is over it.
    if (hot_ && hotImageIndex_ >= 0)
        return hotImageIndex_;
    return imageIndex_;
}

void TButton::UpdatePicture()
{
    if (!images_)
        return;
    const QPixmap picture = images_->Picture(ShownImageIndex());
    setIcon(QIcon(picture));
    setIconSize(QSize(images_->Width(), images_->Height()));
}

void TButton::enterEvent(QEnterEvent *event)
{
    hot_ = true;
    UpdatePicture();
    QPushButton::enterEvent(event);
}

void TButton::leaveEvent(QEvent *event)
{
    hot_ = false;
    UpdatePicture();
    QPushButton::leaveEvent(event);
}

void TButton::keyPressEvent(QKeyEvent *event)
{
    // A focused button is pressed by Enter as well as by the space bar.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        event->accept();
        // Qt's click(), not Click(): it emits the clicked signal, so the press takes the same
        // guarded path as one by mouse. The key ends here and does not go on to the form.
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

// ---------------------------------------------------------------- TSpeedButton

TSpeedButton::TSpeedButton(QWidget *parent) : QToolButton(parent)
{
    // Pressing the button leaves the focus in the control the user was working in.
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    connect(this, &QAbstractButton::clicked, this, [this] { RunGuarded(this, [this] { Press(); }); });
}

void TSpeedButton::Press()
{
    NotifyPress(this);
    if (OnClick)
        OnClick(this);
}

void TSpeedButton::Click()
{
    Press();
}

void TSpeedButton::SetGlyph(const QPixmap &glyph)
{
    glyph_ = glyph;
    setIcon(QIcon(glyph));
    setIconSize(glyph.size());
}

// ---------------------------------------------------------------- TLabel

TLabel::TLabel(QWidget *parent) : QLabel(parent)
{
    // Without this QLabel guesses the format, and a caption that looks like markup would be
    // rendered instead of shown as written.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setWordWrap(false);
    setMargin(0);
    setIndent(0);
}

void TLabel::SetCaption(const QString &caption)
{
    setText(caption);
    if (autoSize_)
        adjustSize();
}

void TLabel::SetAutoSize(bool autoSize)
{
    // Turning this off leaves the label at its present size; later captions no longer change it.
    autoSize_ = autoSize;
    if (autoSize_)
        adjustSize();
}

void TLabel::SetFontColor(const QColor &colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
}

// ---------------------------------------------------------------- TImage

TImage::TImage(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground, false);
}

void TImage::SetPicture(const QPixmap &picture)
{
    picture_ = picture;
    update();
}

void TImage::AssignPicture(const TImage &source)
{
    picture_ = source.picture_.copy();
    update();
}

void TImage::SetStretch(bool stretch)
{
    stretch_ = stretch;
    update();
}

void TImage::paintEvent(QPaintEvent *)
{
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Stretching fills the whole control without keeping the picture's proportions; otherwise the
    // picture is drawn at its own size from the top left corner.
    if (stretch_)
        painter.drawPixmap(rect(), picture_);
    else
        painter.drawPixmap(0, 0, picture_);
}

// ---------------------------------------------------------------- panels

TPanel::TPanel(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

void TPanel::SetColor(const QColor &colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    setPalette(palette);
    // A child widget does not fill its background by default, so the colour would not show without
    // this.
    setAutoFillBackground(true);
}

void TPanel::SetBorderLine(bool line)
{
    if (line) {
        setFrameShape(QFrame::Box);
        setFrameShadow(QFrame::Plain);
        setLineWidth(1);
        QPalette palette = this->palette();
        // A plain frame is drawn in the palette's WindowText colour, so the line's grey is set
        // there.
        palette.setColor(QPalette::WindowText, QColor(160, 160, 160));
        setPalette(palette);
    } else {
        setFrameShape(QFrame::NoFrame);
    }
}

TGroupBox::TGroupBox(QWidget *parent) : QGroupBox(parent) {}

TBevel::TBevel(QWidget *parent) : QWidget(parent) {}

void TBevel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A grey line with a white one to its right looks like an engraved groove: at a width of 9
    // they stand at x = 4 and x = 5.
    const int x = width() / 2;
    painter.setPen(QColor(160, 160, 160));
    painter.drawLine(x, 0, x, height() - 1);
    painter.setPen(Qt::white);
    painter.drawLine(x + 1, 0, x + 1, height() - 1);
}

TEdit::TEdit(QWidget *parent) : QLineEdit(parent) {}

// ---------------------------------------------------------------- TMemo

TMemo::TMemo(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

// Swaps characters that the text widget could not show as themselves, one for one, so the length
// stays the same. The result is only for display; text_ keeps the original.
QString TMemo::Displayable(const QString &text)
{
    QString shown = text;
    for (QChar &c : shown) {
        if (c.unicode() == 0)
            c = QChar(0x2400); // a visible sign for the character 0
        else if (c.unicode() == 0x2028 || c.unicode() == 0x2029)
            c = QChar(0xFFFD);
    }
    return shown;
}

void TMemo::SetText(const QString &text)
{
    text_ = text;
    setPlainText(Displayable(text_));
}

void TMemo::AppendText(const QString &text)
{
    if (text.isEmpty())
        return;
    text_ += text;
    // A separate cursor on the document, so the text goes in at the end wherever the widget's own
    // cursor stands, and the text already there is not laid out anew as SetText would do.
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(Displayable(text));
}

void TMemo::CopyAllToClipboard()
{
    selectAll();
    // Copies the kept text rather than the selection, which holds the replacement characters of
    // Displayable.
    if (QClipboard *clipboard = QApplication::clipboard())
        clipboard->setText(text_);
}

// ---------------------------------------------------------------- TComboBox

TComboBox::TComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    // Qt emits activated only for a choice by the user, even of the item already chosen, so
    // SetItemIndex and SetItems do not lead to OnChange.
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
        RunGuarded(this, [this] {
            if (OnChange)
                OnChange(this);
        });
    });
}

void TComboBox::SetItems(const QStringList &items)
{
    const QSignalBlocker blocker(this);
    clear();
    addItems(items);
    // Filling an empty box selects its first item; this leaves nothing chosen until the user or
    // SetItemIndex picks one.
    setCurrentIndex(-1);
}

QStringList TComboBox::Items() const
{
    QStringList items;
    for (int i = 0; i < count(); ++i)
        items << itemText(i);
    return items;
}

void TComboBox::SetItemIndex(int index)
{
    const QSignalBlocker blocker(this);
    setCurrentIndex(index);
}

// ---------------------------------------------------------------- pages

TTabSheet::TTabSheet(TPageControl *pageControl, const QString &caption)
    : QWidget(pageControl), pageControl_(pageControl)
{
    // The tab widget moves the sheet into a parent of its own inside, so the page control is
    // remembered in pageControl_ and not looked up through the parent.
    pageControl_->AddSheet(this, caption);
}

QString TTabSheet::Caption() const
{
    return pageControl_->tabText(PageIndex());
}

void TTabSheet::SetCaption(const QString &caption)
{
    pageControl_->setTabText(PageIndex(), caption);
}

int TTabSheet::PageIndex() const
{
    // Looked up at each call, so it stays right when tabs are added or moved; -1 when the sheet is
    // not in the control.
    return pageControl_->indexOf(const_cast<TTabSheet *>(this));
}

TPageControl::TPageControl(QWidget *parent) : QTabWidget(parent)
{
    setUsesScrollButtons(true);
    connect(this, &QTabWidget::currentChanged, this, &TPageControl::CurrentChanged);
}

TPageControl::~TPageControl()
{
    // The sheets are taken down later, by the base classes, and that can still change the current
    // tab. With the signal disconnected, no handler runs on a control that is partly gone.
    dying_ = true;
    disconnect(this, &QTabWidget::currentChanged, this, nullptr);
}

void TPageControl::AddSheet(TTabSheet *sheet, const QString &caption)
{
    // The first tab added becomes the current one and emits currentChanged, which must not pass
    // for the user's choice. The former value is put back, not false, because a sheet may be added
    // from a handler while SetActivePageIndex is still at work.
    const bool wasProgrammatic = programmatic_;
    programmatic_ = true;
    addTab(sheet, caption);
    programmatic_ = wasProgrammatic;
}

TTabSheet *TPageControl::Page(int index) const
{
    // Null for an index out of range, and also for a tab that is not a TTabSheet.
    return qobject_cast<TTabSheet *>(widget(index));
}

TTabSheet *TPageControl::ActivePage() const
{
    return Page(currentIndex());
}

void TPageControl::SetActivePageIndex(int index)
{
    if (index < 0 || index >= count() || index == currentIndex())
        return;
    const bool wasProgrammatic = programmatic_;
    programmatic_ = true;
    // OnHide and OnShow run unguarded inside setCurrentIndex. If one throws, the flag must still
    // be put back, or the user's next change of tab would pass for one made by code and OnChange
    // would be left out.
    try {
        setCurrentIndex(index);
    } catch (...) {
        programmatic_ = wasProgrammatic;
        throw;
    }
    programmatic_ = wasProgrammatic;
}

void TPageControl::CurrentChanged(int)
{
    if (dying_)
        return;
    if (programmatic_) {
        SyncShowing(false);
        return;
    }
    // A change by the user: the sheets' OnHide and OnShow come first, then OnChange, each step
    // under its own guard.
    RunGuarded(this, [this] { SyncShowing(false); });
    RunGuarded(this, [this] {
        if (OnChange)
            OnChange(this);
    });
}

void TPageControl::SyncShowing(bool guarded)
{
    if (dying_)
        return;
    // While the control itself is not visible, no sheet counts as showing, whichever tab is
    // current.
    TTabSheet *wanted = isVisible() ? ActivePage() : nullptr;
    if (wanted == showing_)
        return;
    TTabSheet *old = showing_;
    // Stored before the handlers run, so that one which changes the page or the visibility again
    // starts from the new state and the same change is not reported twice.
    showing_ = wanted;
    auto fire = [guarded](TTabSheet *sheet, bool show) {
        const TNotifyEvent &handler = show ? sheet->OnShow : sheet->OnHide;
        if (!handler)
            return;
        if (guarded)
            RunGuarded(sheet, [&] { handler(sheet); });
        else
            handler(sheet);
    };
    // Going from sheet A to sheet B fires A's OnHide and then B's OnShow; hiding the whole control
    // fires only the OnHide of the current sheet.
    if (old)
        fire(old, false);
    if (wanted)
        fire(wanted, true);
}

void TPageControl::showEvent(QShowEvent *event)
{
    QTabWidget::showEvent(event);
    // Spontaneous events come from the window system, as when the window is minimised or restored;
    // they do not count as showing or hiding a sheet.
    if (!event->spontaneous())
        SyncShowing(true);
}

void TPageControl::hideEvent(QHideEvent *event)
{
    QTabWidget::hideEvent(event);
    // By now Qt no longer reports the control as visible, so SyncShowing finds no sheet wanted and
    // fires OnHide for the one that was showing.
    if (!event->spontaneous())
        SyncShowing(true);
}
