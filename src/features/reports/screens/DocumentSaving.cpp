/*
 * Names an exported PDF, then asks for its place, writes it and opens it. The write comes before
 * the opening, so a write that throws opens nothing.
 */
#include "features/reports/screens/DocumentSaving.h"

#include "component/FileDialogs.h"
#include "core/utils/AppError.h"
#include "core/utils/Clock.h"
#include "core/utils/DesktopServices.h"
#include "core/utils/WholeFile.h"

using namespace Qt::StringLiterals;

namespace DocumentSaving {

QString stampedName(const QString &base, const QString &stamp)
{
    return base + u'_' + Clock::nowDateTime().toLocalTime().toString(stamp) + u".pdf"_s;
}

QString saveAndOpen(QWidget *screen, const QString &title, const QString &suggested, const QByteArray &pdf)
{
    QString path = FileDialogs::getSaveFileName(screen, title, suggested, u"PDF (*.pdf)"_s);
    if (path.isEmpty())
        return {};
    // The case is ignored: "a.PDF" stays as it is, "a" becomes "a.pdf".
    if (!path.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        path += u".pdf"_s;
    WholeFile::save(path, pdf);
    DesktopServices::openFile(path);
    return path;
}

} // namespace DocumentSaving
