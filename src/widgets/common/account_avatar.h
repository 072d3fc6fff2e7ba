#pragma once

#include <QByteArray>
#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// A round avatar: the user's picture when it has loaded, else the initial of
// the name. The picture is asked for when the avatar is first shown and again
// whenever the address changes.
class AccountAvatar : public QWidget {
    Q_OBJECT
public:
    // The bytes of the picture at an address (as given), or none.
    using Resolver = std::function<QCoro::Task<std::optional<QByteArray>>(QString photoUrl)>;

    AccountAvatar(double radius, QColor backgroundColor, Resolver resolver, QWidget *parent = nullptr);

    void setPerson(std::optional<QString> photoUrl, std::optional<QString> displayName);

    bool showsPicture() const { return !m_picture.isNull(); }
    QString initialText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void resolve();
    QCoro::Task<> load(quint64 serial, QString photoUrl);
    void setBytes(const std::optional<QByteArray> &bytes);

    double m_radius;
    QColor m_background;
    Resolver m_resolver;
    std::optional<QString> m_photoUrl;
    std::optional<QString> m_displayName;
    QPixmap m_picture;
    bool m_shownOnce = false;
    // Only the newest request's answer applies.
    quint64 m_serial = 0;
};
