#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>

class HttpClient;

// The chat's pictures by their resolved address, fetched once through the
// shared media cache by a plain GET. Views ask, and repaint on imageChanged.
class SupportMediaImages : public QObject {
    Q_OBJECT
public:
    enum class State { none, loading, ready, failed };

    // `client` makes the plain requests; none (tests, benchmarks) loads nothing.
    explicit SupportMediaImages(HttpClient *client, QObject *parent = nullptr);

    // Starts the load on first request.
    State state(const QString &url);
    // The state without starting a load.
    State peekState(const QString &url) const {
        return url.isEmpty() ? State::failed : m_entries.value(url).state;
    }
    // The natural pixel size of a ready picture, else an empty size.
    QSize naturalSize(const QString &url) const;
    // The ready picture scaled to fit `size` (device pixels), kept for reuse.
    QPixmap scaled(const QString &url, const QSize &size);
    QImage image(const QString &url) const;

    // A picture known without a fetch (tests and benchmarks).
    void insert(const QString &url, const QImage &image);

Q_SIGNALS:
    void imageChanged(const QString &url);

private:
    struct Entry {
        State state = State::none;
        QImage image;
        QPixmap scaled;
    };
    void load(const QString &url);

    HttpClient *m_client;
    QHash<QString, Entry> m_entries;
};
