#pragma once
// The relay workspace and the relay bot settings page on a window with the
// root navigator, against a controller on the dev service.
#include "navigator_window.h"
#include "network_idle.h"
#include "state_fixture.h"

#include "screens/relay_bots_workspace_page.h"
#include "screens/telegram_bot_settings_page.h"
#include "widgets/common/mobile_page_route.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

inline const QString kBotsPath = QStringLiteral("/api/v1/ostrel/me/notify-bots");
inline QString botPath(qint64 id) {
    return kBotsPath + QStringLiteral("/%1").arg(id);
}
inline QString statsPath(qint64 id) {
    return botPath(id) + QStringLiteral("/stats");
}

// The settings page on top of the navigator, if one is pushed.
inline TelegramBotSettingsPanel *pushedPanel(AppNavigator *navigator) {
    const auto entries = navigator->entries();
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (auto *route = qobject_cast<MobilePageRoute *>(*it))
            if (auto *panel = qobject_cast<TelegramBotSettingsPanel *>(route->page()))
                return panel;
    return nullptr;
}

// Requests of the bot endpoints as the service saw them, "METHOD path".
inline QStringList botCalls(const StateRig &rig) {
    QStringList out;
    for (const DevRequest &r : rig.service->envelopedRequests())
        if (r.path.contains(QLatin1String("/notify-bot")))
            out.append(QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path);
    return out;
}

inline QList<DevRequest> requestsOf(const StateRig &rig, const QByteArray &method, const QString &prefix) {
    QList<DevRequest> out;
    for (const DevRequest &r : rig.service->envelopedRequests())
        if (r.method == method && r.path.startsWith(prefix))
            out.append(r);
    return out;
}

inline QString textOf(QWidget *root, const char *name) {
    auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}
