#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>

// An on/off switch: a painted track with a sliding thumb. By default a click
// flips it; with auto-toggle off it only asks (toggleRequested) and shows
// whatever its owner sets, for values that change only once a service agrees.
class AppSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit AppSwitch(QWidget *parent = nullptr);

    // Drawn at `scale` of the full size (52 × 32).
    void setScale(qreal scale);
    qreal scale() const { return m_scale; }
    void setAutoToggle(bool autoToggle) { m_autoToggle = autoToggle; }
    bool autoToggle() const { return m_autoToggle; }
    // Sets the shown value without the slide.
    void setCheckedImmediately(bool checked);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kTrackWidth = 52;
    static constexpr int kTrackHeight = 32;
    static constexpr int kSlideMs = 160;

Q_SIGNALS:
    // The user asked for `checked` (click, Space, or an assistive tool).
    void toggleRequested(bool checked);

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void onToggled(bool checked);

    qreal m_scale = 1.0;
    bool m_autoToggle = true;
    bool m_hovered = false;
    qreal m_position = 0.0; // 0 off, 1 on
    QVariantAnimation m_slide;
};
