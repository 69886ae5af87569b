// Test doubles: a series that records its points and a step grid that keeps
// its cells in a map (rows at or beyond the row count included).
#pragma once

#include "recipes/recipe_drawing.h"
#include "recipes/thermal_simulation.h"

#include <map>
#include <ostream>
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

class FakeStepGrid : public StepGridView {
public:
    int rowCount = 0;
    int topRow = 0;
    int visibleRows = 5;
    int selectedRow = -1;
    int selectEvents = 0;
    std::map<std::pair<int, int>, std::string> cells;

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
    std::vector<std::string> Column5(int rows) const
    {
        std::vector<std::string> out;
        for (int r = 0; r < rows; ++r)
            out.push_back(CellText(StepGridPointColumn, r));
        return out;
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

inline std::vector<Point> Join(std::vector<std::vector<Point>> parts)
{
    std::vector<Point> out;
    for (auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace pultara
