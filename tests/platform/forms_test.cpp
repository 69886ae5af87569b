/*
 * Tests how the application object creates forms, how a form closes, and how a modal form returns
 * its result. The form types append to a shared trace from their constructors and OnCreate
 * handlers, so a test can compare the exact order of events. Exceptions thrown in event handlers
 * are expected to end in a message box, which MessageBoxRecorder collects, while an exception from
 * a constructor reaches the caller of CreateForm.
 */
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/timer.h"

#include "test_support.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Declared ahead so that the global pointers exist before the constructors and handlers that read
// them.
struct FirstForm;
struct SecondForm;
FirstForm *First = nullptr;
SecondForm *Second = nullptr;
std::vector<std::string> Trace;

struct FirstForm : TForm {
    FirstForm()
    {
        // The global names this form while it is being built.
        Trace.push_back(std::string("construct first, global set: ") + (First == this ? "yes" : "no"));
        SetVisibleAtCreation(true);
        // Logs before it throws, so the trace proves that the handler ran while the form was still
        // hidden, although visibility at creation was requested.
        OnCreate = [this](TObject *) {
            Trace.push_back(std::string("create first, visible: ") + (isVisible() ? "yes" : "no"));
            throw std::runtime_error("create failed");
        };
    }
};

struct SecondForm : TForm {
    SecondForm()
    {
        OnCreate = [](TObject *) {
            Trace.push_back(std::string("create second, first shown: ") + (First->isVisible() ? "yes" : "no"));
        };
    }
};

struct Failing : TForm {
    Failing() { throw std::runtime_error("no window"); }
};

} // namespace

TEST(TApplication, CreateFormOrder)
{
    MessageBoxRecorder recorder;
    // The trace is global, so entries of an earlier run in the same process would spoil the
    // comparison.
    Trace.clear();
    TApplication application;
    application.CreateForm(First);
    // The second form's OnCreate dereferences First, so the first form must be created before it.
    application.CreateForm(Second);
    EXPECT_EQ(Trace, (std::vector<std::string>{"construct first, global set: yes", "create first, visible: no",
                                               "create second, first shown: yes"}));
    // The exception from OnCreate was shown, and the form was still shown.
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, QStringLiteral("create failed"));
    EXPECT_TRUE(First->isVisible());
    EXPECT_FALSE(Second->isVisible());
    EXPECT_EQ(application.MainForm(), First);

    // Starts from a non-null junk value that is never dereferenced; the null check below then
    // proves that CreateForm reset the variable after the constructor threw.
    Failing *failing = reinterpret_cast<Failing *>(0x1);
    EXPECT_THROW(application.CreateForm(failing), std::runtime_error);
    EXPECT_EQ(failing, nullptr);
    delete Second;
    delete First;
    EXPECT_EQ(application.MainForm(), nullptr);
}

TEST(TForm, CloseActionNoneKeepsTheWindowAndOtherActionsEndTheApplication)
{
    TApplication application;
    TForm *main = nullptr;
    application.CreateForm(main);
    main->show();
    // Captured by reference, so changing it between the two calls of close() changes the handler's
    // answer.
    TCloseAction next = caNone;
    int asked = 0;
    main->OnClose = [&](TObject *, TCloseAction &action) {
        ++asked;
        EXPECT_EQ(action, caHide);
        action = next;
    };
    main->close();
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(application.Terminated());
    next = caFree;
    main->close();
    EXPECT_TRUE(application.Terminated());
    EXPECT_EQ(asked, 2);
    delete main;
}

TEST(TForm, AnExceptionInOnCloseKeepsTheWindow)
{
    MessageBoxRecorder recorder;
    TApplication application;
    TForm *main = nullptr;
    application.CreateForm(main);
    main->show();
    main->OnClose = [](TObject *, TCloseAction &) { throw std::runtime_error("close failed"); };
    main->close();
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(application.Terminated());
    EXPECT_EQ(recorder.boxes.size(), 1u);
    delete main;
}

TEST(TForm, ShowModalReturnsTheButtonsResultOrCancelForTheCloseBox)
{
    TForm dialog;
    TButton ok(&dialog);
    ok.SetModalResult(mrOk);
    int activations = 0;
    dialog.OnActivate = [&](TObject *) { ++activations; };

    // Queued before ShowModal blocks; the click is delivered by the event loop that runs inside
    // it.
    QTimer::singleShot(0, &ok, [&] { ok.Click(); });
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_FALSE(dialog.isVisible());

    // The same form is shown again, so mrCancel also proves that mrOk from the first showing was
    // not kept.
    QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_GE(activations, 2) << "OnActivate runs on every showing";
}

TEST(TForm, TimersGoOnWhileAModalFormIsOpen)
{
    TForm dialog;
    TTimer timer;
    timer.SetInterval(10);
    int ticks = 0;
    // The fifth tick is what ends ShowModal, so a timer that stood still during the modal loop
    // would leave this test hanging.
    timer.OnTimer = [&](TObject *) {
        if (++ticks == 5)
            dialog.SetModalResult(mrOk);
    };
    timer.SetEnabled(true);
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_GE(ticks, 5);
}
