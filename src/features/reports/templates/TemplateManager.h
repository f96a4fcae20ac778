#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QVariantMap>

#include "core/pdf/PdfCanvas.h"

// Sets up the pages of the result documents and picks their layouts. Every
// template id gives the same layout today; the id is carried so a school's
// choice reaches the page once there are more. Any thread (documents are
// built off the UI thread).
class TemplateManager {
public:
    static constexpr QColor kFixedColor{0x2D, 0x6A, 0x4F};

    // A4 portrait with 32-point margins.
    static PdfPageSetup marksheetPage();
    // A4 portrait with 40-point margins.
    static PdfPageSetup certificatePage();

    struct MarksheetInput {
        QVariantMap result;
        QList<QVariantMap> marks;
    };

    // One student's marksheet in the fixed colour.
    static QByteArray getMarksheet(const QString &displayFormat, const QVariantMap &school, const QVariantMap &result,
                                   const QList<QVariantMap> &marks, const QString &templateId);
    // One document, each student's marksheet starting a new page, in `color`.
    static QByteArray getMarksheets(const QColor &color, const QString &displayFormat, const QVariantMap &school,
                                    const QList<MarksheetInput> &students, const QString &templateId);
    static void getMarksheetWidget(PdfCanvas &canvas, const QColor &color, const QString &displayFormat,
                                   const QVariantMap &school, const QVariantMap &result, const QList<QVariantMap> &marks,
                                   const QString &templateId);

    // "transfer_cert" gives the transfer certificate, any other type the
    // character certificate.
    static QByteArray getCertificate(const QString &docType, const QVariantMap &school, const QVariantMap &student,
                                     const QString &templateId);
    static QByteArray getCertificates(const QString &docType, const QVariantMap &school,
                                      const QList<QVariantMap> &students, const QString &templateId);
    static void getCertificateWidget(PdfCanvas &canvas, const QColor &color, const QString &docType,
                                     const QVariantMap &school, const QVariantMap &student, const QString &templateId);
};
