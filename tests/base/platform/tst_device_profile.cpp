/*
 * Exercises DeviceProfile's payload, the JSON description of a device, against a made-up machine,
 * and reads the real one in the last test. FakeSystem hands DeviceProfile its sources as lambdas
 * over plain fields, so a test sets fields, builds a payload through payloadOf or a profile of its
 * own, and compares keys and values. Payloads arrive as coroutine tasks, which waitFor runs to the
 * end so that failures surface as ordinary exceptions. A logging filter installed before the tests
 * lets the profile's debug lines through, and the hardware failure test collects them in a global
 * list.
 */
#include "await_sync.h"
#include "base/platform/device_profile.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <QtTest>

#include <stdexcept>

namespace {

// Global because a Qt message handler is a plain function and carries no state. Lines stay until
// cleared, so a test that counts them clears the list first.
QStringList g_profileLines;
// Still null while installFilter runs: it calls the new filter for the categories already
// registered before it returns the old one.
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;

// While this is installed, messages without the tag are dropped, not printed; only tagged ones are
// kept for counting.
void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message) {
    if (message.contains(QLatin1String("[DeviceProfile]")))
        g_profileLines.append(message);
}

// The test run silences ostrel debug lines; this test needs to see them.
void enableProfileDebug(QLoggingCategory *category) {
    // The earlier filter goes first, so its rules hold for the other categories and the enabling
    // below has the last word on this one.
    if (g_previousFilter)
        g_previousFilter(category);
    if (qstrcmp(category->categoryName(), "ostrel.device_profile") == 0)
        category->setEnabled(QtDebugMsg, true);
}

// Every field is filled, so a test blanks or zeroes just the one it is about. The display version
// wins for os_version here; the three version numbers matter once it is blank.
DeviceHardwareInfo windowsLikeHardware() {
    DeviceHardwareInfo info;
    info.osName = QStringLiteral("Windows");
    info.brand = QStringLiteral("Windows");
    info.computerName = QStringLiteral("DESKTOP-1");
    info.logicalProcessors = 8;
    info.memoryTotalMb = 16384;
    info.majorVersion = 10;
    info.minorVersion = 0;
    info.buildNumber = 22631;
    info.displayVersion = QStringLiteral("23H2");
    info.editionId = QStringLiteral("Professional");
    info.productName = QStringLiteral("Windows 10 Pro");
    return info;
}

// The lambdas from sources() capture this object, so it must outlive the profile built on them and
// must not be moved meanwhile. They read the fields when called, so a change made after sources()
// still shows in a later build.
struct FakeSystem {
    DeviceAppVersion version{QStringLiteral("1.0.9"), QStringLiteral("96")};
    DeviceHardwareInfo hardware = windowsLikeHardware();
    bool versionFails = false;
    bool hardwareFails = false;
    int hardwareDelayMs = 0;
    int builds = 0;

    DeviceProfile::Sources sources() {
        DeviceProfile::Sources s;
        s.platform = QStringLiteral("windows");
        s.appVersion = [this] {
            // Counted before the possible throw, so a failed build counts as well.
            ++builds;
            if (versionFails)
                throw std::runtime_error("package info unavailable");
            return version;
        };
        s.locale = [] { return QStringLiteral("zh-Hans-CN"); };
        // After a suspension the coroutine reaches the fields through the lambda's own capture, so
        // the lambda must stay alive until the task ends.
        s.hardware = [this]() -> QCoro::Task<DeviceHardwareInfo> {
            // With a delay of 0 no timer is awaited and the coroutine runs straight through.
            if (hardwareDelayMs > 0)
                co_await QCoro::sleepFor(std::chrono::milliseconds(hardwareDelayMs));
            if (hardwareFails)
                throw std::runtime_error("WMI query failed");
            co_return hardware;
        };
        return s;
    }
};

// Runs the task to its end, rethrowing its failure.
QJsonObject waitFor(QCoro::Task<QJsonObject> task) {
    // A task can only be moved, so the caller gives it up here.
    return awaitSync(std::move(task));
}

// A new profile for each call, so no build kept from an earlier call can leak into the result. The
// wait ends before the local profile is destroyed.
QJsonObject payloadOf(FakeSystem &system, const QString &deviceId = QStringLiteral("dev-1")) {
    DeviceProfile profile(system.sources());
    return waitFor(profile.payload(deviceId));
}

} // namespace

class DeviceProfileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void fullPayload();
    void appVersion_data();
    void appVersion();
    void osVersionFallback();
    void readVersion_data();
    void readVersion();
    void cleanUp_data();
    // Not Qt Test's cleanup slot, which is spelled in lower case and runs after each test: this is
    // an ordinary test with data rows.
    void cleanUp();
    void laterCallsShareTheBuild();
    void concurrentFirstCallsShareOneBuild();
    void hardwareFailureKeepsTheRest();
    void failedBuildIsKept();
    void localeTags_data();
    void localeTags();
    void systemProfile();
};

// Qt Test runs this slot before the others; the filter then stays for the rest of the run.
void DeviceProfileTest::initTestCase() {
    g_previousFilter = QLoggingCategory::installFilter(enableProfileDebug);
}

void DeviceProfileTest::fullPayload() {
    FakeSystem system;
    const QJsonObject payload = payloadOf(system);
    QCOMPARE(payload.value("device_id").toString(), QStringLiteral("dev-1"));
    QCOMPARE(payload.value("platform").toString(), QStringLiteral("windows"));
    QCOMPARE(payload.value("os_name").toString(), QStringLiteral("Windows"));
    QCOMPARE(payload.value("locale").toString(), QStringLiteral("zh-Hans-CN"));
    QCOMPARE(payload.value("app_version").toString(), QStringLiteral("1.0.9+96"));
    QCOMPARE(payload.value("device_brand").toString(), QStringLiteral("Windows"));
    QCOMPARE(payload.value("device_model").toString(), QStringLiteral("DESKTOP-1"));
    QCOMPARE(payload.value("os_version").toString(), QStringLiteral("23H2"));
    QCOMPARE(payload.value("cpu_core_count").toInteger(), 8);
    QCOMPARE(payload.value("memory_total_mb").toInteger(), 16384);
    const QJsonObject hardware = payload.value("hardware_info").toObject();
    QCOMPARE(hardware.value("product_name").toString(), QStringLiteral("Windows 10 Pro"));
    QCOMPARE(hardware.value("edition_id").toString(), QStringLiteral("Professional"));
    QCOMPARE(hardware.value("build_number").toInteger(), 22631);
    // The ten values checked at the top level plus hardware_info: an added key fails here even if
    // the others are right.
    QCOMPARE(payload.size(), 11);
}

void DeviceProfileTest::appVersion_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("build");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both") << "1.0.9"
                          << "96"
                          << "1.0.9+96";
    QTest::newRow("no build") << "1.0.9"
                              << ""
                              << "1.0.9";
    // The build number stands alone, without a leading plus sign.
    QTest::newRow("no version") << ""
                                << "96"
                                << "96";
    QTest::newRow("trimmed") << " 1.0.9 "
                             << " 96 "
                             << "1.0.9+96";
    QTest::newRow("neither") << " "
                             << ""
                             << "";
}

void DeviceProfileTest::appVersion() {
    QFETCH(QString, version);
    QFETCH(QString, build);
    QFETCH(QString, expected);
    FakeSystem system;
    system.version = {version, build};
    const QJsonObject payload = payloadOf(system);
    // An absent key also reads as an empty string, so only this check tells a left-out version
    // from an empty one.
    QCOMPARE(payload.contains("app_version"), !expected.isEmpty());
    QCOMPARE(payload.value("app_version").toString(), expected);
}

void DeviceProfileTest::readVersion_data() {
    using Read = std::function<DeviceAppVersion()>;
    QTest::addColumn<Read>("read");
    QTest::addColumn<bool>("known");
    QTest::newRow("read as given") << Read([] {
        return DeviceAppVersion{QStringLiteral(" 1.2 "), QStringLiteral("7")};
    }) << true;
    // Unlike the payload's app_version, a build number alone is not enough here.
    QTest::newRow("blank version") << Read([] {
        return DeviceAppVersion{QStringLiteral("  "), QStringLiteral("7")};
    }) << false;
    QTest::newRow("reading throws") << Read([]() -> DeviceAppVersion {
        throw std::runtime_error("no package info");
    }) << false;
    // An empty function, which would throw if called; the result is expected to be empty, not a
    // failure.
    QTest::newRow("no reader") << Read() << false;
}

