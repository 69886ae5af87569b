/*
 * Builds a fixed-size question dialog with one label and two buttons, whose modal results tell the
 * caller whether to go on without saving. The constructor sets Russian texts and hooks OnActivate
 * to FormActivate, which rewrites them from the main window's UiLanguage, so a language switch
 * shows up at the next activation.
 */
#include "app/MessageFormC.h"

#include "app/BV_pu_main.h"

#include "platform/application.h"

TMessageForm *MessageForm = nullptr;

namespace {
QWidget *Owner()
{
    return Application ? Application->MainForm() : nullptr;
}
} // namespace

TMessageForm::TMessageForm() : TForm(Owner())
{
    setObjectName(QStringLiteral("MessageForm"));
    SetCaption(QStringLiteral("Brevona"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 11));
    SetFixedClientSize(318, 182);
    SetBorder(bsDialog, false);
    SetPosition(poDesigned);

    Label1 = new TLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(28, 56);
    Label1->SetCaption(QStringLiteral("Рецепт был изменен, но не сохранен в устройство"));

    Button1 = new TButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(20, 108, 75, 25);
    Button1->SetCaption(QStringLiteral("Отменить"));
    Button1->SetModalResult(mrCancel);

    Button2 = new TButton(this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(128, 108, 165, 25);
    Button2->SetCaption(QStringLiteral("Продолжить без сохранения"));
    Button2->SetModalResult(mrOk);

    QWidget::setTabOrder(Button1, Button2);
    // Focus starts on Button1, so pressing the focused button gives mrCancel and does not drop the
    // changes.
    SetActiveControl(Button1);

    OnActivate = [this](TObject *sender) { FormActivate(sender); };
}

TMessageForm::~TMessageForm() = default;

void TMessageForm::FormActivate(TObject *)
{
    // The global instance gets the texts when it is set; until then the activated form updates
    // itself.
    TMessageForm *form = MessageForm ? MessageForm : this;
    // UiLanguage 1 gives Russian and 0 gives English; without a main window the texts stay
    // Russian, as constructed.
    const bool russian = !Form1 || Form1->UiLanguage == 1;
    form->Label1->SetCaption(russian ? QStringLiteral("Рецепт был изменен, но не сохранен в устройство")
                                     : QStringLiteral("The recipe was changed but not saved to the device"));
    form->Button1->SetCaption(russian ? QStringLiteral("Отменить") : QStringLiteral("Cancel"));
    form->Button2->SetCaption(russian ? QStringLiteral("Продолжить без сохранения")
                                      : QStringLiteral("Continue without saving"));
}
