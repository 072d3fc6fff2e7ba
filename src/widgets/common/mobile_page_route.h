#pragma once

#include "widgets/common/app_navigator.h"

#include <QVariantAnimation>

#include <QCoro/QCoroTask>

#include <optional>

// A full-window page route: the page slides in from the right edge and can
// be dragged back from the left edge.
class MobilePageRoute : public AppRouteEntry {
    Q_OBJECT
public:
    MobilePageRoute(AppNavigator *navigator, QWidget *page);
    QWidget *page() const { return m_page; }
    void relayout() override;

    static constexpr int kEdgeWidth = 20;
    static constexpr int kTransitionMs = 300;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void slideTo(int x, bool closeWhenDone);
    QPointer<QWidget> m_page;
    QWidget *m_edge;
    QVariantAnimation m_slide;
    int m_offset = 0;
    bool m_dragging = false;
    int m_dragStart = 0;
};

// Pushes `page` on the navigator of `context` (the root navigator without
// one) and completes with the value the page pops with.
QCoro::Task<QVariant> pushMobilePageRouteValue(QWidget *page, const QWidget *context = nullptr);

template <typename T>
QCoro::Task<std::optional<T>> mobilePageRoute(QWidget *page, const QWidget *context = nullptr) {
    const QVariant value = co_await pushMobilePageRouteValue(page, context);
    if (!value.isValid() || !value.canConvert<T>())
        co_return std::nullopt;
    co_return value.value<T>();
}
