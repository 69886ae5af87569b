// The exchange engine inside the program: its tick in both states, its
// message boxes (which must not stop it), a failed write, the progress
// window, the notifications into the receive buffer and the log memo, the
// log's buttons, the raw send, a whole exchange over the simulated link,
// giving up, and the recipe pages' command buttons.
#include "engine_wiring_fixture.h"

#include "app/popups.h"
#include "protocol/crc16.h"
#include "protocol/diagnostic_log.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QTest>

using pultara::EngineState;

namespace {

// Takes the length from the string object, so a character 0 inside the text does not cut it short.
QString Utf16(const std::u16string &text)
{
    return QString::fromStdU16String(text);
}

// The 20-byte answer: 18 payload bytes and their CRC, high byte first.
std::vector<std::uint8_t> WithCrc(std::vector<std::uint8_t> payload)
{
    // Computed before anything is appended, so the CRC covers the payload alone. A CRC of 0x16C6
    // is then appended as 0x16, 0xC6.
    const std::uint16_t crc = pultara::Crc16(payload);
    payload.push_back(static_cast<std::uint8_t>(crc >> 8));
    payload.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    return payload;
}

// Lists the waiting commands in sending order, from QueueHead to QueueLast inclusive. An empty
// queue has head 0 and last -1, so the signed loop does not run and the list is empty.
std::vector<std::int32_t> QueuedCodes()
{
    const pultara::ProtocolState &p = Form1->Protocol;
    std::vector<std::int32_t> codes;
    for (std::int32_t i = p.QueueHead; i <= p.QueueLast; ++i)
        codes.push_back(p.CommandQueue[static_cast<std::size_t>(i)]);
    return codes;
}

} // namespace

// ------------------------------------------------------------------ the tick

TEST_F(EngineWiringTest, EngineTicksEvery20MsInBothStates)
{
    StartSettled();
    // The connected pass needs no real link: nothing is queued, and the status timer's shortest
    // interval of 1000 ms is longer than the 300 ms wait, so no request arises.
    for (bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "connected" : "disconnected");
        Form1->SetConnectionState(connected);
        ASSERT_TRUE(Form1->StateMachineTimer->Enabled());
        ASSERT_EQ(Form1->StateMachineTimer->Interval(), 20);
        const std::int64_t before = Form1->Protocol.TickCount;
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(300);
        const std::int64_t ticks = Form1->Protocol.TickCount - before;
        // 300 ms would give 15 ticks. The lower bound of 5 leaves room for a busy machine, while
        // the upper bound follows the measured time: 300 ms allows 300 / 15 + 2 = 22.
        EXPECT_GE(ticks, 5);
        EXPECT_LE(ticks, clock.elapsed() / 15 + 2) << "about one tick per 20 ms, never faster";
        EXPECT_EQ(Form1->Protocol.ExchangeState, EngineState::Idle);
    }
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(Module().Writes.empty()) << "an idle engine sends nothing";
}

TEST_F(EngineWiringTest, CommandQueuedWhileDisconnectedIsReportedWhileTheEngineTicksOn)
{
    struct Case {
        int language;
        const char *text;
    };
    const Case cases[] = {{1, "Нет связи с устройством"}, {0, "No connection to device"}};
    StartSettled();
    Form1->MoveTo(120, 70);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Form1->UiLanguage = c.language;
        // While the probe lives, boxes go to its own list and not to the recorder. It is created
        // per case, so each case starts with an empty list and the recorder is back in place at
        // its end.
        ModalBoxProbe probe(boxes, 200);
        // With the timer stopped, the queue and the caption can be checked before the engine takes
        // the command.
        StopEngineTimer();
        Form1->ReadCustomRecipeButton->Click();
        EXPECT_EQ(QueuedCodes(), std::vector<std::int32_t>{pultara::CmdReadCustomRecipes});
        EXPECT_EQ(Form1->Label1->Caption(), QStringLiteral("Send..."));

        // The next tick drops the queue; its box comes after the tick.
        Tick();
        EXPECT_TRUE(Form1->Protocol.QueueEmpty());
        // Dropping the queue does not return the engine to idle in the same tick; it passes
        // through Next and reaches Idle while the timer runs below.
        EXPECT_EQ(Form1->Protocol.ExchangeState, EngineState::Next);
        EXPECT_TRUE(probe.shown.empty()) << "no box inside the engine's step";

        // With the program's timer running, the box opens and the engine
        // keeps stepping while it is open.
        Form1->StateMachineTimer->SetEnabled(true);
        // The probe adds its entry after its nested loop has ended, so this waits for the box's
        // whole 200 ms, and the tick count is final by then.
        ASSERT_TRUE(PumpUntil([&] { return !probe.shown.empty(); }));
        ASSERT_EQ(probe.shown.size(), 1u);
        const MessageBoxRequest &box = probe.shown[0].request;
        EXPECT_EQ(box.text, QString::fromUtf8(c.text));
        EXPECT_EQ(box.type, mtError);
        EXPECT_TRUE(box.positioned);
        // The box belongs 100 pixels right of and below the main window's corner: with the window
        // at 120, 70 that is 220, 170.
        EXPECT_EQ(box.position, QPoint(Form1->Left() + 100, Form1->Top() + 100));
        // 200 ms has room for about 10 ticks; three are enough to show that the open box does not
        // hold the engine up.
        EXPECT_GE(probe.shown[0].ticksWhileOpen, 3);
        EXPECT_EQ(Form1->Protocol.ExchangeState, EngineState::Idle);
        EXPECT_FALSE(Form1->IsConnected);
    }
    EXPECT_TRUE(Module().Writes.empty());
}

