/*
 * Keeps preferences in a QSettings object, at its default location or in a given INI file. The
 * setters and remove call sync at once instead of leaving the write to the event loop.
 */
#include "base/config/preferences_store.h"

#include <QSettings>

PreferencesStore &PreferencesStore::shared() {
    static PreferencesStore store;
    return store;
}

// The default location is derived from the organisation and application names, so these must be
// set before the first use of shared().
PreferencesStore::PreferencesStore() : m_settings(std::make_unique<QSettings>()) {}

PreferencesStore::PreferencesStore(const QString &iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

PreferencesStore::~PreferencesStore() = default;

QString PreferencesStore::string(const QString &key) const {
    // A missing key reads as an empty string; contains tells it from a stored empty one.
    return m_settings->value(key).toString();
}

void PreferencesStore::setString(const QString &key, const QString &value) {
    m_settings->setValue(key, value);
    m_settings->sync();
}

bool PreferencesStore::boolean(const QString &key, bool defaultValue) const {
    return m_settings->value(key, defaultValue).toBool();
}

void PreferencesStore::setBoolean(const QString &key, bool value) {
    m_settings->setValue(key, value);
    m_settings->sync();
}

bool PreferencesStore::contains(const QString &key) const {
    return m_settings->contains(key);
}

void PreferencesStore::remove(const QString &key) {
    m_settings->remove(key);
    m_settings->sync();
}
