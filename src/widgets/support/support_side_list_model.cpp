/*
 * Holds the side list's rows and tells views how much changed when they are replaced. Only title
 * and subtitle go out through data(); the row painter reads whole rows through row().
 */
#include "widgets/support/support_side_list_model.h"

void SupportSideListModel::setRows(const QList<SupportSideRow> &rows) {
    bool sameIds = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameIds && i < rows.size(); ++i)
        sameIds = rows.at(i).id == m_rows.at(i).id;
    // Ids 1, 2, 3 given again go out as dataChanged, which keeps existing indexes valid; 2, 1, 3
    // or 1, 2 cause a reset. Two empty lists emit nothing, having no first or last index to name.
    if (sameIds) {
        m_rows = rows;
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int SupportSideListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant SupportSideListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const SupportSideRow &row = m_rows.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return row.title;
    if (role == Qt::AccessibleDescriptionRole)
        return row.subtitle;
    return {};
}
