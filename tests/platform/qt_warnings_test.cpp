// The check that fails a test on a Qt warning it does not expect.
#include "qt_warnings.h"

#include <QLoggingCategory>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {
Q_LOGGING_CATEGORY(testCategory, "pultara.test")
} // namespace

TEST(QtWarningCheck, AWarningOrCriticalMessageNotExpectedFailsTheTest)
{
    // The macro passes only when its statement gives exactly one non-fatal failure containing the
    // text, so the check must report without aborting the test.
    EXPECT_NONFATAL_FAILURE(qWarning("a stray warning"), "warning: a stray warning");
    EXPECT_NONFATAL_FAILURE(qCritical("a stray critical message"), "critical: a stray critical message");
    EXPECT_NONFATAL_FAILURE(qCWarning(testCategory, "from a category"), "from a category [pultara.test]");
}

TEST(QtWarningCheck, DebugAndInfoMessagesFailNothing)
{
    qDebug("a debug line");
    qInfo("an info line");
}

TEST(QtWarningCheck, AnExpectedWarningPassesAndCounts)
{
    ExpectQtWarning outer("said on purpose");
    {
        // Both messages below contain "twice" and also the outer text "said on purpose". The inner
        // count of 2 and the outer count of 1 after the block show that a message counts for one
        // expectation.
        ExpectQtWarning inner("twice");
        qWarning("said on purpose, twice");
        qWarning("said on purpose, twice again");
        EXPECT_EQ(inner.Count(), 2) << "the innermost expectation takes the warning";
    }
    qWarning("said on purpose");
    EXPECT_EQ(outer.Count(), 1);
    EXPECT_NONFATAL_FAILURE(qWarning("another text"), "another text");
}

TEST(QtWarningCheck, AnExpectedWarningThatDoesNotComeFailsTheTest)
{
    // The inner braces end the object's life inside the macro's statement, because the missing
    // warning is reported when the expectation goes out of scope.
    EXPECT_NONFATAL_FAILURE({ ExpectQtWarning expected("never said"); }, "\"never said\" did not come");
}
