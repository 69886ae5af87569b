#include "recipes/recipe_csv.h"

#include "recipes/cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace pultara {

namespace {

constexpr char Quote = '"';
constexpr char Apostrophe = '\'';
constexpr char VerticalTab = '\x0B';
constexpr char32_t ReplacementCharacter = 0xFFFD;
constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view CrLf = "\r\n";
constexpr std::size_t None = std::string_view::npos;

bool Contains(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

// Every CR LF pair of `text` replaced by `replacement` (which may be empty).
std::string ReplaceCrLf(std::string_view text, std::string_view replacement)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += replacement;
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// ---------------------------------------------------------------- the text as units
//
// The reader never decodes a whole file. It looks at the text as its code
// units: bytes for UTF-8 and Windows-1251, 16-bit units for UTF-16. In all
// three a unit below 0x80 is always the character of that value, standing on
// its own (a malformed UTF-8 sequence ends before such a byte, a surrogate
// never pairs with such a unit), and a character below 0x80 is always such a
// unit. Every character the rules look at (line breaks, quotes, apostrophes,
// blanks, separators) is below 0x80, so lines and fields are found on the
// units and only the fields given are decoded.

// The UTF-8 of each Windows-1251 byte.
struct Cp1251Table {
    struct Utf8 {
        char bytes[4];
        std::size_t size;
    };
    std::array<Utf8, 256> utf8{};

    Cp1251Table()
    {
        for (int b = 0; b < 256; ++b) {
            std::string text;
            AppendUtf8(text, Cp1251ToUnicode(static_cast<std::uint8_t>(b)));
            text.copy(utf8[std::size_t(b)].bytes, sizeof utf8[0].bytes);
            utf8[std::size_t(b)].size = text.size();
        }
    }
};

enum class TextKind {
    Verbatim, // bytes taken as they are: a line already in UTF-8
    Utf8,
    Utf16Le,
    Utf16Be,
    Cp1251,
};

class TextUnits {
public:
    TextUnits(std::string_view bytes, TextKind kind)
        : bytes_(bytes), kind_(kind), size_(IsWide() ? bytes.size() / 2 : bytes.size())
    {
    }

    // The units of a file's bytes by their mark (the mark not included).
    static TextUnits OfFile(std::string_view bytes)
    {
        if (bytes.substr(0, Utf8Mark.size()) == Utf8Mark)
            return {bytes.substr(Utf8Mark.size()), TextKind::Utf8};
        if (bytes.size() >= 2) {
            const auto b0 = static_cast<unsigned char>(bytes[0]);
            const auto b1 = static_cast<unsigned char>(bytes[1]);
            if (b0 == 0xFF && b1 == 0xFE)
                return {bytes.substr(2), TextKind::Utf16Le};
            if (b0 == 0xFE && b1 == 0xFF)
                return {bytes.substr(2), TextKind::Utf16Be};
        }
        return {bytes, TextKind::Cp1251};
    }

    std::size_t size() const { return size_; }

    char32_t operator[](std::size_t i) const
    {
        if (!IsWide())
            return static_cast<unsigned char>(bytes_[i]);
        const auto a = static_cast<unsigned char>(bytes_[2 * i]);
        const auto b = static_cast<unsigned char>(bytes_[2 * i + 1]);
        return kind_ == TextKind::Utf16Le ? char32_t(a | (b << 8)) : char32_t((a << 8) | b);
    }

    // Calls f(unit) for each unit of [begin, end), in order.
    template <class F> void ForEach(std::size_t begin, std::size_t end, F f) const
    {
        if (!IsWide()) {
            const auto *p = reinterpret_cast<const unsigned char *>(bytes_.data());
            for (std::size_t i = begin; i < end; ++i)
                f(char32_t(p[i]));
        } else {
            for (std::size_t i = begin; i < end; ++i)
                f((*this)[i]);
        }
    }

    bool Is(std::size_t i, char c) const { return (*this)[i] == static_cast<char32_t>(c); }
    bool IsLineBreak(std::size_t i) const { return Is(i, '\r') || Is(i, '\n'); }

    // The first unit of `c` in [from, to), or None.
    std::size_t Find(char c, std::size_t from, std::size_t to) const
    {
        if (!IsWide()) {
            if (from >= to)
                return None;
            const void *hit = std::memchr(bytes_.data() + from, c, to - from);
            return hit ? std::size_t(static_cast<const char *>(hit) - bytes_.data()) : None;
        }
        for (std::size_t i = from; i < to; ++i)
            if (Is(i, c))
                return i;
        return None;
    }

    // Appends the text of the units [begin, end) as UTF-8. `begin` and `end`
    // stand on character boundaries: the ends of the text, or a unit below
    // 0x80 or just after one. The units decode exactly as they do within the
    // whole text. In a file's text every line break (CR LF, CR or LF) inside
    // the range becomes CR LF: the range is part of a line joined from
    // several.
    void AppendText(std::size_t begin, std::size_t end, std::string &out) const
    {
        if (kind_ == TextKind::Verbatim) {
            out.append(bytes_.substr(begin, end - begin));
            return;
        }
        std::size_t start = begin;
        for (std::size_t i = NextLineBreak(begin, end); i < end; i = NextLineBreak(i, end)) {
            AppendDecoded(start, i, out);
            // A run of line breaks (empty lines joined) at once.
            std::size_t breaks = 0;
            while (i < end && IsLineBreak(i)) {
                i += (Is(i, '\r') && i + 1 < end && Is(i + 1, '\n')) ? 2 : 1;
                ++breaks;
            }
            const std::size_t size = out.size();
            out.resize(size + 2 * breaks);
            for (std::size_t k = 0; k < breaks; ++k) {
                out[size + 2 * k] = '\r';
                out[size + 2 * k + 1] = '\n';
            }
            start = i;
        }
        AppendDecoded(start, end, out);
    }

    // The whole text as UTF-8, line breaks as they are.
    std::string Decoded() const
    {
        std::string out;
        out.reserve(bytes_.size());
        AppendDecoded(0, size_, out);
        return out;
    }

    // The first CR or LF in [from, to), or `to`; adds the quotes before it
    // to `quotes` when given.
    std::size_t NextLineBreak(std::size_t from, std::size_t to, std::size_t *quotes = nullptr) const
    {
        std::size_t count = 0;
        if (!IsWide()) {
            const auto *p = reinterpret_cast<const unsigned char *>(bytes_.data());
            for (; from < to; ++from) {
                const unsigned char c = p[from];
                if (c == '\r' || c == '\n')
                    break;
                count += c == Quote;
            }
        } else {
            for (; from < to; ++from) {
                const char32_t c = (*this)[from];
                if (c == '\r' || c == '\n')
                    break;
                count += c == char32_t(Quote);
            }
        }
        if (quotes)
            *quotes += count;
        return from;
    }

private:
    bool IsWide() const { return kind_ == TextKind::Utf16Le || kind_ == TextKind::Utf16Be; }

    void AppendDecoded(std::size_t begin, std::size_t end, std::string &out) const
    {
        switch (kind_) {
        case TextKind::Verbatim:
            out.append(bytes_.substr(begin, end - begin));
            return;
        case TextKind::Utf8:
            for (std::size_t pos = begin; pos < end;) {
                std::size_t start = pos;
                while (pos < end && static_cast<unsigned char>(bytes_[pos]) < 0x80)
                    ++pos;
                out.append(bytes_.substr(start, pos - start));
                if (pos == end)
                    break;
                start = pos;
                if (DecodeUtf8(bytes_, pos))
                    out.append(bytes_.substr(start, pos - start));
                else
                    AppendUtf8(out, ReplacementCharacter);
            }
            return;
        case TextKind::Utf16Le:
        case TextKind::Utf16Be:
            for (std::size_t i = begin; i < end; ++i) {
                const char32_t u = (*this)[i];
                if (u >= 0xD800 && u <= 0xDBFF && i + 1 < size_) {
                    const char32_t low = (*this)[i + 1];
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                        ++i;
                        continue;
                    }
                }
                AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? ReplacementCharacter : u);
            }
            return;
        case TextKind::Cp1251: {
            // A block at a time: each byte gives at most 3 bytes of UTF-8.
            static const Cp1251Table table;
            constexpr std::size_t Block = 1 << 16;
            for (std::size_t from = begin; from < end; from += Block) {
                const std::size_t to = std::min(end, from + Block);
                std::size_t size = out.size();
                out.resize(size + 3 * (to - from) + 1);
                for (std::size_t i = from; i < to; ++i) {
                    const auto &c = table.utf8[static_cast<unsigned char>(bytes_[i])];
                    std::memcpy(&out[size], c.bytes, 4);
                    size += c.size;
                }
                out.resize(size);
            }
            return;
        }
        }
    }

