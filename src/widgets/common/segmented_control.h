#pragma once

#include "core/theme/app_icons.h"

#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QToolButton;

// A single-choice segmented control: outlined segments side by side, the
// chosen one filled. Choosing a segment that is already chosen does nothing.
// Narrower than its labels and icons need, the segments drop their icons;
// narrower than the bare labels, they show only their icons.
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
    // An invisible view over the segment's words (icon and padding left
    // out), for what points at the label itself; it follows the segment.
    QWidget *segmentLabel(int index);
    // Only the chosen segment shows its icon (a check mark, say).
    void setMarkChosenOnly(bool on);
    int count() const;

    // The width with every label shown.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void segmentChosen(int index);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();
    // The width the segments need drawn in `shape`.
    QSize widthFor(Qt::ToolButtonStyle shape) const;
    void fitLabels();
    void placeLabels();
    Density m_density;
    // The padding of each side of a segment when the words barely fit.
    static constexpr int kTightPadding = 4;
    bool m_markChosenOnly = false;
    QHBoxLayout *m_row;
    QButtonGroup *m_group;
    QList<QToolButton *> m_segments;
    QList<AppIconGlyph> m_icons;
    QList<QWidget *> m_labels; // by segment, made on demand
};
