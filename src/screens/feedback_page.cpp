/*
 * Collects a text and up to six image or video files and sends them through the controller.
 * Picking runs as a coroutine: a dialog yields paths, _appendFiles applies the size limits and
 * stores drafts, and rebuildTiles redraws the list from m_attachments. File contents are not read
 * until _submit, which encodes them and awaits the service. m_submitting blocks picking, removing
 * and a second submission; refresh and rebuildTiles turn it into widget state, so both have to run
 * whenever it changes.
 */
#include "screens/feedback_page.h"

#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "network/ostrel_api_client.h"
#include "state/ostrel_controller.h"
#include "widgets/auth/auth_button.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/page_scroll.h"
#include "widgets/common/page_top_bar.h"
#include "widgets/common/snack_bar.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include <cmath>
#include <memory>

namespace {

// The 6, 10MB and 30MB are written out in these texts, so a change to kMaxAttachments,
// kMaxFileBytes or kMaxTotalBytes has to be repeated here.
const QString kTooMany = QStringLiteral("图片和视频合计最多上传 6 个");
const QString kFileTooLarge = QStringLiteral("单个附件不能超过 10MB");
const QString kTotalTooLarge = QStringLiteral("附件总大小不能超过 30MB");

// The platform's file dialog, shown without a nested event loop. It is
// released here once its answer is read: one that deleted itself on close
// would be gone before the queued resume of this coroutine, and the resume
// with it.
QCoro::Task<QStringList> _pickFiles(QPointer<QWidget> parent, QFileDialog::FileMode mode, QString filter) {
    auto *dialog = new QFileDialog(parent ? parent->window() : nullptr);
    // The deleter runs on both returns below and leaves the deletion to the event loop, so the
    // dialog is still alive when selectedFiles() is read.
    const std::unique_ptr<QFileDialog, void (*)(QFileDialog *)> owner(
        dialog, [](QFileDialog *d) { d->deleteLater(); });
    dialog->setObjectName(QStringLiteral("feedbackFileDialog"));
    dialog->setFileMode(mode);
    dialog->setNameFilter(filter);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (result != QDialog::Accepted)
        co_return {};
    co_return dialog->selectedFiles();
}

FeedbackPickedFile _picked(const QString &path) {
    return {path, QFileInfo(path).fileName()};
}

// The file's bytes, or nothing when it cannot be read.
std::optional<QByteArray> readWholeFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before an error, so the error state has to be checked
    // apart. An empty file is no failure: it gives an empty array, not nullopt.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// One attachment: kind icon, name, size and a remove button.
class AttachmentTile : public QFrame {
public:
    // An empty onRemove gives a tile whose remove button is disabled. The index goes only into the
    // object names; the callback carries its own.
    AttachmentTile(const FeedbackAttachmentDraft &draft, int index, std::function<void()> onRemove,
                   QWidget *parent)
        : QFrame(parent) {
        using namespace AppColors;
        setObjectName(QStringLiteral("feedbackAttachmentTile%1").arg(index));
        setProperty("variant", QStringLiteral("attachmentTile"));
        const AppTheme &theme = buildAppTheme();
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 6, 8);
        row->setSpacing(12);
        auto *icon = new QLabel(this);
        icon->setPixmap(
            appIcon(draft.kind == QLatin1String("video") ? AppIconGlyph::videoCamera : AppIconGlyph::image,
                    QColor::fromRgba(primary))
                .pixmap(22, 22));
        row->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new ElidedText(theme.text.bodyMedium, 1, this);
        name->setObjectName(objectName() + QStringLiteral("Name"));
        name->setText(draft.name());
        auto *size = new QLabel(FeedbackPage::_formatSize(draft.size), this);
        theme.text.bodySmall.withColor(QColor::fromRgba(onSurfaceVariant)).applyTo(size);
        texts->addWidget(name);
        texts->addWidget(size);
        row->addLayout(texts, 1);
        m_remove = new QToolButton(this);
        m_remove->setObjectName(objectName() + QStringLiteral("Remove"));
        m_remove->setIcon(appIcon(AppIconGlyph::close, QColor::fromRgba(onSurfaceVariant)));
        m_remove->setIconSize(QSize(18, 18));
        m_remove->setFixedSize(36, 36);
        m_remove->setAutoRaise(true);
        m_remove->setCursor(Qt::PointingHandCursor);
        const QString tip = l10n(this, QStringLiteral("移除"));
        m_remove->setToolTip(tip);
        // Adds the file name, so that a screen reader can tell the remove buttons of several tiles
        // apart.
        m_remove->setAccessibleName(tip + QLatin1Char(' ') + draft.name());
        // Has to be read before the connect below, which moves onRemove into its lambda.
        m_remove->setEnabled(static_cast<bool>(onRemove));
        connect(m_remove, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] {
            if (onRemove)
                onRemove();
        });
        row->addWidget(m_remove);
    }

