/*
 * Places the question and progress forms over the main window and picks texts by the interface
 * language. Both forms pass through PlaceOverMainWindow, which measures Form1 and leaves the
 * arithmetic to PopupPlace. The form globals are null after EndProgram, so they are tested before
 * being dereferenced.
 */
#include "app/popups.h"

#include "app/BV_pu_main.h"
#include "app/MessageFormC.h"
#include "app/ProcessFormC.h"

#include "platform/dialogs.h"

namespace pultara::app {

QPoint PopupPlace(QPoint mainOuterTopLeft, QSize mainClientSize, QSize popupOuterSize)
{
    const int w = popupOuterSize.width();
    const int h = popupOuterSize.height();
    const int left = mainOuterTopLeft.x() + (mainClientSize.width() - w) / 2;
    // The extra h / 3 lifts the pop-up above the middle: client height 600 and h 150 give (600 -
    // 150 - 50) / 2 = 200 below the main window's top.
    const int top = mainOuterTopLeft.y() + (mainClientSize.height() - h - h / 3) / 2;
    return QPoint(left, top);
}

void PlaceOverMainWindow(TForm *popup)
{
    if (!popup || !Form1)
        return;
    QSize outer(popup->Width(), popup->Height());
    if (outer == popup->size()) {
        // Not shown yet: the window system has not told its frame. It gets the
        // same frame as the main window.
        outer += QSize(Form1->Width() - Form1->ClientWidth(), Form1->Height() - Form1->ClientHeight());
    }
    const QPoint place = PopupPlace(QPoint(Form1->Left(), Form1->Top()),
                                    QSize(Form1->ClientWidth(), Form1->ClientHeight()), outer);
    popup->MoveTo(place.x(), place.y());
}

QString TextByLanguage(const QString &russian, const QString &english)
{
    // Without a main window the text is Russian, as for language 1.
    const int language = Form1 ? Form1->UiLanguage : 1;
    return language == 1 ? russian : english;
}

int AskUnsavedChangesQuestion()
{
    if (!MessageForm || MessageForm->InModalLoop())
        return mrCancel;
    PlaceOverMainWindow(MessageForm);
    return MessageForm->ShowModal();
}

void ShowProgressWindow(const QString &russian, const QString &english)
{
    if (!ProcessForm)
        return;
    PlaceOverMainWindow(ProcessForm);
    if (ProcessForm->isVisible())
        return;
    ProcessForm->Label1->SetCaption(TextByLanguage(russian, english));
    ProcessForm->Show();
}

void CloseProgressWindowIfVisible()
{
    if (ProcessForm && ProcessForm->isVisible())
        ProcessForm->Close();
}

void ShowMessageBox(const QString &text, TMsgDlgType type)
{
    MessageBoxAt(Form1, text, type);
}

void ShowMessageBox(const QString &russian, const QString &english, TMsgDlgType type)
{
    ShowMessageBox(TextByLanguage(russian, english), type);
}

QString ResultCodeText(std::int32_t code)
{
    // The unsigned cast keeps a minus sign out: -1 becomes 0xFFFFFFFF, and 5 is padded to
    // 0x00000005. Upper-casing comes before the prefix, so the x stays small.
    const QString digits = QString::number(static_cast<std::uint32_t>(code), 16).toUpper();
    return QStringLiteral("0x") + digits.rightJustified(8, QLatin1Char('0'));
}

} // namespace pultara::app
