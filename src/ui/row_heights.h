#pragma once

#include <cstddef>
#include <vector>

// The heights of a long column's rows and the gaps between them: where a row starts and which row
// stands at a height, in log time however many rows there are, as rows are measured one by one.
class RowHeights {
public:
    // Starts over with heights, one a row, spacing apart.
    void reset(std::vector<int> heights, int spacing);
    int count() const { return int(m_heights.size()); }
    int height(int row) const { return m_heights[std::size_t(row)]; }
    void set(int row, int height);
    // Where row starts: the rows above it with their gaps.
    int top(int row) const;
    // The whole column: every row and the gaps between them.
    int total() const;
    // The row standing at y: the first row for y above the column, the last for y below it, and
    // the row above a gap for y in it.
    int rowAt(int y) const;

private:
    // The sum of the first rows' heights with a gap under each.
    int sumOf(int rows) const;

    std::vector<int> m_heights;
    std::vector<int> m_tree;  // Fenwick sums of each row's height with its gap
    int m_spacing = 0;
};
