/*
 * Holds the recipient rows as a flat list and hands them to views by role. Rows and the editing
 * flag are replaced together in one model reset.
 */
#include "widgets/bots/recipient_list_model.h"

void RecipientListModel::setRows(QList<Row> rows, bool editing) {
    // The reset also invalidates persistent indexes and makes views read again, which matters when
    // only the editing flag has changed.
    beginResetModel();
    m_rows = std::move(rows);
    m_editing = editing;
    endResetModel();
}

int RecipientListModel::rowCount(const QModelIndex &parent) const {
    // Rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RecipientListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.recipient.displayName();
    case Qt::AccessibleDescriptionRole:
        return row.chipLabel;
    case Qt::CheckStateRole:
        return row.recipient.isEnabled() ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}
