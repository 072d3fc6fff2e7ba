#pragma once

#include "widgets/common/settings_card.h"

#include <QAbstractButton>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class CacheSettingsTile;
class OstrelController;
class QLabel;
class QToolButton;

// What the settings page opens that lives elsewhere; an unset hook leaves
// its row opening nothing.
struct AppSettingsHooks {
    // The Telegram API credentials window, over `context`.
    std::function<QCoro::Task<>(QWidget *context)> openTelegramApis;
};

// A row of the page: icon, title over subtitle, and an arrow.
using AppSettingsRow = SettingsRow;

// The hub of the application-wide settings: language, push, Telegram API,
// feedback, the cache and the about page. It keeps no state of its own and
// follows the controller.
class AppSettingsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 560;

    AppSettingsPage(OstrelController &controller, AppSettingsHooks hooks = {}, QWidget *parent = nullptr);

    // "登录后配置凭证", "登录与订阅服务" or "N 组 · 登录与订阅服务".
    static QString telegramApiSubtitle(const QWidget *context, bool signedIn, qsizetype credentialCount);

    AppSettingsRow *telegramApiRow() const { return m_telegramApi; }
    CacheSettingsTile *cacheTile() const { return m_cache; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<bool> _ensureSignedIn();
    QCoro::Task<> _openLanguage();
    QCoro::Task<> _openAppPush();
    QCoro::Task<> _openTelegramApis();
    QCoro::Task<> _openFeedback();
    QCoro::Task<> _openAbout();
    void retranslate();
    void refresh();

    OstrelController &m_controller;
    AppSettingsHooks m_hooks;
    QLabel *m_title = nullptr;
    QToolButton *m_close = nullptr;
    QLabel *m_appSection = nullptr;
    QLabel *m_accountSection = nullptr;
    QLabel *m_helpSection = nullptr;
    AppSettingsRow *m_language = nullptr;
    AppSettingsRow *m_appPush = nullptr;
    AppSettingsRow *m_telegramApi = nullptr;
    AppSettingsRow *m_feedback = nullptr;
    CacheSettingsTile *m_cache = nullptr;
    AppSettingsRow *m_about = nullptr;
};

// Opens the settings over `context` (560 wide, 0.9 of the window high) on
// the root navigator; ends at once when there is none.
QCoro::Task<> showAppSettingsModal(QWidget *context, OstrelController &controller,
                                   AppSettingsHooks hooks = {});

// Wraps the application's routes and passes its child through. It binds the
// macOS menu's "open settings" request to the settings modal; this build has
// no such menu, so the handler never runs.
class MacosSettingsMenuListener : public QWidget {
    Q_OBJECT
public:
    MacosSettingsMenuListener(OstrelController &controller, QWidget *child = nullptr,
                              QWidget *parent = nullptr);
    ~MacosSettingsMenuListener() override;

private:
    OstrelController &m_controller;
};
