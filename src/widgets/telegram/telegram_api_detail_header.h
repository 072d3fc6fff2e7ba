#pragma once

#include "models/telegram_api_credential.h"

#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

// The Telegram API detail panel's header row: the key tile, the
// credential's label with "登录与订阅服务 · api_id …" under it, and the save
// and close buttons.
class TelegramApiDetailHeader : public QWidget {
    Q_OBJECT
public:
    explicit TelegramApiDetailHeader(QWidget *parent);

    // "API 详情" while there is no credential; the save button only with a
    // login session. `context` gives the language.
    void showCredential(const QWidget *context, const std::optional<TelegramApiCredential> &credential,
                        bool withSession, bool busy);

Q_SIGNALS:
    void saveRequested();
    void closeRequested();

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    QToolButton *m_saveButton;
    QToolButton *m_closeButton;
};
