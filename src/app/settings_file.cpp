#include "app/settings_file.h"

#include "platform/application.h"
#include "platform/inifile.h"

#include <QCoreApplication>

namespace pultara::app {

QString SettingsFilePath()
{
    const QString exe = Application ? Application->ExeName() : QCoreApplication::applicationFilePath();
    return ChangeFileExt(exe, QStringLiteral(".ini"));
}

int ReadLanguageSetting(int current)
{
    try {
        const TIniFile ini(SettingsFilePath());
        return ini.ReadInteger(QString::fromLatin1(LanguageSection), QString::fromLatin1(LanguageKey), current);
    } catch (...) {
        return current; // a settings file that cannot be read is ignored
    }
}

void WriteLanguageSetting(int language)
{
    try {
        TIniFile ini(SettingsFilePath());
        ini.WriteInteger(QString::fromLatin1(LanguageSection), QString::fromLatin1(LanguageKey), language);
    } catch (...) {
        // Not writable: the language is simply not kept.
    }
}

} // namespace pultara::app
