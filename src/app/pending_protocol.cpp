// Not yet wired: the exchange engine's side of the main window.
#include "app/BV_pu_main.h"

void TForm1::StateMachineTimerTimer(TObject *) {}
void TForm1::btSetValueClick(TObject *) {}
void TForm1::copyButton1Click(TObject *) {}
void TForm1::clearButton2Click(TObject *) {}
// IsConnected keeps its value here, whichever state is passed.
void TForm1::SetConnectionState(bool) {}
void TForm1::wclGattClient1CharacteristicChanged(TObject *, std::uint16_t, const TwclGattCharacteristicValue &) {}
void TForm1::SaveTraditionalRecipeButtonClick(TObject *) {}
void TForm1::ReadTraditionalRecipeButtonClick(TObject *) {}
void TForm1::ResetTraditionalRecipeButtonClick(TObject *) {}
void TForm1::SaveCustomRecipeButtonClick(TObject *) {}
void TForm1::ReadCustomRecipeButtonClick(TObject *) {}
void TForm1::ResetCustomRecipeButtonClick(TObject *) {}

void TForm1::SetDebugLabel(const std::u16string &) {}
void TForm1::SetConnectionLamp(bool) {}
// Stays 0 however much AppendToLog was given, since that body drops its text.
std::size_t TForm1::LogLength() const { return 0; }
void TForm1::ClearLog() {}
void TForm1::AppendToLog(const std::u16string &) {}
void TForm1::PlaceProgressWindow() {}
// False even straight after ShowProgressWindow, because that body records nothing.
bool TForm1::IsProgressWindowVisible() const { return false; }
void TForm1::ShowProgressWindow(pultara::ProgressText) {}
void TForm1::CloseProgressWindow() {}
void TForm1::ShowMessageBox(const std::u16string &, pultara::MessageType) {}
int TForm1::MainPageIndex() const { return 0; }
void TForm1::PressReadTraditionalRecipeButton() {}
void TForm1::PressReadCustomRecipeButton() {}
void TForm1::PressAllScaleButton() {}
void TForm1::CloseBluetoothManager() {}
// The result is 1 for every write; pointer and length are not read, so a null pointer or a zero
// length makes no difference.
std::int32_t TForm1::WriteCharacteristic(const std::uint8_t *, std::size_t) { return 1; }
// Returns at once for any argument, so a caller gets no delay.
void TForm1::Sleep(int) {}
void TForm1::SetEngineTimerEnabled(bool) {}
// Reads the live UiLanguage field, so a change of language shows at the next call.
int TForm1::CurrentLanguage() const { return UiLanguage; }