// ------------------------------------------------------------------ writes

TEST_F(EngineWiringTest, FailedWriteDisconnectsAndShowsItsCodeWhileTheEngineTicksOn)
{
    struct Case {
        int language;
        std::int32_t code;
        const char *text;
    };
    // The code is shown as eight hexadecimal digits of its 32-bit pattern, so -1 reads 0xFFFFFFFF.
    const Case cases[] = {
        {0, 5, "No communication, error: 0x00000005"},
        {1, 5, "Нет связи, ошибка: 0x00000005"},
        {0, -1, "No communication, error: 0xFFFFFFFF"},
    };
    StartSettled();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Each case ends disconnected, so each one links up anew. This also starts the engine
        // timer, which is why the timer is stopped after it.
        LinkUp();
        Form1->UiLanguage = c.language;
        ModalBoxProbe probe(boxes, 200);
        StopEngineTimer();
        Module().WriteFaults.clear();
        // The key is the number of the write within the connection: 1 makes the first frame fail.
        Module().WriteFaults[1] = SimFault::Error(c.code);
        // Numbering of writes starts again with each connection.
        Form1->Engine.EnqueueCommand(pultara::CmdReadStatus, pultara::DefaultAttempts);
        Tick(); // idle -> send
        Tick(); // the frame's write fails
        EXPECT_FALSE(Form1->IsConnected);
        EXPECT_EQ(Form1->ConnectButton->ImageIndex(), 0);
        EXPECT_TRUE(Form1->Protocol.QueueEmpty());
        EXPECT_EQ(Form1->Protocol.TxCount, 0);
        // The test had stopped this timer, so finding it enabled shows that the failure path
        // itself started it again.
        EXPECT_TRUE(Form1->StateMachineTimer->Enabled()) << "the engine runs on after the failed write";
        EXPECT_TRUE(probe.shown.empty());
        ASSERT_TRUE(PumpUntil([&] { return !probe.shown.empty(); }));
        EXPECT_EQ(probe.shown[0].request.text, QString::fromUtf8(c.text));
        EXPECT_EQ(probe.shown[0].request.type, mtError);
        EXPECT_GE(probe.shown[0].ticksWhileOpen, 3);
        // A write that fails is not recorded by the simulated module, so the list stays empty.
        EXPECT_TRUE(Module().Writes.empty());
        // Ends the client's link and lets the resulting events run, so the next case connects from
        // a clean start.
        Form1->wclGattClient1->Disconnect();
        PumpFor(20);
    }
}

