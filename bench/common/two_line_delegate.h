#pragma once
// Header only and Qt only, so that the floors can use it too: a delegate
// that paints a row as a feed card's two text lines (a bold title over the
// preview, each elided to the width), the least a feed row has to draw. Its
// rows are of one height, so a list using it can take uniform item sizes.
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyledItemDelegate>

namespace bench {

class TwoLineDelegate : public QStyledItemDelegate {
public:
    explicit TwoLineDelegate(const QFont &font, QObject *parent = nullptr)
        : QStyledItemDelegate(parent), m_body(font), m_title(font) {
        m_title.setBold(true);
        m_height = QFontMetrics(m_title).height() + QFontMetrics(m_body).height() + 3 * kPadding;
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override {
        return {200, m_height};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        const QString text = index.data(Qt::DisplayRole).toString();
        const qsizetype split = text.indexOf(QLatin1Char('\n'));
        const QString title = split < 0 ? text : text.left(split);
        const QString preview = split < 0 ? QString() : text.mid(split + 1);
        const QRect area = option.rect.adjusted(kPadding, kPadding, -kPadding, -kPadding);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Text));
        const QFontMetrics titleMetrics(m_title);
        painter->setFont(m_title);
        painter->drawText(area.topLeft() + QPoint(0, titleMetrics.ascent()),
                          titleMetrics.elidedText(title, Qt::ElideRight, area.width()));
        const QFontMetrics bodyMetrics(m_body);
        painter->setFont(m_body);
        painter->drawText(area.topLeft() + QPoint(0, titleMetrics.height() + kPadding + bodyMetrics.ascent()),
                          bodyMetrics.elidedText(preview, Qt::ElideRight, area.width()));
        painter->restore();
    }

private:
    static constexpr int kPadding = 6;
    QFont m_body;
    QFont m_title;
    int m_height = 0;
};

} // namespace bench
