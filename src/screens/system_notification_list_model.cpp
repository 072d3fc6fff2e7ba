/*
 * Serves the notification tiles to the list view and decides how new tiles replace the old ones. A
 * reset makes views drop their persistent indexes and start over, so setTiles() avoids it when a
 * plain dataChanged is enough.
 */
#include "screens/system_notification_list_model.h"

#include <QStringList>

bool SystemNotificationListModel::setTiles(QList<SystemNotificationTile> tiles) {
    bool inPlace = tiles.size() == m_tiles.size();
    // Tiles are compared by position and the loop stops at the first difference, so the same
    // notifications in another order also lead to a reset.
    for (qsizetype i = 0; inPlace && i < tiles.size(); ++i)
        inPlace = tiles.at(i).sameText(m_tiles.at(i));
    if (inPlace) {
        m_tiles = std::move(tiles);
        // Two empty lists also count as in place, and they have no first or last index to report.
        if (!m_tiles.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_tiles.size()) - 1));
        return false;
    }
    beginResetModel();
    m_tiles = std::move(tiles);
    endResetModel();
    return true;
}

int SystemNotificationListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_tiles.size());
}

QVariant SystemNotificationListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_tiles.size())
        return {};
    const SystemNotificationTile &tile = m_tiles.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return tile.title;
    case Qt::AccessibleTextRole:
        return tile.body.isEmpty() ? tile.title : tile.title + QStringLiteral("\n") + tile.body;
    case TimeRole:
        return tile.time;
    case ActionLabelRole:
        return tile.actionLabel;
    case UnreadRole:
        return tile.unread;
    case ToneRole:
        return tile.tone;
    case GlyphRole:
        return int(tile.glyph);
    // Empty parts are skipped before joining, so a tile with only a time gets no stray separator.
    case Qt::AccessibleDescriptionRole: {
        QStringList parts;
        for (const QString &part : {tile.time, tile.actionLabel})
            if (!part.isEmpty())
                parts.append(part);
        return parts.join(QStringLiteral(" · "));
    }
    default:
        return {};
    }
}
