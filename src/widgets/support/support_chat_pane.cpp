/*
 * Keeps the chat column in step with the shared state: each change signal runs refresh, which
 * reads the state afresh and picks what to show. Two nested stacks do the picking, the outer one
 * for whether a conversation is selected and the inner one for whether it has messages. The
 * composer is the one part built anew, since it is tied to one draft document and one form. User
 * actions go back as tasks on the state or as signals to the page, and activated media opens from
 * here.
 */
#include "widgets/support/support_chat_pane.h"

#include "base/utils/task_runner.h"
#include "widgets/common/mobile_page_route.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/thin_progress_bar.h"
#include "widgets/feed/reader_url_opener.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/support/support_chat_header.h"
#include "widgets/support/support_composer.h"
#include "widgets/support/support_image_preview_page.h"
#include "widgets/support/support_media.h"
#include "widgets/support/support_media_images.h"
#include "widgets/support/support_message_delegate.h"
#include "widgets/support/support_message_model.h"
#include "widgets/support/support_message_view.h"
#include "widgets/support/support_pane_empty.h"
#include "widgets/support/support_video_preview_page.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The wallpaper behind an empty message area.
class WallpaperBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The full rectangle is passed rather than the part being repainted, so the wallpaper is laid
    // out by the box's size.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        paintSupportWallpaper(p, QRectF(rect()));
    }
};

} // namespace

SupportChatPane::SupportChatPane(SupportChatState &state, SupportMediaImages *images, QString baseUrl,
                                 QWidget *parent)
    : QWidget(parent), m_state(state), m_images(images), m_baseUrl(std::move(baseUrl)),
      m_messageModel(new SupportMessageModel(this)) {
    setObjectName(QStringLiteral("supportChatPane"));
    auto *paneLayout = new QVBoxLayout(this);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    m_chatStack = new QStackedWidget(this);
    paneLayout->addWidget(m_chatStack);
    m_chatEmpty = new SupportPaneEmpty(QStringLiteral("supportChatEmpty"), m_chatStack);
    m_chatEmpty->setTexts(
        appText(this, QStringLiteral("选择客户后开始回复"), QStringLiteral("Select a customer to reply")),
        appText(this,
                QStringLiteral("左侧会列出客户咨询。选择一个会话后，可以在这里查看完整沟通记录、发送文字回复"
                               "，并继续处理售前、订单或售后问题。"),
                QStringLiteral(
                    "Customer conversations appear on the left. Select one to review the full history, send "
                    "replies, and continue handling pre-sales, order, or after-sales questions.")));
    // Added first, so it is index 0 of the outer stack and the body below is index 1; refresh
    // selects them by these numbers.
    m_chatStack->addWidget(m_chatEmpty);

    auto *body = new QWidget(m_chatStack);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new SupportChatHeader(m_state, body);
    connect(m_header, &SupportChatHeader::profileRequested, this, &SupportChatPane::profileRequested);
    column->addWidget(m_header);
    m_chatProgress = new AppThinProgressBar(QStringLiteral("supportChatProgress"), body,
                                            AppThinProgressBar::Tone::support);
    column->addWidget(m_chatProgress);
    m_messageStack = new QStackedWidget(body);
    m_messageView = new SupportMessageView(m_messageModel, m_images, m_messageStack);
    m_messageView->messageDelegate()->setBaseUrl(m_baseUrl);
    m_messageView->messageDelegate()->setContext(this);
    // The hit travels as an int because the header only forward-declares SupportMessageView and so
    // cannot name its nested Hit type.
    connect(m_messageView, &SupportMessageView::mediaActivated, this,
            [this](int row, SupportMessageView::Hit hit) { openMedia(row, int(hit)); });
    auto *emptyBox = new WallpaperBox(m_messageStack);
    auto *emptyLayout = new QVBoxLayout(emptyBox);
    m_noMessages = new SupportPaneEmpty(QStringLiteral("supportNoMessages"), emptyBox);
    m_noMessages->setTexts(appText(this, QStringLiteral("还没有消息"), QStringLiteral("No messages")),
                           appText(this, QStringLiteral("客户消息会显示在这里。"),
                                   QStringLiteral("Customer messages appear here.")));
    emptyLayout->addWidget(m_noMessages);
    // The order fixes the numbers that refresh uses: 0 for the message list, 1 for the empty box.
    m_messageStack->addWidget(m_messageView);
    m_messageStack->addWidget(emptyBox);
    column->addWidget(m_messageStack, 1);
    m_composerHost = new QWidget(body);
    auto *composerLayout = new QVBoxLayout(m_composerHost);
    composerLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_composerHost);
    m_chatStack->addWidget(body);
    connect(&m_state, &SupportChatState::changed, this, &SupportChatPane::refresh);
    connect(&m_state, &SupportChatState::scrollToBottomRequested, m_messageView,
            &SupportMessageView::_scrollToBottom);
    // Comes last because it touches the header, both stacks and the composer host's layout, which
    // must all exist by now.
    refresh();
}

SupportComposer *SupportChatPane::composer() const {
    return m_composer.data();
}

// Deletes at once, so the host's layout is free before a successor is added. The draft survives,
// as its document belongs to the state.
void SupportChatPane::dropComposer() {
    if (m_composer) {
        delete m_composer;
        m_composer = nullptr;
    }
}

void SupportChatPane::startTask(QCoro::Task<> task, const char *what) {
    runTask(this, std::move(task), what, snackBarOnFailure(this));
}

// A composer takes its form only in its constructor, and the draft document stays the same here,
// so updateComposer alone would keep the old one. It has to be dropped before the refresh. A call
// with the current value replaces it too, which closes an open tools row.
void SupportChatPane::setMobile(bool mobile) {
    m_mobile = mobile;
    dropComposer();
    refresh();
}

