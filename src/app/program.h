// The program's start and end, shared by main() and the tests and the
// screenshot tool, so that they all run the same start order.
#pragma once

namespace pultara::app {

// Everything up to the message loop: SIGXFSZ and SIGPIPE are ignored (a
// write beyond a file-size limit or into a pipe whose reader has gone fails
// instead of ending the program), the application
// object is initialised, then Form1 (shown at the end of its creation),
// ProcessForm (whose creation presses the connect button once) and
// MessageForm are created in this order. Needs a QApplication and a
// TApplication.
void StartProgram();

// The orderly end: both timers stopped and the Bluetooth side closed, then the
// three windows destroyed (last created first) and the globals cleared.
void EndProgram();

// The body of main(): start, message loop, end. An exception escaping the
// start or the loop is shown by the exception display. Returns 0.
int RunProgram();

} // namespace pultara::app
