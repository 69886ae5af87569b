/*
 * Takes a top-level window through showing, activation, modal use and closing on top of Qt's
 * events. Showing a form and the window system's activation event both end in Activated, where one
 * flag lets OnActivate run once until the window is deactivated or hidden. A modal run keeps a
 * pointer to an event loop on ShowModal's stack; a result or a hide makes that loop exit, and
 * ShowModal then hides the form and returns the result. The close box and Close() share CloseQuery
 * and differ in whether an exception from OnClose is guarded or reaches the caller.
 */
#include "platform/forms.h"

#include "platform/application.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>

TForm::TForm(QWidget *owner) : QWidget(owner, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    SetBorder(bsSingle, true);
}

TForm::~TForm()
{
    if (modalLoop_)
        modalLoop_->exit(0);
    if (Application && Application->MainForm() == this)
        Application->ResetMainForm();
}

int TForm::Left() const { return frameGeometry().x(); }
int TForm::Top() const { return frameGeometry().y(); }
int TForm::Width() const { return frameGeometry().width(); }
int TForm::Height() const { return frameGeometry().height(); }
void TForm::MoveTo(int left, int top) { move(left, top); }

void TForm::SetFixedClientSize(int width, int height)
{
    setFixedSize(width, height);
}

void TForm::SetBorder(TBorderStyle style, bool minimizeBox)
{
    // A form with an owner stays above it and is no client of its own in the
    // window manager's lists. Qt marks a window transient for its parent at
    // the window-system level (WM_TRANSIENT_FOR on X11) only for the
    // dialog-like window types, so such a form is a dialog window whatever its
    // border; the title-bar buttons below give it its look.
    const bool owned = parentWidget() != nullptr;
    Qt::WindowFlags flags = (style == bsDialog || owned ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint
        | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (style == bsSingle)
        flags |= Qt::WindowSystemMenuHint;
    if (minimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    // setWindowFlags hides a window that is on the screen, so its visibility is read before the
    // call and restored after it.
    const bool wasVisible = isVisible();
    setWindowFlags(flags);
    if (wasVisible)
        show();
}

bool TForm::IsMainForm() const
{
    return Application && Application->MainForm() == this;
}

void TForm::DoCreate()
{
    if (OnCreate)
        OnCreate(this);
}

void TForm::ShowAtCreation()
{
    if (position_ == poScreenCenter) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // Centres within the area that panels leave free: a form 800 wide in an area from x =
            // 0 and 1920 wide goes to 560. Adding area.x() keeps it right where a panel takes the
            // left edge.
            move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
        }
    }
    Show();
}

void TForm::Show()
{
    show();
    if (activeControl_)
        activeControl_->setFocus(Qt::OtherFocusReason);
    // OnActivate runs before Show returns, and its exception reaches the caller. The window
    // system's own activation event then finds active_ set and does nothing more.
    Activated(false);
}

void TForm::Activated(bool guarded)
{
    if (active_ || !isVisible())
        return;
    // Set before the handler runs, so a further activation event during it does not start it
    // again.
    active_ = true;
    if (!OnActivate)
        return;
    if (guarded)
        pultara::platform::RunGuarded(this, [this] { OnActivate(this); });
    else
        OnActivate(this);
}

bool TForm::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        Activated(true);
        break;
    case QEvent::WindowDeactivate:
        active_ = false;
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TForm::hideEvent(QHideEvent *event)
{
    // A spontaneous hide comes from the window system, as when the window is minimised; it must
    // not end a modal run.
    if (!event->spontaneous()) {
        active_ = false;
        if (modalLoop_ && modalResult_ == mrNone)
            modalResult_ = mrCancel;
        if (modalLoop_)
            modalLoop_->exit(0);
    }
    QWidget::hideEvent(event);
}

void TForm::SetModalResult(int result)
{
    modalResult_ = result;
    if (result != mrNone && modalLoop_)
        modalLoop_->exit(0);
}

int TForm::ShowModal()
{
    if (modalLoop_)
        return mrCancel; // cannot be asked twice at once
    modalResult_ = mrNone;
    const Qt::WindowModality oldModality = windowModality();
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    modalLoop_ = &loop;
    show();
    activateWindow();
    if (activeControl_)
        activeControl_->setFocus(Qt::OtherFocusReason);
    try {
        Activated(false);
    } catch (...) {
        // Cleared before hide(), so that hideEvent leaves the result and the loop alone.
        modalLoop_ = nullptr;
        hide();
        setWindowModality(oldModality);
        throw;
    }
    // OnActivate may already have given a result, hidden the form or ended the application. An
    // exit() before exec() has no effect on a QEventLoop, so the loop must not be started then.
    if (modalResult_ == mrNone && isVisible() && !(Application && Application->Terminated()))
        loop.exec();
    modalLoop_ = nullptr;
    if (modalResult_ == mrNone)
        modalResult_ = mrCancel;
    hide();
    setWindowModality(oldModality);
    return modalResult_;
}

bool TForm::CloseQuery(bool guarded)
{
    TCloseAction action = caHide;
    if (OnClose) {
        if (guarded) {
            bool ok = true;
            // The inner catch notes the failure before RunGuarded gets the exception; that is how
            // the code below learns of it.
            pultara::platform::RunGuarded(this, [&] {
                try {
                    OnClose(this, action);
                } catch (...) {
                    ok = false;
                    throw;
                }
            });
            if (!ok)
                return false; // an exception in OnClose keeps the window
        } else {
            OnClose(this, action);
        }
    }
    if (action == caNone)
        return false;
    // Tested before caMinimize, so that on the main form this action ends the application too.
    if (IsMainForm()) {
        Application->Terminate();
        return true;
    }
    if (action == caMinimize) {
        showMinimized();
        return false;
    }
    return true; // caHide and caFree both hide: the form object lives on
}

void TForm::closeEvent(QCloseEvent *event)
{
    // Ignored first, so every early return keeps the window. A modal form is hidden by ShowModal
    // once its loop has ended, and its OnClose does not run.
    event->ignore();
    if (modalLoop_) {
        SetModalResult(mrCancel);
        return;
    }
    if (CloseQuery(true))
        event->accept();
}

void TForm::Close()
{
    if (modalLoop_) {
        SetModalResult(mrCancel);
        return;
    }
    if (CloseQuery(false))
        hide();
}
