/*
 * Builds a JSON description of this device: platform, locale, app version and hardware facts under
 * a device id. systemSources supplies the functions that read the machine; payload starts
 * _buildPayload once and lets later callers share its result. Hardware entries are merged over the
 * basic ones, and cleanPayload then drops what carries no information. A hardware read that throws
 * costs only the hardware entries, whereas a throw from the version or locale source fails the
 * shared build for good.
 */
#include "base/platform/device_profile.h"

#include "base/config/build_config.h"

#include "base/platform/windows_device_facts.h"
#include "base/utils/error_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSysInfo>

#include <exception>
#include <thread>

Q_LOGGING_CATEGORY(lcDeviceProfile, "ostrel.device_profile")

namespace {

// One KEY=value line of /etc/os-release, quotes removed.
QString osReleaseValue(const QString &key) {
    for (const char *path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        // With the equals sign in the prefix, the key ID does not match a line such as
        // ID_LIKE=debian.
        const QString prefix = key + QLatin1Char('=');
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString &rawLine : lines) {
            const QString line = rawLine.trimmed();
            if (!line.startsWith(prefix))
                continue;
            QString value = line.mid(prefix.size());
            // Only a matching pair is removed, so "24.04" in quotes gives 24.04. The length test
            // keeps a single quote character from counting as both ends.
            if (value.size() >= 2 &&
                (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))) &&
                value.endsWith(value.front()))
                value = value.mid(1, value.size() - 2);
            return value;
        }
        // The first file that opens decides: a key missing there is not looked up in the second
        // one.
        return QString();
    }
    return QString();
}

qint64 linuxMemoryTotalMb() {
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    // /proc files report size 0, so read them whole rather than testing atEnd().
    static const QRegularExpression memTotal(QStringLiteral("^MemTotal:\\s+(\\d+)\\s*kB"),
                                             QRegularExpression::MultilineOption);
    const auto match = memTotal.match(QString::fromLatin1(file.readAll()));
    // The value is in kB, so 16384000 becomes 16000. A result of 0 means unknown, and cleanPayload
    // later removes it.
    return match.hasMatch() ? match.captured(1).toLongLong() / 1024 : 0;
}

DeviceHardwareInfo readHardware(const QString &platform) {
    DeviceHardwareInfo info;
#if defined(_WIN32)
    Q_UNUSED(platform);
    const WindowsDeviceFacts facts = readWindowsDeviceFacts();
    info.osName = clientOSName(QStringLiteral("windows"));
    info.brand = info.osName;
    info.computerName = QString::fromStdWString(facts.computerName);
    info.logicalProcessors = facts.logicalProcessors;
    info.memoryTotalMb = facts.memoryTotalMb;
    info.majorVersion = facts.majorVersion;
    info.minorVersion = facts.minorVersion;
    info.buildNumber = facts.buildNumber;
    info.displayVersion = QString::fromStdWString(facts.displayVersion);
    info.editionId = QString::fromStdWString(facts.editionId);
    info.productName = QString::fromStdWString(facts.productName);
    return info;
#endif
    info.osName = clientOSName(platform);
    info.brand = info.osName;
    info.computerName = QSysInfo::machineHostName();
    // The standard library returns 0 when it cannot tell the count; cleanPayload drops that too.
    info.logicalProcessors = qint64(std::thread::hardware_concurrency());

    // The kernel's version stands in for Windows' major.minor.build.
    static const QRegularExpression kernel(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?"));
    // A release such as 6.8.0-45-generic gives 6, 8 and 0. The third number is optional: for 6.8
    // its capture is empty and converts to 0.
    const auto match = kernel.match(QSysInfo::kernelVersion());
    if (match.hasMatch()) {
        info.majorVersion = match.captured(1).toLongLong();
        info.minorVersion = match.captured(2).toLongLong();
        info.buildNumber = match.captured(3).toLongLong();
    }
    info.productName = QSysInfo::prettyProductName();
    if (platform == QLatin1String("linux")) {
        info.memoryTotalMb = linuxMemoryTotalMb();
        // VERSION_ID ("12", "24.04") is what the display version is on Windows.
        info.displayVersion = osReleaseValue(QStringLiteral("VERSION_ID"));
        info.editionId = osReleaseValue(QStringLiteral("VARIANT_ID"));
        // VARIANT_ID is optional in os-release, so the distribution's ID, such as debian, takes
        // its place.
        if (info.editionId.isEmpty())
            info.editionId = osReleaseValue(QStringLiteral("ID"));
    } else {
        const QString version = QSysInfo::productVersion();
        // Leaving the display version blank makes _hardwarePayload build the version from the
        // kernel numbers instead.
        if (version != QLatin1String("unknown"))
            info.displayVersion = version;
        info.editionId = QSysInfo::productType();
    }
    return info;
}

bool isBlankText(const QJsonValue &value) {
    return value.isString() && value.toString().trimmed().isEmpty();
}

bool isEmptyList(const QJsonValue &value) {
    return value.isArray() && value.toArray().isEmpty();
}

// A value that says nothing: null, blank text or an empty list.
bool isAbsent(const QJsonValue &value) {
    return value.isNull() || value.isUndefined() || isBlankText(value) || isEmptyList(value);
}

// `object` less the entries whose value `dropped` picks.
template <typename Dropped> QJsonObject withoutValues(const QJsonObject &object, Dropped dropped) {
    QJsonObject out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!dropped(it.value()))
            out.insert(it.key(), it.value());
    }
    return out;
}

} // namespace

