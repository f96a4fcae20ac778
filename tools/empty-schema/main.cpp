// Writes the empty database file of the current schema: the database
// helper's own first opening of a new file, with nothing added after it.
//
// Usage: kolvane-empty-schema <file>
#include <cstdio>
#include <exception>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

#include "core/database/DatabaseHelper.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The helper's console lines are for a school's office, not the build.
    QLoggingCategory::setFilterRules(QStringLiteral("default.info=false"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: kolvane-empty-schema <file>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QFile::remove(path);
    try {
        DatabaseHelper db(path);
        db.setFirstOpenJobsEnabled(false);
        db.open().waitForFinished();
        db.close().waitForFinished();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kolvane-empty-schema: %s\n", e.what());
        QFile::remove(path);
        return 1;
    }
    return 0;
}
