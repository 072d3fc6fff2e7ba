#pragma once

#include "models/notify_bot_recipient.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

// The recipients of the section as the rows of its list, each with the text
// of its link state.
class RecipientListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    struct Row {
        NotifyBotRecipient recipient;
        QString chipLabel;
    };

    // Replaces every row; `editing` shows the delete buttons.
    void setRows(QList<Row> rows, bool editing);
    const Row &rowAt(int row) const { return m_rows.at(row); }
    bool editing() const { return m_editing; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<Row> m_rows;
    bool m_editing = false;
};
