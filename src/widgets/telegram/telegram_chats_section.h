#pragma once

#include <QRect>
#include <QWidget>

class TelegramDialogListModel;

// The chats of a login session in the Telegram API detail panel: the
// panel's "消息来源" title (`heading`) with its refresh button, the join
// button, and the chats
// of `model` with their switches and bot choosers, or `emptyText` in a
// tinted box when there are none.
class TelegramChatsSection : public QWidget {
    Q_OBJECT
public:
    // `context` gives the language.
    TelegramChatsSection(const QWidget *context, TelegramDialogListModel *model, const QString &emptyText,
                         bool enabled, QWidget *heading, QWidget *parent = nullptr);

Q_SIGNALS:
    void refreshRequested();
    void joinRequested();
    void toggleRequested(qint64 chatId, bool on);
    // `anchor` is the chooser in global coordinates, for the pop-up.
    void routeChooserRequested(qint64 chatId, QRect anchor);
};
