// main() of the widget tests: an offscreen Qt application with the program's
// exception boundary, font and style. A Qt warning a test does not expect
// fails it (qt_warnings.h).
#include "platform/application.h"

#include "qt_warnings.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    pultara::test::InstallQtWarningCheck();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareQtEnvironment();
    TQtApplication app(argc, argv);
    InstallProgramLook();
    return RUN_ALL_TESTS();
}
