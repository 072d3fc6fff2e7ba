#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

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

// The badge text of the narrow conversation row: "99+" from 100 on.
QString supportMobileBadgeText(qint64 count);

class SupportSideRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Form { desktop, mobile };
    static constexpr int kDesktopRowHeight = 64;
    static constexpr int kMobileRowHeight = 72;

    explicit SupportSideRowDelegate(Form form, QObject *parent = nullptr)
        : QStyledItemDelegate(parent), m_form(form) {}
    Form form() const { return m_form; }
    void setForm(Form form) { m_form = form; }
    // The avatar's circle and the manage button within a row rectangle, at
    // the row's start and end in `direction`.
    QRectF avatarRect(const QRect &row, Qt::LayoutDirection direction) const;
    QRectF manageRect(const QRect &row, Qt::LayoutDirection direction) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    Form m_form;
};

// A list of side rows; a tap on a row or on its customer avatar is reported.
// The rows follow the view's layout direction, mirrored in right to left.
class SupportSideListView : public QListView {
    Q_OBJECT
public:
    SupportSideListView(SupportSideRowDelegate::Form form, const QString &objectName,
                        QWidget *parent = nullptr);
    SupportSideListModel *rowModel() const { return m_model; }
    SupportSideRowDelegate *rowDelegate() const { return m_delegate; }
    // The rows in the other form, the same rows staying at the top.
    void setForm(SupportSideRowDelegate::Form form);
    // The centre of a row's avatar, in viewport coordinates (tests tap it).
    QPoint avatarCentre(int row) const;

Q_SIGNALS:
    void rowActivated(qint64 id);
    void avatarActivated(qint64 id);
    void manageActivated(qint64 id);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    SupportSideListModel *m_model;
    SupportSideRowDelegate *m_delegate;
};
