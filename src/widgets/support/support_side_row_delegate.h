#pragma once

#include <QStyledItemDelegate>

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
