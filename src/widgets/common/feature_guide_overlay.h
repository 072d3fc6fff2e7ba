#pragma once

#include "core/theme/app_icons.h"

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

// One step of the first-run guide.
struct AppFeatureGuideStep {
    QString title;
    QString description;
    AppIconGlyph icon;
    QColor color;
    QString targetKey;
};

// The first-run guide laid over its parent's whole area: everything is dimmed
// except the step's target, which stays uncovered and usable, outlined in the
// step's colour, with a bubble (texts, progress, Back / Next / Done, close)
// and an arrow from the bubble to the target. It keeps the parent's size.
class AppFeatureGuideOverlay : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<void()>;
    // The view a target key names; nullptr when the screen has no such view.
    using TargetResolver = std::function<QWidget *(const QString &targetKey)>;

    AppFeatureGuideOverlay(AppFeatureGuideStep step, int stepNumber, int stepCount, bool isLastStep,
                           Action onBack, Action onNext, Action onClose, TargetResolver resolveTarget,
                           QWidget *parent = nullptr);
    ~AppFeatureGuideOverlay() override;

    // Shows another step (an empty onBack: no Back button). The target is
    // measured again only when the target key differs.
    void setStep(AppFeatureGuideStep step, int stepNumber, int stepCount, bool isLastStep, Action onBack,
                 Action onNext, Action onClose);

    static constexpr int kHighlightMargin = 8;
    static constexpr int kBubbleWidth = 308;
    static constexpr int kFrameMs = 16;

    // The dimmed rectangles around a highlight in a window of `size`: above,
    // below, left, right; an omitted one is a null QRect.
    static std::array<QRect, 4> dimRects(const QRect &highlight, const QSize &size);

    struct Placement {
        QPoint bubbleTopLeft;
        QPointF arrowStart;
        QPointF arrowEnd;
        bool operator==(const Placement &) const = default;
    };
    // Where the bubble and the arrow go for a highlight; `bubbleHeight` is
    // the bubble's content height.
    static Placement placeBubble(const QRect &highlight, const QSize &size, int bubbleHeight);

    // State, for tests.
    const std::optional<QRect> &targetRect() const { return m_targetRect; }
    std::optional<QRect> highlightRect() const;
    const AppFeatureGuideStep &step() const { return m_step; }
    QWidget *bubble() const;
    std::optional<Placement> placement() const { return m_placement; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void _readTargetAfterLayout();
    void measureTarget();
    void watchTarget(QWidget *target);
    void relayout();
    void retranslate();
    void followParent();
    void placePainter();
    // Painter and bubble follow the overlay; `rereadTarget` also reads the
    // target again once its layout settles.
    void followGeometry(bool rereadTarget);
    void runAction(const Action &action);

    AppFeatureGuideStep m_step;
    int m_stepNumber = 1;
    int m_stepCount = 1;
    bool m_isLastStep = false;
    Action m_onBack;
    Action m_onNext;
    Action m_onClose;
    TargetResolver m_resolveTarget;

    std::optional<QRect> m_targetRect;
    std::optional<Placement> m_placement;
    // Until the first rectangle of a step: retry every frame. Later passes
    // (the target or the window moved) try once.
    bool m_firstMeasure = true;
    QTimer *m_measureTimer = nullptr;
    QList<QPointer<QWidget>> m_watched;
    QPointer<QWidget> m_watchedParent;

    QWidget *m_fullDim = nullptr;
    std::array<QWidget *, 4> m_dims{};
    QWidget *m_bubble = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
    QLabel *m_progress = nullptr;
    QToolButton *m_closeButton = nullptr;
    QPushButton *m_backButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    // The outline and arrow: a sibling above the overlay that lets the
    // pointer through, so it can draw over the uncovered target.
    QPointer<QWidget> m_painter;
};
