#pragma once

#include <algorithm>

#include <QtGlobal>

// The rows of one page of a list, worked out once for every list, whether
// it pages rows it holds or asks SQL for the page (LIMIT end - start OFFSET
// start): positions count from 1 for the footer, and a page past the end
// falls back to the last. A value type; any thread.
struct ListPage {
    int index = 0;     // zero-based, within 0 .. count - 1
    int count = 1;     // at least 1, also with no rows
    int start = 0;     // zero-based position of the page's first row
    int end = 0;       // one past its last row
    qsizetype total = 0;
    int firstShown() const { return total == 0 ? 0 : start + 1; }
    int lastShown() const { return end; }
    bool hasPrevious() const { return index > 0; }
    bool hasNext() const { return end < total; }

    // rowsPerPage 0 or below: every row on one page.
    static ListPage of(qsizetype total, int rowsPerPage, int pageIndex)
    {
        ListPage page;
        page.total = std::max<qsizetype>(total, 0);
        if (rowsPerPage <= 0) {
            page.end = int(page.total);
            return page;
        }
        page.count = std::max(1, int((page.total + rowsPerPage - 1) / rowsPerPage));
        page.index = std::clamp(pageIndex, 0, page.count - 1);
        page.start = page.index * rowsPerPage;
        page.end = int(std::min<qsizetype>(page.start + qsizetype(rowsPerPage), page.total));
        return page;
    }
};
