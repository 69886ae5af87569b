#include "app/program.h"

#include "app/BV_pu_main.h"
#include "app/MessageFormC.h"
#include "app/ProcessFormC.h"

#include "platform/application.h"

#include <csignal>
#include <exception>

namespace pultara::app {

void StartProgram()
{
    // A file-size limit must not end the program in the middle of a save:
    // with the signal ignored, a write beyond the limit fails ("File too
    // large") and the save shows that error like any other.
    std::signal(SIGXFSZ, SIG_IGN);
    Application->Initialize();
    Application->SetMainFormOnTaskBar(true);
    Application->CreateForm(Form1);
    Application->CreateForm(ProcessForm);
    Application->CreateForm(MessageForm);
}

void EndProgram()
{
    if (Form1)
        Form1->ShutDown();
    delete MessageForm;
    MessageForm = nullptr;
    delete ProcessForm;
    ProcessForm = nullptr;
    delete Form1;
    Form1 = nullptr;
    if (Application)
        Application->ResetMainForm();
}

int RunProgram()
{
    try {
        StartProgram();
        Application->Run();
    } catch (const std::exception &e) {
        Application->ShowException(&e);
    } catch (...) {
        Application->ShowException(nullptr);
    }
    EndProgram();
    return 0;
}

} // namespace pultara::app
