#include "core/export/XlsxWriterLibrary.h"

#include <mutex>

#include <QLibrary>

#include "core/utils/AppError.h"
#include "core/utils/LibrarySymbols.h"

const XlsxWriterLibrary &XlsxWriterLibrary::instance()
{
    static XlsxWriterLibrary table;
    static QString failure;
    static std::once_flag once;
    std::call_once(once, [] {
        static QLibrary lib;
        lib.setLoadHints(QLibrary::DeepBindHint);
        bool loaded = false;
        for (int version : {4, 5, 3}) {
            lib.setFileNameAndVersion(QStringLiteral("xlsxwriter"), version);
            if ((loaded = lib.load()))
                break;
        }
        if (!loaded) {
            lib.setFileName(QStringLiteral("xlsxwriter"));
            loaded = lib.load();
        }
        if (!loaded) {
            failure = QStringLiteral("The Excel writer (libxlsxwriter) could not be loaded: ") + lib.errorString();
            return;
        }
        const bool ok = resolveSymbol(lib, table.workbook_new, "workbook_new")
            && resolveSymbol(lib, table.workbook_add_worksheet, "workbook_add_worksheet")
            && resolveSymbol(lib, table.workbook_add_format, "workbook_add_format")
            && resolveSymbol(lib, table.workbook_close, "workbook_close")
            && resolveSymbol(lib, table.format_set_bold, "format_set_bold")
            && resolveSymbol(lib, table.format_set_align, "format_set_align")
            && resolveSymbol(lib, table.format_set_border, "format_set_border")
            && resolveSymbol(lib, table.worksheet_write_string, "worksheet_write_string")
            && resolveSymbol(lib, table.lxw_strerror, "lxw_strerror");
        if (!ok)
            failure = QStringLiteral("The Excel writer (libxlsxwriter) is missing functions: ") + lib.errorString();
    });
    if (!failure.isEmpty())
        throw AppError(failure);
    return table;
}
