#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

// The empty-state block: icon, title, message and an optional action that
// shows only when both its label and its handler are given.
class AppEmptyState : public QWidget {
    Q_OBJECT
public:
    AppEmptyState(const QIcon &icon, const QString &title, const QString &message,
                  const QString &actionLabel = {}, std::function<void()> onAction = {},
                  QWidget *parent = nullptr);

    QPushButton *actionButton() const { return m_action; }

    static constexpr int kMaxWidth = 320;
    static constexpr int kIconSize = 42;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *m_action = nullptr;
    bool m_textsShown = false;
};