private:
    QToolButton *m_remove;
};

} // namespace

QString FeedbackAttachmentDraft::name() const {
    const QString trimmed = file.name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("附件") : trimmed;
}

FeedbackPage::FeedbackPage(OstrelController &controller, Options options, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_options(std::move(options)) {
    using namespace AppColors;
    setObjectName(QStringLiteral("feedbackPage"));
    // The default pickers hold a guarded pointer, because the page can go away while its dialog is
    // open.
    const QPointer<QWidget> self(this);
    if (!m_options.pickImages)
        m_options.pickImages = [self]() -> QCoro::Task<QList<FeedbackPickedFile>> {
            const QStringList paths =
                co_await _pickFiles(self, QFileDialog::ExistingFiles,
                                    l10n(self, QStringLiteral("图片")) +
                                        QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.heic)"));
            // After the await, use locals only: self is a capture stored with the callable in
            // m_options, which is destroyed with the page.
            QList<FeedbackPickedFile> files;
            for (const QString &path : paths)
                files.append(_picked(path));
            co_return files;
        };
    if (!m_options.pickVideo)
        m_options.pickVideo = [self]() -> QCoro::Task<std::optional<FeedbackPickedFile>> {
            const QStringList paths =
                co_await _pickFiles(self, QFileDialog::ExistingFile,
                                    l10n(self, QStringLiteral("视频")) +
                                        QStringLiteral(" (*.mp4 *.mov *.m4v *.webm *.avi *.mkv)"));
            if (paths.isEmpty())
                co_return std::nullopt;
            co_return _picked(paths.first());
        };

    const AppTheme &theme = buildAppTheme();
    const AppPageTopBar bar = makeAppPageTopBar(this, QStringLiteral("feedback"), this);
    m_title = bar.title;
    m_back = bar.back;
    const auto [scroll, body, column] = makeScrollingPage(this, bar.bar, QStringLiteral("feedbackScroll"));

    m_contentLabel = new QLabel(body);
    m_contentLabel->setObjectName(QStringLiteral("feedbackContentLabel"));
    theme.text.labelLarge.applyTo(m_contentLabel);
    column->addWidget(m_contentLabel);
    column->addSpacing(6);
    m_content = new QPlainTextEdit(body);
    m_content->setObjectName(QStringLiteral("feedbackContentField"));
    m_content->setTabChangesFocus(true);
    // The style sheet sets the font: measure lines in it.
    m_content->ensurePolished();
    const int line = m_content->fontMetrics().lineSpacing();
    // The style's padding (14 each side), the document margin and the border.
    const int frame = 2 * (14 + int(m_content->document()->documentMargin()) + 2);
    // With a line spacing of 20 and a frame of 40, the limits are 8 * 20 + 40 = 200 px and 12 * 20
    // + 40 = 280 px.
    m_content->setMinimumHeight(8 * line + frame);
    m_content->setMaximumHeight(12 * line + frame);
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // Grows from 8 lines to 12 with its text, then scrolls.
    connect(m_content->document(), &QTextDocument::contentsChanged, this, [this, line, frame] {
        // The layout of a plain text edit reports its document height in lines, wrapped ones
        // included, not in pixels. Hence the multiplication by the line height: at 20 px a line
        // and a frame of 40, 10 lines give 240 px, while 20 lines would give 440 and are held at
        // 280.
        const int lines = int(m_content->document()->size().height());
        m_content->setFixedHeight(std::clamp(lines * line + frame, 8 * line + frame, 12 * line + frame));
    });
    // The empty document has not emitted contentsChanged yet, so the starting height is set by
    // hand.
    m_content->setFixedHeight(8 * line + frame);
    column->addWidget(m_content);
    column->addSpacing(14);

    auto *buttons = new QWidget(body);
    auto *flow = new AppFlowLayout(buttons, 12, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    m_addImages = new QPushButton(buttons);
    m_addImages->setObjectName(QStringLiteral("feedbackAddImagesButton"));
    m_addVideo = new QPushButton(buttons);
    m_addVideo->setObjectName(QStringLiteral("feedbackAddVideoButton"));
    for (QPushButton *button : {m_addImages, m_addVideo}) {
        button->setProperty("variant", QStringLiteral("outlined"));
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(40);
        button->setIconSize(QSize(18, 18));
        flow->addWidget(button);
    }
    m_addImages->setIcon(appIcon(AppIconGlyph::image, QColor::fromRgba(primary)));
    m_addVideo->setIcon(appIcon(AppIconGlyph::videoCamera, QColor::fromRgba(primary)));
    connect(m_addImages, &QPushButton::clicked, this,
            [this] { runTask(this, _pickImages(), "feedback images"); });
    connect(m_addVideo, &QPushButton::clicked, this,
            [this] { runTask(this, _pickVideo(), "feedback video"); });
    column->addWidget(buttons);
    column->addSpacing(12);

    m_tiles = new QWidget(body);
    m_tiles->setObjectName(QStringLiteral("feedbackAttachments"));
    m_tilesColumn = new QVBoxLayout(m_tiles);
    m_tilesColumn->setContentsMargins(0, 0, 0, 12);
    m_tilesColumn->setSpacing(8);
    column->addWidget(m_tiles);

    m_submit = new AuthButton(body);
    m_submit->setObjectName(QStringLiteral("feedbackSubmitButton"));
    m_submit->setMinimumHeight(48);
    m_submit->setRingColor(AppColors::withOpacity(onSurface, 0.5));
    connect(m_submit, &QPushButton::clicked, this,
            [this] { runTask(this, _submit(), "feedback submission"); });
    column->addWidget(m_submit);
    column->addStretch(1);
    scroll->setWidget(body);

    // With no attachments yet, this hides the tile container; refresh then fills in the texts,
    // which the widgets above were created without.
    rebuildTiles();
    refresh();
}

FeedbackPage::~FeedbackPage() = default;

// Kilobytes are rounded up, so a file of 1 byte shows "1 KB" and one of 1025 bytes (1025 + 1023) /
// 1024 = "2 KB"; 0 and negative sizes show "0 KB". From 1048576 bytes on there is one decimal:
// 1572864 gives "1.5 MB".
QString FeedbackPage::_formatSize(qint64 bytes) {
    if (bytes < 1024 * 1024)
        return QString::number((std::max<qint64>(bytes, 0) + 1023) / 1024) + QStringLiteral(" KB");
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

// Sets each translated text and each enabled state anew from m_submitting, so it can be called at
// any time after construction. Accessible names are copied from the visible texts and therefore
// follow them.
void FeedbackPage::refresh() {
    const auto t = [this](const char *source) { return l10n(this, QString::fromUtf8(source)); };
    m_title->setText(t("用户反馈"));
    setAccessibleName(m_title->text());
    m_back->setToolTip(t("返回"));
    m_back->setAccessibleName(m_back->toolTip());
    m_contentLabel->setText(t("反馈内容"));
    m_content->setPlaceholderText(t("告诉我们你遇到的问题或建议"));
    m_content->setAccessibleName(m_contentLabel->text());
    m_content->setReadOnly(m_submitting);
    m_content->setEnabled(!m_submitting);
    m_addImages->setText(t("添加图片"));
    m_addImages->setAccessibleName(m_addImages->text());
    m_addVideo->setText(t("添加视频"));
    m_addVideo->setAccessibleName(m_addVideo->text());
    m_addImages->setEnabled(!m_submitting);
    m_addVideo->setEnabled(!m_submitting);
    m_submit->setLabel(m_submitting ? t("提交中…") : t("提交反馈"));
    m_submit->setBusy(m_submitting);
    m_submit->setEnabled(!m_submitting);
}

// Rebuilds the whole list instead of patching it, because each tile has its index fixed in its
// object name and callback. After item 1 of three is removed, the former item 2 needs a tile that
// says 1.
void FeedbackPage::rebuildTiles() {
    while (QLayoutItem *item = m_tilesColumn->takeAt(0)) {
        // takeAt() hands over the layout item but not its widget, so each is released separately.
        // The widget goes through deleteLater because a removal arrives here from inside the click
        // handler of the very tile being dropped.
        if (QWidget *tile = item->widget())
            tile->deleteLater();
        delete item;
    }
    for (int i = 0; i < m_attachments.size(); ++i) {
        std::function<void()> onRemove;
        // While a submission runs the callback stays empty, which disables the tile's remove
        // button.
        if (!m_submitting)
            onRemove = [this, i] { removeAttachment(i); };
        m_tilesColumn->addWidget(new AttachmentTile(m_attachments.at(i), i, std::move(onRemove), m_tiles));
    }
    // Hidden when empty, so that the container's 12 px bottom margin leaves no gap above the
    // submit button.
    m_tiles->setVisible(!m_attachments.isEmpty());
}

void FeedbackPage::removeAttachment(int index) {
    // A replaced tile lives on until the event loop deletes it and still carries its old index, so
    // the range is checked here.
    if (m_submitting || index < 0 || index >= m_attachments.size())
        return;
    m_attachments.removeAt(index);
    rebuildTiles();
}

void FeedbackPage::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange) {
        refresh();
        // The tiles translate their tooltip and accessible name when they are built, so a new
        // language needs new tiles.
        rebuildTiles();
    }
    QWidget::changeEvent(event);
}

bool FeedbackPage::hasAttachmentRoom() {
    if (m_attachments.size() < kMaxAttachments)
        return true;
    showAppSnackBar(this, kTooMany);
    return false;
}

QCoro::Task<> FeedbackPage::_pickImages() {
    if (m_submitting || !hasAttachmentRoom())
        co_return;
    QCoro::Task<QList<FeedbackPickedFile>> picking = m_options.pickImages();
    QList<FeedbackPickedFile> files = co_await TaskContext(this).guard(std::move(picking));
    if (files.isEmpty())
        co_return;
    // Counted after the await, because attachments may have been removed while the picker was
    // open. With 4 attached and 5 picked, the room is 2 and the first two files are taken.
    const qsizetype room = std::max<qsizetype>(0, kMaxAttachments - m_attachments.size());
    _appendFiles(files.mid(0, room), QStringLiteral("image"));
}

QCoro::Task<> FeedbackPage::_pickVideo() {
    if (m_submitting || !hasAttachmentRoom())
        co_return;
    QCoro::Task<std::optional<FeedbackPickedFile>> picking = m_options.pickVideo();
    const std::optional<FeedbackPickedFile> file = co_await TaskContext(this).guard(std::move(picking));
    // No value means that the picker was closed without a choice; the list stays as it is.
    if (!file)
        co_return;
    _appendFiles({*file}, QStringLiteral("video"));
}

// Enforces the size limits but not the number of files, which the callers have to settle first.
// The running total starts from the sizes recorded when the earlier attachments were added.
void FeedbackPage::_appendFiles(const QList<FeedbackPickedFile> &files, const QString &kind) {
    qint64 total = 0;
    for (const FeedbackAttachmentDraft &draft : std::as_const(m_attachments))
        total += draft.size;
    QList<FeedbackAttachmentDraft> drafts;
    for (const FeedbackPickedFile &file : files) {
        const QFileInfo info(file.path);
        // A file whose length cannot be read is left out without a word.
        if (!info.isFile() || !info.isReadable())
            continue;
        const qint64 size = info.size();
        // The limit itself is allowed: 10485760 bytes pass, one more is refused. The total below
        // is compared in the same way.
        if (size > kMaxFileBytes) {
            showAppSnackBar(this, kFileTooLarge);
            continue;
        }
        if (total + size > kMaxTotalBytes) {
            showAppSnackBar(this, kTotalTooLarge);
            // A refused file does not count towards the total, so a smaller one after it may still
            // fit. With 25 MB attached, an 8 MB file is refused (33 > 30), and a following 4 MB
            // file is accepted (29).
            continue;
        }
        const bool video = kind == QLatin1String("video");
        drafts.append({file, kind, video ? QStringLiteral("video/mp4") : QStringLiteral("image/jpeg"), size});
        total += size;
    }
    if (drafts.isEmpty())
        return;
    m_attachments.append(drafts);
    rebuildTiles();
}

// Runs in a fixed order: check the text, lock the page, read the files, send, unlock, then report.
// Nothing is cleared on failure, so the user keeps the text and attachments for another try.
QCoro::Task<> FeedbackPage::_submit() {
    if (m_submitting)
        co_return;
    const QString content = m_content->toPlainText().trimmed();
    if (content.isEmpty()) {
        showAppSnackBar(this, QStringLiteral("请填写反馈内容"));
        co_return;
    }
    // Set before the first suspension, so a second click finds the flag and returns at once.
    m_submitting = true;
    refresh();
    rebuildTiles();
    const TaskContext context(this);
    QList<FeedbackAttachmentInput> inputs;
    bool unreadable = false;
    for (const FeedbackAttachmentDraft &draft : std::as_const(m_attachments)) {
        // Reads the file as it is now, which may differ from when it was picked. There is no
        // suspension inside this loop, so m_attachments cannot change under the iteration.
        const std::optional<QByteArray> bytes = readWholeFile(draft.file.path);
        if (!bytes) {
            // One unreadable file stops the whole submission: the send below is skipped, so the
            // service never gets a report with part of its attachments.
            unreadable = true;
            break;
        }
        // Base64 is plain ASCII, so fromLatin1 loses nothing. It turns 3 bytes into 4 characters:
        // 30 MiB of files become about 40 MiB of text.
        inputs.append({draft.name(), draft.kind, draft.mimeType, QString::fromLatin1(bytes->toBase64())});
    }
    Outcome<void> outcome;
    if (!unreadable) {
        // A failed call comes back as a value in the outcome instead of an exception, so the
        // unlocking below runs after a failure too.
        QCoro::Task<Outcome<void>> sending =
            captureFailure(m_controller.submitFeedback(content, std::move(inputs)));
        outcome = co_await context.guard(std::move(sending));
    }
    // Unlocked before any message is shown, so each of the early returns below leaves a usable
    // page.
    m_submitting = false;
    refresh();
    rebuildTiles();
    // A file that cannot be read fails as the service call does: the
    // generic text, not the service's message.
    if (unreadable) {
        showAppSnackBar(this, QStringLiteral("操作失败，请稍后重试。"));
        co_return;
    }
    if (outcome.failed()) {
        showAppSnackBarAsText(this, outcome.error());
        co_return;
    }
    showAppSnackBar(this, QStringLiteral("反馈已提交"));
    // Reached only after a successful submission; the page stays open on both failure paths.
    popAppRoute(this);
}
