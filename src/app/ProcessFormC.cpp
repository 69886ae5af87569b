/*
 * Builds a small fixed-size window with one line of text, whose create event starts the connection
 * by clicking the main window's ConnectButton.
 */
#include "app/ProcessFormC.h"

#include "app/BV_pu_main.h"

#include "platform/application.h"

TProcessForm *ProcessForm = nullptr;

namespace {
QWidget *Owner()
{
    return Application ? Application->MainForm() : nullptr;
}
} // namespace

TProcessForm::TProcessForm() : TForm(Owner())
{
    setObjectName(QStringLiteral("ProcessForm"));
    SetCaption(QStringLiteral("Brevona"));
    setFont(PixelFont(QStringLiteral("Tahoma"), 11));
    SetFixedClientSize(229, 125);
    SetBorder(bsSingle, false);
    SetPosition(poDesigned);

    Label1 = new TLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(28, 48);
    Label1->SetCaption(QStringLiteral("Читаем рецепты пользователя..."));

    OnCreate = [this](TObject *sender) { FormCreate(sender); };
}

TProcessForm::~TProcessForm() = default;

void TProcessForm::FormCreate(TObject *)
{
    // Form1 is set before its construction, so the null check does not cover ConnectButton: the
    // main window's controls must exist before this event runs.
    if (Form1)
        Form1->ConnectButton->Click();
}
