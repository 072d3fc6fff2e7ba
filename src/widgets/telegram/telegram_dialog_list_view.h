#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QString>
#include <QStyledItemDelegate>

// One chat as the chat list shows it; the texts are already looked up.
struct TelegramDialogRow {
    qint64 chatId = 0;
    QString title;
    QString subtitle;
    bool selected = false;
    // The bot chooser under the switch, with the text of its chosen entry.
    bool chooserShown = false;
    QString chooserText;

    bool operator==(const TelegramDialogRow &) const = default;
};

class TelegramDialogListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ChatIdRole = Qt::UserRole + 1,
        SubtitleRole,
        SelectedRole,
        ChooserShownRole,
        ChooserTextRole
    };

    using QAbstractListModel::QAbstractListModel;

    // Same chats in the same order: only the changed rows are repainted.
    void setRows(QList<TelegramDialogRow> rows);
    const QList<TelegramDialogRow> &rows() const { return m_rows; }
    int rowOf(qint64 chatId) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<TelegramDialogRow> m_rows;
};

// Paints a chat row: title and kind on the left, a switch at the right and,
// for a chosen chat, the bot chooser field below.
class TelegramDialogDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setChooserLabel(const QString &label) { m_chooserLabel = label; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // At the row's end: its right, or its left right to left.
    static QRect switchRect(const QRect &row, Qt::LayoutDirection direction = Qt::LeftToRight);
    // Empty when the row shows no chooser.
    static QRect chooserRect(const QRect &row, bool shown);

private:
    QString m_chooserLabel;
};

// The account's chats in a white rounded box, as tall as its rows (the
// panel around it scrolls). A click on a row asks to flip its switch; a
// click on its chooser field asks for the chooser.
class TelegramDialogListView : public QListView {
    Q_OBJECT
public:
    explicit TelegramDialogListView(TelegramDialogListModel *model, QWidget *parent = nullptr);

    TelegramDialogDelegate *delegate() const { return m_delegate; }
    // The chooser field of the chat, in the view's coordinates.
    QRect chooserRectOf(qint64 chatId) const;
    QRect switchRectOf(qint64 chatId) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void toggleRequested(qint64 chatId, bool on);
    // `anchor` is the field in global coordinates, for the pop-up.
    void routeChooserRequested(qint64 chatId, QRect anchor);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void askToggle(const QModelIndex &index);
    void askChooser(const QModelIndex &index);

    TelegramDialogListModel *m_model;
    TelegramDialogDelegate *m_delegate;
};
