// The small windows over the main window and the program's message boxes:
// the pop-up placement rule, the unsaved-changes question, the progress
// window, and message boxes at the main window's Left + 100, Top + 100.
#pragma once

#include "platform/types.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>

class TForm;

namespace pultara::app {

// The placement rule: Left = L + (CW - W) / 2, Top = T + (CH - H - H / 3) / 2,
// every division truncating toward zero; L, T the main window's outer corner,
// CW, CH its client size, W, H the pop-up's outer size.
QPoint PopupPlace(QPoint mainOuterTopLeft, QSize mainClientSize, QSize popupOuterSize);

// Moves `popup` to its place over Form1.
void PlaceOverMainWindow(TForm *popup);

// The text for the current language: Russian when UiLanguage is 1.
QString TextByLanguage(const QString &russian, const QString &english);

// Asks the unsaved-changes question: places MessageForm over the main window
// and shows it modally. 1 means "Continue without saving" (the caller goes
// on); anything else (2 from "Cancel" or the close box) means the caller
// abandons its action. While the question is already open (or before the
// dialog exists) it answers 2 at once without asking.
int AskUnsavedChangesQuestion();

// Shows the progress window: placed over the main window whether or not it is
// visible; only when it is not visible yet it takes the text (in the current
// language) and is shown without taking the main window's input.
void ShowProgressWindow(const QString &russian, const QString &english);

// Closes the progress window when it exists and is visible.
void CloseProgressWindowIfVisible();

// A message box with one OK button at the main window's Left + 100, Top + 100.
void ShowMessageBox(const QString &text, TMsgDlgType type);
void ShowMessageBox(const QString &russian, const QString &english, TMsgDlgType type);

// "0x" and the code as eight upper-case hexadecimal digits (two's complement).
QString ResultCodeText(std::int32_t code);

} // namespace pultara::app