    std::string_view bytes_;
    TextKind kind_;
    std::size_t size_;
};

// A line of the text: the units [begin, end) (a line joined from several
// holds their line breaks) and its count of quotes.
struct LineSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t quotes = 0;
};

// The lines of a text one after the other, split at CR LF, CR or LF and
// joined while their count of quotes is odd and at least two lines follow.
// Each line is looked at once; at most the two lines after the one given are
// looked at ahead.
class CsvLines {
public:
    explicit CsvLines(const TextUnits &text) : text_(text) {}

    std::optional<LineSpan> Next()
    {
        if (!Ahead(1))
            return std::nullopt;
        LineSpan line = Take();
        while (line.quotes % 2 == 1) {
            if (aheadCount_ == 0)
                JoinLinesWithoutQuotes(line);
            if (!Ahead(2))
                break;
            const LineSpan next = Take();
            line.end = next.end;
            line.quotes += next.quotes;
        }
        return line;
    }

private:
    // Joins to `line` at once the lines from pos_ on that hold no quote and
    // that the join would take one by one: those before the next line with
    // a quote, or before the last line of the text (a join always leaves a
    // line after it). A quote and a line thousands of empty lines later cost
    // a look at each unit, not a line split each.
    void JoinLinesWithoutQuotes(LineSpan &line)
    {
        const std::size_t size = text_.size();
        if (pos_ >= size)
            return;
        const std::size_t quote = text_.Find(Quote, pos_, size);
        std::size_t stop; // the first line not joined here
        if (quote != None) {
            stop = LineStart(quote);
        } else {
            std::size_t lastEnd = size; // the end of the last line, without its line break
            if (text_.IsLineBreak(size - 1))
                lastEnd = (text_.Is(size - 1, '\n') && size - 1 > pos_ && text_.Is(size - 2, '\r')) ? size - 2 : size - 1;
            stop = LineStart(lastEnd);
        }
        if (stop <= pos_)
            return;
        // The line break before `stop` ends the last line joined here.
        line.end = (text_.Is(stop - 1, '\n') && stop - 1 > pos_ && text_.Is(stop - 2, '\r')) ? stop - 2 : stop - 1;
        pos_ = stop;
    }

