#pragma once

#include "core/theme/app_icons.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>

// One notification as the tile shows it, in the interface language.
struct SystemNotificationTile {
    qint64 id = 0;
    QString actionType;
    QString title;
    QString body;
    QString time;
    QString actionLabel; // empty: no button
    AppIconGlyph glyph = AppIconGlyph::mailOutline;
    QColor tone;
    bool unread = false;

    bool sameText(const SystemNotificationTile &other) const {
        return id == other.id && title == other.title && body == other.body && time == other.time &&
               actionLabel == other.actionLabel;
    }
};

// The system notifications page's rows.
class SystemNotificationListModel : public QAbstractListModel {
public:
    // What a row holds besides its title (Qt::DisplayRole).
    enum Role { TimeRole = Qt::UserRole + 1, ActionLabelRole, UnreadRole, ToneRole, GlyphRole };

    using QAbstractListModel::QAbstractListModel;

    const SystemNotificationTile &tileAt(int row) const { return m_tiles.at(row); }

    // Same rows with the same texts change in place (read marks, colours),
    // so the list keeps its scroll; anything else starts the rows anew.
    // Returns true when the rows were replaced.
    bool setTiles(QList<SystemNotificationTile> tiles);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<SystemNotificationTile> m_tiles;
};
