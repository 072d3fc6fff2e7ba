#pragma once

#include <QAbstractButton>

#include <QCoro/QCoroTask>

class AppProgressRing;
class QLabel;

// The settings row that shows the size of the local download caches and
// empties them after a confirmation. It measures once when made and again
// after every clearing.
class CacheSettingsTile : public QAbstractButton {
    Q_OBJECT
public:
    explicit CacheSettingsTile(QWidget *parent = nullptr);

    bool measuring() const { return m_measuring; }
    bool clearing() const { return m_clearing; }
    qint64 size() const { return m_size; }
    QString subtitle() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // After each measurement, for the tests and the screen reader.
    void measured(qint64 bytes);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _refreshSize();
    QCoro::Task<> _onTap();
    void refresh();

    bool m_measuring = true;
    bool m_clearing = false;
    qint64 m_size = 0;
    QLabel *m_title;
    QLabel *m_subtitle;
    AppProgressRing *m_ring;
    QWidget *m_chevron;
};
