// The ini reader: any file content, the program's own section and key. A
// value found is read as an integer without harm; writing the language into
// any content and reading it back gives what was written.
#include "platform/inifile.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString section = QStringLiteral("ApplicationLanguage");
    const QString key = QStringLiteral("Language");

    QString value;
    if (pultara::platform::IniValue(content, section, key, &value)) {
        int number = 0;
        (void)pultara::platform::ParseIniInteger(value, &number);
    }
    // The whole content as one integer text, too.
    int number = 0;
    (void)pultara::platform::ParseIniInteger(QString::fromUtf8(content), &number);

    const QByteArray written = pultara::platform::IniWithValue(content, section, key, QStringLiteral("1"));
    QString back;
    Require(pultara::platform::IniValue(written, section, key, &back));
    Require(back == QStringLiteral("1"));
    return 0;
}
