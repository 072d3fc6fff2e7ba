#pragma once
// The credential screens on a window with the root navigator, against a
// controller on the dev service, and ways to reach what they show.
#include "navigator_window.h"
#include "network_idle.h"
#include "state_fixture.h"

#include "screens/telegram_api_detail_panel.h"
#include "screens/telegram_api_editor_page.h"

#include "screens/telegram_apis_panel.h"
#include "widgets/bots/notify_bot_relay_config_section.h"
#include "widgets/common/switch_row.h"
#include "widgets/telegram/telegram_api_card.h"
#include <QPointer>

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

// Reaches the editor's private steps the way its recipients section does.
class TelegramApiEditorPageTestAccess {
public:
    static void setRecipientDraft(TelegramApiEditorPage &page, const QList<NotifyBotRecipient> &list) {
        page._setRecipientDraft(list);
    }
};

inline QString apisPath() {
    return QStringLiteral("/api/v1/ostrel/me/telegram-apis");
}
inline QString apiPath(qint64 id) {
    return apisPath() + QStringLiteral("/%1").arg(id);
}
inline QString apiBotPath(qint64 id) {
    return apiPath(id) + QStringLiteral("/notify-bot");
}
inline QString botPath(qint64 id) {
    return QStringLiteral("/api/v1/ostrel/me/notify-bots/%1").arg(id);
}
inline QString accountPath(qint64 id) {
    return QStringLiteral("/api/v1/ostrel/me/telegram-accounts/%1").arg(id);
}
inline QString appPushPath() {
    return QStringLiteral("/api/v1/ostrel/me/app-push");
}

inline NotifyBotRecipient linkedRecipient(const QString &username, const QString &chatId) {
    return NotifyBotRecipient(-1, 0, chatId, username, QString(), true, 0, QString(), true);
}

// The editor opened as its modal, with the value it closed with.
struct EditorWindow : TestWindow {
    OstrelController &controller;
    TelegramApiEditorPage *page = nullptr;
    bool closed = false;
    std::optional<bool> result;

    EditorWindow(OstrelController &controller, std::optional<TelegramApiCredential> credential,
                 const QString &locale = QStringLiteral("zh_CN"), QSize size = QSize(1000, 900))
        : TestWindow(size, locale), controller(controller) {
        setHome(new QWidget);
        page = new TelegramApiEditorPage(controller, std::move(credential));
        [](EditorWindow *self, TelegramApiEditorPage *view) -> QCoro::Task<> {
            self->result =
                co_await showResponsiveModal<bool>(view, self->navigator, TelegramApiEditorPage::kModalWidth,
                                                   true, TelegramApiEditorPage::kModalHeightFraction);
            self->closed = true;
        }(this, page);
        QCoreApplication::processEvents();
    }

    ~EditorWindow() {
        // Closed while this still lives, so the opener's coroutine ends here.
        if (!closed)
            popAppRoute(page, false);
        QTRY_VERIFY(closed);
    }

    template <typename T = QWidget> T *find(const char *name) const {
        return page->findChild<T *>(QString::fromLatin1(name));
    }
    NotifyBotRelayConfigSection *section() const {
        return page->findChild<NotifyBotRelayConfigSection *>(QStringLiteral("telegramApiRecipientsSection"));
    }
    // The bot and the recipients section have loaded.
    void waitLoaded() {
        QTRY_VERIFY(!page->busy());
        QTRY_VERIFY(section() && !section()->loading());
    }
    void type(const char *field, const QString &text) {
        auto *edit = find<QLineEdit>(field);
        edit->clear();
        // As typed or pasted: the field's validator sees it.
        if (!text.isEmpty())
            edit->insert(text);
    }
    void setBotEnabled(bool on) {
        auto *row = page->findChild<AppSwitchRow *>(QStringLiteral("telegramApiBotEnabled"));
        if (row->value() != on)
            Q_EMIT row->toggleRequested(on);
    }
    void save() { find<QPushButton>("telegramApiEditorSaveButton")->click(); }
    // Saves and waits until the save has ended one way or the other.
    void saveAndSettle() {
        // A save that closes the editor deletes the page before `closed` is set.
        const QPointer<TelegramApiEditorPage> alive(page);
        save();
        QTRY_VERIFY_WITH_TIMEOUT(closed || !alive || !alive->busy(), 10000);
        QVERIFY(waitNetworkIdle(controller));
    }
};

// The (method, path) of the enveloped requests, as the service saw them.
inline QStringList requestLog(const DevService &service, bool withReads = false) {
    QStringList out;
    for (const DevRequest &r : service.envelopedRequests())
        if (withReads || r.method != "GET")
            out.append(QString::fromLatin1(r.method) + QLatin1Char(' ') + r.path);
    return out;
}

inline std::optional<DevRequest> lastRequest(const DevService &service, const QByteArray &method,
                                             const QString &path) {
    std::optional<DevRequest> found;
    for (const DevRequest &r : service.envelopedRequests())
        if (r.method == method && r.path == path)
            found = r;
    return found;
}

// The panel opened as its modal, with its refresh timer in the test's hands.
struct DetailWindow : TestWindow {
    OstrelController &controller;
    TelegramApiDetailPanel *panel = nullptr;
    std::chrono::milliseconds interval{0};
    std::function<void()> tick;
    bool closed = false;

    DetailWindow(OstrelController &controller, qint64 credentialId, QSize size = QSize(1000, 900),
                 const QString &locale = QStringLiteral("zh_CN"))
        : TestWindow(size, locale), controller(controller) {
        setHome(new QWidget);
        TelegramApiDetailPanel::Options options;
        options.startRefreshTimer = [this](QObject *, std::chrono::milliseconds every,
                                           std::function<void()> run) {
            interval = every;
            tick = std::move(run);
        };
        panel = new TelegramApiDetailPanel(controller, credentialId, options);
        [](DetailWindow *self, TelegramApiDetailPanel *view) -> QCoro::Task<> {
            co_await showResponsiveModalValue(view, self->navigator, TelegramApiDetailPanel::kModalWidth,
                                              true, TelegramApiDetailPanel::kModalHeightFraction);
            self->closed = true;
        }(this, panel);
        QCoreApplication::processEvents();
    }
    ~DetailWindow() {
        // Closed while this still lives, so the opener's coroutine ends here.
        while (AppModalEntry *modal = topModal(navigator))
            modal->close();
        for (int i = 0; i < 50 && !closed; ++i)
            QTest::qWait(10);
    }
    template <typename T = QWidget> T *find(const char *name) const {
        return panel->findChild<T *>(QString::fromLatin1(name));
    }
    // A widget of the small dialog on top of the panel.
    template <typename T = QWidget> T *inDialog(const char *name) const {
        AppModalEntry *modal = topModal(navigator);
        return modal && !modal->findChild<TelegramApiDetailPanel *>()
                   ? modal->findChild<T *>(QString::fromLatin1(name))
                   : nullptr;
    }
    // Idle, and whatever the last step sent has been answered.
    void waitIdle() {
        QVERIFY(waitNetworkIdleAnd(controller, [this] { return !panel->busy(); }));
    }
};
