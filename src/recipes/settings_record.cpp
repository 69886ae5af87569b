/*
 * Maps the nine recipe parameters and three status fields to byte ranges of the settings record,
 * and converts between that record and the page's grid texts and track bars. Reads and writes of
 * the record go through LayoutOf, so offsets are kept in one place. TraditionalSettingsEditor
 * treats the record as the master copy: a change in a control is stored there first, then the
 * displays are refreshed from it. UpdatingControls keeps bar moves made by the program from being
 * taken for the user's.
 */
#include "recipes/settings_record.h"

#include "recipes/grid_text.h"

#include <algorithm>
#include <stdexcept>

namespace pultara {

// The ranges adjoin without gaps and cover bytes 0 to 27. There is no default case, so a value
// outside the enum reaches the throw below.
SettingsFieldLayout LayoutOf(SettingsField field)
{
    switch (field) {
    case SettingsField::CookingTemperature: return {0, 2};
    case SettingsField::Stage2Power: return {2, 2};
    case SettingsField::CremaRisePower: return {4, 2};
    case SettingsField::PulseCount: return {6, 2};
    case SettingsField::CremaSensitivity: return {8, 2};
    case SettingsField::Stage1Power: return {10, 2};
    case SettingsField::DeviceByte: return {12, 1};
    case SettingsField::DeviceFlag: return {13, 1};
    case SettingsField::CupCount: return {14, 2};
    case SettingsField::PulsePause: return {16, 4};
    case SettingsField::PulseDuration: return {20, 4};
    case SettingsField::CookingTime: return {24, 4};
    }
    throw std::invalid_argument("unknown settings field");
}

std::uint32_t GetSettingsField(const SettingsBytes &block, SettingsField field)
{
    const auto layout = LayoutOf(field);
    std::uint32_t value = 0;
    // Takes the highest byte first, so bytes 80 16 00 00 (hex) give 0x1680 = 5760. The index is
    // unsigned; testing before decrementing ends the loop after byte 0 without wrapping.
    for (std::size_t i = layout.size; i-- > 0;)
        value = (value << 8) | block[layout.offset + i];
    return value;
}

// Writes the low byte first and stops at the field's size, so neighbouring fields are untouched
// and excess high bits are dropped: 300 in a one-byte field stores 44.
void SetSettingsField(SettingsBytes &block, SettingsField field, std::uint32_t value)
{
    const auto layout = LayoutOf(field);
    for (std::size_t i = 0; i < layout.size; ++i) {
        block[layout.offset + i] = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

void WriteDefaultTraditionalSettings(SettingsBytes &block)
{
    SetSettingsField(block, SettingsField::CookingTemperature, 94);
    SetSettingsField(block, SettingsField::Stage2Power, 30);
    SetSettingsField(block, SettingsField::CremaRisePower, 70);
    SetSettingsField(block, SettingsField::PulseCount, 4);
    SetSettingsField(block, SettingsField::CremaSensitivity, 45);
    SetSettingsField(block, SettingsField::Stage1Power, 100);
    // The three durations are in ticks of 1/64 s: 128 is 2 s, 69 is about 1.08 s and 5760 is 90 s.
    SetSettingsField(block, SettingsField::PulsePause, 128);
    SetSettingsField(block, SettingsField::PulseDuration, 69);
    SetSettingsField(block, SettingsField::CookingTime, 5760);
}

SettingsBytes StartSettingsBlock()
{
    SettingsBytes block{};
    WriteDefaultTraditionalSettings(block);
    SetSettingsField(block, SettingsField::DeviceByte, 0);
    SetSettingsField(block, SettingsField::DeviceFlag, 1);
    SetSettingsField(block, SettingsField::CupCount, 0);
    return block;
}

SettingsField SettingsGridRowField(int row)
{
    // Display order, which differs from the record's byte order. IsSettingsDurationRow and
    // SettingsToGridTexts name rows by number, so reordering this table means changing them too.
    static constexpr SettingsField Rows[SettingsGridRows] = {
        SettingsField::Stage1Power,    SettingsField::Stage2Power,   SettingsField::CookingTemperature,
        SettingsField::CookingTime,    SettingsField::CremaRisePower, SettingsField::PulseDuration,
        SettingsField::PulseCount,     SettingsField::PulsePause,    SettingsField::CremaSensitivity,
    };
    if (row < 0 || row >= SettingsGridRows)
        throw std::out_of_range("settings grid row");
    return Rows[row];
}

bool IsSettingsDurationRow(int row) { return row == 3 || row == 5 || row == 7; }

std::array<std::string, SettingsGridRows> SettingsToGridTexts(const SettingsBytes &block,
                                                              std::string_view decimalSeparator)
{
    std::array<std::string, SettingsGridRows> texts;
    for (int row = 0; row < SettingsGridRows; ++row) {
        const SettingsField field = SettingsGridRowField(row);
        const std::uint32_t value = GetSettingsField(block, field);
        // The shift drops the fraction of a second: 5799 ticks show as 90 whole seconds, the same
        // as 5760. Reading the grid back therefore stores 5760.
        if (row == 3)
            texts[row] = FormatWholeSeconds(value >> 6, decimalSeparator);
        else if (row == 5 || row == 7)
            texts[row] = FormatTicksAsSeconds(value, decimalSeparator);
        else
            texts[row] = std::to_string(value);
    }
    return texts;
}

void ReadSettingsFromGridTexts(SettingsBytes &block, const std::array<std::string, SettingsGridRows> &texts,
                               std::string_view decimalSeparator)
{
    for (int row = 0; row < SettingsGridRows; ++row) {
        const SettingsField field = SettingsGridRowField(row);
        if (IsSettingsDurationRow(row)) {
            SetSettingsField(block, field, ReadGridSecondsAsTicks(texts[row], decimalSeparator));
        } else {
            const std::int32_t value = ReadGridInteger(texts[row]);
            // Negative input wraps to its low 16 bits, so -1 is stored as 65535.
            SetSettingsField(block, field, static_cast<std::uint32_t>(value) & 0xFFFFu);
        }
    }
}

const std::array<TrackBarSpec, TraditionalTrackBarCount> &TraditionalTrackBars()
{
    // Entries must stay in the order of the TraditionalTrackBar enum, because SpecOf uses the enum
    // value as the index. The position arrays follow this order as well.
    static const std::array<TrackBarSpec, TraditionalTrackBarCount> Bars = {{
        {TraditionalTrackBar::AdvTrackBar2, "AdvTrackBar2", SettingsField::Stage1Power, 10, 100, true},
        {TraditionalTrackBar::AdvTrackBar3, "AdvTrackBar3", SettingsField::Stage2Power, 10, 100, true},
        {TraditionalTrackBar::AdvTrackBar4, "AdvTrackBar4", SettingsField::CookingTemperature, 40, 99, false},
        {TraditionalTrackBar::AdvTrackBar6, "AdvTrackBar6", SettingsField::CremaRisePower, 10, 100, true},
        {TraditionalTrackBar::AdvTrackBar8, "AdvTrackBar8", SettingsField::PulseCount, 0, 15, false},
        {TraditionalTrackBar::AdvTrackBar10, "AdvTrackBar10", SettingsField::CremaSensitivity, 5, 50, false},
    }};
    return Bars;
}

const TrackBarSpec &SpecOf(TraditionalTrackBar bar)
{
    return TraditionalTrackBars()[static_cast<std::size_t>(bar)];
}

// The 64-bit parameter holds any unsigned 32-bit field value without turning negative. A stored
// power of 65535 gives 100, and a cooking temperature of 0 gives 40.
int ClampToTrackBar(TraditionalTrackBar bar, std::int64_t value)
{
    const auto &barInfo = SpecOf(bar);
    return static_cast<int>(std::clamp<std::int64_t>(value, barInfo.minimum, barInfo.maximum));
}

void ReadSettingsFromTrackBarPositions(SettingsBytes &block,
                                       const std::array<int, TraditionalTrackBarCount> &positions)
{
    for (std::size_t i = 0; i < TraditionalTrackBars().size(); ++i) {
        const auto &barInfo = TraditionalTrackBars()[i];
        int value = positions[i];
        // Integer division cuts rather than rounds, so position 87 is stored as 80.
        if (barInfo.cutToTens)
            value = (value / 10) * 10;
        SetSettingsField(block, barInfo.field, static_cast<std::uint32_t>(value) & 0xFFFFu);
    }
}

void TraditionalSettingsEditor::ShowSettingsInGrid()
{
    const auto texts = SettingsToGridTexts(records_.SettingsBlock, view_.DecimalSeparator());
    for (int row = 0; row < SettingsGridRows; ++row)
        view_.SetSettingsGridText(row, texts[row]);
}

void TraditionalSettingsEditor::ShowSettingsOnTrackBars()
{
    // Setting a position may raise the bar's change event. Without the flag, AdvTrackBar0Change
    // would read all six bars after the first move and overwrite the record with positions of bars
    // not yet set.
    UpdatingControls = true;
    try {
        for (const auto &barInfo : TraditionalTrackBars())
            view_.SetTrackBarPosition(barInfo.bar, ClampToTrackBar(barInfo.bar, GetSettingsField(records_.SettingsBlock, barInfo.field)));
    } catch (...) {
        // A flag left set would make both change handlers ignore every later edit.
        UpdatingControls = false;
        throw;
    }
    UpdatingControls = false;
}

void TraditionalSettingsEditor::ReadSettingsFromGrid()
{
    // Collects all nine texts before the record is touched, so an exception from the view while
    // reading them changes nothing in it.
    std::array<std::string, SettingsGridRows> texts;
    for (int row = 0; row < SettingsGridRows; ++row)
        texts[row] = view_.SettingsGridText(row);
    ReadSettingsFromGridTexts(records_.SettingsBlock, texts, view_.DecimalSeparator());
}

void TraditionalSettingsEditor::ReadSettingsFromTrackBars()
{
    std::array<int, TraditionalTrackBarCount> positions{};
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = view_.TrackBarPosition(TraditionalTrackBars()[i].bar);
    ReadSettingsFromTrackBarPositions(records_.SettingsBlock, positions);
}

// Rereads all six bars whichever one moved, so a record value its bar could not show exactly is
// replaced too: a power of 87 becomes 80 when another bar is moved. The record is stored first
// because the grid and chart are drawn from it.
void TraditionalSettingsEditor::AdvTrackBar0Change()
{
    if (UpdatingControls)
        return;
    ReadSettingsFromTrackBars();
    ShowSettingsInGrid();
    view_.DrawTraditionalChart();
    records_.TraditionalModified = true;
}

// The editable rows are durations, which have no track bar, so the bars need no refresh. A cell
// that does not convert throws before the chart is redrawn.
void TraditionalSettingsEditor::TraditionRecipeGridCellsChanged()
{
    if (UpdatingControls)
        return;
    ReadSettingsFromGrid();
    view_.DrawTraditionalChart();
}

} // namespace pultara
