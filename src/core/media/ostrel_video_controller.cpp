/*
 * Keeps the playing state of one file; play() needs m_initialized, which nothing in this class
 * sets.
 */
#include "core/media/ostrel_video_controller.h"

OstrelVideoController::OstrelVideoController(QString filePath, QObject *parent)
    : QObject(parent), m_filePath(std::move(filePath)) {}

QCoro::Task<> OstrelVideoController::initialize() {
    // The co_return below makes this a coroutine, so the exception is held in the task and
    // surfaces where it is awaited.
    throw VideoPlaybackUnavailable(QStringLiteral("no video playback facility on this platform"));
    co_return;
}

void OstrelVideoController::play() {
    if (m_initialized)
        m_playing = true;
}

void OstrelVideoController::pause() {
    m_playing = false;
}

void OstrelVideoController::dispose() {
    m_playing = false;
    m_initialized = false;
}

std::unique_ptr<OstrelVideoController> createOstrelVideoController(const std::optional<QString> &filePath) {
    if (!filePath || filePath->isEmpty())
        return nullptr;
    return std::make_unique<OstrelVideoController>(*filePath);
}
