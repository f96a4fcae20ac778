/*
 * Turns maps of school and student data into finished PDF bytes. The calls for one student wrap it
 * in a list and go through the calls for many, so page breaks and titles are decided in one place.
 * Those open the document through PdfRenderer::toPdf and hand each student to a widget function,
 * which passes the canvas on to a layout class.
 */
#include "features/reports/templates/TemplateManager.h"

#include "features/reports/templates/CcFormalTemplate.h"
#include "features/reports/templates/MarksheetModern.h"
#include "features/reports/templates/TcFormalTemplate.h"

using namespace Qt::StringLiterals;

PdfPageSetup TemplateManager::marksheetPage()
{
    return PdfPageSetup{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(32, 32, 32, 32)};
}

PdfPageSetup TemplateManager::certificatePage()
{
    return PdfPageSetup{QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(40, 40, 40, 40)};
}

QByteArray TemplateManager::getMarksheet(const QString &displayFormat, const QVariantMap &school,
                                         const QVariantMap &result, const QList<QVariantMap> &marks,
                                         const QString &templateId)
{
    // Marksheets for one student always use kFixedColor; a caller who wants another colour has to
    // use getMarksheets.
    return getMarksheets(kFixedColor, displayFormat, school, {MarksheetInput{result, marks}}, templateId);
}

QByteArray TemplateManager::getMarksheets(const QColor &color, const QString &displayFormat, const QVariantMap &school,
                                          const QList<MarksheetInput> &students, const QString &templateId)
{
    // The lambda captures by reference. That holds because toPdf returns the finished bytes, so
    // the drawing is over before the arguments go out of scope.
    return PdfRenderer::toPdf(
        marksheetPage(),
        [&](PdfCanvas &canvas) {
            for (qsizetype i = 0; i < students.size(); ++i) {
                // The break comes before each student but the first, so no blank page opens or
                // ends the document: three students give two calls. An empty list draws nothing.
                if (i > 0)
                    canvas.newPage();
                getMarksheetWidget(canvas, color, displayFormat, school, students.at(i).result, students.at(i).marks,
                                   templateId);
            }
        },
        u"Marksheet"_s);
}

// Draws on a canvas that is already open and starts no page itself, so separating students is left
// to the caller.
void TemplateManager::getMarksheetWidget(PdfCanvas &canvas, const QColor &color, const QString &displayFormat,
                                         const QVariantMap &school, const QVariantMap &result,
                                         const QList<QVariantMap> &marks, const QString &)
{
    MarksheetModern::buildPageContent(canvas, color, displayFormat, school, result, marks);
}

QByteArray TemplateManager::getCertificate(const QString &docType, const QVariantMap &school,
                                           const QVariantMap &student, const QString &templateId)
{
    return getCertificates(docType, school, {student}, templateId);
}

QByteArray TemplateManager::getCertificates(const QString &docType, const QVariantMap &school,
                                            const QList<QVariantMap> &students, const QString &templateId)
{
    // The document title is chosen by the same comparison as the layout in getCertificateWidget. A
    // new document type has to be added in both, or title and content would disagree.
    return PdfRenderer::toPdf(
        certificatePage(),
        [&](PdfCanvas &canvas) {
            for (qsizetype i = 0; i < students.size(); ++i) {
                if (i > 0)
                    canvas.newPage();
                getCertificateWidget(canvas, kFixedColor, docType, school, students.at(i), templateId);
            }
        },
        docType == u"transfer_cert" ? u"Transfer Certificate"_s : u"Character Certificate"_s);
}

void TemplateManager::getCertificateWidget(PdfCanvas &canvas, const QColor &color, const QString &docType,
                                           const QVariantMap &school, const QVariantMap &student, const QString &)
{
    // The match is exact and case-sensitive; an empty or unknown type falls to the second layout.
    if (docType == u"transfer_cert")
        TcFormalTemplate::buildWidget(canvas, color, school, student);
    else
        CcFormalTemplate::buildWidget(canvas, color, school, student);
}
