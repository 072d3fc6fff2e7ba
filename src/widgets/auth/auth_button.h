#pragma once

#include <QIcon>
#include <QPushButton>

class AppProgressRing;

// A push button of the sign-in screens that can show a turning progress ring
// in place of its icon while it is busy. The ring is a child drawn over a
// blank icon of the same size, so turning it repaints only the ring.
class AuthButton : public QPushButton {
    Q_OBJECT
public:
    explicit AuthButton(QWidget *parent = nullptr);

    // `icon` is shown while idle; `ringColor` is the ring's colour.
    void setIdleIcon(const QIcon &icon) {
        m_idleIcon = icon;
        applyIcon();
    }
    void setRingColor(const QColor &color);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // Text and accessible name together.
    void setLabel(const QString &text);
    // Where the style draws the icon (the ring's place while busy).
    QRect iconRect() const;
    const AppProgressRing *ring() const { return m_ring; }

protected:
    // Its words beside its icon also right to left.
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyIcon();
    void placeRing();

    QIcon m_idleIcon;
    QIcon m_blankIcon;
    AppProgressRing *m_ring = nullptr;
    bool m_busy = false;
};

// An icon of one bold letter in a colour ("G" for Google).
QIcon letterIcon(QChar letter, const QColor &color);
