#pragma once

#include "widgets/common/account_avatar.h"

#include <QWidget>

class DesktopShortcutTile;
class ElidedText;
class OstrelController;
class QMenu;
class QToolButton;

// What the account menu asks of the main screen.
enum class DesktopAccountAction { profile, language, signOut };

// The rail's account card: avatar, name and account menu, then the Telegram
// API and App push tiles. It follows the session and the Telegram lists; the
// main screen carries out what it asks for.
class DashboardAccountCard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        AccountAvatar::Resolver resolveAvatar;
        // Entries whose windows are not there yet stay disabled.
        bool profileAvailable = true;
        bool telegramApisAvailable = true;
    };

    DashboardAccountCard(OstrelController &controller, Options options, QWidget *parent = nullptr);

    // The tiles the first-run guide points at.
    DesktopShortcutTile *telegramApiTile() const { return m_telegramApiTile; }
    DesktopShortcutTile *appPushTile() const { return m_appPushTile; }
    QToolButton *menuButton() const { return m_menuButton; }
    QMenu *menu() const { return m_menu; }
    AccountAvatar *avatar() const { return m_avatar; }

    // "N 组凭证 · …", or the set-up hint without credentials.
    static QString telegramApiSubtitle(const QWidget *context, qsizetype credentialCount);

Q_SIGNALS:
    void accountActionChosen(DesktopAccountAction action);
    void telegramApisRequested();
    void appPushRequested();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void retranslate();
    void refresh();

    OstrelController &m_controller;
    Options m_options;
    AccountAvatar *m_avatar = nullptr;
    ElidedText *m_name = nullptr;
    QToolButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_profileAction = nullptr;
    QAction *m_languageAction = nullptr;
    QAction *m_signOutAction = nullptr;
    DesktopShortcutTile *m_telegramApiTile = nullptr;
    DesktopShortcutTile *m_appPushTile = nullptr;
};