    // The start of the line that holds the unit `i` (or ends just before
    // it), at pos_ at the earliest.
    std::size_t LineStart(std::size_t i) const
    {
        while (i > pos_ && !text_.IsLineBreak(i - 1))
            --i;
        return i;
    }

    // Whether `count` lines follow (looking at them when not done yet).
    bool Ahead(std::size_t count)
    {
        while (aheadCount_ < count && pos_ < text_.size())
            ahead_[aheadCount_++] = SplitOne();
        return aheadCount_ >= count;
    }

    LineSpan Take()
    {
        const LineSpan line = ahead_[0];
        ahead_[0] = ahead_[1];
        --aheadCount_;
        return line;
    }

    // The line at pos_, and pos_ moved past its line break.
    LineSpan SplitOne()
    {
        LineSpan line;
        line.begin = pos_;
        std::size_t i = text_.NextLineBreak(pos_, text_.size(), &line.quotes);
        line.end = i;
        if (i < text_.size())
            i += (text_.Is(i, '\r') && i + 1 < text_.size() && text_.Is(i + 1, '\n')) ? 2 : 1;
        pos_ = i;
        return line;
    }

    const TextUnits &text_;
    std::size_t pos_ = 0;
    LineSpan ahead_[2];
    std::size_t aheadCount_ = 0;
};

