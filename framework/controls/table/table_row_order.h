#pragma once
// TableRowOrder: a table's display order, display position -> storage index. The positions from 0 on
// that show the rows in storage order hold nothing each (a table of a million rows in storage order
// keeps no list of them); only what follows the first row out of that order is listed.

#include <algorithm>
#include <cstdint>
#include <vector>

class TableRowOrder {
public:
    int32_t size() const { return m_storage_run + int32_t(m_rows.size()); }
    // The row at a position within the order.
    int32_t operator[](int32_t position) const
    {
        return position < m_storage_run ? position : m_rows[size_t(position - m_storage_run)];
    }
    // Whether every position shows the row of its own index.
    bool is_storage_order() const
    {
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i] != m_storage_run + int32_t(i))
                return false;
        return true;
    }

    void clear()
    {
        m_storage_run = 0;
        m_rows.clear();
    }
    // The rows 0..count - 1 in storage order.
    void storage_set(int32_t count)
    {
        m_storage_run = count;
        m_rows.clear();
    }
    void reserve(int32_t count)
    {
        if (count > m_storage_run)
            m_rows.reserve(size_t(count - m_storage_run));
    }
    void push_back(int32_t row)
    {
        if (m_rows.empty() && row == m_storage_run)
            ++m_storage_run;
        else
            m_rows.push_back(row);
    }
    // Every position listed, for changes in place (rows moved or deleted).
    std::vector<int32_t>& rows()
    {
        if (m_storage_run > 0) {
            const size_t count = size_t(size());
            std::vector<int32_t> listed(count);
            for (int32_t p = 0; p < m_storage_run; ++p)
                listed[size_t(p)] = p;
            std::copy(m_rows.begin(), m_rows.end(), listed.begin() + m_storage_run);
            m_rows.swap(listed);
            m_storage_run = 0;
        }
        return m_rows;
    }

private:
    int32_t m_storage_run = 0; // positions 0..m_storage_run - 1 show rows 0..m_storage_run - 1
    std::vector<int32_t> m_rows; // the rows at the positions after them
};
