#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AuthButton;
class OstrelController;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// A file as the picker reports it.
struct FeedbackPickedFile {
    QString path;
    QString name;
};

// One picked attachment: the file, its kind ("image" or "video"), the MIME
// type sent for it and its size when it was added.
struct FeedbackAttachmentDraft {
    FeedbackPickedFile file;
    QString kind;
    QString mimeType;
    qint64 size = 0;
    // The file name trimmed, or "附件" when that is blank.
    QString name() const;
};

// A written report or suggestion with up to six pictures or videos, sent to
// the service as Base64 JSON. Closes itself after a successful submission.
class FeedbackPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The system pickers; the platform's file dialog when empty.
        std::function<QCoro::Task<QList<FeedbackPickedFile>>()> pickImages;
        std::function<QCoro::Task<std::optional<FeedbackPickedFile>>()> pickVideo;
    };

    static constexpr int kMaxWidth = 760;
    static constexpr int kMaxAttachments = 6;
    static constexpr qint64 kMaxFileBytes = 10 * 1024 * 1024;
    static constexpr qint64 kMaxTotalBytes = 30 * 1024 * 1024;

    explicit FeedbackPage(OstrelController &controller, Options options = {}, QWidget *parent = nullptr);
    ~FeedbackPage() override;

    // "1 KB" below a MiB (rounded up), "1.5 MB" from there on.
    static QString _formatSize(qint64 bytes);

    const QList<FeedbackAttachmentDraft> &attachments() const { return m_attachments; }
    bool submitting() const { return m_submitting; }

protected:
    void changeEvent(QEvent *event) override;

private:
    // False, with the toast, when no further attachment fits.
    bool hasAttachmentRoom();
    QCoro::Task<> _pickImages();
    QCoro::Task<> _pickVideo();
    void _appendFiles(const QList<FeedbackPickedFile> &files, const QString &kind);
    QCoro::Task<> _submit();
    void removeAttachment(int index);
    void rebuildTiles();
    void refresh();

    OstrelController &m_controller;
    Options m_options;
    QList<FeedbackAttachmentDraft> m_attachments;
    bool m_submitting = false;

    QLabel *m_title = nullptr;
    QToolButton *m_back = nullptr;
    QLabel *m_contentLabel = nullptr;
    QPlainTextEdit *m_content = nullptr;
    QPushButton *m_addImages = nullptr;
    QPushButton *m_addVideo = nullptr;
    QWidget *m_tiles = nullptr;
    QVBoxLayout *m_tilesColumn = nullptr;
    AuthButton *m_submit = nullptr;
};
