// Basic types shared by the controls of our platform layer: the sender type of
// every event, the event signatures, close actions, modal results and the
// message-box types.
#pragma once

#include <QObject>

#include <functional>

// Every event passes its sender; our controls are Qt objects.
using TObject = QObject;
using TNotifyEvent = std::function<void(TObject *Sender)>;

// What a form does when it is asked to close.
enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject *Sender, TCloseAction &Action)>;

// Results of a modal form or message box.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;

// The icon and caption of a message box.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons of a message box (the program uses OK only).
enum TMsgDlgBtn { mbOK = 1 };
