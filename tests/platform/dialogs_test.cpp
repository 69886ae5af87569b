/*
 * Checks message boxes, the display of exceptions and the file dialogs with nobody there to answer
 * them: a recorder collects each box that would be shown, and a hook replies in place of the file
 * dialog. Both must be set up before the call they are to catch.
 */
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/forms.h"

#include "test_support.h"

#include <QEvent>

#include <gtest/gtest.h>

#include <stdexcept>

TEST(MessageBoxes, PlacedAtTheMainWindowPlusOneHundred)
{
    MessageBoxRecorder recorder;
    TForm main;
    main.SetFixedClientSize(605, 594);
    main.MoveTo(100, 50);
    main.show();
    MessageBoxAt(&main, QStringLiteral("No connection to device"), mtError);
    MessageBoxAt(&main, QStringLiteral("w"), mtWarning);
    MessageBoxAt(&main, QStringLiteral("i"), mtInformation);
    ASSERT_EQ(recorder.boxes.size(), 3u);
    // Measured from the window's frame, title bar included, and read back from the window, so the
    // check holds wherever the platform really put it.
    const QPoint corner = main.frameGeometry().topLeft() + QPoint(100, 100);
    for (const MessageBoxRequest &box : recorder.boxes) {
        EXPECT_TRUE(box.positioned);
        EXPECT_EQ(box.position, corner);
        EXPECT_FALSE(box.exceptionDisplay);
    }
    EXPECT_EQ(recorder.boxes[0].text, QStringLiteral("No connection to device"));
    EXPECT_EQ(recorder.boxes[0].type, mtError);
    EXPECT_EQ(recorder.boxes[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(recorder.boxes[1].type, mtWarning);
    EXPECT_EQ(recorder.boxes[2].type, mtInformation);
}

namespace {
// Throws out of its own event handler on QEvent::User: a standard exception with a message or,
// once `throwStd` is false, an int, which has no text to show.
class Thrower : public QObject {
public:
    bool throwStd = true;
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User) {
            if (throwStd)
                throw std::runtime_error("File does not exist.");
            throw 42;
        }
        return QObject::event(e);
    }
};
} // namespace

TEST(ExceptionDisplay, QtNeverSeesAnException)
{
    MessageBoxRecorder recorder;
    TApplication application;
    Thrower thrower;
    QEvent event(QEvent::User);
    // An exception that escaped sendEvent would end the test here, before the second event is
    // sent.
    QCoreApplication::sendEvent(&thrower, &event);
    thrower.throwStd = false;
    QCoreApplication::sendEvent(&thrower, &event);
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[0].text, QStringLiteral("File does not exist."));
    EXPECT_TRUE(recorder.boxes[0].exceptionDisplay);
    EXPECT_EQ(recorder.boxes[0].type, mtError);
    EXPECT_EQ(recorder.boxes[1].text, QString()) << "other exceptions show an empty message";
}

TEST(FileDialogs, HookChoosesAndTheDefaultExtensionIsAdded)
{
    std::vector<FileDialogRequest> requests;
    SetFileDialogHook([&](const FileDialogRequest &r) -> std::optional<QString> {
        requests.push_back(r);
        if (r.save)
            return QStringLiteral("/tmp/MORNING");
        // No value stands for a cancelled dialog: Execute() then returns false and the file name
        // set beforehand stays.
        return std::nullopt;
    });
    TSaveDialog save;
    save.SetDefaultExt(QStringLiteral("csv"));
    save.SetFilter(QStringLiteral("CSV files (*.csv)|*.csv"));
    save.SetFileName(QStringLiteral("MORNING.csv"));
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName(), QStringLiteral("/tmp/MORNING.csv"));
    TOpenDialog open;
    open.SetFileName(QStringLiteral("x.csv"));
    EXPECT_FALSE(open.Execute());
    EXPECT_EQ(open.FileName(), QStringLiteral("x.csv"));
    // The hook holds `requests` by reference, so it has to go before that vector does.
    SetFileDialogHook({});
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].fileName, QStringLiteral("MORNING.csv"));
    // The filter joins a label and its pattern with a bar; the Qt form keeps the label alone,
    // which already has the pattern in brackets.
    EXPECT_EQ(pultara::platform::QtNameFilters(requests[0].filter), QStringList{QStringLiteral("CSV files (*.csv)")});
    // Dots in the folder and in the base name don't matter: the name already ends in an extension,
    // so nothing is added.
    EXPECT_EQ(pultara::platform::WithDefaultExtension(QStringLiteral("/a.b/two.dots.csv"), QStringLiteral("csv")),
              QStringLiteral("/a.b/two.dots.csv"));
}
