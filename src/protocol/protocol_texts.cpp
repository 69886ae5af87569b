/*
 * Selects Russian or English wording for the progress window and for a failed write, and turns
 * numbers into UTF-16 digits by hand. WriteFailedMessage joins the two halves, a prefix from
 * PickText and the digits from Hex8.
 */
#include "protocol/protocol_texts.h"

namespace pultara {

// Returns a reference to one of its arguments, not a copy, so both strings must outlive the use of
// the result.
const std::u16string &PickText(int uiLanguage, const std::u16string &russian,
                               const std::u16string &english)
{
    return uiLanguage == 1 ? russian : english;
}

std::u16string ProgressWindowText(ProgressText text, int uiLanguage)
{
    static const std::u16string readingRecipesRu = u"Читаем рецепты пользователя...";
    static const std::u16string readingRecipesEn = u"Reading user recipes...";
    static const std::u16string readingSettingsRu = u"Читаем настройки...";
    static const std::u16string readingSettingsEn = u"Reading settings ..."; // blank before the dots
    static const std::u16string recordingRu = u"Идет запись...";
    static const std::u16string recordingEn = u"Recording in progress...";
    switch (text) {
    case ProgressText::ReadingUserRecipes:
        return PickText(uiLanguage, readingRecipesRu, readingRecipesEn);
    case ProgressText::ReadingSettings:
        return PickText(uiLanguage, readingSettingsRu, readingSettingsEn);
    case ProgressText::Recording:
        return PickText(uiLanguage, recordingRu, recordingEn);
    }
    // Reached for a value outside the three enumerators, which gives an empty text.
    return {};
}

std::u16string Hex8(std::int32_t code)
{
    static const char16_t digits[] = u"0123456789ABCDEF";
    // Unsigned, so that a negative code shifts in zeros: -1 gives "FFFFFFFF".
    const auto value = static_cast<std::uint32_t>(code);
    std::u16string text(8, u'0');
    // The lowest four bits go to the last position: 133 (0x85) gives "00000085".
    for (int i = 0; i < 8; ++i)
        text[static_cast<std::size_t>(7 - i)] = digits[(value >> (4 * i)) & 0xF];
    return text;
}

std::u16string WriteFailedMessage(std::int32_t code, int uiLanguage)
{
    return PickText(uiLanguage, WriteFailedRu, WriteFailedEn) + Hex8(code);
}

std::u16string DecimalText(unsigned value)
{
    std::u16string text;
    // The body runs before the test, so 0 gives "0" and not an empty text.
    do {
        text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return text;
}

} // namespace pultara
