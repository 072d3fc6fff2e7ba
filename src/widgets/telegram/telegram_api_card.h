#pragma once

#include "models/telegram_account_record.h"
#include "models/telegram_api_credential.h"

#include <QColor>
#include <QFrame>
#include <QList>

#include <functional>

class AppElidedButton;
class ElidedText;
class QLabel;
class QToolButton;

// The login state a credential's card shows, from its accounts.
enum class TelegramApiStatus { listening, loggedIn, notLoggedIn };

// The accounts of `credential`: those whose Telegram api_id is the
// credential's api_id (not its record id), in the given order.
QList<TelegramAccountRecord> telegramAccountsOf(const TelegramApiCredential &credential,
                                                const QList<TelegramAccountRecord> &accounts);
// First rule that holds: an account listening, an account authorized, else
// not logged in (also without accounts).
TelegramApiStatus telegramApiStatus(const QList<TelegramAccountRecord> &accounts);

// One credential in the credentials list: name, api_id, login state, the
// username and phone, and its actions. A click anywhere but on the edit and
// delete buttons opens it; opening is never disabled.
class ApiCard : public QFrame {
    Q_OBJECT
public:
    ApiCard(TelegramApiCredential credential, QList<TelegramAccountRecord> accounts, bool busy,
            std::function<void()> onOpen, std::function<void()> onEdit, std::function<void()> onDelete,
            QWidget *parent = nullptr);

    const TelegramApiCredential &credential() const { return m_credential; }
    TelegramApiStatus status() const { return m_status; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    TelegramApiCredential m_credential;
    std::function<void()> m_onOpen;
    std::function<void()> m_onEdit;
    std::function<void()> m_onDelete;
    TelegramApiStatus m_status;
    ElidedText *m_title;
    QLabel *m_apiId;
    QLabel *m_pillIcon;
    QLabel *m_pillText;
    ElidedText *m_username;
    ElidedText *m_phone;
    AppElidedButton *m_openButton;
    QToolButton *m_editButton;
    QToolButton *m_deleteButton;
};