// ---------------------------------------------------------------- separator

// Counts of the ten candidates in one line.
using CandidateCounts = std::array<std::size_t, CsvSeparatorCandidates.size()>;

struct LineCounts {
    CandidateCounts outsideQuotes{}; // all occurrences when the line ends inside a stretch
    CandidateCounts all{};
};

// The index of each character below 0x80 among the ten candidates, or -1.
constexpr std::array<signed char, 0x80> CandidateIndex = [] {
    std::array<signed char, 0x80> index{};
    for (auto &k : index)
        k = -1;
    for (std::size_t k = 0; k < CsvSeparatorCandidates.size(); ++k)
        index[static_cast<unsigned char>(CsvSeparatorCandidates[k])] = static_cast<signed char>(k);
    return index;
}();

LineCounts CountCandidates(const TextUnits &text, std::size_t begin, std::size_t end)
{
    LineCounts counts;
    char32_t open = 0;
    text.ForEach(begin, end, [&](char32_t c) {
        if (c >= 0x80)
            return;
        const int k = CandidateIndex[c];
        if (k >= 0)
            ++counts.all[std::size_t(k)];
        if (open) {
            if (c == open)
                open = 0;
            return;
        }
        if (c == char32_t(Quote) || c == char32_t(Apostrophe)) {
            open = c;
            return;
        }
        if (k >= 0)
            ++counts.outsideQuotes[std::size_t(k)];
    });
    if (open)
        counts.outsideQuotes = counts.all;
    return counts;
}

// The candidate whose counts are equal in both lines and greatest.
std::optional<char> EqualAndGreatest(const CandidateCounts &a, const CandidateCounts &b)
{
    std::optional<char> best;
    std::size_t bestCount = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k] == b[k] && a[k] > bestCount) {
            bestCount = a[k];
            best = CsvSeparatorCandidates[k];
        }
    }
    return best;
}

std::optional<char> ChooseSeparator(const LineCounts &first, const LineCounts &second)
{
    if (auto separator = EqualAndGreatest(first.outsideQuotes, second.outsideQuotes))
        return separator;
    if (auto separator = EqualAndGreatest(first.all, second.all))
        return separator;
    std::optional<char> best;
    std::size_t bestCount = 0;
    for (std::size_t k = 0; k < first.all.size(); ++k) {
        const std::size_t count = std::max(first.all[k], second.all[k]);
        if (count > bestCount) {
            bestCount = count;
            best = CsvSeparatorCandidates[k];
        }
    }
    return best;
}

// ---------------------------------------------------------------- fields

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

// Appends the text of [begin, end) with each doubled quote made single.
void AppendUnquoted(const TextUnits &text, std::size_t begin, std::size_t end, std::string &value)
{
    std::size_t start = begin;
    for (std::size_t q = text.Find(Quote, begin, end); q != None; q = text.Find(Quote, start, end)) {
        text.AppendText(start, q + 1, value);
        start = q + 1;
        if (start < end && text.Is(start, Quote))
            ++start;
    }
    text.AppendText(start, end, value);
}

// The closing quote of a quoted field whose opening quote is at `open`: the
// last quote of the first odd run of quotes after it, or None.
std::size_t ClosingQuote(const TextUnits &text, std::size_t open, std::size_t end)
{
    std::size_t i = open + 1;
    while ((i = text.Find(Quote, i, end)) != None) {
        std::size_t run = 0;
        while (i + run < end && text.Is(i + run, Quote))
            ++run;
        if (run % 2 == 1)
            return i + run - 1;
        i += run;
    }
    return None;
}

