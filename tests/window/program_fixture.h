// A fresh program per test: an application object whose program path lies
// in a temporary folder (so the settings file is the test's own), message
// boxes captured, and the start of main() run on demand.
#pragma once

#include "app/BV_pu_main.h"
#include "app/MessageFormC.h"
#include "app/ProcessFormC.h"
#include "app/program.h"

#include "platform/application.h"

#include "../platform/test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        application = std::make_unique<TApplication>();
        Application->SetExeName(dir.filePath(QStringLiteral("pultara")));
    }

    void TearDown() override
    {
        pultara::app::SetHandlerObserver({});
        pultara::platform::SetPressObserver({});
        pultara::app::EndProgram();
        application.reset();
    }

    void Start() { pultara::app::StartProgram(); }

    QString IniPath() const { return dir.filePath(QStringLiteral("pultara.ini")); }

    void WriteIni(const QByteArray &content) const
    {
        QFile file(IniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray ReadIni() const
    {
        QFile file(IniPath());
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray("<no file>");
        return file.readAll();
    }

    QTemporaryDir dir;
    MessageBoxRecorder boxes;
    std::unique_ptr<TApplication> application;
};