TEST_F(EngineWiringTest, StatusRequestAnsweredOverTheSimulatedLink)
{
    StartSettled();
    std::vector<std::uint8_t> status(18, 0);
    status[0] = pultara::CmdReadStatus;
    status[1] = 0x5A; // water temperature
    status[9] = 3;    // step
    // Set before the command is queued, because the scripted module looks up its answer by the
    // frame's first byte at the moment the frame is written.
    module_->Answers[pultara::CmdReadStatus] = WithCrc(status);
    LinkUp();
    // Linking up has lit the lamp. It is put out here so that the red picture checked at the end
    // must come from the answer.
    Form1->SetConnectionLamp(false);
    // The timer is left running in this test: the exchange proceeds by itself, and the caption
    // tells when it is complete.
    Form1->Engine.EnqueueCommand(pultara::CmdReadStatus, pultara::DefaultAttempts);
    ASSERT_TRUE(PumpUntil([] { return Form1->Label1->Caption() == QStringLiteral("CORRECT_DATA"); }));

    // The first frame, before any answer: code, recipe 4, CRC high byte first.
    ASSERT_FALSE(Module().Writes.empty());
    const TwclGattCharacteristicValue expected = {0x17, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x16, 0xC6};
    EXPECT_EQ(Module().Writes[0], expected);
    // One write means the first attempt was answered and the frame was not repeated.
    EXPECT_EQ(Module().Writes.size(), 1u);
    EXPECT_EQ(Form1->Protocol.FrameBuffer[1], 0x5A);
    EXPECT_EQ(Form1->Protocol.FrameBuffer[9], 3);
    EXPECT_TRUE(Form1->ConnectImage->Picture().toImage() == Form1->RedImage->Picture().toImage());
    const std::vector<std::uint8_t> answer = WithCrc(status);
    // The log holds the 20 answer bytes, CRC included, as one character each, followed by the tag
    // for a correct answer.
    EXPECT_EQ(Form1->Memo1->Text(),
              Utf16(pultara::LogTextFromBytes(answer.data(), answer.size()) + pultara::LogTagCorrectData));
    EXPECT_FALSE(Form1->LastExchangeFailed);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(EngineWiringTest, GivingUpDisconnectsClosesTheManagerAndReportsTwoTicksLater)
{
    StartSettled();
    LinkUp();
    StopEngineTimer();
    Form1->UiLanguage = 0;
    // The scripted module has no answer for this code and stays silent, so the single attempt must
    // run into the timeout.
    Form1->Engine.EnqueueCommand(pultara::CmdStopRecipe, 1); // one attempt, never answered
    int ticks = 0;
    // The limit of 40 ends the loop if the engine never gives up, so the test fails instead of
    // hanging.
    while (Form1->IsConnected && ticks < 40) {
        Tick();
        ++ticks;
    }
    ASSERT_FALSE(Form1->IsConnected);
    // 24 ticks in all, which is 480 ms at the program's 20 ms per tick.
    EXPECT_EQ(ticks, 2 + 21 + 1) << "idle, send, 20 ticks of waiting, the timeout, the failure path";
    EXPECT_FALSE(Form1->wclBluetoothManager1->Active());
    // The number in the caption is what remains of the attempts: one was given and used, so 0.
    EXPECT_EQ(Form1->Label1->Caption(), QStringLiteral("NO_CONNECTION attempt=0"));
    EXPECT_TRUE(Form1->ConnectImage->Picture().toImage() == Form1->GrayImage->Picture().toImage());
    EXPECT_EQ(Form1->Memo1->Text(), Utf16(pultara::LogTagNoConnection));
    EXPECT_EQ(Module().Writes.size(), 1u);
    // Ticking by hand processes no events, so the box is still absent after both ticks and appears
    // once the loop is pumped.
    Tick(2);
    EXPECT_TRUE(Form1->Protocol.QueueEmpty());
    EXPECT_TRUE(boxes.boxes.empty());
    ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }));
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("No connection to device"));
}

