#pragma once

#include <xlsxwriter.h>

// libxlsxwriter, loaded at run time. On Linux it and QuaZip both export the
// minizip functions (zipOpen, zipClose, ...); linked into one program, the
// workbook writer would call QuaZip's variants and crash. Once loaded, its
// slots for those functions, and its zip library's own, are pointed at that
// zip library (what RTLD_DEEPBIND did, which AddressSanitizer refuses). Any
// thread; instance() throws AppError when the library cannot be loaded.
struct XlsxWriterLibrary {
    decltype(&::workbook_new) workbook_new = nullptr;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
    decltype(&::workbook_add_format) workbook_add_format = nullptr;
    decltype(&::workbook_close) workbook_close = nullptr;
    decltype(&::format_set_bold) format_set_bold = nullptr;
    decltype(&::format_set_align) format_set_align = nullptr;
    decltype(&::format_set_border) format_set_border = nullptr;
    decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
    decltype(&::lxw_strerror) lxw_strerror = nullptr;

    static const XlsxWriterLibrary &instance();
};