// Turns every way of having no version into nullopt: a reader that throws, an empty std::function
// (calling it throws as well) and a blank version text. A version that passes is returned as read,
// not trimmed.
std::optional<DeviceAppVersion> readAppVersion(const std::function<DeviceAppVersion()> &read) {
    try {
        DeviceAppVersion version = read();
        if (version.version.trimmed().isEmpty())
            return std::nullopt;
        return version;
    } catch (...) {
        return std::nullopt;
    }
}

// Android must be tested before Linux, because Qt defines Q_OS_LINUX on Android as well.
QString classifyClientPlatform() {
#if defined(Q_OS_WIN)
    return QStringLiteral("windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macos");
#elif defined(Q_OS_IOS)
    return QStringLiteral("ios");
#elif defined(Q_OS_ANDROID)
    return QStringLiteral("android");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#else
    return QStringLiteral("unknown");
#endif
}

QString clientOSName(const QString &platform) {
    if (platform == QLatin1String("windows"))
        return QStringLiteral("Windows");
    if (platform == QLatin1String("macos"))
        return QStringLiteral("macOS");
    if (platform == QLatin1String("ios"))
        return QStringLiteral("iOS");
    if (platform == QLatin1String("android"))
        return QStringLiteral("Android");
    if (platform == QLatin1String("linux"))
        return QStringLiteral("Linux");
    // A platform without a display name here, such as "unknown", is passed through unchanged.
    return platform;
}

QString localeLanguageTag(const QLocale &locale) {
    QStringList parts{QLocale::languageToCode(locale.language())};
    // Qt fills in the likely script; the locale has one of its own when its
    // shortest form still names it.
    const QString script = QLocale::scriptToCode(locale.script());
    // Serbian in Latin script has the shortest form sr-Latn, so the result for Serbia is
    // sr-Latn-RS. For US English the shortest form is en, so the script is left out and the result
    // is en-US.
    if (locale.script() != QLocale::AnyScript && locale.bcp47Name().split(u'-').contains(script))
        parts << script;
    if (locale.territory() != QLocale::AnyTerritory)
        parts << QLocale::territoryToCode(locale.territory());
    return parts.join(u'-');
}

DeviceProfile::Sources DeviceProfile::systemSources() {
    Sources sources;
    sources.platform = classifyClientPlatform();
    sources.appVersion = [] {
        DeviceAppVersion version;
        version.version = QCoreApplication::applicationVersion();
        // An empty application version falls back to the one compiled in. The build number comes
        // from the compiled-in constant in either case.
        if (version.version.isEmpty())
            version.version = QString::fromLatin1(ostrel::build::kAppVersion);
        version.buildNumber = QString::fromLatin1(ostrel::build::kBuildNumber);
        return version;
    };
    sources.locale = [] { return localeLanguageTag(QLocale::system()); };
    const QString platform = sources.platform;
    // A coroutine lambda reads its captures from the closure object, not from its own frame, so
    // the closure must live until the task ends; m_sources keeps it. There is no co_await inside,
    // so the read blocks its caller's thread.
    sources.hardware = [platform]() -> QCoro::Task<DeviceHardwareInfo> { co_return readHardware(platform); };
    return sources;
}

DeviceProfile &DeviceProfile::instance() {
    static DeviceProfile profile(systemSources());
    return profile;
}

DeviceProfile::DeviceProfile(Sources sources) : m_sources(std::move(sources)) {}

