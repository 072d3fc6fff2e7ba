#pragma once

#include "models/channel_support_message.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>

#include <functional>

// The messages of one conversation, top to bottom in the service's order.
// Each row also says whether a day divider goes before it.
class SupportMessageModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { DividerLabelRole = Qt::UserRole + 1 };

    explicit SupportMessageModel(QObject *parent = nullptr);

    void setMessages(const QList<ChannelSupportMessage> &messages);
    void appendMessage(const ChannelSupportMessage &message);
    const QList<ChannelSupportMessage> &messages() const { return m_messages; }
    const ChannelSupportMessage &message(int row) const { return m_messages.at(row); }
    // The divider's label before `row`, empty when there is none.
    QString dividerLabel(int row) const;
    // The clock the day labels are read against (tests set one).
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<ChannelSupportMessage> m_messages;
    std::function<QDateTime()> m_now;
};
