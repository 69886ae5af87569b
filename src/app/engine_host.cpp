// The main window's side of the exchange engine: the debug label, the
// connection lamp, the log memo, the progress window, message boxes, the
// button presses, the Bluetooth write and the engine timer.
#include "app/BV_pu_main.h"

#include "app/ProcessFormC.h"
#include "app/popups.h"

#include <QPointer>
#include <QThread>
#include <QTimer>

namespace {

QString FromU16(const std::u16string &text)
{
    return QString::fromStdU16String(text);
}

TMsgDlgType BoxType(pultara::MessageType type)
{
    switch (type) {
    case pultara::MessageType::Error:
        return mtError;
    case pultara::MessageType::Warning:
        return mtWarning;
    case pultara::MessageType::Information:
        break;
    }
    return mtInformation;
}

} // namespace

void TForm1::SetDebugLabel(const std::u16string &text)
{
    Label1->SetCaption(FromU16(text));
}

void TForm1::SetConnectionLamp(bool lit)
{
    ConnectImage->AssignPicture(lit ? *RedImage : *GrayImage);
}

// The memo keeps its text exactly as appended (the character 0, lone CR or LF
// and 0xFF80..0xFFFF included), so its length is the count of code units the
// engine has put there.
std::size_t TForm1::LogLength() const
{
    return static_cast<std::size_t>(Memo1->TextLength());
}

void TForm1::ClearLog()
{
    Memo1->Clear();
}

void TForm1::AppendToLog(const std::u16string &text)
{
    Memo1->AppendText(FromU16(text));
}

void TForm1::PlaceProgressWindow()
{
    pultara::app::PlaceOverMainWindow(ProcessForm);
}

bool TForm1::IsProgressWindowVisible() const
{
    return ProcessForm != nullptr && ProcessForm->isVisible();
}

void TForm1::ShowProgressWindow(pultara::ProgressText text)
{
    pultara::app::ShowProgressWindow(FromU16(pultara::ProgressWindowText(text, 1)),
                                     FromU16(pultara::ProgressWindowText(text, 0)));
}

void TForm1::CloseProgressWindow()
{
    pultara::app::CloseProgressWindowIfVisible();
}

// The box is shown from a queued call, after the engine step (or the send)
// that asked for it has returned: its modal loop then runs on top of the
// message loop, and StateMachineTimer keeps ticking while it is open. While
// a box with the same text is queued or open, the message is not shown again:
// a command refused again and again would otherwise stack one box per
// refusal on top of the last.
void TForm1::ShowMessageBox(const std::u16string &text, pultara::MessageType type)
{
    const QString message = FromU16(text);
    if (openEngineBoxes_.contains(message))
        return;
    openEngineBoxes_.insert(message);
    const TMsgDlgType boxType = BoxType(type);
    QTimer::singleShot(0, this, [self = QPointer<TForm1>(this), message, boxType] {
        pultara::app::ShowMessageBox(message, boxType);
        if (self)
            self->openEngineBoxes_.remove(message);
    });
}

int TForm1::MainPageIndex() const
{
    return MainPageControl->ActivePageIndex();
}

// A press by the program runs the button's handler even while the button is
// disabled, exactly as a click would (the question included).
void TForm1::PressReadTraditionalRecipeButton()
{
    ReadTraditionalRecipeButton->Click();
}

void TForm1::PressReadCustomRecipeButton()
{
    ReadCustomRecipeButton->Click();
}

void TForm1::PressAllScaleButton()
{
    AllScaleButton->Click();
}

void TForm1::CloseBluetoothManager()
{
    wclBluetoothManager1->Close();
}

std::int32_t TForm1::WriteCharacteristic(const std::uint8_t *data, std::size_t length)
{
    return wclGattClient1->WriteCharacteristicValue(FCharacteristic, data, length);
}

void TForm1::Sleep(int milliseconds)
{
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void TForm1::SetEngineTimerEnabled(bool enabled)
{
    StateMachineTimer->SetEnabled(enabled);
}

int TForm1::CurrentLanguage() const
{
    return UiLanguage;
}
