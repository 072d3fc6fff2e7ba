#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

// One row of the bots or conversations pane.
struct SupportSideRow {
    qint64 id = 0;
    bool selected = false;
    QString initial;
    QString title;
    QString subtitle;
    qint64 badge = 0;
    // Conversations: the customer's avatar opens the profile; the narrow row
    // shows the time and the red unread pill.
    bool customer = false;
    QString time;
    // The bot list sheet's rows end with a manage button.
    bool manage = false;
};

class SupportSideListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Rows of the same ids in the same order change in place.
    void setRows(const QList<SupportSideRow> &rows);
    const QList<SupportSideRow> &rows() const { return m_rows; }
    const SupportSideRow &row(int index) const { return m_rows.at(index); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<SupportSideRow> m_rows;
};