TEST_F(EngineWiringTest, ProgressWindowWhileReadingAndWriting)
{
    struct Case {
        std::uint8_t code;
        int language;
        const char *text;
    };
    // The third case uses language 2 to show that any value other than 1 tried here gives the
    // English text.
    const Case cases[] = {
        {pultara::CmdReadCustomRecipes, 1, "Читаем рецепты пользователя..."},
        {pultara::CmdReadTraditionalRecipe, 0, "Reading settings ..."},
        {pultara::CmdSaveCustomRecipes, 2, "Recording in progress..."},
        {pultara::CmdSaveTraditionalRecipe, 1, "Идет запись..."},
    };
    StartSettled();
    Form1->MoveTo(90, 40);
    LinkUp();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Needed in each round, since the SetConnectionState call at the end of the previous one
        // has started the timer again.
        StopEngineTimer();
        Form1->UiLanguage = c.language;
        Form1->Engine.EnqueueCommand(c.code, pultara::DefaultAttempts);
        // The first tick takes the engine from idle to sending, and the second sends the frame;
        // the window must be open by then.
        Tick(2);
        ASSERT_TRUE(ProcessForm->isVisible());
        EXPECT_EQ(ProcessForm->Label1->Caption(), QString::fromUtf8(c.text));
        EXPECT_EQ(ProcessForm->pos(),
                  pultara::app::PopupPlace(QPoint(Form1->Left(), Form1->Top()), QSize(605, 594),
                                           ProcessForm->frameGeometry().size()));
        Form1->SetConnectionState(true); // ends the exchange: queue emptied, window closed
        EXPECT_FALSE(ProcessForm->isVisible());
        // SetConnectionState does not touch the exchange state, so without this the next case's
        // two ticks would not start from idle.
        Form1->Protocol.ExchangeState = EngineState::Idle;
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

// ------------------------------------------------------------------ notifications and the log

TEST_F(EngineWiringTest, NotificationsFillTheReceiveBufferAndTheLogExactly)
{
    StartSettled();
    LinkUp();
    // With the engine stopped nobody reads the buffer, so the unread count equals the number of
    // bytes received: 2, then 258.
    StopEngineTimer();
    backend->SendNotification(ModuleAddress, {0x41, 0xC8});
    ASSERT_TRUE(PumpUntil([] { return Form1->Memo1->TextLength() == 2; }));
    // In the log 0xC8 becomes U+FFC8, the byte widened with its sign, while the receive buffer
    // keeps the plain 0xC8.
    EXPECT_EQ(Form1->Memo1->Text(), Utf16(u"A\uFFC8"));
    EXPECT_EQ(Form1->Protocol.UnreadCount(), 2);
    EXPECT_EQ(Form1->Protocol.RxBuffer[1], 0xC8);

    // Every byte value, the character 0 and lone CR and LF included, is kept
    // exactly, and the memo can still be drawn.
    std::vector<std::uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    backend->SendNotification(ModuleAddress, all);
    // The two characters already there plus one for each of the 256 byte values.
    ASSERT_TRUE(PumpUntil([] { return Form1->Memo1->TextLength() == 258; }));
    const std::vector<std::uint8_t> first = {0x41, 0xC8};
    EXPECT_EQ(Form1->Memo1->Text(), Utf16(pultara::LogTextFromBytes(first.data(), first.size())
                                          + pultara::LogTextFromBytes(all.data(), all.size())));
    EXPECT_EQ(Form1->LogLength(), 258u);
    EXPECT_EQ(Form1->Protocol.UnreadCount(), 258);
    EXPECT_FALSE(Form1->Memo1->grab().isNull());
}

TEST_F(EngineWiringTest, LogIsClearedBeforeANotificationOnlyPast2000Characters)
{
    struct Case {
        int length;
        int expected; // after a notification of two bytes
    };
    // The length is tested before the new text is added, and 2000 itself still counts as allowed:
    // 2000 grows to 2002, but 2001 is cleared first and ends at 2.
    const Case cases[] = {{0, 2}, {1999, 2001}, {2000, 2002}, {2001, 2}, {5000, 2}};
    StartSettled();
    StopEngineTimer();
    // The explicit length of 8 keeps what follows the character 0; without it the string would end
    // after the first four characters.
    const QString pattern = Utf16(std::u16string(u"ab\r\n\u0000\uFFC8x\n", 8));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        QString filler;
        while (filler.size() < c.length)
            filler += pattern;
        // Cuts the last pattern to the exact length: 1999 is reached by filling to 2000 and
        // dropping one character.
        filler.truncate(c.length);
        Form1->Memo1->SetText(filler);
        ASSERT_EQ(Form1->LogLength(), static_cast<std::size_t>(c.length));
        // Any handle: only the serial characteristic is subscribed.
        Form1->wclGattClient1CharacteristicChanged(Form1->wclGattClient1, 0x7777, {0x41, 0xC8});
        EXPECT_EQ(Form1->LogLength(), static_cast<std::size_t>(c.expected));
        EXPECT_TRUE(Form1->Memo1->Text().endsWith(Utf16(u"A\uFFC8")));
        // A result above 2 means the old text was kept, so it must still stand unchanged in front
        // of the new characters.
        if (c.expected > 2) {
            EXPECT_TRUE(Form1->Memo1->Text().startsWith(filler));
        }
        // Both positions go back together, which leaves the receive buffer empty for the next
        // case.
        Form1->Protocol.RxWrite = Form1->Protocol.RxRead = 0;
    }
}

