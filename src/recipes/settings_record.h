// The traditional recipe's settings record (28 bytes, little-endian) and the
// logic of its two editors on the traditional page: the parameter grid
// `TraditionRecipeGrid` (column 1, rows 0..8) and six track bars.
#pragma once

#include "protocol/device_records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pultara {

enum class SettingsField {
    CookingTemperature, // offset 0, uint16
    Stage2Power,        // 2, uint16
    CremaRisePower,     // 4, uint16
    PulseCount,         // 6, uint16
    CremaSensitivity,   // 8, uint16
    Stage1Power,        // 10, uint16
    DeviceByte,         // 12, uint8
    DeviceFlag,         // 13, uint8
    CupCount,           // 14, uint16
    PulsePause,         // 16, uint32, ticks
    PulseDuration,      // 20, uint32, ticks
    CookingTime,        // 24, uint32, ticks
};

struct SettingsFieldLayout {
    std::size_t offset;
    std::size_t size; // 1, 2 or 4 bytes
};
SettingsFieldLayout LayoutOf(SettingsField field);

// Reads a field (unsigned). Writing stores the low bits that fit the field.
std::uint32_t GetSettingsField(const SettingsBytes &block, SettingsField field);
void SetSettingsField(SettingsBytes &block, SettingsField field, std::uint32_t value);

// The nine parameters' values at start (bytes 12..15 are the status display's).
void WriteDefaultTraditionalSettings(SettingsBytes &block);
// The whole record as it stands after start: the defaults, and bytes 12..15 as
// the first status display leaves them (0, 1, 0).
SettingsBytes StartSettingsBlock();

// --- Parameter grid, column 1 ---------------------------------------------

constexpr int SettingsGridRows = 9;

// Field of each grid row: 0 Stage1Power, 1 Stage2Power, 2 CookingTemperature,
// 3 CookingTime, 4 CremaRisePower, 5 PulseDuration, 6 PulseCount,
// 7 PulsePause, 8 CremaSensitivity.
SettingsField SettingsGridRowField(int row);
// Rows 3, 5 and 7 (the durations) are the only ones selected and edited.
bool IsSettingsDurationRow(int row);

// Record to the nine texts of column 1 (`ShowSettingsInGrid`): integers; row 3
// the whole seconds of CookingTime as "90.00"; rows 5 and 7 the seconds with
// two decimals ("1.08", "2.00").
std::array<std::string, SettingsGridRows> SettingsToGridTexts(const SettingsBytes &block,
                                                              std::string_view decimalSeparator);

// Grid texts back to the record (`ReadSettingsFromGrid`), rows 0..8 in order:
// integer rows store their low 16 bits, duration rows trunc(seconds x 64) as 32
// bits. A cell that does not read throws GridConversionError; the rows before
// it are stored, the later ones are not.
void ReadSettingsFromGridTexts(SettingsBytes &block, const std::array<std::string, SettingsGridRows> &texts,
                               std::string_view decimalSeparator);

// --- Track bars -------------------------------------------------------------

enum class TraditionalTrackBar { AdvTrackBar2, AdvTrackBar3, AdvTrackBar4, AdvTrackBar6, AdvTrackBar8, AdvTrackBar10 };
constexpr int TraditionalTrackBarCount = 6;

struct TrackBarSpec {
    TraditionalTrackBar bar;
    const char *name;
    SettingsField field;
    int minimum;
    int maximum;
    bool cutToTens; // the record takes (position / 10) * 10
};
// In the order ShowSettingsOnTrackBars sets them: 2, 3, 4, 6, 8, 10.
const std::array<TrackBarSpec, TraditionalTrackBarCount> &TraditionalTrackBars();
const TrackBarSpec &SpecOf(TraditionalTrackBar bar);
int ClampToTrackBar(TraditionalTrackBar bar, std::int64_t value);

// Track bar positions to the record (`ReadSettingsFromTrackBars`): all six
// fields at once; powers cut down to tens. Durations and bytes 12..15 untouched.
void ReadSettingsFromTrackBarPositions(SettingsBytes &block,
                                       const std::array<int, TraditionalTrackBarCount> &positions);

// --- The traditional page's editors ----------------------------------------

// What the page logic needs of the window. Implemented by the main window.
class TraditionalPageView {
public:
    virtual ~TraditionalPageView() = default;
    // The user's decimal separator (QLocale), e.g. "." or ",".
    virtual std::string DecimalSeparator() const = 0;
    // Column 1 of `TraditionRecipeGrid`, rows 0..8.
    virtual std::string SettingsGridText(int row) const = 0;
    virtual void SetSettingsGridText(int row, const std::string &text) = 0;
    // Position of a track bar; setting clamps to the bar's range and may raise
    // the bar's change event (which must call AdvTrackBar0Change).
    virtual int TrackBarPosition(TraditionalTrackBar bar) const = 0;
    virtual void SetTrackBarPosition(TraditionalTrackBar bar, int position) = 0;
    // Redraws the traditional chart from the record.
    virtual void DrawTraditionalChart() = 0;
};

// The editors of the settings record. Holds `UpdatingControls`; works on the
// records object owned by the main window.
class TraditionalSettingsEditor {
public:
    TraditionalSettingsEditor(DeviceRecords &records, TraditionalPageView &view) : records_(records), view_(view) {}

    // True only while ShowSettingsOnTrackBars moves the bars.
    bool UpdatingControls = false;

    void ShowSettingsInGrid();
    void ShowSettingsOnTrackBars();
    // May throw GridConversionError (see ReadSettingsFromGridTexts).
    void ReadSettingsFromGrid();
    void ReadSettingsFromTrackBars();

    // OnChange of all six track bars.
    void AdvTrackBar0Change();
    // OnCellsChanged of the grid (a user's edit). May throw GridConversionError.
    void TraditionRecipeGridCellsChanged();

    // OnCanEditCell / OnSelectCell: only rows 3, 5 and 7.
    static bool CanEditCell(int row) { return IsSettingsDurationRow(row); }
    static bool CanSelectCell(int row) { return IsSettingsDurationRow(row); }
    // OnGetEditorType: rows 3, 5, 7 use the calculator drop-down.
    static bool UsesCalculatorEditor(int row) { return IsSettingsDurationRow(row); }
    // OnDragScroll: never.
    static bool CanDragScroll() { return false; }

private:
    DeviceRecords &records_;
    TraditionalPageView &view_;
};

} // namespace pultara
