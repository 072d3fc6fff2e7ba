#pragma once

#include <QObject>

#include <chrono>

// Lets the one who started an upload end it early; the upload then fails
// with "上传已取消。".
class UploadCancellation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isCancelled() const { return m_cancelled; }
    void cancel() {
        if (m_cancelled)
            return;
        m_cancelled = true;
        Q_EMIT cancelled();
    }

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

// How long an upload may go without moving a byte before it is given up, and
// how the caller can end it. A zero stall limit waits for ever.
struct ChannelUploadControl {
    std::chrono::milliseconds stallLimit{0};
    UploadCancellation *cancellation = nullptr;
};
