// Test doubles: a series that records its points, one that only sums them up,
// a step grid that keeps its cells in a map (rows at or beyond the row count
// included, rows inserted and removed), and records that only the appliance can bring.
#pragma once

#include "recipes/recipe_drawing.h"
#include "recipes/recipe_records.h"
#include "recipes/settings_record.h"
#include "recipes/step_grid.h"
#include "recipes/thermal_simulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace pultara {

struct Point {
    double x;
    double y;
    std::string label;
    bool operator==(const Point &o) const { return x == o.x && y == o.y && label == o.label; }
};

inline std::ostream &operator<<(std::ostream &os, const Point &p)
{
    return os << "(" << p.x << ", " << p.y << (p.label.empty() ? "" : ", " + p.label) << ")";
}

class RecordingSeries : public SeriesSink {
public:
    std::vector<Point> points;
    int clears = 0;
    void Clear() override
    {
        points.clear();
        ++clears;
    }
    void AddXY(double x, double y, std::string_view label) override { points.push_back({x, y, std::string(label)}); }
};

class FakeStepGrid : public StepRowsView {
public:
    int rowCount = 0;
    int topRow = 0;
    int visibleRows = 5;
    int selectedRow = -1;
    int selectEvents = 0;
    std::map<std::pair<int, int>, std::string> cells;
    std::map<std::pair<int, int>, bool> readOnly;

    int RowCount() const override { return rowCount; }
    std::string CellText(int column, int row) const override
    {
        const auto it = cells.find({column, row});
        return it == cells.end() ? std::string() : it->second;
    }
    void SetCellText(int column, int row, const std::string &text) override { cells[{column, row}] = text; }
    int TopRow() const override { return topRow; }
    int VisibleRowCount() const override { return visibleRows; }
    void SetTopRow(int row) override { topRow = row; }
    void SelectRow(int row) override
    {
        selectedRow = row;
        ++selectEvents;
    }
    void SetRowCount(int count) override { rowCount = count; }
    void SetCellReadOnly(int column, int row, bool value) override { readOnly[{column, row}] = value; }
    void InsertRow(int row) override { Shift(std::min(row, rowCount), +1); }
    void RemoveRow(int row) override { Shift(row, -1); }

    std::vector<std::string> Column5(int rows) const
    {
        std::vector<std::string> out;
        for (int r = 0; r < rows; ++r)
            out.push_back(CellText(StepGridPointColumn, r));
        return out;
    }
    // The rows' step columns from code, parameter and value texts.
    void SetSteps(const std::vector<std::array<std::string, 3>> &steps)
    {
        rowCount = int(steps.size());
        for (int row = 0; row < rowCount; ++row)
            for (int c = 0; c < 3; ++c)
                cells[{StepGridCodeColumn + c, row}] = steps[std::size_t(row)][std::size_t(c)];
    }

private:
    // Moves the rows from `row` on by `by`: +1 opens an empty row there, -1
    // drops the row there.
    void Shift(int row, int by)
    {
        std::map<std::pair<int, int>, std::string> moved;
        for (const auto &[key, text] : cells) {
            const auto [column, r] = key;
            if (by < 0 && r == row)
                continue;
            moved[{column, r >= row ? r + by : r}] = text;
        }
        cells = std::move(moved);
        rowCount += by;
    }
};

// The power points of a hold's square wave from h to end (edges every 192
// ticks, 0 -> 10 at the first), the last one labelled.
inline std::vector<Point> HoldWave(double h, double end, const std::string &label)
{
    std::vector<Point> points{{h, 0, ""}};
    double level = 0;
    for (double e = h + 192; e < end; e += 192) {
        points.push_back({e, level, ""});
        level = level == 0 ? 10 : 0;
        points.push_back({e, level, ""});
    }
    points.push_back({end, level, label});
    return points;
}

// A series that keeps no points, only what the checks on very large drawings
// need: the count, the last point, the value range, whether x ever went back,
// and how many holds were drawn flat (two points at the hold level more than
// one edge apart).
class SummarySeries : public SeriesSink {
public:
    std::size_t count = 0;
    std::size_t labelled = 0;
    std::size_t backwards = 0;
    std::size_t notFinite = 0;
    std::size_t longFlatHolds = 0;
    Point last{0, 0, ""};
    double minY = 0, maxY = 0;

    void Clear() override { *this = SummarySeries(); }
    void AddXY(double x, double y, std::string_view label) override
    {
        if (!std::isfinite(x) || !std::isfinite(y))
            ++notFinite;
        if (count > 0) {
            if (x < last.x)
                ++backwards;
            if (y == 10 && last.y == 10 && x - last.x > 192)
                ++longFlatHolds;
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        } else {
            minY = maxY = y;
        }
        if (!label.empty())
            ++labelled;
        last = {x, y, ""};
        ++count;
    }
};

// Records that only the appliance can bring.
inline RecipeBytes FillerRecipeBlock()
{
    // What the simulated appliance keeps: byte i = (7 i + 5) mod 256, names
    // included.
    RecipeBytes block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>((7 * i + 5) & 0xFF);
    return block;
}

