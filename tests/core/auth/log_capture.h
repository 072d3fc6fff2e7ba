/*
 * Records log messages from the Qt logging categories whose names start with a given prefix, so
 * that a test can read them back. The constructor installs a category filter and a message handler
 * for the process, and the destructor puts the former ones back. Both callbacks are static and
 * reach the capture through static members, so only one capture may live at a time.
 */
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

// Collects the lines of categories under `prefix`, with their debug level
// switched on whatever the environment's logging rules say.
class LogCapture {
public:
    explicit LogCapture(const char *prefix) {
        // The prefix and the list are set first because installFilter runs the new filter over the
        // known categories before it returns.
        s_prefix = prefix;
        s_lines = &m_lines;
        s_previousFilter = QLoggingCategory::installFilter(&filter);
        s_previousHandler = qInstallMessageHandler(&handler);
    }
    ~LogCapture() {
        qInstallMessageHandler(s_previousHandler);
        QLoggingCategory::installFilter(s_previousFilter);
        s_lines = nullptr;
    }
    const QStringList &lines() const { return m_lines; }
    void clear() { m_lines.clear(); }
    bool contains(const QString &text) const {
        for (const QString &line : m_lines) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

private:
    static void filter(QLoggingCategory *category) {
        // Null while the first capture's installFilter makes that pass, since its return value has
        // not been stored yet.
        if (s_previousFilter)
            s_previousFilter(category);
        if (QString::fromLatin1(category->categoryName()).startsWith(QLatin1String(s_prefix)))
            category->setEnabled(QtDebugMsg, true);
    }
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
        // A matching message is kept and not passed on; the rest goes to the earlier handler.
        if (s_lines && context.category &&
            QString::fromLatin1(context.category).startsWith(QLatin1String(s_prefix)))
            s_lines->append(message);
        else if (s_previousHandler)
            s_previousHandler(type, context, message);
    }

    QStringList m_lines;
    static inline const char *s_prefix = "";
    static inline QStringList *s_lines = nullptr;
    static inline QLoggingCategory::CategoryFilter s_previousFilter = nullptr;
    static inline QtMessageHandler s_previousHandler = nullptr;
};
