// The real program started on the data folder of its HOME: says "window made"
// once it has made its window and then ends; a start that another run turns
// away ends before that. Run by tst_single_run.
#include <cstdio>

#include <QApplication>
#include <QStandardPaths>
#include <QTimer>

#include "Program.h"
#include "component/MessageBoxes.h"

using namespace Qt::StringLiterals;

namespace {
void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}
} // namespace

int main(int argc, char *argv[])
{
    // Nothing of the machine's own Kolvane is touched.
    QStandardPaths::setTestModeEnabled(true);
    MessageBoxes::setAutoAnswer(QMessageBox::Ok);
    StartHooks hooks;
    // No cloud: the session stays in memory, nothing is fetched.
    hooks.cloud = [](CloudClient::Options &options) { options.url.clear(); };
    hooks.started = [](KolvaneApp &, CloudClient &) {
        say(u"window made"_s);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    };
    const int code = runProgram(argc, argv, hooks);
    if (!MessageBoxes::lastText().isEmpty())
        say(u"box: "_s + MessageBoxes::lastText());
    return code;
}
