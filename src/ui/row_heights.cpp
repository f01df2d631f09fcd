/*
 * Keeps a Fenwick tree of heights plus gaps beside the plain heights, both rewritten by reset()
 * and updated together by set(). Tree slots count from 1, so row r is slot r + 1.
 */
#include "ui/row_heights.h"

#include <algorithm>
#include <utility>

void RowHeights::reset(std::vector<int> heights, int spacing) {
    m_heights = std::move(heights);
    m_spacing = spacing;
    const size_t count = m_heights.size();
    m_tree.assign(count + 1, 0);
    for (size_t i = 1; i <= count; ++i) {
        m_tree[i] += m_heights[i - 1] + spacing;
        // i & (~i + 1) is the lowest set bit: slot 6 passes its sum on to slot 8. One pass builds
        // the tree.
        if (const size_t parent = i + (i & (~i + 1)); parent <= count) {
            m_tree[parent] += m_tree[i];
        }
    }
}

void RowHeights::set(int row, int height) {
    const int change = height - std::exchange(m_heights[size_t(row)], height);
    if (change == 0) {
        return;
    }
    for (size_t i = size_t(row) + 1; i < m_tree.size(); i += i & (~i + 1)) {
        m_tree[i] += change;
    }
}

int RowHeights::sumOf(int rows) const {
    int sum = 0;
    for (size_t i = size_t(rows); i > 0; i -= i & (~i + 1)) {
        sum += m_tree[i];
    }
    return sum;
}

int RowHeights::top(int row) const {
    return sumOf(std::clamp(row, 0, count()));
}

int RowHeights::total() const {
    return m_heights.empty() ? 0 : sumOf(count()) - m_spacing;
}

int RowHeights::rowAt(int y) const {
    if (m_heights.empty()) {
        return -1;
    }
    // The most rows whose sum stays at or below y, found down the tree's powers of two.
    size_t rows = 0;
    int left = y;
    size_t step = 1;
    while (step * 2 < m_tree.size()) {
        step *= 2;
    }
    for (; step > 0; step /= 2) {
        // Heights 10, 20, 30 with spacing 5 give slots 15, 40, 35. For y = 42, slot 2 fits and
        // leaves 2, slot 3 does not: row 2, which starts at 40.
        if (rows + step < m_tree.size() && m_tree[rows + step] <= left) {
            rows += step;
            left -= m_tree[rows];
        }
    }
    return std::clamp(int(rows), 0, count() - 1);
}
