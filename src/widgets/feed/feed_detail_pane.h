#pragma once

#include "models/feed_item.h"
#include "widgets/common/glass_panel.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class OstrelController;

// The main screen's right pane: the message open in full (the reader), or
// its loading, failure, signed-out or nothing-chosen state. While the feed
// has items and none of them is open, it opens the first one.
class FeedDetailPane : public GlassPanel {
    Q_OBJECT
public:
    struct Options {
        // The sign-in screen; ends when it closes.
        std::function<QCoro::Task<>()> signIn;
    };

    FeedDetailPane(OstrelController &controller, Options options, QWidget *parent = nullptr);

    std::optional<qint64> itemId() const { return m_desktopDetailItemId; }
    const std::optional<FeedItem> &item() const { return m_desktopDetailItem; }
    bool loading() const { return m_loadingDesktopDetail; }
    const std::optional<QString> &error() const { return m_desktopDetailError; }

    // Shows `preview` at once and the fetched full item when it comes.
    void open(const FeedItem &preview);
    // Back to no message when the open one is among `itemIds`.
    void forgetItems(const QList<qint64> &itemIds);
    // Back to no message.
    void clear();

Q_SIGNALS:
    // The open message changed (none: nothing open).
    void itemChanged(std::optional<qint64> itemId);

protected:
    void changeEvent(QEvent *event) override;

private:
    // The tests' way to the private actions (tests/screens).
    friend class DashboardTestAccess;

    QCoro::Task<> _loadDesktopDetail(qint64 itemId, std::optional<FeedItem> preview = std::nullopt);
    void _ensureDesktopSelection();
    // A load still running is dropped.
    void _clearDesktopDetail();
    void refresh();
    void updateContent(bool signedOut);
    bool itemIsInFeed() const;

    OstrelController &m_controller;
    Options m_options;
    std::optional<qint64> m_desktopDetailItemId;
    std::optional<FeedItem> m_desktopDetailItem;
    bool m_loadingDesktopDetail = false;
    std::optional<QString> m_desktopDetailError;
    quint64 m_loadSerial = 0;
    bool m_selectionScheduled = false;
    QString m_shownKey;
    QPointer<QWidget> m_content;
};
