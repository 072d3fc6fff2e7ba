#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

class GlassPanelShadow;
class QPainter;

// The standard card surface: translucent white, thin border, soft shadow.
class GlassPanel : public QWidget {
    Q_OBJECT
public:
    explicit GlassPanel(QWidget *child = nullptr, QMargins padding = QMargins(20, 20, 20, 20),
                        QWidget *parent = nullptr);
    ~GlassPanel() override;
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }
    QMargins padding() const;

    static constexpr int kRadius = 18;
    // The panel's body (fill and outline) at `size`, painted directly; the
    // widget paints the same from a cached tile.
    static void paintBody(QPainter &p, const QSize &size);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    QWidget *m_child = nullptr;
    QPointer<GlassPanelShadow> m_shadow;
    bool m_following = false;
};
