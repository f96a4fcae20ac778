#include "core/export/XlsxWriterLibrary.h"

#include <mutex>

#include <QLibrary>

#include "core/utils/AppError.h"

namespace {
template <typename F>
bool resolve(QLibrary &lib, F &slot, const char *name)
{
    slot = reinterpret_cast<F>(lib.resolve(name));
    return slot != nullptr;
}
} // namespace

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
        const bool ok = resolve(lib, table.workbook_new, "workbook_new")
            && resolve(lib, table.workbook_add_worksheet, "workbook_add_worksheet")
            && resolve(lib, table.workbook_add_format, "workbook_add_format")
            && resolve(lib, table.workbook_close, "workbook_close")
            && resolve(lib, table.format_set_bold, "format_set_bold")
            && resolve(lib, table.format_set_align, "format_set_align")
            && resolve(lib, table.format_set_border, "format_set_border")
            && resolve(lib, table.worksheet_write_string, "worksheet_write_string")
            && resolve(lib, table.lxw_strerror, "lxw_strerror");
        if (!ok)
            failure = QStringLiteral("The Excel writer (libxlsxwriter) is missing functions: ") + lib.errorString();
    });
    if (!failure.isEmpty())
        throw AppError(failure);
    return table;
}
