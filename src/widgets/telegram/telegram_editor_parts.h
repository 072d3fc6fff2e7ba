#pragma once

#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QToolButton;
class QWidget;

// The small views of the Telegram API editor.

// A white card with rounded corners and a thin border.
QFrame *makeTelegramEditorCard(const QString &objectName, QWidget *parent);
// A one-line field under its caption; `name` names the field and, with
// "Label", its caption. Both are handed back.
QWidget *makeTelegramEditorField(const QString &name, QLineEdit *&edit, QLabel *&caption, QWidget *parent);

// The credential's fields, as the editor card made them.
struct TelegramApiFields {
    QLineEdit *name = nullptr, *username = nullptr, *apiId = nullptr, *apiHash = nullptr, *phone = nullptr;
    QLabel *nameCaption = nullptr, *usernameCaption = nullptr, *apiIdCaption = nullptr,
           *apiHashCaption = nullptr, *phoneCaption = nullptr;
};
// The card with the name, the user name (after a fixed "@"), the api_id
// (digits only), the api_hash and the phone.
QFrame *makeTelegramApiFieldsCard(TelegramApiFields &out, QWidget *parent);

// "已验证机器人 @…" with its icon; the text label is handed back.
QWidget *makeTelegramVerifiedRow(QLabel *&text, QWidget *parent);

// The bot token field under its caption: hidden text, the hint of a token's
// form, and room at the end for `toggle`, the show/hide button inside it.
QWidget *makeTelegramBotTokenField(QLineEdit *&field, QLabel *&caption, QToolButton *&toggle,
                                   QWidget *parent);

// The editor's header row: the key tile, `title` and the `close` button.
QWidget *makeTelegramEditorHeader(QLabel *&title, QToolButton *&close, QWidget *parent);
// The thin busy bar in a slot of its own height, so that hiding it moves
// nothing.
QWidget *makeTelegramEditorProgress(QProgressBar *&bar, QWidget *parent);
