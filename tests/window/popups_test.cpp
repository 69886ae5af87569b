// The pop-up placement rule, the unsaved-changes dialog, the progress window
// and the program's message boxes.
#include "program_fixture.h"

#include "app/popups.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

using pultara::app::PopupPlace;

// PopupPlace is called directly with numbers, so no program or window is needed. Across, the
// pop-up is centred over the main window; down, a third of its height is taken off the free space
// before halving, which lifts it above the middle.
TEST(PopupPlacement, TheRuleWithItsTruncatingDivisions)
{
    struct Case {
        QPoint main;
        QSize popup;
        QPoint expected;
    };
    // First row: across 100 + (605 - 324) / 2 = 100 + 140 = 240; down 211 / 3 = 70, so 50 + (594 -
    // 211 - 70) / 2 = 50 + 156 = 206.
    const Case cases[] = {
        {{100, 50}, {324, 211}, {240, 206}},
        {{0, 0}, {318, 182}, {143, 176}},    // (594 - 182 - 60) / 2
        {{0, 0}, {229, 125}, {188, 214}},    // 125 / 3 = 41, (594 - 166) / 2
        {{0, 0}, {606, 10}, {0, 290}},       // (605 - 606) / 2 = 0, not -1
        {{-30, -20}, {700, 700}, {-77, -189}}, // (605 - 700) / 2 = -47, (594 - 700 - 233) / 2 = -169
    };
    for (const Case &c : cases)
        EXPECT_EQ(PopupPlace(c.main, QSize(605, 594), c.popup), c.expected);
}

TEST_F(ProgramTest, PopupIsPlacedOverTheMainWindow)
{
    Start();
    Form1->MoveTo(100, 50);
    // The expected places below are counted from this corner, so a move that did not take effect
    // has to stop the test here.
    ASSERT_EQ(QPoint(Form1->Left(), Form1->Top()), QPoint(100, 50));
    // A pop-up whose outer size (frame included) is 324 x 211.
    const QSize frame = Form1->frameGeometry().size() - Form1->size();
    TForm popup;
    // The frame is measured on the main window and taken off, so the outer size comes to 324 x 211
    // whatever frame the window system draws. The check after show() confirms that the pop-up got
    // the same frame.
    popup.SetFixedClientSize(324 - frame.width(), 211 - frame.height());
    pultara::app::PlaceOverMainWindow(&popup); // before its first showing
    EXPECT_EQ(QPoint(popup.Left(), popup.Top()), QPoint(240, 206));
    popup.show();
    ASSERT_EQ(popup.frameGeometry().size(), QSize(324, 211));
    // Moved away first, otherwise the second placement would pass on the position left by the
    // first.
    popup.MoveTo(0, 0);
    pultara::app::PlaceOverMainWindow(&popup);
    EXPECT_EQ(QPoint(popup.Left(), popup.Top()), QPoint(240, 206));
}

// Start() puts the boxes of the start's connection attempt into startBoxes, so the three boxes
// counted here are the test's own.
TEST_F(ProgramTest, MessageBoxesAtTheMainWindowWithTheirTextAndType)
{
    Start();
    Form1->MoveTo(100, 50);
    // UiLanguage has not been set yet: the Russian text expected for this box also pins the
    // language the program starts in.
    pultara::app::ShowMessageBox(QStringLiteral("Нет связи с устройством"), QStringLiteral("No connection to device"),
                                 mtError);
    Form1->UiLanguage = 0;
    pultara::app::ShowMessageBox(QStringLiteral("Нет связи с устройством"), QStringLiteral("No connection to device"),
                                 mtWarning);
    Form1->UiLanguage = 2;
    // The form with a single text shows it as given, with no choice by language.
    pultara::app::ShowMessageBox(QStringLiteral("Text ") + pultara::app::ResultCodeText(5), mtInformation);
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("Нет связи с устройством"));
    EXPECT_EQ(boxes.boxes[0].type, mtError);
    EXPECT_EQ(boxes.boxes[1].text, QStringLiteral("No connection to device"));
    EXPECT_EQ(boxes.boxes[1].type, mtWarning);
    EXPECT_EQ(boxes.boxes[2].text, QStringLiteral("Text 0x00000005"));
    EXPECT_EQ(boxes.boxes[2].type, mtInformation);
    for (const MessageBoxRequest &box : boxes.boxes) {
        EXPECT_TRUE(box.positioned);
        // Message boxes do not follow the pop-up rule: they sit 100 pixels right of and below the
        // main window's corner, (100, 50) + (100, 100).
        EXPECT_EQ(box.position, QPoint(200, 150));
    }
}

