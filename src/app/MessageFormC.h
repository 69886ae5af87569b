// TMessageForm: the unsaved-changes dialog. Button1 ("Cancel") gives 2,
// Button2 ("Continue without saving") gives 1, the close box gives 2. Its
// texts follow UiLanguage each time it is activated.
#pragma once

#include "platform/controls.h"
#include "platform/forms.h"

class TMessageForm : public TForm {
    Q_OBJECT
public:
    TMessageForm();
    ~TMessageForm() override;

    TLabel *Label1;
    TButton *Button1;
    TButton *Button2;

    void FormActivate(TObject *Sender);
};

extern TMessageForm *MessageForm;
