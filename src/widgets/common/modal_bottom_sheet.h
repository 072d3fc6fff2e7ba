#pragma once

#include <QRect>
#include <QScrollArea>
#include <QSize>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <optional>

// The scrolling holder of a modal bottom sheet's content: the content takes
// the sheet's width and scrolls when it is taller than the room.
class ModalBottomSheet : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;
    static constexpr int kRadius = 20;

    explicit ModalBottomSheet(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return widget(); }
    // The height the content asks for at `width`.
    int wantedHeight(int width) const;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Where a bottom sheet goes in a window of `window` size: on the bottom edge,
// centred, at most `maxWidth` wide and at most the window's height.
QRect modalBottomSheetGeometry(const QSize &window, int maxWidth, int wantedHeight);

// Opens `view` as a modal bottom sheet on the root navigator over a dimmed
// barrier; a barrier click or Escape dismisses it. Completes with the value
// the view closes it with (popAppRoute), invalid when dismissed.
QCoro::Task<QVariant> showModalBottomSheetValue(QWidget *view, const QWidget *context,
                                                int maxWidth = ModalBottomSheet::kMaxWidth);

template <typename T>
QCoro::Task<std::optional<T>> showModalBottomSheet(QWidget *view, const QWidget *context,
                                                   int maxWidth = ModalBottomSheet::kMaxWidth) {
    const QVariant value = co_await showModalBottomSheetValue(view, context, maxWidth);
    if (!value.isValid() || !value.canConvert<T>())
        co_return std::nullopt;
    co_return value.value<T>();
}
