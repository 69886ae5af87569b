// main() of the widget tests: an offscreen Qt application with the program's
// exception boundary, font and style.
#include "platform/application.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareQtEnvironment();
    TQtApplication app(argc, argv);
    InstallProgramLook();
    return RUN_ALL_TESTS();
}
