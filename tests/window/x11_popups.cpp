// The pop-ups as an X11 window manager sees them, on a real X server (Xvfb)
// with Qt's xcb platform: each names the main window in WM_TRANSIENT_FOR (so
// the window manager keeps it above the main window and lists it as no
// window of its own) and is of the dialog type; the two forms of the program
// have the title-bar buttons, the fixed size and the place they are made
// with. The properties are what the program itself sets on its windows, so
// no window manager runs; they are read over a connection of the test's own.
// Run by run_x11_tests.sh.
#include "program_fixture.h"
#include "x11_properties.h"

#include "app/popups.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include <string>
#include <vector>

namespace {

using X11Window = X11WindowProperties;
using namespace motif;

class X11PopupsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs Qt's xcb platform on an X server (run_x11_tests.sh), not "
                         << QGuiApplication::platformName().toStdString();
        ASSERT_TRUE(x11.IsOpen());
        ProgramTest::SetUp();
    }

    // Waits (events running) until the window is on the screen.
    X11Window Shown(QWidget *window) const
    {
        const unsigned long id = window->winId();
        PumpUntil([&] { return x11.Read(id).viewable; }, 10000);
        return x11.Read(id);
    }

    X11Reader x11;
};

// A form of the program with a close box and a title, no minimise and no
// maximise box (in the title bar and in what the window manager offers).
void ExpectCloseBoxOnly(const X11Window &window, const char *what)
{
    SCOPED_TRACE(what);
    ASSERT_TRUE(window.hasMotifHints);
    ASSERT_TRUE(window.motifFlags & kHintsDecorations);
    ASSERT_TRUE(window.motifFlags & kHintsFunctions);
    EXPECT_TRUE(window.decorations & kDecorationTitle);
    EXPECT_FALSE(window.decorations & kDecorationMinimize);
    EXPECT_FALSE(window.decorations & kDecorationMaximize);
    EXPECT_TRUE(window.functions & kFunctionClose);
    EXPECT_FALSE(window.functions & kFunctionMinimize);
    EXPECT_FALSE(window.functions & kFunctionMaximize);
}

// The window type a window manager takes: the first of the list (the others
// are fall-backs for window managers that do not know it).
std::string TypeOf(const X11Window &window)
{
    return window.types.empty() ? std::string() : window.types.front();
}

const std::string kDialogType = "_NET_WM_WINDOW_TYPE_DIALOG";

// A dialog of the main window `owner` that only closes and keeps its size.
void ExpectFixedDialogOf(const X11Window &window, unsigned long owner, QSize size, const char *what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(window.transientFor, owner);
    EXPECT_EQ(TypeOf(window), kDialogType);
    ExpectCloseBoxOnly(window, what);
    EXPECT_EQ(QSize(window.minWidth, window.minHeight), size);
    EXPECT_EQ(QSize(window.maxWidth, window.maxHeight), size);
}

} // namespace

TEST_F(X11PopupsTest, EveryPopupIsTransientForTheMainWindow)
{
    Start();
    Form1->MoveTo(100, 50);
    const X11Window main = Shown(Form1);
    ASSERT_TRUE(main.viewable);
    const unsigned long mainId = Form1->winId();
    EXPECT_EQ(main.transientFor, 0ul);
    EXPECT_EQ(TypeOf(main), "_NET_WM_WINDOW_TYPE_NORMAL");

    // The progress window.
    pultara::app::ShowProgressWindow(QStringLiteral("Ищем устройство..."), QStringLiteral("Looking for a device ..."));
    const X11Window progress = Shown(ProcessForm);
    ASSERT_TRUE(progress.viewable);
    ExpectFixedDialogOf(progress, mainId, QSize(229, 125), "progress window");
    // Without a window manager there is no frame: the rule with W, H the
    // client size, and the window where the program put it.
    EXPECT_EQ(QPoint(progress.x, progress.y), pultara::app::PopupPlace(QPoint(100, 50), QSize(605, 594), QSize(229, 125)));
    pultara::app::CloseProgressWindowIfVisible();

    // The unsaved-changes dialog, asked modally.
    X11Window dialog;
    QTimer::singleShot(0, MessageForm, [&] {
        dialog = Shown(MessageForm);
        MessageForm->Button1->Click();
    });
    EXPECT_EQ(pultara::app::AskUnsavedChangesQuestion(), mrCancel);
    ASSERT_TRUE(dialog.viewable);
    ExpectFixedDialogOf(dialog, mainId, QSize(318, 182), "unsaved-changes dialog");

    // A real message box (no recorder), shown while the progress window is up.
    SetMessageBoxHook({});
    pultara::app::ShowProgressWindow(QStringLiteral("Идет запись..."), QStringLiteral("Recording in progress..."));
    ASSERT_TRUE(Shown(ProcessForm).viewable);
    X11Window box;
    bool boxSeen = false;
    QTimer::singleShot(0, [&] {
        if (auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxSeen = true;
            box = Shown(shown);
            shown->accept();
        }
    });
    pultara::app::ShowMessageBox(QStringLiteral("No connection to device"), mtError);
    ASSERT_TRUE(boxSeen);
    ASSERT_TRUE(box.viewable);
    EXPECT_EQ(box.transientFor, mainId) << "message box";
    EXPECT_EQ(TypeOf(box), kDialogType) << "message box";
    EXPECT_EQ(QPoint(box.x, box.y), QPoint(200, 150)) << "message box";
    pultara::app::CloseProgressWindowIfVisible();
}