// The fields of the line [begin, end) within `limits` (its `rows` aside);
// the line is looked at only as far as the fields given reach (and, for the
// last one, up to the separator after it).
CsvRow ReadFields(const TextUnits &text, std::size_t begin, std::size_t end, std::optional<char> separator,
                  const CsvReadLimits &limits)
{
    CsvRow fields;
    std::size_t pos = begin;
    while (pos < end && fields.size() < limits.fields) {
        while (end - pos > 1 && text.Is(pos, ' '))
            ++pos;
        const std::size_t nextSeparator = separator ? text.Find(*separator, pos, end) : None;
        const bool withText = fields.size() >= limits.firstFieldWithText;
        std::string value;
        if (nextSeparator == None) {
            // The last field: a leading and a trailing quote removed.
            std::size_t from = pos;
            std::size_t to = end;
            if (from < to && text.Is(from, Quote))
                ++from;
            if (from < to && text.Is(to - 1, Quote))
                --to;
            if (withText)
                AppendUnquoted(text, from, to, value);
            pos = end;
        } else if (text.Is(pos, Quote)) {
            const std::size_t close = ClosingQuote(text, pos, end);
            if (close == None) {
                pos = end;
            } else {
                if (withText)
                    AppendUnquoted(text, pos + 1, close, value);
                const std::size_t next = text.Find(*separator, close + 1, end);
                pos = next == None ? end : next + 1;
            }
        } else {
            if (withText)
                text.AppendText(pos, nextSeparator, value);
            pos = nextSeparator + 1;
        }
        fields.push_back(WithLineBreaks(std::move(value)));
    }
    return fields;
}

} // namespace

// ---------------------------------------------------------------- writing

std::string CsvFieldText(std::string_view field)
{
    std::string text;
    text.reserve(field.size() + 2);
    for (char c : field) {
        text.push_back(c);
        if (c == Quote)
            text.push_back(Quote);
    }
    const bool hasComma = Contains(field, ',');
    bool enclosed = false;
    if (!hasComma && Contains(field, Quote)) {
        text = Quote + text + Quote;
        enclosed = true;
    }
    if (text.empty())
        return std::string(2, Quote);
    const bool severalLines = Contains(field, '\r') || Contains(field, '\n');
    if (hasComma || severalLines) {
        if (enclosed)
            text = ReplaceCrLf(text, "\n");
        else
            text = Quote + ReplaceCrLf(text, std::string_view(&VerticalTab, 1)) + Quote;
    }
    return text;
}

std::string CsvFileText(const std::vector<CsvRow> &rows)
{
    std::string text(Utf8Mark);
    for (const CsvRow &row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                text.push_back(',');
            text += CsvFieldText(row[i]);
        }
        text += CrLf;
    }
    return text;
}

// ---------------------------------------------------------------- reading

std::string DecodeCsvBytes(std::string_view bytes) { return TextUnits::OfFile(bytes).Decoded(); }

std::optional<char> ChooseCsvSeparator(std::string_view first, std::string_view second)
{
    const TextUnits a(first, TextKind::Verbatim);
    const TextUnits b(second, TextKind::Verbatim);
    return ChooseSeparator(CountCandidates(a, 0, a.size()), CountCandidates(b, 0, b.size()));
}

CsvRow ReadCsvLine(std::string_view line, std::optional<char> separator)
{
    const TextUnits text(line, TextKind::Verbatim);
    return ReadFields(text, 0, text.size(), separator, CsvReadLimits{});
}

std::vector<CsvRow> ReadCsvRows(std::string_view bytes, CsvReadLimits limits)
{
    const TextUnits text = TextUnits::OfFile(bytes);
    CsvLines lines(text);
    const std::optional<LineSpan> first = lines.Next();
    if (!first)
        throw RecipeFileError("File is empty");
    const std::optional<LineSpan> second = lines.Next();
    const std::optional<char> separator =
        ChooseSeparator(CountCandidates(text, first->begin, first->end),
                        second ? CountCandidates(text, second->begin, second->end) : LineCounts{});

    std::vector<CsvRow> rows;
    const auto add = [&](const LineSpan &line) {
        rows.push_back(ReadFields(text, line.begin, line.end, separator, limits));
    };
    if (limits.rows > 0)
        add(*first);
    if (second && limits.rows > 1)
        add(*second);
    if (second) {
        while (rows.size() < limits.rows) {
            const std::optional<LineSpan> line = lines.Next();
            if (!line)
                break;
            add(*line);
        }
    }
    return rows;
}

} // namespace pultara
