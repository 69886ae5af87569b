#include "app/program.h"

#include "app/BV_pu_main.h"
#include "app/MessageFormC.h"
#include "app/ProcessFormC.h"

#include "platform/application.h"

#include <exception>

namespace pultara::app {

void StartProgram()
{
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
