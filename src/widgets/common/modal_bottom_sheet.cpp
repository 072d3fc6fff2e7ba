/*
 * Shows a widget as a sheet on the bottom edge of the window. The view is wrapped in a scroll
 * area, and the modal entry gets a function that measures the content with wantedHeight() and
 * places the sheet with modalBottomSheetGeometry(). Layout requests of the content are posted on
 * to the sheet, so a change in the content can lead to a new measurement.
 */
#include "widgets/common/modal_bottom_sheet.h"

#include "widgets/common/app_surface.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>

ModalBottomSheet::ModalBottomSheet(QWidget *content, QWidget *parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("appModalBottomSheet"));
    setAccessibleName(QStringLiteral("bottom sheet"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    content->installEventFilter(this);
}

int ModalBottomSheet::wantedHeight(int width) const {
    const QWidget *inner = widget();
    if (!inner)
        return 0;
    const int forWidth = inner->hasHeightForWidth() ? inner->heightForWidth(width) : -1;
    // A height for width of 0 or less counts as no answer and gives way to the size hint; the
    // minimum heights are a floor in either case.
    return std::max({forWidth > 0 ? forWidth : inner->sizeHint().height(), inner->minimumSizeHint().height(),
                     inner->minimumHeight()});
}

QSize ModalBottomSheet::sizeHint() const {
    const QWidget *inner = widget();
    return inner ? inner->sizeHint() : QScrollArea::sizeHint();
}

bool ModalBottomSheet::eventFilter(QObject *watched, QEvent *event) {
    // The modal layer sizes the sheet from its own layout requests.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    return QScrollArea::eventFilter(watched, event);
}

QRect modalBottomSheetGeometry(const QSize &window, int maxWidth, int wantedHeight) {
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires. A 1000
    // by 700 window with maxWidth 640 and wantedHeight 900 gives x 180, y 0, 640 by 700.
    const int width = std::clamp(maxWidth, 0, std::max(0, window.width()));
    const int height = std::clamp(wantedHeight, 0, std::max(0, window.height()));
    return {(window.width() - width) / 2, window.height() - height, width, height};
}

QCoro::Task<QVariant> showModalBottomSheetValue(QWidget *view, const QWidget *context, int maxWidth) {
    AppNavigator *navigator = modalNavigatorFor(context);
    if (!navigator) {
        delete view;
        co_return QVariant();
    }
    auto *sheet = new ModalBottomSheet(view);
    auto geometry = [maxWidth](const QSize &window, QWidget *v) {
        const auto *holder = static_cast<ModalBottomSheet *>(v);
        // Measured at the width the sheet will really get, since wrapped content grows taller in a
        // narrow window.
        const int width = std::min(maxWidth, window.width());
        return modalBottomSheetGeometry(window, maxWidth, holder->wantedHeight(width));
    };
    auto *entry = new AppModalEntry(navigator, sheet, true, geometry, ModalBottomSheet::kRadius,
                                    AppModalShape::bottomSheet);
    navigator->insertEntry(entry);
    co_return co_await awaitRouteCompletion(entry->completion());
}
