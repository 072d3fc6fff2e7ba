#pragma once

#include "core/theme/app_icons.h"

#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QToolButton;

// A single-choice segmented control: outlined segments side by side, the
// chosen one filled. Choosing a segment that is already chosen does nothing.
class AppSegmentedControl : public QWidget {
    Q_OBJECT
public:
    enum class Density { regular, compact };
    explicit AppSegmentedControl(Density density = Density::regular, QWidget *parent = nullptr);

    // Returns the segment's position.
    int addSegment(AppIconGlyph icon, const QString &label, const QString &objectName, int iconSize = 18);
    void setSegmentLabel(int index, const QString &label);
    void setCurrentIndex(int index);
    int currentIndex() const;
    QToolButton *segment(int index) const;
    int count() const;

Q_SIGNALS:
    void segmentChosen(int index);

private:
    void restyle();
    Density m_density;
    bool m_styled = false;
    QHBoxLayout *m_row;
    QButtonGroup *m_group;
    QList<QToolButton *> m_segments;
    QList<AppIconGlyph> m_icons;
};
