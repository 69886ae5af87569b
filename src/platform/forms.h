// TForm: a top-level window with the platform's form semantics.
//
// - OnCreate runs at the end of its creation by TApplication::CreateForm; a
//   form marked visible at creation is then shown (centred on the screen when
//   its position says so).
// - Left/Top/Width/Height are the outer (frame) geometry, ClientWidth and
//   ClientHeight the inside.
// - Closing (close box, system menu, keyboard, Close()) runs OnClose with the
//   action caHide; caNone keeps the window; any other action on the main form
//   ends the application. The close box of a modal form gives mrCancel.
// - ShowModal runs a nested message loop (timers and other events go on) until
//   ModalResult becomes non-zero, and returns it.
// - OnActivate runs when the form becomes the active window (ShowModal and
//   Show make sure it runs once per activation).
// - A form with an owner (the program's pop-ups, owned by the main form) is
//   transient for it: the window manager keeps it above its owner and lists
//   it as no window of its own, modal or not.
#pragma once

#include "platform/types.h"

#include <QPointer>
#include <QWidget>

class QEventLoop;

class TForm : public QWidget {
    Q_OBJECT
public:
    enum TPosition { poDesigned, poScreenCenter };
    enum TBorderStyle { bsSingle, bsDialog };

    explicit TForm(QWidget *owner = nullptr);
    ~TForm() override;

    TNotifyEvent OnCreate;
    TNotifyEvent OnActivate;
    TCloseEvent OnClose;

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString &caption) { setWindowTitle(caption); }

    // Outer geometry, as the window system reports it.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void MoveTo(int left, int top);
    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height(); }
    // A fixed client size (the user cannot resize the window).
    void SetFixedClientSize(int width, int height);

    // Border and title-bar buttons: bsSingle with or without minimise box,
    // bsDialog with the close box only.
    void SetBorder(TBorderStyle style, bool minimizeBox);

    void SetPosition(TPosition position) { position_ = position; }
    TPosition Position() const { return position_; }
    void SetVisibleAtCreation(bool visible) { visibleAtCreation_ = visible; }
    // The control that gets the focus each time the form is shown.
    void SetActiveControl(QWidget *control) { activeControl_ = control; }
    QWidget *ActiveControl() const { return activeControl_; }
    bool VisibleAtCreation() const { return visibleAtCreation_; }

    void Show();
    void Hide() { hide(); }
    // Programmatic close: the same path as the close box, but an exception
    // from OnClose reaches the caller.
    void Close();

    int ShowModal();
    bool InModalLoop() const { return modalLoop_ != nullptr; }
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result);

    // True for the application's main form.
    bool IsMainForm() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool event(QEvent *event) override;

private:
    friend class TApplication;
    void DoCreate();
    void ShowAtCreation();
    // Runs OnClose and acts on it; returns true when the window may close.
    bool CloseQuery(bool guarded);
    void Activated(bool guarded);

    TPosition position_ = poDesigned;
    bool visibleAtCreation_ = false;
    bool active_ = false;
    int modalResult_ = mrNone;
    QEventLoop *modalLoop_ = nullptr;
    QPointer<QWidget> activeControl_;
};