TEST_F(EngineWiringTest, CopyAndClearTheLog)
{
    StartSettled();
    StopEngineTimer();
    // The bytes include a lone CR and one above 0x7F, so the copy shows that neither is altered on
    // its way to the clipboard.
    Form1->wclGattClient1CharacteristicChanged(Form1->wclGattClient1, 0, {0x41, 0xC8, 0x0D, 0x42});
    const QString text = Form1->Memo1->Text();
    ASSERT_EQ(text.size(), 4);
    Form1->copyButton1->Click();
    EXPECT_EQ(QApplication::clipboard()->text(), text);
    Form1->clearButton2->Click();
    EXPECT_EQ(Form1->Memo1->Text(), QString());
    EXPECT_EQ(Form1->LogLength(), 0u);
}

TEST_F(EngineWiringTest, RawSendWritesTheLowByteOfEachCharacterAsItIs)
{
    struct Case {
        QString text;
        std::vector<TwclGattCharacteristicValue> writes;
    };
    // U+0416 does not fit in a byte and is sent as its low byte 0x16. An empty text causes no
    // write at all, not an empty one.
    std::vector<Case> cases = {
        {QStringLiteral("123456"), {{0x31, 0x32, 0x33, 0x34, 0x35, 0x36}}},
        {QString::fromUtf16(u"\u0416A"), {{0x16, 0x41}}},
        {QString(), {}},
    };
    Case long25{QString(25, QLatin1Char('z')), {}};
    // 25 characters go out as two writes, 20 and then 5. The parentheses matter: they build 20
    // copies of the character, where braces would list two elements.
    long25.writes = {TwclGattCharacteristicValue(20, 'z'), TwclGattCharacteristicValue(5, 'z')};
    cases.push_back(long25);

    StartSettled();
    LinkUp();
    StopEngineTimer();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Module().Writes.clear();
        Form1->edCharVal->SetText(c.text);
        Form1->btSetValue->Click();
        EXPECT_EQ(Module().Writes, c.writes);
        EXPECT_EQ(Form1->Protocol.TxCount, 0);
    }
    EXPECT_TRUE(Form1->Protocol.QueueEmpty()) << "no frame, no queue";

    // Disconnected: nothing sent, nothing shown.
    Form1->SetConnectionState(false);
    // Entering the disconnected state has started the timer again.
    StopEngineTimer();
    Module().Writes.clear();
    Form1->edCharVal->SetText(QStringLiteral("123456"));
    Form1->btSetValue->Click();
    EXPECT_EQ(Form1->Protocol.TxCount, 0);
    // Gives a delayed write or message box the time to appear before both are found absent.
    PumpFor(30);
    EXPECT_TRUE(Module().Writes.empty());
    EXPECT_TRUE(boxes.boxes.empty());
}

// ------------------------------------------------------------------ the recipe pages' buttons

namespace {

// Names which of the two modified flags makes a button ask first; None marks the save buttons,
// which do not ask.
enum class Flag { None, Traditional, Custom };

// Presses `button`; if the unsaved-changes question opens, answers it with
// `answer` (1 continue, 2 cancel). Returns whether it was asked.
bool PressAnswering(TSpeedButton *button, int answer)
{
    bool asked = false;
    // Scheduled before the click, because the click does not return while the question is open;
    // the call then runs inside the question's own loop. If no question opened, it finds no modal
    // loop and leaves the result false.
    QTimer::singleShot(0, MessageForm, [&asked, answer] {
        if (!MessageForm->InModalLoop())
            return;
        asked = true;
        (answer == mrOk ? MessageForm->Button2 : MessageForm->Button1)->Click();
    });
    // Returns at once or after the question was answered. The scheduled call refers to the local
    // result, so it has to have run before this function returns.
    button->Click();
    QCoreApplication::processEvents(); // the answer's call, when nobody asked
    return asked;
}

} // namespace

