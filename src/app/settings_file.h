// The settings file beside the program: the program's path with the extension
// ".ini", section "ApplicationLanguage", key "Language" (1 Russian, any other
// value English). Read and write errors are dropped without a message.
#pragma once

#include <QString>

namespace pultara::app {

inline const char *const LanguageSection = "ApplicationLanguage";
inline const char *const LanguageKey = "Language";

// The program's path with its extension replaced by ".ini".
QString SettingsFilePath();

// The language stored in the file, `current` when the file, section or key is
// missing, the value is no integer, or the file cannot be read.
int ReadLanguageSetting(int current);

// Writes the language; a file that cannot be written is left as it was.
void WriteLanguageSetting(int language);

} // namespace pultara::app