void DeviceProfileTest::readVersion() {
    using Read = std::function<DeviceAppVersion()>;
    QFETCH(Read, read);
    QFETCH(bool, known);
    const std::optional<DeviceAppVersion> version = readAppVersion(read);
    QCOMPARE(version.has_value(), known);
    if (known) {
        // Kept as read: each view formats it its own way.
        QCOMPARE(version->version, QStringLiteral(" 1.2 "));
        QCOMPARE(version->buildNumber, QStringLiteral("7"));
    }
}

void DeviceProfileTest::osVersionFallback() {
    FakeSystem system;
    // Spaces count as blank, so the version is joined from 10, 0 and 22631.
    system.hardware.displayVersion = QStringLiteral("  ");
    QCOMPARE(payloadOf(system).value("os_version").toString(), QStringLiteral("10.0.22631"));
}

void DeviceProfileTest::cleanUp_data() {
    QTest::addColumn<qint64>("cpus");
    QTest::addColumn<qint64>("memory");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<qint64>("build");
    QTest::addColumn<QStringList>("hardwareKeys");
    // Zero drops the processor and memory counts but not the build number. The expected keys are
    // in alphabetical order, as QJsonObject::keys() returns them.
    QTest::newRow("zero counts go") << qint64(0) << qint64(0) << "P"
                                    << "E" << qint64(0)
                                    << QStringList{"build_number", "edition_id", "product_name"};
    QTest::newRow("blank names leave the build number") << qint64(4) << qint64(1) << "  "
                                                        << "" << qint64(0) << QStringList{"build_number"};
}

void DeviceProfileTest::cleanUp() {
    QFETCH(qint64, cpus);
    QFETCH(qint64, memory);
    QFETCH(QString, product);
    QFETCH(QString, edition);
    QFETCH(qint64, build);
    QFETCH(QStringList, hardwareKeys);
    FakeSystem system;
    system.hardware.logicalProcessors = cpus;
    system.hardware.memoryTotalMb = memory;
    system.hardware.productName = product;
    system.hardware.editionId = edition;
    system.hardware.buildNumber = build;
    system.hardware.computerName = QStringLiteral(" ");
    const QJsonObject payload = payloadOf(system);
    QCOMPARE(payload.contains("cpu_core_count"), cpus > 0);
    QCOMPARE(payload.contains("memory_total_mb"), memory > 0);
    QVERIFY(!payload.contains("device_model"));
    QCOMPARE(payload.value("hardware_info").toObject().keys(), hardwareKeys);
    // The default of -1 tells a missing build number from a stored 0.
    QCOMPARE(payload.value("hardware_info").toObject().value("build_number").toInteger(-1), build);

    // Values are kept untrimmed; trimming only decides what goes.
    QCOMPARE(DeviceProfile::cleanPayload(QJsonObject{
                 {"a", " x "}, {"b", -1}, {"c", QJsonArray()}, {"d", QJsonObject()}, {"e", QJsonValue()}}),
             (QJsonObject{{"a", " x "}}));
}

void DeviceProfileTest::laterCallsShareTheBuild() {
    FakeSystem system;
    DeviceProfile profile(system.sources());
    QJsonObject first = waitFor(profile.payload(QStringLiteral("dev-1")));
    // A second build would pick this name up, so equal payloads below show that the first one was
    // reused, with only device_id set per call.
    system.hardware.computerName = QStringLiteral("CHANGED");
    QJsonObject second = waitFor(profile.payload(QStringLiteral("dev-2")));
    QCOMPARE(system.builds, 1);
    QCOMPARE(first.value("device_id").toString(), QStringLiteral("dev-1"));
    QCOMPARE(second.value("device_id").toString(), QStringLiteral("dev-2"));
    first.remove("device_id");
    second.remove("device_id");
    QCOMPARE(first, second);
}