TEST_F(EngineWiringTest, RecipePageButtonsQueueTheirCodesAndAskOnlyWhenEditsWouldBeLost)
{
    StartSettled();
    // The queue is inspected after events have been processed, so a running timer could let the
    // engine take the commands first.
    StopEngineTimer();
    struct Case {
        TSpeedButton *button;
        Flag asksOn;
        std::vector<std::int32_t> codes;
    };
    const Case cases[] = {
        {Form1->ReadTraditionalRecipeButton, Flag::Traditional, {pultara::CmdReadTraditionalRecipe}},
        {Form1->ResetTraditionalRecipeButton, Flag::Traditional, {pultara::CmdResetTraditionalRecipe}},
        {Form1->ReadCustomRecipeButton, Flag::Custom, {pultara::CmdReadCustomRecipes}},
        {Form1->ResetCustomRecipeButton, Flag::Custom, {pultara::CmdResetCustomRecipes}},
        {Form1->SaveTraditionalRecipeButton, Flag::None, {pultara::CmdReadStatus, pultara::CmdSaveTraditionalRecipe}},
        {Form1->SaveCustomRecipeButton, Flag::None, {pultara::CmdSaveCustomRecipes}},
    };
    struct Setting {
        bool traditional, custom;
        int answer;
    };
    // The settings with one flag set show that a button ignores the other page's edits: with just
    // the custom flag set, reading the traditional recipe asks nothing and goes on.
    const Setting settings[] = {
        {false, false, mrOk}, {true, false, mrCancel}, {true, false, mrOk},
        {false, true, mrCancel}, {false, true, mrOk}, {true, true, mrCancel},
    };
    for (const Case &c : cases) {
        for (const Setting &s : settings) {
            SCOPED_TRACE(testing::Message() << c.button->objectName().toStdString() << " traditional "
                                            << s.traditional << " custom " << s.custom << " answer " << s.answer);
            // Everything a press changes is put back first, so a cancelled press can be told from
            // one that queued: no codes, 0 retries and the caption still OK.
            Form1->Protocol.ClearQueue();
            Form1->Protocol.RetriesLeft = 0;
            Form1->Label1->SetCaption(QStringLiteral("OK"));
            Form1->Records.TraditionalModified = s.traditional;
            Form1->Records.CustomModified = s.custom;
            const bool flagSet = (c.asksOn == Flag::Traditional && s.traditional)
                                 || (c.asksOn == Flag::Custom && s.custom);
            // A press is stopped in one case: its own flag is set and the answer is cancel.
            const bool goesOn = !flagSet || s.answer == mrOk;

            EXPECT_EQ(PressAnswering(c.button, s.answer), flagSet);
            EXPECT_EQ(QueuedCodes(), goesOn ? c.codes : std::vector<std::int32_t>{});
            EXPECT_EQ(Form1->Protocol.RetriesLeft, goesOn ? 5 : 0);
            EXPECT_EQ(Form1->Label1->Caption(), goesOn ? QStringLiteral("Send...") : QStringLiteral("OK"));
            // The flags wait for the appliance's answer.
            EXPECT_EQ(Form1->Records.TraditionalModified, s.traditional);
            EXPECT_EQ(Form1->Records.CustomModified, s.custom);
        }
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(EngineWiringTest, SettingsWriteWithOneFreeSlotQueuesOnlyTheStatusRequest)
{
    StartSettled();
    StopEngineTimer();
    Form1->Protocol.ClearQueue();
    // The 99 codes fill slots 0 to 98, which leaves slot 99 as the last free one.
    for (int i = 0; i < 99; ++i)
        Form1->Protocol.AppendToQueue(pultara::CmdLiquid);
    Form1->Protocol.RetriesLeft = 0;
    Form1->SaveTraditionalRecipeButton->Click();
    // The button queues the status request and then the save. The first takes slot 99, and the
    // second finds no room and is left out.
    EXPECT_EQ(Form1->Protocol.QueueLast, 99);
    EXPECT_EQ(Form1->Protocol.CommandQueue[99], pultara::CmdReadStatus);
    // The attempts and the caption are set even though just one of the two commands was queued.
    EXPECT_EQ(Form1->Protocol.RetriesLeft, 5);
    EXPECT_EQ(Form1->Label1->Caption(), QStringLiteral("Send..."));
}

TEST_F(EngineWiringTest, EnginePressesRunTheReadHandlersEvenOnDisabledButtons)
{
    StartSettled();
    StopEngineTimer();
    // Qt ignores a user's click on a disabled button, so handlers that still run must have been
    // reached through the Press methods.
    Form1->ReadCustomRecipeButton->setEnabled(false);
    Form1->ReadTraditionalRecipeButton->setEnabled(false);
    std::vector<std::string> handlers;
    pultara::app::SetHandlerObserver([&](const char *name) { handlers.emplace_back(name); });
    Form1->PressReadCustomRecipeButton();
    Form1->PressReadTraditionalRecipeButton();
    Form1->PressAllScaleButton();
    // Three presses but two codes: the scale button's handler runs without queueing a command.
    EXPECT_EQ(QueuedCodes(), (std::vector<std::int32_t>{pultara::CmdReadCustomRecipes, pultara::CmdReadTraditionalRecipe}));
    EXPECT_EQ(handlers, (std::vector<std::string>{"ReadCustomRecipeButtonClick", "ReadTraditionalRecipeButtonClick",
                                                  "AllScaleButtonClick"}));
}