// Every slot of the four recipes alternates steps a and b (no end step).
inline RecipeBytes AlternatingRecipeBlock(const RecipeStep &a, const RecipeStep &b)
{
    RecipeBytes block{};
    for (int recipe = 0; recipe < CustomRecipeCount; ++recipe)
        for (int slot = 0; slot < RecipeStepSlots; ++slot)
            SetRecipeStep(block, recipe, slot, slot % 2 == 0 ? a : b);
    return block;
}

struct BlockCase {
    const char *name;
    RecipeBytes block;
};

// Custom recipe blocks for the drawing checks: the filler, all bytes 0xFF,
// every field at its largest, the longest pauses, and random bytes.
inline std::vector<BlockCase> ApplianceBlocks()
{
    std::vector<BlockCase> cases{
        {"filler", FillerRecipeBlock()},
        {"all 0xFF", {}},
        {"heating (100, 65535, 100 h) in every slot",
         AlternatingRecipeBlock({100, 0xFFFF, MaxEditorStepDuration}, {100, 0xFFFF, MaxEditorStepDuration})},
        {"heating (100, 65535, 2^32-1) in every slot",
         AlternatingRecipeBlock({100, 0xFFFF, 0xFFFFFFFF}, {100, 0xFFFF, 0xFFFFFFFF})},
        {"longest pauses and 1 % heating", AlternatingRecipeBlock({CodePause, 0, 0xFFFFFFFF}, {100, 1, 0xFFFFFFFF})},
        {"longest pauses and cooling targets", AlternatingRecipeBlock({CodePause, 0, 0xFFFFFFFF}, {99, 0, 0})},
        {"heating codes with no duration at 1 %", AlternatingRecipeBlock({100, 1, 0}, {0, 1, 0})},
    };
    cases[1].block.fill(0xFF);
    std::mt19937 random(20240501);
    for (int i = 0; i < 4; ++i) {
        BlockCase c{"random bytes", {}};
        for (auto &b : c.block)
            b = static_cast<std::uint8_t>(random());
        // Random step codes are mostly above 100; make half of them steps
        // the chart draws, with random parameters and durations.
        for (int recipe = 0; recipe < CustomRecipeCount; ++recipe)
            for (int slot = 0; slot < RecipeStepSlots; slot += 2) {
                RecipeStep step = GetRecipeStep(c.block, recipe, slot);
                step.StepCode = static_cast<std::uint16_t>(step.StepCode % 102 == 101 ? CodePause : step.StepCode % 101);
                SetRecipeStep(c.block, recipe, slot, step);
            }
        cases.push_back(c);
    }
    return cases;
}

inline SettingsBytes FillerSettingsBlock()
{
    // The simulated appliance's settings: byte i = 3 i + 1.
    SettingsBytes block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(3 * i + 1);
    return block;
}

struct SettingsCase {
    const char *name;
    SettingsBytes settings;
    bool applianceOnly; // false: values the editors can set
};

// Traditional settings for the drawing checks: the appliance's filler, all
// bytes 0xFF, the longest the editors make, and tens of thousands of pulses.
inline std::vector<SettingsCase> TraditionalCases()
{
    std::vector<SettingsCase> cases;
    cases.push_back({"filler", FillerSettingsBlock(), true});
    SettingsBytes ones;
    ones.fill(0xFF);
    cases.push_back({"all 0xFF", ones, true});

    // The most the editors make: 15 pulses (the bar's top) of 100 hours after
    // a 100-hour cooking hold; every hold is a square wave.
    SettingsBytes longest = StartSettingsBlock();
    SetSettingsField(longest, SettingsField::CookingTime, MaxEditorStepDuration);
    SetSettingsField(longest, SettingsField::PulseDuration, MaxEditorStepDuration);
    SetSettingsField(longest, SettingsField::PulseCount, 15);
    cases.push_back({"15 pulses of 100 hours", longest, false});

    SettingsBytes many = longest;
    SetSettingsField(many, SettingsField::PulseCount, 0xFFFF);
    cases.push_back({"65535 pulses of 100 hours", many, true});

    SettingsBytes swinging = StartSettingsBlock();
    SetSettingsField(swinging, SettingsField::PulseCount, 0xFFFF);
    SetSettingsField(swinging, SettingsField::PulsePause, 100000);
    SetSettingsField(swinging, SettingsField::PulseDuration, 1000);
    cases.push_back({"65535 short pulses after long pauses", swinging, true});
    return cases;
}

inline std::vector<Point> Join(std::vector<std::vector<Point>> parts)
{
    std::vector<Point> out;
    for (auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The drawing cursor of two chart states is the same (where a drawing left
// off, or a state a count must leave as it found it).
inline void ExpectSameCursor(const ChartState &a, const ChartState &b)
{
    EXPECT_EQ(a.ChartTime, b.ChartTime);
    EXPECT_EQ(a.ChartTemperature, b.ChartTemperature);
    EXPECT_EQ(a.StepEndTime, b.StepEndTime);
    EXPECT_EQ(a.StepEndTemperature, b.StepEndTemperature);
    EXPECT_EQ(a.FirstChartPoint, b.FirstChartPoint);
    EXPECT_EQ(a.CremaSensorActive, b.CremaSensorActive);
    EXPECT_EQ(a.ChartEndTime, b.ChartEndTime);
    EXPECT_EQ(a.HoldEdgesLeft, b.HoldEdgesLeft);
}

} // namespace pultara
