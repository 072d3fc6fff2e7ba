#pragma once

#include <QLayout>
#include <QList>

// Lays its items out in lines, wrapping onto as many lines as the width
// needs; each item is centred on its line.
class AppFlowLayout : public QLayout {
public:
    explicit AppFlowLayout(QWidget *parent = nullptr, int horizontalSpacing = 8, int verticalSpacing = 8);
    ~AppFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    // The gap between items on a line (the gap between lines stays).
    void setSpacing(int spacing) override;
    int spacing() const override { return m_hSpace; }
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int doLayout(const QRect &rect, bool apply) const;
    QList<QLayoutItem *> m_items;
    int m_hSpace;
    int m_vSpace;
};
