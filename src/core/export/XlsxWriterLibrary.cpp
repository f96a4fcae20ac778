#include "core/export/XlsxWriterLibrary.h"

#include "core/utils/LibrarySymbols.h"

const XlsxWriterLibrary &XlsxWriterLibrary::instance()
{
    return loadedLibrary<XlsxWriterLibrary>(
        QStringLiteral("The Excel writer (libxlsxwriter)"),
        [](QLibrary &lib) {
            lib.setLoadHints(QLibrary::DeepBindHint);
            for (int version : {4, 5, 3}) {
                lib.setFileNameAndVersion(QStringLiteral("xlsxwriter"), version);
                if (lib.load())
                    return true;
            }
            lib.setFileName(QStringLiteral("xlsxwriter"));
            return lib.load();
        },
        [](QLibrary &lib, XlsxWriterLibrary &table) {
            return resolveSymbol(lib, table.workbook_new, "workbook_new")
                && resolveSymbol(lib, table.workbook_add_worksheet, "workbook_add_worksheet")
                && resolveSymbol(lib, table.workbook_add_format, "workbook_add_format")
                && resolveSymbol(lib, table.workbook_close, "workbook_close")
                && resolveSymbol(lib, table.format_set_bold, "format_set_bold")
                && resolveSymbol(lib, table.format_set_align, "format_set_align")
                && resolveSymbol(lib, table.format_set_border, "format_set_border")
                && resolveSymbol(lib, table.worksheet_write_string, "worksheet_write_string")
                && resolveSymbol(lib, table.lxw_strerror, "lxw_strerror");
        });
}