TEST(ResultCodes, EightUpperCaseHexDigits)
{
    EXPECT_EQ(pultara::app::ResultCodeText(5), QStringLiteral("0x00000005"));
    EXPECT_EQ(pultara::app::ResultCodeText(0x1B), QStringLiteral("0x0000001B"));
    EXPECT_EQ(pultara::app::ResultCodeText(-1), QStringLiteral("0xFFFFFFFF"));
    // The lowest 32-bit value has no positive counterpart, so a conversion that negated the number
    // or printed a sign would show up here and at -1.
    EXPECT_EQ(pultara::app::ResultCodeText(static_cast<std::int32_t>(0x80000000u)), QStringLiteral("0x80000000"));
}

TEST_F(ProgramTest, UnsavedChangesDialogTextsFollowTheLanguage)
{
    Start();
    struct Case {
        int language;
        const char *label, *cancel, *go;
    };
    // Only 1 selects Russian among these rows; 2 gets the same English texts as 0.
    const Case cases[] = {
        {1, "Рецепт был изменен, но не сохранен в устройство", "Отменить", "Продолжить без сохранения"},
        {0, "The recipe was changed but not saved to the device", "Cancel", "Continue without saving"},
        {2, "The recipe was changed but not saved to the device", "Cancel", "Continue without saving"},
    };
    for (const Case &c : cases) {
        Form1->UiLanguage = c.language;
        QString label, cancel, go, caption;
        QWidget *focus = nullptr;
        // Queued before the question is asked, because the call blocks until the dialog closes.
        // The timer fires in the dialog's own event loop, reads the texts while it is open and
        // then presses the button; without that press the test would hang.
        QTimer::singleShot(0, MessageForm, [&] {
            label = MessageForm->Label1->Caption();
            cancel = MessageForm->Button1->Caption();
            go = MessageForm->Button2->Caption();
            caption = MessageForm->windowTitle();
            focus = MessageForm->focusWidget();
            MessageForm->Button2->Click();
        });
        EXPECT_EQ(pultara::app::AskUnsavedChangesQuestion(), mrOk);
        EXPECT_EQ(label, QString::fromUtf8(c.label));
        EXPECT_EQ(cancel, QString::fromUtf8(c.cancel));
        EXPECT_EQ(go, QString::fromUtf8(c.go));
        EXPECT_EQ(caption, QStringLiteral("Brevona"));
        EXPECT_EQ(focus, MessageForm->Button1) << "Cancel holds the focus when the dialog opens";
    }
    EXPECT_EQ(MessageForm->size(), QSize(318, 182));
}

TEST_F(ProgramTest, TheQuestionCannotBeAskedTwiceAtOnce)
{
    Start();
    // Starts at a value the question is not expected to return, so a timer that never ran cannot
    // pass for a refusal.
    int nested = -1;
    QTimer::singleShot(0, MessageForm, [&] {
        // Runs inside the first question's event loop. The inner call has to return at once with
        // mrCancel: if it waited for an answer, the click below would not be reached.
        nested = pultara::app::AskUnsavedChangesQuestion(); // e.g. a read pressed by the link meanwhile
        MessageForm->Button2->Click();
    });
    EXPECT_EQ(pultara::app::AskUnsavedChangesQuestion(), mrOk);
    EXPECT_EQ(nested, mrCancel);
}

