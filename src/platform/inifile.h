// TIniFile: a settings file of the Windows ini kind.
//
// - ReadInteger/ReadString: a missing file, section or key gives the default;
//   an integer value that is no integer text gives the default too; a value
//   written as "0x..." (or "$...") is read as hexadecimal. Sections and keys
//   are matched without regard to case; blanks around names and values and
//   quotes around a value are dropped. A file that exists but cannot be read
//   raises EIniFileException.
// - WriteInteger/WriteString: creates the file, the section and the key when
//   they are missing and replaces the key's value otherwise; every other line
//   of the file stays byte for byte. The file is replaced in one step (never
//   left half written). A file that cannot be written raises
//   EIniFileException.
// - No file is held open between calls.
#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

class EIniFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TIniFile {
public:
    explicit TIniFile(const QString &fileName) : fileName_(fileName) {}
    QString FileName() const { return fileName_; }

    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteString(const QString &section, const QString &key, const QString &value);

private:
    QString fileName_;
};

// The path with its extension replaced: from the last dot of the file name on;
// a file name without a dot gets the extension appended.
QString ChangeFileExt(const QString &path, const QString &extension);

namespace pultara::platform {
// The integer rules of ReadInteger: optional sign, decimal digits or a
// hexadecimal number after "0x"/"0X"/"$" (up to 32 bits, read as two's
// complement). Returns false when the text is no such integer.
bool ParseIniInteger(const QString &text, int *value);
// The new content of an ini file after writing one value.
QByteArray IniWithValue(const QByteArray &content, const QString &section, const QString &key, const QString &value);
// The value of a key (found: true), from the content of an ini file.
bool IniValue(const QByteArray &content, const QString &section, const QString &key, QString *value);
} // namespace pultara::platform
