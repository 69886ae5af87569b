/*
 * Reads and changes single values in INI text while leaving the rest of that text as it was. Pure
 * functions over a byte array do the parsing and rewriting, and the TIniFile methods wrap them
 * with file access. Each call loads the whole file again, so no content is kept between calls. A
 * read scans lines for the section and then the key, and falls back to the default; a write builds
 * the full new content from the old and replaces the file with it.
 */
#include "platform/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <cstdint>
#include <limits>

namespace pultara::platform {

namespace {

struct Line {
    QByteArray text;   // without its line break
    QByteArray ending; // "\r\n", "\n" or "" (last line)
};

// Joining text and ending of the lines in order gives back the input byte for byte, which
// IniWithValue relies on. Content that ends in a line break yields no extra empty line, and empty
// content yields no lines.
QList<Line> SplitLines(const QByteArray &content)
{
    QList<Line> lines;
    qsizetype start = 0;
    while (start < content.size()) {
        const qsizetype newline = content.indexOf('\n', start);
        if (newline < 0) {
            lines.append({content.mid(start), QByteArray()});
            break;
        }
        qsizetype end = newline;
        QByteArray ending("\n");
        // Only a '\r' directly before the '\n' belongs to the ending; one elsewhere stays in the
        // text.
        if (end > start && content.at(end - 1) == '\r') {
            --end;
            ending = "\r\n";
        }
        lines.append({content.mid(start, end - start), ending});
        start = newline + 1;
    }
    return lines;
}

// The section name of a header line, or a null string.
QString SectionOf(const QByteArray &line)
{
    const QString text = QString::fromUtf8(line).trimmed();
    if (!text.startsWith(QLatin1Char('[')))
        return QString();
    // Whatever follows the first ']' is ignored, so "[a] x" names section "a". A '[' without a ']'
    // is no header, and KeyOf rejects that line too.
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    if (close < 0)
        return QString();
    return text.mid(1, close - 1).trimmed();
}

// The key of a key line (empty when the line holds none).
QString KeyOf(const QByteArray &line, QString *value = nullptr)
{
    const QString text = QString::fromUtf8(line);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('[')))
        return QString();
    // The first '=' splits the line: "a=b=c" has key "a" and value "b=c".
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    if (equals < 0)
        return QString();
    if (value) {
        QString v = text.mid(equals + 1).trimmed();
        // One matching outer pair of quotes is dropped. The size check keeps a lone quote, which
        // both starts and ends the text, as it is.
        if (v.size() >= 2
            && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
                || (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
            v = v.mid(1, v.size() - 2);
        *value = v;
    }
    return text.left(equals).trimmed();
}

bool Same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// Accepts an optional sign, then decimal digits or hex digits after "$" or "0x". On failure
// `value` is left untouched.
bool ParseIniInteger(const QString &text, int *value)
{
    QString s = text.trimmed();
    bool negative = false;
    if (s.startsWith(QLatin1Char('+')) || s.startsWith(QLatin1Char('-'))) {
        negative = s.at(0) == QLatin1Char('-');
        s.remove(0, 1);
    }
    bool hex = false;
    if (s.startsWith(QLatin1Char('$'))) {
        hex = true;
        s.remove(0, 1);
    } else if (s.size() > 2 && s.at(0) == QLatin1Char('0') && (s.at(1) == QLatin1Char('x') || s.at(1) == QLatin1Char('X'))) {
        hex = true;
        s.remove(0, 2);
    }
    if (s.isEmpty())
        return false;
    unsigned long long magnitude = 0;
    for (const QChar c : s) {
        int digit = -1;
        const ushort u = c.unicode();
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (hex && u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (hex && u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        if (digit < 0)
            return false;
        magnitude = magnitude * (hex ? 16u : 10u) + static_cast<unsigned>(digit);
        // Checking after every digit keeps the 64-bit magnitude from overflowing, however long the
        // text is.
        if (magnitude > 0xFFFFFFFFull)
            return false;
    }
    long long result = 0;
    if (hex) {
        // Hex is taken as a 32-bit pattern: "$FFFFFFFF" gives -1, while the decimal 4294967295 is
        // rejected below.
        result = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    } else {
        // The negative range reaches one further, so "-2147483648" passes and "2147483648" fails.
        if (magnitude > (negative ? 2147483648ull : 2147483647ull))
            return false;
        result = static_cast<long long>(magnitude);
    }
    if (negative)
        result = -result;
    // Still reachable for hex: "-$80000000" negates -2147483648 to 2147483648, which no int holds.
    if (result < std::numeric_limits<int>::min() || result > std::numeric_limits<int>::max())
        return false;
    *value = static_cast<int>(result);
    return true;
}

// The first matching key in the section wins, and `value` is written only when true is returned.
bool IniValue(const QByteArray &content, const QString &section, const QString &key, QString *value)
{
    bool inSection = false;
    for (const Line &line : SplitLines(content)) {
        const QString name = SectionOf(line.text);
        if (!name.isNull()) {
            if (inSection)
                return false; // only the first section of the name counts
            inSection = Same(name, section);
            continue;
        }
        if (!inSection)
            continue;
        QString found;
        const QString lineKey = KeyOf(line.text, &found);
        if (!lineKey.isEmpty() && Same(lineKey, key)) {
            *value = found;
            return true;
        }
    }
    return false;
}

// Replaces the key's line in the first section of that name, else adds the key at the end of that
// section, else appends a new section.
QByteArray IniWithValue(const QByteArray &content, const QString &section, const QString &key, const QString &value)
{
    QList<Line> lines = SplitLines(content);
    const QByteArray eol = content.contains("\r\n") ? QByteArray("\r\n") : QByteArray("\n");
    const QByteArray keyLine = (key + QLatin1Char('=') + value).toUtf8();

    qsizetype sectionAt = -1;
    qsizetype lastInSection = -1; // last non-blank line of the section
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = SectionOf(lines[i].text);
        if (!name.isNull()) {
            if (sectionAt >= 0)
                break;
            if (Same(name, section)) {
                sectionAt = i;
                // Starting at the header means a section without entries gets its new key right
                // below it.
                lastInSection = i;
            }
            continue;
        }
        if (sectionAt < 0)
            continue;
        // Comment lines count as non-blank, so a new key lands after them but before the blank
        // lines that separate the next section.
        if (!lines[i].text.trimmed().isEmpty())
            lastInSection = i;
        const QString lineKey = KeyOf(lines[i].text);
        if (!lineKey.isEmpty() && Same(lineKey, key)) {
            // Only the text is swapped; the line keeps its own ending, and a comment after the old
            // value goes with it.
            lines[i].text = keyLine;
            QByteArray out;
            for (const Line &line : lines)
                out += line.text + line.ending;
            return out;
        }
    }

    if (sectionAt >= 0) {
        Line &last = lines[lastInSection];
        // Without this, a final line lacking a break would run into the new key, as in "a=1b=2".
        if (last.ending.isEmpty())
            last.ending = eol;
        lines.insert(lastInSection + 1, {keyLine, eol});
    } else {
        if (!lines.isEmpty() && lines.last().ending.isEmpty())
            lines.last().ending = eol;
        lines.append({('[' + section + ']').toUtf8(), eol});
        lines.append({keyLine, eol});
    }
    QByteArray out;
    for (const Line &line : lines)
        out += line.text + line.ending;
    return out;
}

} // namespace pultara::platform

namespace {

// The file's content; a missing file gives nothing (found = false).
QByteArray ReadContent(const QString &fileName, bool *found)
{
    *found = false;
    const QFileInfo info(fileName);
    if (!info.exists())
        return QByteArray();
    QFile file(fileName);
    // An existing file that can't be read throws instead of counting as missing; otherwise
    // WriteString would replace it with just the one new key.
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        throw EIniFileException(("Unable to read " + fileName).toStdString());
    *found = true;
    const QByteArray content = file.readAll();
    // readAll reports no failure itself, so partial content is caught here before it can be taken
    // for the whole file.
    if (file.error() != QFileDevice::NoError)
        throw EIniFileException(("Unable to read " + fileName).toStdString());
    return content;
}

} // namespace

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    bool found = false;
    const QByteArray content = ReadContent(fileName_, &found);
    QString value;
    // A key that is present with an empty value returns that empty text, not the default.
    if (found && pultara::platform::IniValue(content, section, key, &value))
        return value;
    return defaultValue;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    // The empty default makes a missing key and an empty value alike; both give defaultValue, as
    // does text that is no integer.
    const QString text = ReadString(section, key, QString());
    int value = 0;
    if (!text.isEmpty() && pultara::platform::ParseIniInteger(text, &value))
        return value;
    return defaultValue;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    bool found = false;
    const QByteArray content = ReadContent(fileName_, &found);
    const QByteArray updated = pultara::platform::IniWithValue(content, section, key, value);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file intact.
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly) || file.write(updated) != updated.size() || !file.commit())
        throw EIniFileException(("Unable to write to " + fileName_).toStdString());
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

QString ChangeFileExt(const QString &path, const QString &extension)
{
    qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot counts only within the file name: in "/a.b/c" the name starts at 5 and the last dot is
    // at 2, so the extension is appended. `extension` must bring its own dot.
    if (dot >= nameStart)
        return path.left(dot) + extension;
    return path + extension;
}
