#pragma once

#include <QPoint>
#include <QWidget>

// Wraps the application: a click anywhere but on text input or selectable
// text takes the focus away from whatever holds it. It never takes the
// click itself.
class DismissKeyboard : public QWidget {
    Q_OBJECT
public:
    explicit DismissKeyboard(QWidget *child = nullptr, QWidget *parent = nullptr);
    ~DismissKeyboard() override;
    void setChild(QWidget *child);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _handlePointerDown(QWidget *target, QPoint at);
};

// Removes the focus from whatever holds it; a route's layer keeps it.
void dismissAppKeyboard();
// Whether a click on `widget` belongs to text input or selectable text (the
// field itself, its viewport, or its context menu).
bool _pointerHitsEditableInteraction(const QWidget *widget);
