#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

// Starting a player where the platform has no video playback.
class VideoPlaybackUnavailable : public std::runtime_error {
public:
    explicit VideoPlaybackUnavailable(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// A video player bound to one local file. The caller initialises, plays and
// disposes it. This platform has no playback facility: initialising fails.
class OstrelVideoController : public QObject {
    Q_OBJECT
public:
    explicit OstrelVideoController(QString filePath, QObject *parent = nullptr);

    const QString &filePath() const { return m_filePath; }
    bool isPlaying() const { return m_playing; }

    // Throws VideoPlaybackUnavailable on this platform.
    virtual QCoro::Task<> initialize();
    // No effect before a successful initialisation.
    virtual void play();
    virtual void pause();
    virtual void dispose();

protected:
    bool m_initialized = false;
    bool m_playing = false;

private:
    QString m_filePath;
};

// A player for the cached file, or nothing when there is no path.
std::unique_ptr<OstrelVideoController> createOstrelVideoController(const std::optional<QString> &filePath);
