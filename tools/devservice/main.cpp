// ostrel-devservice: runs the loopback test double of the hosted service.
//   --keys DIR     key material (made there when missing)
//   --init-keys    only make the key material, then exit
//   --port N       port on 127.0.0.1 (default 8443)
//   --sample-password P   password of the sample account (default ostrel-demo)
#include "dev_api.h"
#include "dev_certificates.h"
#include "dev_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loopback test double of the ostrel service"));
    parser.addHelpOption();
    const QCommandLineOption keysOption(QStringLiteral("keys"), QStringLiteral("Key material directory."),
                                        QStringLiteral("dir"), QStringLiteral("devkeys"));
    const QCommandLineOption initOption(QStringLiteral("init-keys"),
                                        QStringLiteral("Make the keys and exit."));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1."),
                                        QStringLiteral("port"), QStringLiteral("8443"));
    const QCommandLineOption passwordOption(QStringLiteral("sample-password"),
                                            QStringLiteral("Password of the sample account."),
                                            QStringLiteral("password"), QStringLiteral("ostrel-demo"));
    parser.addOptions({keysOption, initOption, portOption, passwordOption});
    parser.process(app);

    const QString keyDir = parser.value(keysOption);
    DevCertificates certificates;
    QString error;
    if (!QFileInfo::exists(QDir(keyDir).filePath(QStringLiteral("service_public.pem")))) {
        certificates = DevCertificates::generate();
        if (!certificates.saveTo(keyDir, &error)) {
            std::fprintf(stderr, "cannot write keys to %s: %s\n", qPrintable(keyDir), qPrintable(error));
            return 1;
        }
        std::printf("made dev keys in %s\n", qPrintable(QDir(keyDir).absolutePath()));
    } else if (!DevCertificates::loadFrom(keyDir, &certificates, &error)) {
        std::fprintf(stderr, "cannot read keys: %s\n", qPrintable(error));
        return 1;
    }
    if (parser.isSet(initOption))
        return 0;

    DevService service(certificates);
    DevApi api(&service, parser.value(passwordOption));
    if (!service.listen(quint16(parser.value(portOption).toUInt()))) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(portOption)));
        return 1;
    }
    std::printf("dev service listening on %s\n", qPrintable(service.baseUrl()));
    std::printf("sample account: %s (password set by --sample-password)\n", qPrintable(DevApi::kSampleEmail));
    std::fflush(stdout);
    return app.exec();
}
