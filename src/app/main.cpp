// Brevona Pultara: drives a Brevona coffee maker over Bluetooth LE.
// The program takes no command-line arguments.
#include "app/program.h"

#include "platform/application.h"

int main(int argc, char **argv)
{
    PrepareProgramMemory();
    PrepareQtEnvironment();
    // Qt sees only the program's name: no argument changes its behaviour.
    static char fallbackName[] = "pultara";
    char *qtArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    int qtArgc = 1;
    TQtApplication qtApplication(qtArgc, qtArgv);
    InstallProgramLook();
    TApplication application;
    return pultara::app::RunProgram();
}
