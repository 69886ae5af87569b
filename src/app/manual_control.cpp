// Commands that edit no recipe: the appliance's five keys and the controller
// reset on the manual-control page, run and stop on the recipe pages, the
// status poll with its faster rate while the manual page is shown, and the
// two diagnostic buttons (a status request, a raw send of two bytes).
//
// Every command goes through the command queue; only the raw send writes
// bytes directly.
#include "app/BV_pu_main.h"

#include "app/popups.h"

#include "protocol/command_codes.h"

namespace {

// Poll intervals: normal, and while the manual-control page is shown.
constexpr int StatusPollMs = 5000;
constexpr int ManualPageStatusPollMs = 1000;

// The byte the diagnostic raw send writes, twice.
constexpr std::uint8_t BadDataByte = 0x01;

} // namespace

// ---------------------------------------------------------------- keys

void TForm1::LiquidButtonClick(TObject *)
{
    Engine.EnqueueCommand(pultara::CmdLiquid, pultara::DefaultAttempts);
}

void TForm1::TimeButtonClick(TObject *)
{
    Engine.EnqueueCommand(pultara::CmdTime, pultara::DefaultAttempts);
}

void TForm1::PlusButtonClick(TObject *)
{
    Engine.EnqueueCommand(pultara::CmdPlus, pultara::PlusKeyAttempts);
}

void TForm1::MinusButtonClick(TObject *)
{
    Engine.EnqueueCommand(pultara::CmdMinus, pultara::DefaultAttempts);
}

void TForm1::StartButtonClick(TObject *)
{
    Engine.EnqueueCommand(pultara::CmdStart, pultara::DefaultAttempts);
}

void TForm1::RESET_CONTROLLERButton1Click(TObject *)
{
    Engine.EnqueueCommand(pultara::CmdResetController, pultara::DefaultAttempts);
}

// ---------------------------------------------------------------- run and stop

void TForm1::RunRecipeButtonClick(TObject *)
{
    // The appliance runs SelectedRecipe as the page change set it. Unsaved
    // edits of either kind are asked about first; only "Continue without
    // saving" goes on, and the flags stay as they are.
    const bool traditionalModified = Records.TraditionalModified;
    const bool customModified = Records.CustomModified;
    if (traditionalModified || customModified) {
        if (pultara::app::AskUnsavedChangesQuestion() != mrOk)
            return;
    }
    Engine.EnqueueCommand(pultara::CmdRunRecipe, pultara::DefaultAttempts);
}

void TForm1::StopRecipeButtonClick(TObject *)
{
    Engine.EnqueueCommand(pultara::CmdStopRecipe, pultara::DefaultAttempts);
}

// ---------------------------------------------------------------- status poll

void TForm1::CheckStatusTimerTimer(TObject *)
{
    // While an exchange is failing and being retried, the poll waits.
    if (LastExchangeFailed)
        return;
    Engine.EnqueueCommand(pultara::CmdReadStatus, pultara::DefaultAttempts);
}

void TForm1::HandControlSheetShow(TObject *)
{
    // The timer itself is switched only by the connection state; here only its
    // rate changes (an unchanged interval does not restart it).
    if (IsConnected)
        CheckStatusTimer->SetInterval(ManualPageStatusPollMs);
    ShowStatus(IsConnected);
}

void TForm1::HandControlSheetHide(TObject *)
{
    if (IsConnected)
        CheckStatusTimer->SetInterval(StatusPollMs);
}

// ---------------------------------------------------------------- diagnostics

void TForm1::ReadStatusButtonClick(TObject *)
{
    Engine.EnqueueCommand(pultara::CmdReadStatus, pultara::DefaultAttempts);
}

void TForm1::BadDataButtonClick(TObject *)
{
    // Two bytes outside any frame: no CRC, no queue entry, no answer awaited.
    if (!IsConnected)
        return;
    Engine.AppendTxByte(BadDataByte);
    Engine.AppendTxByte(BadDataByte);
    Engine.SendTxBuffer();
}
