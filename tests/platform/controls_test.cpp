/*
 * Drives the button, label, image, combo box, memo and track bar wrappers by the calls a program
 * makes and, for several of them, by the Qt event or signal a user's action raises. Handlers are
 * lambdas that count or record, so a case can check how often OnClick or OnChange ran as well as
 * the state left behind. Each control is declared after its parent widget, so it is destroyed
 * first and the parent never tries to delete an object on the stack.
 */
#include "platform/controls.h"
#include "platform/forms.h"
#include "platform/trackbar.h"

#include "test_support.h"

#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

TEST(TButton, ProgrammaticPressRunsTheHandlerEvenWhenDisabled)
{
    QWidget parent;
    TButton button(&parent);
    int pressed = 0;
    button.OnClick = [&](TObject *sender) {
        EXPECT_EQ(sender, &button);
        ++pressed;
    };
    button.setEnabled(false);
    // The handler has to run before Click() returns: the count is read next, with no event loop in
    // between.
    button.Click();
    EXPECT_EQ(pressed, 1);
    button.click(); // Qt's own click does nothing on a disabled button
    EXPECT_EQ(pressed, 1);
}

TEST(TButton, AnExceptionFromAProgrammaticPressReachesTheCaller)
{
    QWidget parent;
    TSpeedButton button(&parent);
    button.OnClick = [](TObject *) { throw std::runtime_error("boom"); };
    EXPECT_THROW(button.Click(), std::runtime_error);
}

TEST(TButton, AUsersPressShowsItsExceptionAndGoesOn)
{
    MessageBoxRecorder recorder;
    QWidget parent;
    TButton button(&parent);
    parent.show();
    button.OnClick = [](TObject *) { throw std::logic_error("bad press"); };
    // Here the press arrives through Qt's event delivery, which isn't made for exceptions to pass
    // through, so the throw has to end up as a recorded box instead of leaving mouseClick.
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(recorder.boxes.size(), 1u);
    EXPECT_EQ(recorder.boxes[0].text, QStringLiteral("bad press"));
    EXPECT_EQ(recorder.boxes[0].type, mtError);
}

TEST(TButton, PressObserverSeesEveryPress)
{
    QWidget parent;
    TButton button(&parent);
    TSpeedButton speed(&parent);
    std::vector<QObject *> seen;
    pultara::platform::SetPressObserver([&](QObject *b) { seen.push_back(b); });
    button.Click();
    speed.Click();
    // The observer is set by a free function and holds `seen` by reference; left in place, a press
    // in a later test would write to a vector that is gone.
    pultara::platform::SetPressObserver({});
    EXPECT_EQ(seen, (std::vector<QObject *>{&button, &speed}));
}

TEST(TButton, HotPictureWhileTheMouseIsOver)
{
    TImageList images;
    images.Add(QPixmap(16, 16));
    images.Add(QPixmap(16, 16));
    QWidget parent;
    TButton button(&parent);
    button.SetImages(&images);
    button.SetImageIndex(0);
    button.SetHotImageIndex(1);
    EXPECT_EQ(button.ShownImageIndex(), 0);
    // Sent straight to the button, so the result doesn't depend on where the real pointer is.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_EQ(button.ShownImageIndex(), 1);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_EQ(button.ShownImageIndex(), 0);
}

TEST(TButton, ModalResultIsGivenToTheForm)
{
    TForm form;
    TButton button(&form);
    button.SetModalResult(mrOk);
    button.Click();
    EXPECT_EQ(form.ModalResult(), mrOk);
}

TEST(TLabel, ShowsMarkupAsPlainText)
{
    QWidget parent;
    TLabel label(&parent);
    label.SetCaption(QStringLiteral("<b>MORNING</b>"));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.Caption(), QStringLiteral("<b>MORNING</b>"));
    // QLabel's default is to guess the format from the text, which would turn these tags into
    // italics.
    label.setText(QStringLiteral("<i>x</i>")); // any way of setting text stays plain
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

TEST(TImage, AssignedPictureIsACopy)
{
    QWidget parent;
    TImage source(&parent);
    TImage lamp(&parent);
    QPixmap orange(10, 10);
    orange.fill(QColor(255, 140, 0));
    source.SetPicture(orange);
    lamp.AssignPicture(source);
    QPixmap grey(10, 10);
    grey.fill(Qt::gray);
    // If the lamp still looked at its source, the pixel checked below would now be grey.
    source.SetPicture(grey);
    EXPECT_EQ(lamp.Picture().toImage().pixelColor(5, 5), QColor(255, 140, 0));
}

TEST(TComboBox, OnChangeIsTheUsersChoiceOnly)
{
    QWidget parent;
    TComboBox combo(&parent);
    int changes = 0;
    combo.OnChange = [&](TObject *) { ++changes; };
    combo.SetItems({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(combo.ItemIndex(), -1);
    combo.SetItemIndex(1);
    EXPECT_EQ(changes, 0);
    emit combo.activated(0); // what the user's choice raises
    EXPECT_EQ(changes, 1);
    combo.SetItems({QStringLiteral("c")});
    // A plain QComboBox selects its first item when an empty list is filled; this one must come
    // back to no selection, without counting it as a change.
    EXPECT_EQ(combo.ItemIndex(), -1);
    EXPECT_EQ(changes, 1);
}

TEST(TMemo, KeepsEveryCharacterOfItsText)
{
    QWidget parent;
    TMemo memo(&parent);
    QString bytes;
    bytes += QChar(0x41);
    // A null in the middle: text handled as null-terminated would stop after one character. The
    // total below is 3 + 18 = 21.
    bytes += QChar(0);
    bytes += QChar(0xFFC8);
    memo.AppendText(bytes);
    memo.AppendText(QStringLiteral("/**CORRECT_DATA**/"));
    EXPECT_EQ(memo.Text(), bytes + QStringLiteral("/**CORRECT_DATA**/"));
    EXPECT_EQ(memo.TextLength(), 21);
    memo.Clear();
    EXPECT_EQ(memo.TextLength(), 0);
}

TEST(TAdvTrackBar, ProgrammaticPositionClampsAndRaisesOnChangeOnlyOnAChange)
{
    QWidget parent;
    TAdvTrackBar bar(&parent);
    bar.SetRange(10, 100);
    bar.SetPosition(50);
    std::vector<int> seen;
    bar.OnChange = [&](TObject *) { seen.push_back(bar.Position()); };
    // No move, no call. After it 150 clamps to 100 and is reported, the second 150 clamps to the
    // same 100 and is not, and -3 clamps to 10 and is.
    bar.SetPosition(50);
    bar.SetPosition(150);
    bar.SetPosition(150);
    bar.SetPosition(-3);
    EXPECT_EQ(seen, (std::vector<int>{100, 10}));
}

TEST(TAdvTrackBar, UsersMoveRaisesOnChangeAndTheLabelFollows)
{
    QWidget parent;
    TAdvTrackBar bar(&parent);
    bar.SetRange(70, 400);
    bar.SetPosition(200);
    bar.SetTrackLabelVisible(true);
    bar.SetTrackLabelFormat(QStringLiteral("Volume: %d ml"));
    int changes = 0;
    bar.OnChange = [&](TObject *) { ++changes; };
    bar.Slider()->setValue(210); // as a drag would
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(bar.Position(), 210);
    EXPECT_EQ(bar.TrackLabelText(), QStringLiteral("Volume: 210 ml"));
}