void DeviceProfileTest::concurrentFirstCallsShareOneBuild() {
    FakeSystem system;
    // Holds the first build at its hardware step, so that the second call comes while it is
    // unfinished.
    system.hardwareDelayMs = 30;
    DeviceProfile profile(system.sources());
    auto a = profile.payload(QStringLiteral("a"));
    auto b = profile.payload(QStringLiteral("b"));
    // The second caller is awaited first: it must get its result without anyone waiting on the
    // first task.
    const QJsonObject payloadB = waitFor(std::move(b));
    const QJsonObject payloadA = waitFor(std::move(a));
    QCOMPARE(system.builds, 1);
    QCOMPARE(payloadA.value("device_id").toString(), QStringLiteral("a"));
    QCOMPARE(payloadB.value("device_id").toString(), QStringLiteral("b"));
    QCOMPARE(payloadB.value("device_model").toString(), QStringLiteral("DESKTOP-1"));
}

void DeviceProfileTest::hardwareFailureKeepsTheRest() {
    g_profileLines.clear();
    FakeSystem system;
    system.hardwareFails = true;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    const QJsonObject payload = payloadOf(system);
    // Restored before the checks, because a failing QCOMPARE returns from the test at once and
    // would leave the handler installed.
    qInstallMessageHandler(previous);
    QCOMPARE(payload.keys(), (QStringList{"app_version", "device_id", "locale", "os_name", "platform"}));
    // The hardware's osName never arrived, so this name has another source.
    QCOMPARE(payload.value("os_name").toString(), QStringLiteral("Windows"));
    QCOMPARE(g_profileLines.size(), 1);
    QCOMPARE(g_profileLines.first(),
             QStringLiteral("[DeviceProfile] hardware info unavailable: WMI query failed"));
}

void DeviceProfileTest::failedBuildIsKept() {
    FakeSystem system;
    system.versionFails = true;
    DeviceProfile profile(system.sources());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, waitFor(profile.payload(QStringLiteral("dev-1"))));
    // The failed result stays: later calls fail with it and build nothing.
    system.versionFails = false;
    // The version source would succeed by now, so an exception can only be the kept one.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, waitFor(profile.payload(QStringLiteral("dev-2"))));
    // The one build counted is the failed one.
    QCOMPARE(system.builds, 1);
}

void DeviceProfileTest::localeTags_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tag");
    QTest::newRow("region kept") << "en_US"
                                 << "en-US";
    QTest::newRow("likely script left out") << "zh_CN"
                                            << "zh-CN";
    // Traditional script is the likely one for Taiwan, so it is left out just as Simplified is for
    // zh_CN.
    QTest::newRow("Taiwan") << "zh_Hant_TW"
                            << "zh-TW";
    // Uzbek in Uzbekistan is by default in Latin and Serbian in Serbia in Cyrillic, so these two
    // rows must keep their script.
    QTest::newRow("own script") << "uz_Cyrl_UZ"
                                << "uz-Cyrl-UZ";
    QTest::newRow("Serbian in Latin") << "sr_Latn_RS"
                                      << "sr-Latn-RS";
}

void DeviceProfileTest::localeTags() {
    QFETCH(QString, name);
    QFETCH(QString, tag);
    QCOMPARE(localeLanguageTag(QLocale(name)), tag);
}

// Uses the shared instance and this machine's values, which differ from host to host: most checks
// ask only that something is there, or compare with the platform functions.
void DeviceProfileTest::systemProfile() {
    const QJsonObject payload = waitFor(DeviceProfile::instance().payload(QStringLiteral("dev-sys")));
    QCOMPARE(payload.value("device_id").toString(), QStringLiteral("dev-sys"));
    QCOMPARE(payload.value("platform").toString(), classifyClientPlatform());
    QCOMPARE(payload.value("os_name").toString(), clientOSName(classifyClientPlatform()));
    QVERIFY(!payload.value("locale").toString().isEmpty());
    QVERIFY(!payload.value("app_version").toString().isEmpty());
#ifdef Q_OS_LINUX
    QCOMPARE(payload.value("platform").toString(), QStringLiteral("linux"));
    QVERIFY(payload.value("cpu_core_count").toInteger() > 0);
    QVERIFY(payload.value("memory_total_mb").toInteger() > 0);
    QVERIFY(!payload.value("os_version").toString().isEmpty());
#endif
}

// A core application without a GUI is enough: it supplies the event loop that the delayed hardware
// read needs. The moc file is included below because the Q_OBJECT class is declared in this source
// file.
QTEST_GUILESS_MAIN(DeviceProfileTest)
#include "tst_device_profile.moc"
