#pragma once

#include "core/theme/app_icons.h"

#include <QAbstractButton>

// A full-width tappable row: icon, title over subtitle (each one line, cut
// with an ellipsis) and a chevron at the end.
class DesktopShortcutTile : public QAbstractButton {
    Q_OBJECT
public:
    DesktopShortcutTile(AppIconGlyph icon, QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &subtitle);
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    AppIconGlyph m_icon;
    QString m_title;
    QString m_subtitle;
    bool m_hovered = false;
};
