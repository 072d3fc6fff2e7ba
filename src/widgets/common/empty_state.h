#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;
class QScrollArea;

// The empty-state block: icon, title, message and an optional action that
// shows only when both its label and its handler are given.
class AppEmptyState : public QWidget {
    Q_OBJECT
public:
    AppEmptyState(const QIcon &icon, const QString &title, const QString &message,
                  const QString &actionLabel = {}, std::function<void()> onAction = {},
                  QWidget *parent = nullptr);

    QPushButton *actionButton() const { return m_action; }
    // The content's own size: a scroll area does not tell its layout when
    // what it holds grows (the texts arrive when first shown).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Laid out in a view that scrolls, the block takes the whole height of
    // its texts instead of scrolling them in a second, smaller view.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr int kMaxWidth = 320;
    static constexpr int kIconSize = 42;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPushButton *m_action = nullptr;
    QWidget *m_room = nullptr;
    QScrollArea *m_scroll = nullptr;
    bool m_textsShown = false;
};
