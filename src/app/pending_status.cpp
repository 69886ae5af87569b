// Not yet wired: status display, manual control, run and stop, status poll.
#include "app/BV_pu_main.h"

// The flag is not read, so the frame buffer, the lamps and the settings record stay as they were.
void TForm1::ShowStatus(bool) {}
void TForm1::RunRecipeButtonClick(TObject *) {}
void TForm1::StopRecipeButtonClick(TObject *) {}
void TForm1::HandControlSheetShow(TObject *) {}
void TForm1::HandControlSheetHide(TObject *) {}
void TForm1::LiquidButtonClick(TObject *) {}
void TForm1::TimeButtonClick(TObject *) {}
void TForm1::PlusButtonClick(TObject *) {}
void TForm1::MinusButtonClick(TObject *) {}
void TForm1::StartButtonClick(TObject *) {}
void TForm1::RESET_CONTROLLERButton1Click(TObject *) {}
void TForm1::ReadStatusButtonClick(TObject *) {}
void TForm1::BadDataButtonClick(TObject *) {}
// A tick queues nothing, so the command queue is the same after it, whatever LastExchangeFailed
// says.
void TForm1::CheckStatusTimerTimer(TObject *) {}
