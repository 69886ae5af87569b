// Widget tests run offscreen with a QApplication. A Qt warning a test does
// not expect fails it (qt_warnings.h).
#include "../platform/qt_warnings.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    pultara::test::InstallQtWarningCheck();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
