/*
 * Holds a conversation as a flat list and serves it to views through Qt's model interface.
 * Replacing the list goes out as a reset, appending as a row insertion, so attached views follow
 * both. Day dividers are not stored: each query works them out from a row's date and the date of
 * the row directly before it.
 */
#include "widgets/support/support_message_model.h"

#include "base/utils/formatters.h"

SupportMessageModel::SupportMessageModel(QObject *parent) : QAbstractListModel(parent) {}

void SupportMessageModel::setMessages(const QList<ChannelSupportMessage> &messages) {
    beginResetModel();
    m_messages = messages;
    endResetModel();
}

void SupportMessageModel::appendMessage(const ChannelSupportMessage &message) {
    const int row = int(m_messages.size());
    beginInsertRows({}, row, row);
    m_messages.append(message);
    endInsertRows();
}

// A row outside the list or without a date gets no divider. Row 0 has no predecessor, so it is
// compared with an empty date.
QString SupportMessageModel::dividerLabel(int row) const {
    if (row < 0 || row >= m_messages.size())
        return {};
    const std::optional<QDateTime> &created = m_messages.at(row).createdAt();
    if (!created)
        return {};
    const std::optional<QDateTime> previous =
        row > 0 ? m_messages.at(row - 1).createdAt() : std::optional<QDateTime>();
    if (isSameChatDay(previous, created))
        return {};
    return formatChatDayLabel(*created, m_now ? m_now() : QDateTime::currentDateTime());
}

int SupportMessageModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant SupportMessageModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_messages.size())
        return {};
    const ChannelSupportMessage &m = m_messages.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m.text();
    case DividerLabelRole:
        return dividerLabel(index.row());
    default:
        return {};
    }
}
