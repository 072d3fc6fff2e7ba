#pragma once

#include <QString>

#include <memory>

class QSettings;

// The per-user preferences store: strings and booleans under the app's keys.
class PreferencesStore {
public:
    // The process-wide store (the platform's native settings location).
    static PreferencesStore &shared();

    PreferencesStore();
    // A store in an INI file of its own (tests, tools).
    explicit PreferencesStore(const QString &iniPath);
    ~PreferencesStore();

    QString string(const QString &key) const;
    void setString(const QString &key, const QString &value);
    bool boolean(const QString &key, bool defaultValue = false) const;
    void setBoolean(const QString &key, bool value);
    bool contains(const QString &key) const;
    void remove(const QString &key);

private:
    std::unique_ptr<QSettings> m_settings;
};
