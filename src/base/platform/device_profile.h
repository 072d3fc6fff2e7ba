#pragma once

#include "base/utils/shared_task.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

// The running application's version and build number.
struct DeviceAppVersion {
    QString version;
    QString buildNumber;
};
// What `read` gives; none when its version is blank, or `read` is unset or
// throws (the version is then unknown).
std::optional<DeviceAppVersion> readAppVersion(const std::function<DeviceAppVersion()> &read);

// Hardware and system facts of the device. The fields follow the Windows
// device-information facility; other systems fill in their equivalents.
struct DeviceHardwareInfo {
    QString osName;
    QString brand;
    QString computerName;
    qint64 logicalProcessors = 0;
    qint64 memoryTotalMb = 0;
    qint64 majorVersion = 0;
    qint64 minorVersion = 0;
    qint64 buildNumber = 0;
    QString displayVersion;
    QString editionId;
    QString productName;
};

// The platform word of the running system: "windows", "macos", "linux", ...
QString classifyClientPlatform();
// "Windows", "macOS", "Linux", ... for a platform word.
QString clientOSName(const QString &platform);

// A locale as a language tag: language, the script when the locale has one
// of its own, and the region, joined by "-" (en_US gives "en-US").
QString localeLanguageTag(const QLocale &locale);

// The device description that every sign-in and registration body ends
// with. Built once per process and shared by every caller; a build that
// failed stays failed for the rest of the process.
class DeviceProfile {
public:
    struct Sources {
        QString platform;
        std::function<DeviceAppVersion()> appVersion;
        std::function<QString()> locale;
        std::function<QCoro::Task<DeviceHardwareInfo>()> hardware;
    };

    // What this process reads from the system.
    static Sources systemSources();
    // The one profile of the process.
    static DeviceProfile &instance();

    explicit DeviceProfile(Sources sources);

    // The payload with `device_id` set to the given identifier. The caller
    // sets `locale` itself.
    QCoro::Task<QJsonObject> payload(QString deviceId);

    static QJsonObject cleanPayload(const QJsonObject &payload);

private:
    // version "+" build, either alone when the other is empty
    static QString _appVersion(const DeviceAppVersion &version);
    static QJsonObject _hardwarePayload(const DeviceHardwareInfo &info);
    static QJsonObject _cleanHardwareInfo(const QJsonObject &info);
    QCoro::Task<QJsonObject> _buildPayload(QString deviceId);

    Sources m_sources;
    SharedTask<QJsonObject> m_pending;
};
