// The program started on a simulated Bluetooth stack described by the test,
// with every message box recorded together with the state the user sees
// behind it (connected or not, connect button, progress window).
#pragma once

#include "../window/program_fixture.h"

#include "app/popups.h"
#include "platform/bluetooth/bluetooth_texts.h"
#include "protocol/command_codes.h"

#include <QTableWidgetItem>

#include <functional>
#include <string>
#include <vector>

struct SeenBox {
    QString text;
    TMsgDlgType type = mtInformation;
    bool connected = false;
    bool buttonEnabled = false;
    bool progressVisible = false;
};

class LinkTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Every box goes to the fixture's recorder (for Start's sorting) and,
        // with what lies behind it, to `seen`.
        SetMessageBoxHook([this](const MessageBoxRequest &request) {
            boxes.boxes.push_back(request);
            SeenBox box;
            box.text = request.text;
            box.type = request.type;
            if (Form1) {
                box.connected = Form1->IsConnected;
                box.buttonEnabled = Form1->ConnectButton->isEnabled();
            }
            box.progressVisible = ProcessForm && ProcessForm->isVisible();
            seen.push_back(box);
            if (onBox)
                onBox(request);
        });
    }

    // Starts in the language given (1 Russian, 0 English), from the settings file.
    void StartIn(int language)
    {
        WriteIni(QByteArray("[ApplicationLanguage]\nLanguage=") + QByteArray::number(language) + "\n");
        Start();
        ASSERT_EQ(Form1->UiLanguage, language);
    }

    // Ends this run of the program; the next Start() begins a fresh one.
    void EndRun()
    {
        pultara::app::EndProgram();
        application = std::make_unique<TApplication>();
        Application->SetExeName(dir.filePath(QStringLiteral("pultara")));
    }

    // The attempt is over: the button is back, and either the link is up or
    // the progress window is gone.
    static bool AttemptOver()
    {
        return Form1->ConnectButton->isEnabled() && (Form1->IsConnected || !ProcessForm->isVisible());
    }

    // Runs the event loop until the attempt is over and then a little longer,
    // so that nothing queued is missed.
    bool SettleAttempt(int timeoutMs = 5000)
    {
        const bool over = PumpUntil([] { return AttemptOver(); }, timeoutMs);
        PumpFor(30);
        return over;
    }

    // Connected, and the reads that follow the connection are done.
    static bool ConnectedAndIdle()
    {
        const pultara::ProtocolState &p = Form1->Protocol;
        return Form1->IsConnected && p.QueueEmpty() && p.ExchangeState == pultara::EngineState::Idle
               && !ProcessForm->isVisible();
    }

    bool SettleConnected(int timeoutMs = 5000)
    {
        return PumpUntil([] { return ConnectedAndIdle(); }, timeoutMs);
    }

    // The command codes of the good frames that reached `appliance`.
    static std::vector<int> FrameCodes(const AppliancePeer &appliance)
    {
        std::vector<int> codes;
        for (const pultara::ReceivedFrame &frame : appliance.A.Frames())
            if (frame.crcOk)
                codes.push_back(frame.code());
        return codes;
    }

    static QString Cell(TListView *list, int row, int column)
    {
        const QTableWidgetItem *item = list->item(row, column);
        return item ? item->text() : QString();
    }

    static QStringList Row(TListView *list, int row)
    {
        QStringList cells;
        for (int column = 0; column < list->columnCount(); ++column)
            cells << Cell(list, row, column);
        return cells;
    }

    static QString Code(std::int32_t code) { return pultara::app::ResultCodeText(code); }

    std::vector<SeenBox> seen;
    std::function<void(const MessageBoxRequest &)> onBox;
};

inline void PrintTo(const SeenBox &box, std::ostream *os)
{
    *os << "{\"" << box.text.toStdString() << "\", type " << int(box.type) << ", connected " << box.connected
        << ", button " << box.buttonEnabled << ", progress " << box.progressVisible << "}";
}
