// TProcessForm: the progress window, one line of text, shown while the
// program looks for the appliance or exchanges data with it. Its OnCreate
// presses the main window's connect button once (the program's only
// connection attempt of its own).
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

class TProcessForm : public TForm {
    Q_OBJECT
public:
    TProcessForm();
    ~TProcessForm() override;

    TLabel *Label1;

    void FormCreate(TObject *Sender);
};

extern TProcessForm *ProcessForm;