TEST_F(ProgramTest, ProgressWindowKeepsItsTextWhileShownAndFollowsTheMainWindow)
{
    Start();
    Form1->MoveTo(100, 50);
    pultara::app::ShowProgressWindow(QStringLiteral("Ищем устройство..."), QStringLiteral("Looking for a device ..."));
    ASSERT_TRUE(ProcessForm->isVisible());
    EXPECT_EQ(ProcessForm->Label1->Caption(), QStringLiteral("Ищем устройство..."));
    EXPECT_EQ(ProcessForm->pos(), PopupPlace(QPoint(100, 50), QSize(605, 594), ProcessForm->frameGeometry().size()));
    EXPECT_FALSE(ProcessForm->isModal());
    EXPECT_TRUE(Form1->isEnabled());

    Form1->UiLanguage = 0; // a switch while shown: the text stays until shown again
    Form1->MoveTo(300, 200);
    // A call while the window is visible moves it to the main window's new place but leaves the
    // text alone.
    pultara::app::ShowProgressWindow(QStringLiteral("Идет запись..."), QStringLiteral("Recording in progress..."));
    EXPECT_EQ(ProcessForm->Label1->Caption(), QStringLiteral("Ищем устройство..."));
    EXPECT_EQ(ProcessForm->pos(), PopupPlace(QPoint(300, 200), QSize(605, 594), ProcessForm->frameGeometry().size()));

    pultara::app::CloseProgressWindowIfVisible();
    EXPECT_FALSE(ProcessForm->isVisible());
    // After the close, the next showing takes its text anew, now in the English set above.
    pultara::app::ShowProgressWindow(QStringLiteral("Читаем настройки..."), QStringLiteral("Reading settings ..."));
    EXPECT_EQ(ProcessForm->Label1->Caption(), QStringLiteral("Reading settings ..."));
    EXPECT_EQ(ProcessForm->size(), QSize(229, 125));
    EXPECT_EQ(ProcessForm->windowTitle(), QStringLiteral("Brevona"));
}

// The pop-ups belong to the main window: the window system keeps them above
// it and gives them no task-bar entry of their own.
TEST_F(ProgramTest, PopupsAreTransientForTheMainWindow)
{
    Start();
    // A widget has no window handle until its native window exists; that case gives null, which
    // then fails the comparison with the main window.
    auto transientParentOf = [](QWidget *popup) -> QWindow * {
        return popup->windowHandle() ? popup->windowHandle()->transientParent() : nullptr;
    };
    QWindow *const main = Form1->windowHandle();
    // Without this check, a missing main handle would equal a missing parent and the comparisons
    // below would pass for nothing.
    ASSERT_NE(main, nullptr);

    pultara::app::ShowProgressWindow(QStringLiteral("Ищем устройство..."), QStringLiteral("Looking for a device ..."));
    ASSERT_TRUE(ProcessForm->isVisible());
    EXPECT_EQ(transientParentOf(ProcessForm), main) << "progress window";
    pultara::app::CloseProgressWindowIfVisible();

    QWindow *dialogParent = nullptr;
    QTimer::singleShot(0, MessageForm, [&] {
        // Read while the dialog is open, before the click closes it.
        dialogParent = transientParentOf(MessageForm);
        MessageForm->Button1->Click();
    });
    pultara::app::AskUnsavedChangesQuestion();
    EXPECT_EQ(dialogParent, main) << "unsaved-changes dialog";

    // A real message box (no recorder), shown while another window is active.
    SetMessageBoxHook({});
    ProcessForm->show();
    // With the progress window active, a box that simply took the active window as its parent
    // would be caught.
    ProcessForm->activateWindow();
    QWindow *boxParent = nullptr;
    bool boxSeen = false;
    // The box does not exist yet, so the timer has no widget to be tied to and looks for the
    // active modal widget once the box's loop is running. accept() then closes it and lets
    // ShowMessageBox return.
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            boxSeen = true;
            boxParent = transientParentOf(box);
            box->accept();
        }
    });
    pultara::app::ShowMessageBox(QStringLiteral("No connection to device"), mtError);
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(boxParent, main) << "message box";
    ProcessForm->hide();
}
