// The local stand-in for the cloud service: see README.md next to this file.
#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "CloudSchema.h"
#include "HttpServer.h"
#include "StandinService.h"
#include "core/utils/AppError.h"

// Turns the command line into StandinService options, opens the service's data, then puts an
// HttpServer in front of it and runs the event loop. Each request goes from the server to
// service.handle(), and the fault sink leads back the other way, so the service can ask the server
// to inject faults. The service must be open and both callbacks set before listen(). The exit code
// is 2 when --data is missing and 1 when the schema, the data file or the port fails.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cloud-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for Kolvane's cloud service."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."),
                                  QStringLiteral("port"), QStringLiteral("54321"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("SQLite data file (created when missing)."),
                                  QStringLiteral("file"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("JSON seed applied to a new data file."),
                                  QStringLiteral("file"));
    const QCommandLineOption manifest(QStringLiteral("manifest"),
                                      QStringLiteral("JSON update manifest served at /updates/manifest.json."),
                                      QStringLiteral("file"));
    const QCommandLineOption anonKey(QStringLiteral("anon-key"), QStringLiteral("Public key clients must send."),
                                     QStringLiteral("key"), QStringLiteral(KOLVANE_STANDIN_ANON_KEY));
    const QCommandLineOption maxRows(QStringLiteral("max-rows"), QStringLiteral("Row cap of one table answer."),
                                     QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption lifetime(QStringLiteral("token-lifetime"),
                                      QStringLiteral("Access token lifetime in seconds."), QStringLiteral("s"),
                                      QStringLiteral("3600"));
    const QCommandLineOption printSchema(QStringLiteral("print-schema"),
                                         QStringLiteral("Print the PostgreSQL file of a real cloud project and exit."));
    parser.addOptions({port, data, seed, manifest, anonKey, maxRows, lifetime, printSchema});
    // process() ends the program itself for --help or an unknown option, so the code below sees
    // only a command line that parsed.
    parser.process(app);

    // Handled before the --data check, so the schema can be printed without naming a data file.
    if (parser.isSet(printSchema)) {
        try {
            std::fputs(CloudSchema::postgresSchema().toUtf8().constData(), stdout);
        } catch (const AppError &error) {
            std::fprintf(stderr, "cloud-standin: %s\n", error.what());
            return 1;
        }
        return 0;
    }

    if (!parser.isSet(data)) {
        std::fprintf(stderr, "cloud-standin: --data is required\n");
        return 2;
    }
    StandinService::Options options;
    options.dataFile = parser.value(data);
    // Without a default, an option left out gives an empty string here, as for the manifest below.
    options.seedFile = parser.value(seed);
    options.manifestFile = parser.value(manifest);
    options.anonKey = parser.value(anonKey);
    // toInt() gives 0 for text that is not a number, and qMax lifts that to 1, so "--max-rows abc"
    // means one row and not the default 1000.
    options.maxRows = qMax(1, parser.value(maxRows).toInt());
    options.tokenLifetime = qMax(1, parser.value(lifetime).toInt());
    // SQLite creates a missing file but not its folder, so the folder is made before open().
    QDir().mkpath(QFileInfo(options.dataFile).absolutePath());

    // Declared before the server, whose handler holds a reference to it: locals are destroyed in
    // reverse order, so the service outlives that handler.
    StandinService service(options);
    try {
        service.open();
    } catch (const AppError &error) {
        std::fprintf(stderr, "cloud-standin: %s\n", error.what());
        return 1;
    }

    HttpServer server([&service](const HttpRequest &request) { return service.handle(request); });
    server.setFaultExemptPrefix(QStringLiteral("/_standin/"));
    // Set only now because the sink needs the finished server to call.
    service.setFaultSink([&server](HttpServer::Fault fault, int count, const QString &path, int after) {
        server.injectFaults(fault, count, path, after);
    });
    if (!server.listen(quint16(parser.value(port).toUInt()))) {
        std::fprintf(stderr, "cloud-standin: cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    // Test fixtures wait for this line to learn the port.
    std::printf("cloud-standin listening on http://127.0.0.1:%u\n", unsigned(server.port()));
    // Output to a pipe is buffered, so without the flush the line could stay in memory while
    // exec() runs and a waiting fixture would never see it.
    std::fflush(stdout);
    return app.exec();
}
