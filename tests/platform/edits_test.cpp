/*
 * Checks how the number edits turn text into values and back: a spin edit with a range and a step,
 * a dropdown with two decimals and a calculator popup, and the parse and format functions for user
 * numbers. The tests drive the controls through their setters, key clicks, focus changes and popup
 * keys, then compare text, value and the calls of their event handlers. Expected texts with a
 * decimal separator depend on the default QLocale, so tests that spell one out set it first.
 */
#include "platform/edits.h"
#include "platform/numbers.h"

#include "test_support.h"

#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

namespace {
class LocaleGuard {
public:
    // QLocale's default is shared by the whole process, so a guard must live as long as the
    // controls or functions under test use it.
    explicit LocaleGuard(const QLocale &locale) { QLocale::setDefault(locale); }
    // Goes back to the C locale, not to the default found on entry, so guards must not be nested.
    ~LocaleGuard() { QLocale::setDefault(QLocale::c()); }
};
} // namespace

TEST(TSpinEdit, ValueReadsTheTextUnclampedOrMinValue)
{
    QWidget parent;
    TSpinEdit spin(&parent);
    spin.SetMinValue(1);
    spin.SetMaxValue(29);
    struct Case {
        const char *text;
        int value;
    };
    // Numbers outside 1 to 29 come back as typed; text that is no whole number, the empty one
    // included, gives the minimum, 1.
    for (const Case &c : {Case{"50", 50}, Case{"-3", -3}, Case{"", 1}, Case{"1,5", 1}, Case{"+", 1}}) {
        spin.SetText(QString::fromLatin1(c.text));
        EXPECT_EQ(spin.Value(), c.value) << c.text;
    }
}

TEST(TSpinEdit, SetValueClampsUnlessTheRangeIsEmpty)
{
    QWidget parent;
    TSpinEdit spin(&parent);
    spin.SetMinValue(10);
    spin.SetMaxValue(100);
    spin.SetValue(5);
    EXPECT_EQ(spin.Text(), QStringLiteral("10"));
    spin.SetValue(250);
    EXPECT_EQ(spin.Text(), QStringLiteral("100"));
    // Equal bounds of 0 mean no range, so 250 is now kept where it was cut to 100 before.
    spin.SetMinValue(0);
    spin.SetMaxValue(0);
    spin.SetValue(250);
    EXPECT_EQ(spin.Text(), QStringLiteral("250"));
}

TEST(TSpinEdit, StepsByIncrementWithinTheRange)
{
    QWidget parent;
    TSpinEdit spin(&parent);
    spin.SetMinValue(10);
    spin.SetMaxValue(100);
    spin.SetIncrement(10);
    spin.SetValue(90);
    spin.stepBy(1);
    EXPECT_EQ(spin.Value(), 100);
    spin.stepBy(1);
    EXPECT_EQ(spin.Value(), 100);
}

TEST(TSpinEdit, OnExitRunsBeforeTheControlClampsItsText)
{
    QWidget window;
    TSpinEdit spin(&window);
    QLineEdit other(&window);
    other.move(0, 40);
    spin.SetMinValue(1);
    spin.SetMaxValue(29);
    std::vector<int> seenOnExit;
    spin.OnExit = [&](TObject *) { seenOnExit.push_back(spin.Value()); };
    window.show();
    // Focus events need a shown, active window; without them OnExit would not run.
    QApplication::setActiveWindow(&window);
    spin.SetText(QString());
    spin.setFocus();
    QTest::keyClicks(&spin, QStringLiteral("50"));
    other.setFocus(Qt::TabFocusReason);
    // One entry of 50 shows that the handler ran once and saw the typed number before it was cut
    // to 29.
    ASSERT_EQ(seenOnExit, std::vector<int>{50});
    EXPECT_EQ(spin.Text(), QStringLiteral("29"));
}

TEST(TAdvCalculatorDropdown, TwoDecimalsInTheUsersSeparatorThatReadBack)
{
    LocaleGuard russian{QLocale(QLocale::Russian, QLocale::Russia)};
    QWidget parent;
    TAdvCalculatorDropdown dropdown(&parent);
    struct Case {
        double value;
        const char *text;
    };
    // 0.125 is exact in binary, a true tie that must round away from zero; 360000 shows that no
    // thousands separator is written.
    for (const Case &c : {Case{10.0, "10,00"}, Case{0.78125, "0,78"}, Case{1.078125, "1,08"}, Case{0.125, "0,13"},
                          Case{360000.0, "360000,00"}, Case{-0.5, "-0,50"}}) {
        dropdown.SetValue(c.value);
        EXPECT_EQ(dropdown.Text(), QString::fromLatin1(c.text));
        // Reads the rounded text, so 0.78125 comes back as about 0.78 and must format as 0,78
        // again.
        const double read = dropdown.Value();
        dropdown.SetValue(read);
        EXPECT_EQ(dropdown.Text(), QString::fromLatin1(c.text)) << "reads back to the same value";
    }
}

TEST(TAdvCalculatorDropdown, EmptyTextReadsZeroAfterATextChange)
{
    QWidget parent;
    TAdvCalculatorDropdown dropdown(&parent);
    std::vector<QString> changes;
    dropdown.OnChange = [&](TObject *) { changes.push_back(dropdown.Text()); };
    dropdown.SetText(QString());
    EXPECT_DOUBLE_EQ(dropdown.Value(), 0.0);
    // The text itself has become 0 by now, which the handler saw as a second change after the
    // empty one.
    EXPECT_EQ(changes, (std::vector<QString>{QString(), QStringLiteral("0")}));
    dropdown.SetText(QStringLiteral("0")); // the same text: nothing
    EXPECT_EQ(changes.size(), 2u);
    dropdown.SetText(QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(dropdown.Value(), 0.0);
}

TEST(TAdvCalculatorDropdown, TheCalculatorGivesItsResultAsAUsersChange)
{
    QWidget window;
    TAdvCalculatorDropdown dropdown(&window);
    window.show();
    dropdown.SetValue(2.0);
    int changes = 0;
    dropdown.OnChange = [&](TObject *) { ++changes; };
    dropdown.DropDown();
    auto *popup = window.findChild<TCalculatorPopup *>();
    ASSERT_NE(popup, nullptr);
    // Enters 2 * 12 on top of the value 2; the handler may run only once for all four keys.
    for (const char *key : {"*", "1", "2", "OK"})
        popup->Key(QString::fromLatin1(key));
    EXPECT_EQ(dropdown.Text(), pultara::platform::FormatFixed(24.0, 2));
    EXPECT_EQ(changes, 1);
}

TEST(Numbers, ParseIgnoresThousandSeparators)
{
    LocaleGuard english{QLocale(QLocale::English, QLocale::UnitedStates)};
    bool ok = false;
    EXPECT_DOUBLE_EQ(pultara::platform::ParseUserNumber(QStringLiteral("1,234.50"), &ok), 1234.5);
    EXPECT_TRUE(ok);
    pultara::platform::ParseUserNumber(QStringLiteral("12a"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(pultara::platform::FormatFixed(1234.5, 2), QStringLiteral("1234.50"));
}