QCoro::Task<QJsonObject> DeviceProfile::payload(QString deviceId) {
    // m_pending is set before the first await, so a call that arrives during the build joins it
    // instead of starting another. If the first call passes id A and a second passes B, both get
    // the same facts, and the second puts B into its own copy. The id is taken by value because
    // the coroutine can outlive the caller's string.
    const bool first = !m_pending.isValid();
    if (first)
        m_pending = SharedTask<QJsonObject>::start(_buildPayload(deviceId));
    // A failed build stays: every later call fails with it.
    const SharedTask<QJsonObject> pending = m_pending;
    QJsonObject result = co_await pending;
    if (!first)
        result.insert(QStringLiteral("device_id"), deviceId);
    co_return result;
}

QCoro::Task<QJsonObject> DeviceProfile::_buildPayload(QString deviceId) {
    const QString appVersion = _appVersion(m_sources.appVersion());
    QJsonObject payload;
    payload.insert(QStringLiteral("device_id"), deviceId);
    payload.insert(QStringLiteral("platform"), m_sources.platform);
    // Set before the hardware is read so that the name survives a failed read; a successful one
    // replaces it with its own os_name.
    payload.insert(QStringLiteral("os_name"), clientOSName(m_sources.platform));
    payload.insert(QStringLiteral("locale"), m_sources.locale ? m_sources.locale() : QString());
    if (!appVersion.isEmpty())
        payload.insert(QStringLiteral("app_version"), appVersion);

    std::exception_ptr hardwareError;
    try {
        // The hardware object is complete before the merge starts, so a failed read cannot leave
        // half of its entries in the payload.
        const QJsonObject hardware = _hardwarePayload(co_await m_sources.hardware());
        for (auto it = hardware.begin(); it != hardware.end(); ++it)
            payload.insert(it.key(), it.value());
    } catch (...) {
        hardwareError = std::current_exception();
    }
    if (hardwareError)
        qCDebug(lcDeviceProfile).noquote()
            << "[DeviceProfile] hardware info unavailable:" << errorText(hardwareError);
    // Cleaning comes after the merge, so one set of rules covers the basic and the hardware
    // entries.
    co_return cleanPayload(payload);
}

// Version 1.4.0 with build 27 gives 1.4.0+27. If one part is blank the other stands alone; if both
// are, the empty result makes _buildPayload leave app_version out.
QString DeviceProfile::_appVersion(const DeviceAppVersion &version) {
    const QString v = version.version.trimmed();
    const QString build = version.buildNumber.trimmed();
    if (v.isEmpty())
        return build;
    if (build.isEmpty())
        return v;
    return v + QLatin1Char('+') + build;
}

QJsonObject DeviceProfile::_hardwarePayload(const DeviceHardwareInfo &info) {
    // With a blank display version, the numbers 10, 0 and 19045 give 10.0.19045.
    const QString osVersion =
        info.displayVersion.trimmed().isEmpty()
            ? QStringLiteral("%1.%2.%3").arg(info.majorVersion).arg(info.minorVersion).arg(info.buildNumber)
            : info.displayVersion;
    const QJsonObject hardwareInfo{
        {QStringLiteral("product_name"), info.productName},
        {QStringLiteral("edition_id"), info.editionId},
        {QStringLiteral("build_number"), info.buildNumber},
    };
    return QJsonObject{
        {QStringLiteral("os_name"), info.osName},
        {QStringLiteral("device_brand"), info.brand},
        {QStringLiteral("device_model"), info.computerName},
        {QStringLiteral("os_version"), osVersion},
        {QStringLiteral("cpu_core_count"), info.logicalProcessors},
        {QStringLiteral("memory_total_mb"), info.memoryTotalMb},
        {QStringLiteral("hardware_info"), _cleanHardwareInfo(hardwareInfo)},
    };
}

// Numbers are never absent in this sense, so a build_number of 0 stays. The stricter test for
// counts in cleanPayload looks only at top-level entries and does not reach into this nested
// object.
QJsonObject DeviceProfile::_cleanHardwareInfo(const QJsonObject &info) {
    return withoutValues(info, isAbsent);
}

QJsonObject DeviceProfile::cleanPayload(const QJsonObject &payload) {
    // Counts that are not positive and empty objects go too.
    return withoutValues(payload, [](const QJsonValue &v) {
        // A cpu_core_count of 0 goes and one of 8 stays. The test applies to every top-level
        // number, so a field for which zero or a negative value has a meaning would be lost here.
        return isAbsent(v) || (v.isDouble() && v.toDouble() <= 0) || (v.isObject() && v.toObject().isEmpty());
    });
}
