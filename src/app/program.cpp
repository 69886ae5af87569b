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
    // A file-size limit or a pipe whose reader has gone must not end the
    // program in the middle of a save: with the signals ignored, the write
    // fails ("File too large", "Broken pipe") and the save shows that error
    // like any other.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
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
