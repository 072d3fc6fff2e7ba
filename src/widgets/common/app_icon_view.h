#pragma once

#include "core/theme/app_icons.h"

#include <QColor>
#include <QWidget>

// A glyph shown as a fixed-size square, painted on demand in the widget's
// layout direction, so a directional glyph (a row's chevron) turns when a
// language change turns the page round. A label's pixmap, made once, would
// keep pointing the old way.
class AppIconView : public QWidget {
    Q_OBJECT
public:
    AppIconView(AppIconGlyph glyph, int size, const QColor &color, QWidget *parent = nullptr);

    AppIconGlyph glyph() const { return m_glyph; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppIconGlyph m_glyph;
    QColor m_color;
};
