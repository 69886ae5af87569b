// The program's main(), closed by its user as soon as it has linked up with
// the appliance and read its records: the start, the message loop and the end
// run exactly as main() runs them (RunProgram). Message boxes are printed
// instead of shown. Exit code 0 once the program has ended; 3 when it did not
// link up within 30 seconds (it is then closed all the same).
//
// Run inside tests/integration/sim_bluez.py; program_link_test.cpp starts it
// and then looks at the simulated BlueZ after the process has gone.
#include "../window/unattended_window.h"

#include "app/ProcessFormC.h"
#include "app/program.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

int main(int, char **argv)
{
    UnattendedApplication application(argv[0]);

    int code = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!Form1 || !ProcessForm)
            return;
        const pultara::ProtocolState &p = Form1->Protocol;
        const bool linkedAndIdle = Form1->IsConnected && p.QueueEmpty()
                                   && p.ExchangeState == pultara::EngineState::Idle && !ProcessForm->isVisible();
        if (!linkedAndIdle && clock.elapsed() < 30000)
            return;
        if (!linkedAndIdle)
            code = 3;
        watch.stop();
        std::fprintf(stderr, "%s; closing the main window\n", linkedAndIdle ? "linked up" : "not linked up");
        Form1->Close(); // as the window's close box does
    });
    watch.start(50);
    pultara::app::RunProgram();
    return code;
}
