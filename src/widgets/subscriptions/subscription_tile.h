#pragma once

#include "models/subscription_record.h"

#include <QWidget>

class AppSwitch;
class ElidedText;
class QLabel;
class QMenu;
class QToolButton;

// One subscription in the rail: status badge, keywords, source, the on/off
// switch and a menu with edit and delete. The switch shows the stored
// value; a flip only asks (toggleRequested) until the record comes back.
class SubscriptionTile : public QWidget {
    Q_OBJECT
public:
    SubscriptionTile(SubscriptionRecord subscription, bool selected, QWidget *parent = nullptr);

    void setSubscription(SubscriptionRecord subscription, bool selected);
    const SubscriptionRecord &subscription() const { return m_subscription; }
    bool isSelected() const { return m_selected; }

    // The keywords joined by " · ", else the single keyword, else "未命名订阅".
    static QString titleText(const QWidget *context, const SubscriptionRecord &subscription);
    // Where the subscription watches; "全部来源" only when it watches everywhere.
    static QString sourceText(const QWidget *context, const SubscriptionRecord &subscription);

    static constexpr int kRadius = 16;
    static constexpr int kBadgeSize = 36;
    static constexpr qreal kSwitchScale = 0.82;

Q_SIGNALS:
    void tapped();
    void toggleRequested(bool enabled);
    void editRequested();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void refresh();

    SubscriptionRecord m_subscription;
    bool m_selected = false;
    bool m_pressed = false;
    bool m_hovered = false;
    QLabel *m_badge;
    ElidedText *m_title;
    QLabel *m_tagIcon;
    ElidedText *m_source;
    AppSwitch *m_switch;
    QToolButton *m_menuButton;
    QMenu *m_menu;
};
