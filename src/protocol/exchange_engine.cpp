// The tick-driven exchange state machine and the queue's appending rule.
#include "protocol/exchange_engine.h"

namespace pultara {

// Only references are kept, so the state, the records and the host must outlive the engine.
ExchangeEngine::ExchangeEngine(ProtocolState &state, DeviceRecords &records, EngineHost &host)
    : state_(state), records_(records), host_(host)
{
}

void ExchangeEngine::EnqueueCommand(std::int32_t code, std::uint8_t attempts)
{
    EnqueueCommands({code}, attempts);
}

void ExchangeEngine::EnqueueCommands(std::initializer_list<std::int32_t> codes,
                                     std::uint8_t attempts)
{
    bool stored = false;
    // The append stands left of the || so that it runs for each code; with stored first, the codes
    // after the first stored one would be skipped.
    for (std::int32_t code : codes)
        stored = state_.AppendToQueue(code) || stored;
    // A code that the full queue drops changes nothing: refilling the count
    // here would hand the command in progress fresh attempts for a request
    // that never gets sent, and a refused command would never give up.
    if (!stored)
        return;
    // This also refreshes the attempts of a command still in progress. AdvanceQueue does not
    // refill the count, so codes queued together share it.
    state_.RetriesLeft = attempts;
    host_.SetDebugLabel(LabelSend);
}

// An exchange in progress meets the emptied queue in its own state: Send falls back to Idle, while
// WaitAnswer ends in NoAnswer once its wait is over, because TakeAnswer refuses an empty queue.
void ExchangeEngine::EnterConnectionState(bool connected)
{
    state_.IsConnected = connected;
    state_.ClearQueue();
    state_.LastExchangeFailed = false;
}

void ExchangeEngine::CountFailure()
{
    state_.LastExchangeFailed = true;
    // The count is unsigned: a decrement from 0 would wrap to 255, and RunFailurePath would retry
    // instead of giving up.
    if (state_.RetriesLeft > 0)
        --state_.RetriesLeft;
}

void ExchangeEngine::CloseProgressIfVisible()
{
    if (host_.IsProgressWindowVisible())
        host_.CloseProgressWindow();
}

void ExchangeEngine::ShowProgressIfHidden(ProgressText text)
{
    if (!host_.IsProgressWindowVisible())
        host_.ShowProgressWindow(text);
}

// Runs one tick after the attempt was counted, so the label shows the attempts still left. With 5
// attempts, four failures show 4, 3, 2 and 1 and retry; the fifth shows 0 and gives up.
void ExchangeEngine::RunFailurePath()
{
    host_.SetConnectionLamp(false);
    host_.SetDebugLabel(LabelNoConnectionAttempt + DecimalText(state_.RetriesLeft));
    host_.AppendToLog(LogTagNoConnection);
    CloseProgressIfVisible();
    if (state_.RetriesLeft == 0) {
        // Give up: the link is declared lost, and two queued status requests
        // make the engine report it two steps later.
        state_.ClearQueue();
        host_.SetConnectionState(false);
        host_.CloseBluetoothManager();
        // Both appends must follow SetConnectionState, which empties the queue through
        // EnterConnectionState. Next then drops the first request, and Idle finds the second with
        // IsConnected false and shows the no-connection message.
        state_.AppendToQueue(CmdReadStatus);
        state_.AppendToQueue(CmdReadStatus);
        state_.ExchangeState = EngineState::Next;
    } else {
        state_.ExchangeState = EngineState::Idle; // same command again
    }
}

// The answered command stays at the head until the Next state, so the switch can still read it,
// and a code enqueued by one of the presses lands behind it.
void ExchangeEngine::RunGoodAnswer()
{
    host_.SetConnectionLamp(true);
    // A 30- or 962-byte answer is stored in the records, not here. Byte 0 then still holds the
    // code SendCommandFrame put there, 0x13 or 0x11, and cannot be mistaken for a refusal.
    if (state_.FrameBuffer[0] == BadDataResult) {
        // Refused: costs an attempt but is no failed exchange for the poll.
        state_.ExchangeState = EngineState::BadAnswer;
        // The next tick runs the failure path, so a refusal is retried like a lost answer, and one
        // that uses up the last attempt also ends the connection.
        if (state_.RetriesLeft > 0)
            --state_.RetriesLeft;
        host_.ShowMessageBox(BadDataResultText, MessageType::Error);
        return;
    }
    switch (state_.HeadCommand()) {
    case CmdReadCustomRecipes:
        host_.ShowCustomRecipes();
        host_.DrawCustomRecipeChart();
        if (host_.MainPageIndex() != 0)
            host_.PressAllScaleButton();
        // StoreCheckedAnswer has just overwritten RecipeBlock with the appliance's data, so no
        // user change is left in it.
        records_.CustomModified = false;
        break;
    case CmdSaveCustomRecipes:
        records_.CustomModified = false;
        break;
    case CmdReadTraditionalRecipe:
        host_.ShowSettingsInGrid();
        host_.ShowSettingsOnTrackBars();
        host_.DrawTraditionalChart();
        if (host_.MainPageIndex() == 0)
            host_.PressAllScaleButton();
        records_.TraditionalModified = false;
        break;
    case CmdSaveTraditionalRecipe:
        records_.TraditionalModified = false;
        break;
    case CmdResetTraditionalRecipe:
        records_.TraditionalModified = false; // so the press does not ask
        host_.PressReadTraditionalRecipeButton();
        break;
    case CmdReadStatus:
        host_.ShowStatus(true);
        break;
    case CmdResetCustomRecipes:
        records_.CustomModified = false;
        host_.PressReadCustomRecipeButton();
        break;
    default:
        break;
    }
    state_.ExchangeState = EngineState::Next;
    host_.AppendToLog(LogTagCorrectData);
    CloseProgressIfVisible();
    host_.SetDebugLabel(LabelCorrectData);
}

// Each tick does the work of one state. A plain command passes through Idle, Send, WaitAnswer,
// Check, GoodAnswer and Next, at least six ticks; the two save commands add WaitBeforeBlock after
// Send. A failure goes back to Idle with the queue head unmoved while attempts remain.
void ExchangeEngine::ExchangeStep()
{
    // Waiting states compare the count before this step's increment with
    // the deadline; states that start a wait count from the count after it.
    const std::int64_t t = state_.TickCount;
    state_.TickCount = t + 1;

    switch (state_.ExchangeState) {
    case EngineState::Idle:
        if (state_.QueueEmpty() || state_.HeadCommand() == 0)
            break;
        if (state_.IsConnected) {
            state_.ExchangeState = EngineState::Send;
        } else {
            // The whole queue is dropped, so several waiting codes give one message. Next copes
            // with the empty queue: AdvanceQueue moves the head to 1, finds it past the last index
            // and resets both.
            state_.ExchangeState = EngineState::Next;
            state_.ClearQueue();
            host_.ShowMessageBox(PickText(host_.CurrentLanguage(), NoConnectionToDeviceRu,
                                          NoConnectionToDeviceEn),
                                 MessageType::Error);
        }
        break;

    case EngineState::Send: {
        // Nothing to send (the queue was emptied since the idle step): back
        // to idle, no frame goes out.
        if (state_.QueueEmpty() || state_.HeadCommand() == 0) {
            state_.ExchangeState = EngineState::Idle;
            break;
        }
        const auto code = static_cast<std::uint8_t>(state_.HeadCommand());
        SendCommandFrame(code);
        host_.PlaceProgressWindow();
        if (state_.QueueEmpty()) {
            // A failed write has emptied the queue.
            state_.ExchangeState = EngineState::Idle;
            break;
        }
        // A code must be handled here and in AnswerLength with the same length. This value ends
        // the wait, but TakeAnswer looks the length up again and refuses an answer that differs.
        switch (code) {
        case CmdLiquid:
        case CmdTime:
        case CmdPlus:
        case CmdMinus:
        case CmdStart:
        case CmdResetTraditionalRecipe:
        case CmdReadStatus:
        case CmdResetController:
        case CmdRunRecipe:
        case CmdStopRecipe:
        case CmdResetCustomRecipes:
            state_.ExpectedAnswerLength = static_cast<std::int32_t>(ShortAnswerSize);
            // If this step began at count 100, TickCount is now 101 and the deadline 121: the
            // steps at 101 to 120 may wait, and the one at 121 stops waiting.
            state_.Deadline = state_.TickCount + 20;
            state_.ExchangeState = EngineState::WaitAnswer;
            break;
        case CmdReadCustomRecipes:
            ShowProgressIfHidden(ProgressText::ReadingUserRecipes);
            state_.ExpectedAnswerLength = static_cast<std::int32_t>(RecipeAnswerSize);
            state_.Deadline = state_.TickCount + 100;
            state_.ExchangeState = EngineState::WaitAnswer;
            break;
        case CmdReadTraditionalRecipe:
            ShowProgressIfHidden(ProgressText::ReadingSettings);
            state_.ExpectedAnswerLength = static_cast<std::int32_t>(SettingsAnswerSize);
            state_.Deadline = state_.TickCount + 100;
            state_.ExchangeState = EngineState::WaitAnswer;
            break;
        case CmdSaveCustomRecipes:
        case CmdSaveTraditionalRecipe:
            // No answer is awaited between frame and block; bytes that arrive during the pause are
            // discarded when SendDataBlock empties the buffers.
            state_.ExchangeState = EngineState::WaitBeforeBlock;
            state_.Deadline = state_.TickCount + 5;
            ShowProgressIfHidden(ProgressText::Recording);
            break;
        default:
            break; // unknown code: the next step sends it again
        }
        break;
    }

    case EngineState::WaitBeforeBlock:
        if (t < state_.Deadline)
            break;
        SendDataBlock();
        state_.ExpectedAnswerLength = static_cast<std::int32_t>(ShortAnswerSize);
        // Counted after the block has been handed over, so the time spent sending it does not
        // shorten the wait.
        state_.Deadline = state_.TickCount + 200;
        state_.ExchangeState = EngineState::WaitAnswer;
        break;

    case EngineState::WaitAnswer:
        // Only the exact length ends the wait early. With 20 bytes expected, 19 or 21 unread bytes
        // wait until the deadline, and TakeAnswer then refuses them.
        if (t < state_.Deadline && state_.UnreadCount() != state_.ExpectedAnswerLength)
            break;
        if (TakeAnswer()) {
            state_.ExchangeState = EngineState::Check;
        } else {
            state_.ExchangeState = EngineState::NoAnswer;
            CountFailure();
        }
        break;

    case EngineState::Check:
        if (CheckAnswerCrc()) {
            // Copied only after the CRC matched, so a damaged answer leaves FrameBuffer and the
            // records untouched. It must happen before the GoodAnswer tick, which tests
            // FrameBuffer and displays the records.
            StoreCheckedAnswer();
            state_.ExchangeState = EngineState::GoodAnswer;
            state_.LastExchangeFailed = false;
        } else {
            state_.ExchangeState = EngineState::BadAnswer;
            CountFailure();
        }
        break;

    case EngineState::NoAnswer:
    case EngineState::BadAnswer:
        RunFailurePath();
        break;

    case EngineState::GoodAnswer:
        RunGoodAnswer();
        break;

    case EngineState::Next:
        state_.AdvanceQueue();
        state_.ExchangeState = EngineState::Idle;
        break;
    }
}

} // namespace pultara
