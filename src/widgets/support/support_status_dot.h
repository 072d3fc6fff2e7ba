#pragma once

#include <QWidget>

// The round status dot of the support page's headers: green when the
// selected bot is ready, grey otherwise, with a soft glow when asked for.
class SupportStatusDot : public QWidget {
    Q_OBJECT
public:
    SupportStatusDot(int size, bool glow, QWidget *parent = nullptr);
    void setReady(bool ready);
    bool ready() const { return m_ready; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
    bool m_glow;
    bool m_ready = false;
};