void SupportChatPane::refresh() {
    const bool mobile = m_mobile;
    const SupportChatState &s = m_state;
    const std::optional<ChannelSupportConversation> conversation = s._selectedConversation();
    if (!conversation) {
        m_chatStack->setCurrentIndex(0);
        dropComposer();
        return;
    }
    m_chatStack->setCurrentIndex(1);
    m_header->setConversation(*conversation, mobile);
    m_chatProgress->setVisible(s.loadingMessages());
    const QList<ChannelSupportMessage> &messages = s.messages();
    // Compares the lists by address instead of by content. QList shares its data, and the copy
    // kept here makes a later change to the state's list move to a new buffer, so the same address
    // and size mean the same messages. That spares the model a reset when only a flag such as busy
    // has changed. Two empty lists can both have a null address, so the flag forces the first
    // pass.
    if (!m_shownMessagesSet || messages.constData() != m_shownMessages.constData() ||
        messages.size() != m_shownMessages.size()) {
        m_shownMessages = messages;
        m_shownMessagesSet = true;
        m_messageModel->setMessages(messages);
    }
    // An empty list that is still loading keeps the message view, so "No messages" does not flash
    // up before the first answer arrives.
    m_messageStack->setCurrentIndex(!messages.isEmpty() || s.loadingMessages() ? 0 : 1);
    updateComposer();
}

void SupportChatPane::updateComposer() {
    // Another conversation's draft gets a composer of its own: the one on
    // screen is always the selected conversation's. The focus does not
    // follow, so that keys meant for one customer never land in another's
    // reply.
    if (m_composer && m_composer->field()->document() != m_state.composer())
        dropComposer();
    if (!m_composer) {
        // Reached on the first refresh with a conversation and after each drop. While the document
        // stays the same, the existing composer is kept with its cursor, focus and open tools.
        m_composer = new SupportComposer(m_state.composer(), m_mobile, m_composerHost);
        m_composerHost->layout()->addWidget(m_composer);
        // A kept draft goes on where it ended.
        m_composer->field()->moveCursor(QTextCursor::End);
        connect(m_composer, &SupportComposer::sendRequested, this,
                [this] { startTask(m_state._sendMessage(), "support send"); });
        connect(m_composer, &SupportComposer::pickImageRequested, this,
                [this] { Q_EMIT pickRequested(SupportPickKind::image); });
        connect(m_composer, &SupportComposer::pickVideoRequested, this,
                [this] { Q_EMIT pickRequested(SupportPickKind::video); });
        connect(m_composer, &SupportComposer::pickFileRequested, this,
                [this] { Q_EMIT pickRequested(SupportPickKind::file); });
        connect(m_composer, &SupportComposer::emojiRequested, this, [this] {
            showAppSnackBar(this, appText(this, QStringLiteral("表情面板稍后接入"),
                                          QStringLiteral("Emoji panel is coming next.")));
        });
    }
    // Runs on each refresh, for a kept composer as well as a new one; setBusy returns early when
    // nothing changed.
    m_composer->setBusy(m_state.busy());
}

// Opens what was hit in a message row. A row outside the model is ignored, and so is a hit of a
// kind not handled below.
void SupportChatPane::openMedia(int row, int hitValue) {
    if (row < 0 || row >= m_messageModel->rowCount())
        return;
    const auto hit = SupportMessageView::Hit(hitValue);
    const ChannelSupportMessage &message = m_messageModel->message(row);
    const QString type = normalizedSupportMediaType(message.mediaType());
    const QString url = resolveChannelMediaUrl(m_baseUrl, message.mediaUrl());
    if (hit == SupportMessageView::Hit::visual) {
        if (url.isEmpty())
            return;
        // Only the normalized type "video" gets the video page; every other type with a visual
        // opens as an image.
        QWidget *page = type == QLatin1String("video")
                            ? static_cast<QWidget *>(new SupportVideoPreviewPage(
                                  url, appText(this, QStringLiteral("视频"), QStringLiteral("Video"))))
                            : static_cast<QWidget *>(new SupportImagePreviewPage(url, m_images));
        // The lambda captures nothing and takes its pointers as parameters, because a coroutine
        // copies parameters into its own frame. Captures would stay in the temporary lambda, which
        // is gone once this statement ends, while the coroutine may still be waiting for the page.
        runTask(
            this,
            [](QWidget *p, const QWidget *context) -> QCoro::Task<> {
                co_await pushMobilePageRouteValue(p, context);
            }(page, this),
            "support preview");
    } else if (hit == SupportMessageView::Hit::file) {
        if (url.isEmpty())
            return;
        // A malformed address is dropped silently, unlike a well-formed one that is refused or
        // fails to open, which shows the snack bar below.
        if (!QUrl(url, QUrl::StrictMode).isValid())
            return;
        // The customer's address passes the link gate, which reads it as
        // written; one it refuses fails as an open that failed.
        const std::optional<QUrl> address = openableLink(url, LinkUse::file);
        if (!address || !openServiceLink(*address, LinkUse::file))
            showAppSnackBar(
                this, appText(this, QStringLiteral("无法打开文件"), QStringLiteral("Unable to open file")));
    } else if (hit == SupportMessageView::Hit::location) {
        // Both coordinates at exactly zero count as no location. One zero alone is a real place:
        // latitude 0 with longitude 32.5 still opens the map.
        if (message.latitude() == 0 && message.longitude() == 0)
            return;
        if (!openServiceLink(supportMapSearchUrl(message.latitude(), message.longitude()), LinkUse::page))
            showAppSnackBar(this, appText(this, QStringLiteral("无法打开位置"),
                                          QStringLiteral("Unable to open location")));
    }
}
