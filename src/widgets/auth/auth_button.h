#pragma once

#include <QIcon>
#include <QPushButton>
#include <QTimer>

// A push button of the sign-in screens that can show a turning progress ring
// in place of its icon while it is busy.
class AuthButton : public QPushButton {
    Q_OBJECT
public:
    explicit AuthButton(QWidget *parent = nullptr);

    // `icon` is shown while idle; `ringColor` is the ring's colour.
    void setIdleIcon(const QIcon &icon) {
        m_idleIcon = icon;
        applyIcon();
    }
    void setRingColor(const QColor &color) { m_ringColor = color; }
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // Text and accessible name together.
    void setLabel(const QString &text);

private:
    void applyIcon();

    QIcon m_idleIcon;
    QColor m_ringColor = Qt::white;
    bool m_busy = false;
    int m_angle = 0;
    QTimer m_spin;
};

// An icon of one bold letter in a colour ("G" for Google).
QIcon letterIcon(QChar letter, const QColor &color);
