#pragma once

#include "widgets/common/app_navigator.h"

#include <QRect>
#include <QSize>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// Where the modal frame goes in a window of `window` size. `preferred` gives
// the view's height for a width (its own size when it does not expand).
struct ResponsiveModalLayout {
    int maxWidth = 0;
    bool expand = false;
    double maxHeightFraction = 0.9;
};
QRect responsiveModalGeometry(const QSize &window, const ResponsiveModalLayout &layout, const QSize &viewHint,
                              const std::function<int(int)> &heightForWidth = {});

// Which corners of the modal's frame are rounded.
enum class AppModalShape { card, bottomSheet };

// The modal layer: dimmed barrier over the window and a rounded, clipped card.
class AppModalEntry : public AppRouteEntry {
    Q_OBJECT
public:
    using Geometry = std::function<QRect(const QSize &window, QWidget *view)>;
    AppModalEntry(AppNavigator *navigator, QWidget *view, bool barrierDismissible, Geometry geometry,
                  int radius = 20, AppModalShape shape = AppModalShape::card);

    QWidget *frame() const { return m_frame; }
    QWidget *view() const { return m_view; }
    void relayout() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_frame;
    QPointer<QWidget> m_view;
    bool m_barrierDismissible;
    Geometry m_geometry;
};

// Opens `view` as a modal on the root navigator (the navigator of `context`
// when it has one) and completes with the value the view closes it with
// (popAppRoute), invalid when dismissed.
QCoro::Task<QVariant> showResponsiveModalValue(QWidget *view, const QWidget *context, int maxWidth,
                                               bool expand = false,
                                               std::optional<double> maxHeightFraction = std::nullopt);

template <typename T>
QCoro::Task<std::optional<T>> showResponsiveModal(QWidget *view, const QWidget *context, int maxWidth,
                                                  bool expand = false,
                                                  std::optional<double> maxHeightFraction = std::nullopt) {
    const QVariant value =
        co_await showResponsiveModalValue(view, context, maxWidth, expand, maxHeightFraction);
    if (!value.isValid() || !value.canConvert<T>())
        co_return std::nullopt;
    co_return value.value<T>();
}

// The navigator that `context` is shown in, else the root navigator.
AppNavigator *navigatorOf(const QWidget *context);
// Where a window-wide modal layer goes: the root navigator, else the one
// `context` is shown in (none outside a navigator).
AppNavigator *modalNavigatorFor(const QWidget *context);
