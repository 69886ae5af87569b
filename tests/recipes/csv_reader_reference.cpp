// The former straightforward recipe file reader, kept word for word (only
// moved into its own namespace) to check the fast reader of
// src/recipes/recipe_csv.cpp against it. See csv_reader_reference.h.
#include "csv_reader_reference.h"

#include "recipes/cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace pultara::reference {

namespace {

constexpr char Quote = '"';
// An apostrophe matters only while separators are counted. ReadQuoted, LastField and
// JoinQuotedLines look at the double quote alone, so with a comma as separator 'a,b' is split into
// two fields.
constexpr char Apostrophe = '\'';
constexpr char VerticalTab = '\x0B';
constexpr char32_t ReplacementCharacter = 0xFFFD;
constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view CrLf = "\r\n";

bool Contains(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

std::size_t CountOf(std::string_view text, char c)
{
    std::size_t count = 0;
    for (char x : text)
        count += x == c;
    return count;
}

// Valid sequences are copied byte for byte, and a malformed one becomes a single replacement
// character. The loop ends only because DecodeUtf8 moves pos forward on failure too.
std::string Utf8Text(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t start = pos;
        if (DecodeUtf8(bytes, pos))
            out.append(bytes.substr(start, pos - start));
        else
            AppendUtf8(out, ReplacementCharacter);
    }
    return out;
}

std::string Utf16Text(std::string_view bytes, bool littleEndian)
{
    std::string out;
    out.reserve(bytes.size());
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char32_t>(littleEndian ? (a | (b << 8)) : ((a << 8) | b));
    };
    // Halving rounds down, so an odd byte at the end is dropped and unit never reads past the
    // bytes.
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = unit(2 * i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char32_t low = unit(2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600. The extra ++i steps over the low half.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A surrogate without its partner is replaced alone; the unit after it is still read on
        // its own in the next turn.
        AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? ReplacementCharacter : u);
    }
    return out;
}

// Counts of the ten candidates in one line.
using CandidateCounts = std::array<std::size_t, CsvSeparatorCandidates.size()>;

CandidateCounts AllOccurrences(std::string_view line)
{
    CandidateCounts counts{};
    for (std::size_t k = 0; k < CsvSeparatorCandidates.size(); ++k)
        counts[k] = CountOf(line, CsvSeparatorCandidates[k]);
    return counts;
}

// Occurrences outside quoted stretches; a line that ends inside a stretch
// counts all of its occurrences.
CandidateCounts OccurrencesOutsideQuotes(std::string_view line)
{
    CandidateCounts counts{};
    char open = 0;
    for (char c : line) {
        if (open) {
            // Only the character that opened a stretch closes it, so an apostrophe inside double
            // quotes changes nothing.
            if (c == open)
                open = 0;
            continue;
        }
        if (c == Quote || c == Apostrophe) {
            open = c;
            continue;
        }
        const std::size_t k = CsvSeparatorCandidates.find(c);
        if (k != std::string_view::npos)
            ++counts[k];
    }
    // Without this fallback a stray apostrophe would hide the rest of the line: it's;a;b would
    // count no semicolons instead of two.
    return open ? AllOccurrences(line) : counts;
}

// The candidate whose counts are equal in both lines and greatest.
std::optional<char> EqualAndGreatest(const CandidateCounts &a, const CandidateCounts &b)
{
    std::optional<char> best;
    std::size_t bestCount = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        // The strict comparison keeps out candidates absent from both lines and gives a tie to the
        // one listed first in CsvSeparatorCandidates.
        if (a[k] == b[k] && a[k] > bestCount) {
            bestCount = a[k];
            best = CsvSeparatorCandidates[k];
        }
    }
    return best;
}

// Reads a quoted field whose opening quote is at line[open]. Gives the value
// and the index of the closing quote, or nothing when the field never closes.
std::optional<std::size_t> ReadQuoted(std::string_view line, std::size_t open, std::string &value)
{
    std::size_t i = open + 1;
    while (i < line.size()) {
        if (line[i] != Quote) {
            value.push_back(line[i]);
            ++i;
            continue;
        }
        // Quotes are taken as a whole run: each pair stands for one literal quote, and an odd one
        // left over closes the field. In "a ""b""" the run of two gives a quote, the run of three
        // gives a quote and the end, so the value is a "b".
        std::size_t run = 0;
        while (i + run < line.size() && line[i + run] == Quote)
            ++run;
        value.append(run / 2, Quote);
        if (run % 2 == 1)
            return i + run - 1;
        i += run;
    }
    return std::nullopt;
}

// The last field of a line: a leading and a trailing quote removed, doubled
// quotes made single.
std::string LastField(std::string_view rest)
{
    if (!rest.empty() && rest.front() == Quote)
        rest.remove_prefix(1);
    // Emptiness is tested again because a rest of one lone quote has just been used up by the
    // first removal.
    if (!rest.empty() && rest.back() == Quote)
        rest.remove_suffix(1);
    std::string value;
    value.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        value.push_back(rest[i]);
        if (rest[i] == Quote && i + 1 < rest.size() && rest[i + 1] == Quote)
            ++i;
    }
    return value;
}

std::string WithLineBreaks(std::string value)
{
    if (!Contains(value, VerticalTab))
        return value;
    std::string out;
    out.reserve(value.size() + 16);
    for (char c : value) {
        if (c == VerticalTab)
            out += CrLf;
        else
            out.push_back(c);
    }
    return out;
}



