// Saves a picture of the main window connected to the simulated appliance:
// the program is started exactly as main() starts it, finds the appliance in
// its search at start, connects and reads the recipes and the settings; the
// picture shows the traditional page with the settings it read, in Russian,
// the language of a first start (a private settings file asks for it, so a
// settings file left beside the tool cannot change the picture).
// Run it inside sim_bluez.py and on a real X server (Xvfb); scripts/screenshot
// --connected does both.
//
// Usage: pultara_connected_screenshot FILE.png
#include "../window/unattended_window.h"

#include "app/ProcessFormC.h"
#include "app/program.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

bool ReadsDone()
{
    const pultara::ProtocolState &p = Form1->Protocol;
    return Form1->IsConnected && p.QueueEmpty() && p.ExchangeState == pultara::EngineState::Idle
           && !ProcessForm->isVisible();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.png\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    int boxes = 0;
    UnattendedApplication application(argv[0], [&boxes] { ++boxes; });

    QTemporaryDir home;
    QFile ini(home.filePath(QStringLiteral("pultara.ini")));
    if (!home.isValid() || !ini.open(QIODevice::WriteOnly) || ini.write("[ApplicationLanguage]\nLanguage=1\n") < 0) {
        std::fprintf(stderr, "could not write the settings file\n");
        return 1;
    }
    ini.close();
    Application->SetExeName(home.filePath(QStringLiteral("pultara")));

    pultara::app::StartProgram();
    int result = 0;
    if (!Form1 || !QTest::qWaitForWindowExposed(Form1, 10000)) {
        std::fprintf(stderr, "the main window did not appear\n");
        result = 1;
    } else if (!QTest::qWaitFor([] { return Form1->IsConnected; }, 20000) || !QTest::qWaitFor(ReadsDone, 20000)) {
        std::fprintf(stderr, "the program did not connect and read the appliance's records\n");
        result = 1;
    } else if (boxes != 0) {
        result = 1;
    } else {
        QTest::qWait(500);
        if (!SaveMainWindowPicture(path))
            result = 1;
    }
    pultara::app::EndProgram();
    return result;
}
