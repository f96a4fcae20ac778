#pragma once

// A new database file for a benchmark run: the whole schema and the school
// row, closed again so the run opens it afresh. Header-only.

#include <functional>

#include <QFile>
#include <QTemporaryDir>

#include "core/database/DatabaseHelper.h"
#include "core/database/RecordConventions.h"

// `seed` adds further rows on the same connection.
inline QString freshBenchDatabase(const QTemporaryDir &dir, const std::function<void(SqlConnection &)> &seed = {})
{
    static int fileNo = 0;
    const QString path = dir.filePath(QStringLiteral("bench-%1.db").arg(++fileNo));
    DatabaseHelper db(path);
    db.setFirstOpenJobsEnabled(false);
    db.run([&seed](SqlConnection &c) {
          c.exec(QStringLiteral("INSERT INTO schools (id, name) VALUES (?, 'Bench School')"),
                 {RecordConventions::kSchoolKey});
          if (seed)
              seed(c);
      }).waitForFinished();
    return path;
}

// A copy of source for one run that changes rows, so every run starts alike.
inline QString copyBenchDatabase(const QTemporaryDir &dir, const QString &source)
{
    static int copyNo = 0;
    const QString path = dir.filePath(QStringLiteral("run-%1.db").arg(++copyNo));
    QFile::copy(source, path);
    return path;
}
