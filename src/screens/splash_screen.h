#pragma once

#include <QWidget>

// Stands in for the home screen while the controller starts.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    class QLabel *m_status = nullptr;
};