std::string DecodeCsvBytes(std::string_view bytes)
{
    // substr clips to the length there is, so a file shorter than the mark compares unequal and
    // goes on to the checks below.
    if (bytes.substr(0, Utf8Mark.size()) == Utf8Mark)
        return Utf8Text(bytes.substr(Utf8Mark.size()));
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(bytes[0]);
        const auto b1 = static_cast<unsigned char>(bytes[1]);
        if (b0 == 0xFF && b1 == 0xFE)
            return Utf16Text(bytes.substr(2), true);
        if (b0 == 0xFE && b1 == 0xFF)
            return Utf16Text(bytes.substr(2), false);
    }
    return Cp1251ToUtf8(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
}

std::vector<std::string> SplitCsvLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        // CR LF counts as one break, while a lone CR or LF is a break of its own: a CR CR LF b
        // gives the lines a, an empty one, and b.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // A break at the very end adds no empty line after it, but empty lines between breaks are
    // kept.
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

void JoinQuotedLines(std::vector<std::string> &lines)
{
    std::vector<std::string> joined;
    joined.reserve(lines.size());
    std::size_t i = 0;
    while (i < lines.size()) {
        std::string line = std::move(lines[i]);
        std::size_t quotes = CountOf(line, Quote);
        // Stepping past the current line first makes lines.size() - i the number of lines after
        // it; i never exceeds the size, so the unsigned difference cannot wrap.
        ++i;
        // At least two lines must follow the one being joined.
        while (quotes % 2 == 1 && lines.size() - i >= 2) {
            // The joined text gets CR LF whichever break the file had. With the lines "a then b"
            // then c, the first two become one; without c only one line follows and they stay
            // apart.
            line += CrLf;
            line += lines[i];
            quotes += CountOf(lines[i], Quote);
            ++i;
        }
        joined.push_back(std::move(line));
    }
    lines = std::move(joined);
}

std::optional<char> ChooseCsvSeparator(std::string_view first, std::string_view second)
{
    // Quoted text is left out first: for "a,b,c";d and "e,f,g";h this pass finds one semicolon in
    // each line, where counting everything would prefer the two commas.
    if (auto separator = EqualAndGreatest(OccurrencesOutsideQuotes(first), OccurrencesOutsideQuotes(second)))
        return separator;
    const CandidateCounts a = AllOccurrences(first);
    const CandidateCounts b = AllOccurrences(second);
    if (auto separator = EqualAndGreatest(a, b))
        return separator;
    // Reached when no candidate occurs equally often in both lines, as in a file of one line,
    // whose second line is empty. The greatest count in either line wins; with no candidate at all
    // the result is empty.
    std::optional<char> best;
    std::size_t bestCount = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const std::size_t count = std::max(a[k], b[k]);
        if (count > bestCount) {
            bestCount = count;
            best = CsvSeparatorCandidates[k];
        }
    }
    return best;
}

CsvRow ReadCsvLine(std::string_view line, std::optional<char> separator)
{
    CsvRow fields;
    // The search ignores quotes, so the last separator may lie inside a quoted field.
    const std::size_t lastSeparator = separator ? line.rfind(*separator) : std::string_view::npos;
    std::size_t pos = 0;
    while (pos < line.size()) {
        // Leading spaces are skipped, but never the last character of the line, so pos stays
        // inside it: "1, " ends with a field of one space.
        while (line.size() - pos > 1 && line[pos] == ' ')
            ++pos;
        const bool separatorFollows = lastSeparator != std::string_view::npos && lastSeparator >= pos;
        std::string value;
        if (!separatorFollows) {
            value = LastField(line.substr(pos));
            pos = line.size();
        } else if (line[pos] == Quote) {
            const auto close = ReadQuoted(line, pos, value);
            if (!close) {
                // What was read of an unclosed field is thrown away with the rest of the line:
                // 1,"a,b gives 1 and an empty field.
                value.clear();
                pos = line.size();
            } else {
                // Text between the closing quote and the next separator is dropped, so "a"x,b
                // gives a and b. No separator is found when the last one was inside the quotes, as
                // in 1,"a,b", and the line ends there.
                const std::size_t next = line.find(*separator, *close + 1);
                pos = next == std::string_view::npos ? line.size() : next + 1;
            }
        } else {
            const std::size_t next = line.find(*separator, pos);
            value = std::string(line.substr(pos, next - pos));
            // next is always found here, since a separator at or after pos is known to exist. A
            // separator ending the line leaves pos at its size, so 1, gives one field and no empty
            // second one.
            pos = next + 1;
        }
        fields.push_back(WithLineBreaks(std::move(value)));
    }
    return fields;
}

} // namespace

// Decoding comes first so that breaks and quotes are single bytes for the later steps. Joining
// must precede the choice of separator, which looks at the first two joined lines and then holds
// for the whole file.
std::vector<CsvRow> ReadCsvRows(std::string_view bytes)
{
    std::vector<std::string> lines = SplitCsvLines(DecodeCsvBytes(bytes));
    // True for no bytes or a mark alone. A file of just one line break passes and gives one row
    // without fields.
    if (lines.empty())
        throw RecipeFileError("File is empty");
    JoinQuotedLines(lines);
    const std::optional<char> separator =
        ChooseCsvSeparator(lines[0], lines.size() > 1 ? std::string_view(lines[1]) : std::string_view());
    std::vector<CsvRow> rows;
    rows.reserve(lines.size());
    for (const std::string &line : lines)
        rows.push_back(ReadCsvLine(line, separator));
    return rows;
}

} // namespace pultara::reference
