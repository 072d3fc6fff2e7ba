/*
 * Keeps the rail's subscription list in step with the controller and turns clicks into coroutines.
 * A change of session, list or feed filter leads to rebuild(), which renews the header and lets
 * rebuildBody() update the tiles in place, keep the body or replace it. Clicks go the other way:
 * an action runs through run() and calls a hook or the controller, and the display follows once
 * the controller's state changes. m_bodyKind, m_tiles and m_shownSelection record what is on
 * screen, so they must change together with the body.
 */
#include "widgets/subscriptions/subscriptions_panel.h"

#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "network/ostrel_api_exception.h"
#include "state/ostrel_controller.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/glass_panel.h"
#include "widgets/common/snack_bar.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/subscriptions/subscription_tile.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

SubscriptionsPanel::SubscriptionsPanel(OstrelController &controller, Hooks hooks, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("subscriptionsPanel"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Has to come before the first rebuild(), which writes to the labels, the add button and the
    // body layout without null checks.
    _buildSubscriptionsPanel();
    m_controller.follow(this, {&m_controller.sessionState(), &m_controller.subscriptionsState()},
                        [this] { rebuild(); });
    // The feed changes with every page and reload; of it the panel shows
    // only the filter.
    m_controller.follow(this, {&m_controller.feedState()}, [this] {
        // With filter 5 shown, a new feed page that still has filter 5 changes nothing here. Once
        // the filter is lifted or moves to 7, the values differ and the tiles are marked anew.
        if (m_controller.selectedSubscriptionId() != m_shownSelection)
            rebuild();
    });
    rebuild();
}

// The button is made once in the constructor and no rebuild replaces it, so the pointer stays good
// for the panel's lifetime.
QWidget *SubscriptionsPanel::addButton() const {
    return m_add;
}

// Builds the parts that stay for the panel's lifetime. The labels get no text here, because
// rebuild() sets their texts and runs again on a language change; the body layout is left empty
// for rebuildBody().
void SubscriptionsPanel::_buildSubscriptionsPanel() {
    using namespace AppColors;
    const AppTheme &theme = buildAppTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("subscriptionsPanelContent"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: title and counts, the add button at the end.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new QLabel(content);
    m_title->setObjectName(QStringLiteral("subscriptionsPanelTitle"));
    theme.text.titleLarge.applyTo(m_title);
    m_counts = new QLabel(content);
    m_counts->setObjectName(QStringLiteral("subscriptionsPanelCounts"));
    theme.text.bodySmall.applyTo(m_counts);
    alignToInterfaceStart(m_counts); // its text is English in every language but Chinese
    titles->addWidget(m_title);
    titles->addWidget(m_counts);
    header->addLayout(titles, 1);
    m_add = new QToolButton(content);
    m_add->setObjectName(QStringLiteral("subscriptionAddButton"));
    m_add->setFixedSize(40, 40);
    m_add->setIconSize(QSize(22, 22));
    m_add->setIcon(appIcon(AppIconGlyph::add, QColor::fromRgba(onSecondaryContainer)));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setFocusPolicy(Qt::TabFocus);
    // Guests may press it too: they are asked to sign in first.
    connect(m_add, &QToolButton::clicked, this,
            [this] { run(_openSubscriptionEditor(std::nullopt), "opening the editor"); });
    header->addWidget(m_add, 0, Qt::AlignTop);
    column->addLayout(header);

    column->addSpacing(12);
    auto *divider = new QFrame(content);
    divider->setObjectName(QStringLiteral("subscriptionsPanelDivider"));
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    column->addWidget(divider);
    column->addSpacing(12);

    m_bodyLayout = new QVBoxLayout;
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    // Once nested here, the body layout's parentWidget() is `content`, which rebuildBody() uses as
    // the parent of each new body. The stretch of 1 gives the body the height that the header
    // leaves over.
    column->addLayout(m_bodyLayout, 1);

    m_panel = new GlassPanel(content, QMargins(18, 18, 18, 16), this);
    outer->addWidget(m_panel);
}

// Puts both language versions together and lets appText() choose one. The entries are joined by
// line breaks, so the empty QString() becomes a blank line between the introduction and the steps.
// The two lists run in parallel: a step changed in one needs the same change in the other.
QString SubscriptionsPanel::_subscriptionSetupGuideText() const {
    const QStringList source{
        QStringLiteral("订阅是用来关注 Telegram "
                       "群和频道里的关键词消息。你可以把它理解成“帮我把这些群里提到这些词的消息放到首页”。"),
        QString(),
        QStringLiteral("怎么开始："),
        QStringLiteral("1. 打开 ") + kTelegramApiPortal +
            QStringLiteral("，用你的 Telegram 账号进入 API development tools。"),
        QStringLiteral(
            "2. 创建一个应用，App title 和 Short name 可以填容易识别的名字，例如 Corvella；Platform "
            "可按页面要求选择，其他网址类字段没有官网时可先填 ") +
            kPlaceholderWebsite + QStringLiteral("。"),
        QStringLiteral("3. 创建后复制 api_id 和 api_hash，回到 App 的「我的 - Telegram API」添加它们，并在 "
                       "API 详情里完成 "
                       "Telegram 授权。"),
        QStringLiteral(
            "4. 回到订阅页新增订阅：填写关键词，选择要关注的群或频道。比如二手群关注“MacBook”“显卡”“求购 "
            "iPhone”；项目群关注客户名、商品名、竞品名。匹配到的消息会进入首页，方便回看。"),
    };
    const QStringList fallback{
        QStringLiteral(
            "Subscriptions follow keyword messages in Telegram groups and channels. Think of it as: "
            "\"put messages from these sources that mention these words on Home.\""),
        QString(),
        QStringLiteral("How to start:"),
        QStringLiteral("1. Open ") + kTelegramApiPortal +
            QStringLiteral(" with your Telegram account and go to API development tools."),
        QStringLiteral(
            "2. Create an app. Use a recognizable App title and Short name, such as Corvella. Choose the "
            "required platform, and if you do not have a website, temporary website fields can use ") +
            kPlaceholderWebsite + QStringLiteral("."),
        QStringLiteral(
            "3. Copy api_id and api_hash, then open Me - Telegram API in this app, add them, and finish "
            "Telegram authorization from API details."),
        QStringLiteral(
            "4. Return to Subscriptions: enter keywords and choose groups or channels. For example, follow "
            "\"MacBook\", \"GPU\", or \"buy iPhone\" in second-hand groups, or client, product, and "
            "competitor names in project groups. Matched messages appear on Home for review."),
    };
    return appText(this, source.join(QLatin1Char('\n')), fallback.join(QLatin1Char('\n')));
}

// Safe to repeat at will: it reads the controller afresh and overwrites every header text, so
// callers need not say what changed. The header is renewed each time, even when rebuildBody()
// finds nothing to do.
void SubscriptionsPanel::rebuild() {
    const QList<SubscriptionRecord> &subscriptions = m_controller.subscriptions();
    const bool guest = !m_controller.isAuthenticated();
    qsizetype enabledCount = 0;
    for (const SubscriptionRecord &s : subscriptions)
        enabledCount += s.isEnabled() ? 1 : 0;
    const QString enabled = QString::number(enabledCount);
    const QString all = QString::number(subscriptions.size());
    m_title->setText(l10n(this, QStringLiteral("我的订阅")));
    m_title->setAccessibleName(m_title->text());
    // Three records with two of them enabled read "2 enabled · 3 subscriptions".
    m_counts->setText(
        appText(this, enabled + QStringLiteral(" 个启用 · ") + all + QStringLiteral(" 个订阅"),
                enabled + QStringLiteral(" enabled · ") + all + QStringLiteral(" subscriptions")));
    m_counts->setAccessibleName(m_counts->text());
    const QString addLabel = l10n(this, QStringLiteral("新增订阅"));
    // The button shows only an icon, so the tooltip and the accessible name are its only words.
    m_add->setToolTip(addLabel);
    m_add->setAccessibleName(addLabel);
    rebuildBody(guest);
}

// Works out which kind of body is due and compares it with m_bodyKind. Tiles for the same records
// are updated in place, an unchanged empty or failed state is left alone, and anything else is
// dropped and built anew.
void SubscriptionsPanel::rebuildBody(bool guest) {
    const QList<SubscriptionRecord> &subscriptions = m_controller.subscriptions();
    const std::optional<qint64> selected = m_controller.selectedSubscriptionId();
    // Stored before the early returns below. Otherwise a pass that leaves the body alone would
    // keep an old filter here, and the feed callback would call rebuild() on every later feed
    // change.
    m_shownSelection = selected;
    // A kept session whose check the service never answered has not loaded
    // its list: it fails, with a retry, rather than claim there is nothing.
    const std::optional<QString> &unchecked = m_controller.sessionState().uncheckedFailure();
    // The order decides: existing records win over everything, and a guest with no records gets
    // the guest text even if a session check has failed. The failure shows only for a signed-in
    // user whose list is empty.
    const BodyKind kind = !subscriptions.isEmpty() ? BodyKind::tiles
                          : guest                  ? BodyKind::emptyGuest
                          : unchecked              ? BodyKind::failed
                                                   : BodyKind::emptyUser;

    if (kind == BodyKind::tiles && m_bodyKind == BodyKind::tiles) {
        // Same subscriptions in the same order: the tiles change in place.
        bool sameOrder = m_tiles.size() == subscriptions.size();
        // The size test comes first, so at(i) stays in range for both lists. Tiles 4, 7, 9 against
        // records 4, 9, 7 stop at i = 1 and lead to a full rebuild; equal ids throughout allow the
        // in-place path even when other fields changed.
        for (qsizetype i = 0; sameOrder && i < subscriptions.size(); ++i)
            sameOrder = m_tiles.at(i)->subscription().id() == subscriptions.at(i).id();
        if (sameOrder) {
            // An empty `selected` equals no id, so without a filter every tile is set as not
            // selected.
            for (qsizetype i = 0; i < subscriptions.size(); ++i)
                m_tiles.at(i)->setSubscription(subscriptions.at(i), selected == subscriptions.at(i).id());
            return;
        }
    } else if (kind == m_bodyKind) {
        // This kind is already on screen. changeEvent() gets past this return by setting
        // m_bodyKind to none first.
        return;
    }

    // Read now, because m_list is cleared below. It stays 0 when the old body was not a list.
    int scroll = 0;
    if (m_list)
        scroll = m_list->verticalScrollBar()->value();
    if (m_body) {
        // A rebuild can start from a signal of a widget inside the old body, so that body is
        // deleted later, from the event loop, and not under its own handler. Until then it must be
        // out of the layout and hidden, or it would show beside the new one.
        m_bodyLayout->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    // These are plain pointers into the old body, which is about to be deleted; they have to be
    // dropped together with it.
    m_tiles.clear();
    m_list = nullptr;
    m_tileColumn = nullptr;
    m_bodyKind = kind;

    if (kind == BodyKind::failed) {
        // This kind is chosen only when `unchecked` holds a text, so the fallback in value_or() is
        // never used. After a retry, a changed session state comes back to rebuild() through
        // follow().
        auto *failed = new AppEmptyState(
            appIcon(AppIconGlyph::errorOutline, QColor::fromRgba(AppColors::error)),
            l10n(this, unchecked.value_or(QString())), QString(), l10n(this, QStringLiteral("重试")),
            [this] { runTask(this, m_controller.refreshSession(), "session check"); },
            m_bodyLayout->parentWidget());
        failed->setObjectName(QStringLiteral("subscriptionsFailedState"));
        m_body = failed;
        m_bodyLayout->addWidget(failed);
        return;
    }
    if (kind != BodyKind::tiles) {
        // Stays empty for a signed-in user, which also makes the button label below empty. For a
        // guest it takes the same path as the add button: the sign-in gate first, then the editor
        // for a new subscription.
        std::function<void()> signIn;
        if (kind == BodyKind::emptyGuest) // the empty state is a child: `this` outlives it
            signIn = [this] { run(_openSubscriptionEditor(std::nullopt), "signing in for a subscription"); };
        auto *empty = new AppEmptyState(
            appIcon(AppIconGlyph::addChart, QColor::fromRgba(AppColors::primary)),
            l10n(this, QStringLiteral("还没有订阅")), _subscriptionSetupGuideText(),
            signIn ? l10n(this, QStringLiteral("去登录")) : QString(), signIn, m_bodyLayout->parentWidget());
        empty->setObjectName(QStringLiteral("subscriptionsEmptyState"));
        m_body = empty;
        m_bodyLayout->addWidget(empty);
        return;
    }

    // Built in place: a body made apart and then put in would take the
    // panel's language and style afterwards, and every tile would redo its
    // texts for the change.
    m_list = new QScrollArea(m_bodyLayout->parentWidget());
    m_list->setObjectName(QStringLiteral("subscriptionList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Lets the scroll area fit `inner` to the viewport's width, so tiles follow the width of the
    // panel; the horizontal bar is off.
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget(m_list->viewport());
    inner->setObjectName(QStringLiteral("subscriptionListContent"));
    m_tileColumn = new QVBoxLayout(inner);
    m_tileColumn->setContentsMargins(0, 0, 0, 0);
    m_tileColumn->setSpacing(8);
    for (const SubscriptionRecord &record : subscriptions) {
        auto *tile = new SubscriptionTile(record, selected == record.id(), inner);
        // The handlers ask the tile for its record when a signal arrives instead of capturing
        // `record`, because setSubscription() may have replaced it since. The guard turns null if
        // the tile is deleted.
        QPointer<SubscriptionTile> guard(tile);
        connect(tile, &SubscriptionTile::tapped, this, [this, guard] {
            if (guard)
                onTileTapped(guard->subscription().id());
        });
        connect(tile, &SubscriptionTile::toggleRequested, this, [this, guard](bool on) {
            if (guard)
                run(_toggleSubscription(guard->subscription(), on), "switching a subscription");
        });
        connect(tile, &SubscriptionTile::editRequested, this, [this, guard] {
            if (guard)
                run(_openSubscriptionEditor(guard->subscription()), "editing a subscription");
        });
        connect(tile, &SubscriptionTile::deleteRequested, this, [this, guard] {
            if (guard)
                run(_confirmDeleteSubscription(guard->subscription()), "deleting a subscription");
        });
        m_tileColumn->addWidget(tile);
        // Same order as the controller's list; the in-place check above compares the two by index.
        m_tiles.append(tile);
    }
    // Takes up the spare height, so a few tiles stay at the top instead of spreading out.
    m_tileColumn->addStretch(1);
    // The scroll area takes ownership of `inner`. Its layout must already be set at this point, or
    // Qt would not show the widget.
    m_list->setWidget(inner);
    m_body = m_list;
    m_bodyLayout->addWidget(m_list);
    m_list->verticalScrollBar()->setValue(scroll);
}

// With m_bodyKind at none no kind matches, so tiles too are made anew rather than updated in
// place.
void SubscriptionsPanel::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange) {
        m_bodyKind = BodyKind::none; // the empty state holds looked-up texts
        rebuild();
    }
    QWidget::changeEvent(event);
}

void SubscriptionsPanel::run(QCoro::Task<> task, const char *what) {
    // A service refusal says why; anything else passes on to the log.
    runTask(this, std::move(task), what, [this](const std::exception_ptr &failure) {
        // An exception_ptr cannot be examined directly, so it is thrown again here to sort it by
        // type. The last catch keeps other failures from leaving this handler.
        try {
            std::rethrow_exception(failure);
        } catch (const OstrelApiException &e) {
            showAppSnackBar(this, e);
        } catch (...) {
        }
    });
}

// With 7 selected, a tap on 7 gives no value and a tap on 9 gives 9.
void SubscriptionsPanel::onTileTapped(qint64 id) {
    // Tapping the selected tile lifts the filter; another tile moves it.
    const std::optional<qint64> next =
        m_controller.selectedSubscriptionId() == id ? std::nullopt : std::optional<qint64>(id);
    OstrelController *controller = &m_controller;
    const auto hook = m_hooks.selectFeedSubscription;
    // The lambda captures nothing on purpose. It is a temporary that is gone after this statement,
    // and captures would go with it, while parameters are copied into the coroutine's frame and
    // last until it ends. The hook is passed by value for the same reason.
    run(
        [](OstrelController *controller, std::function<QCoro::Task<>(std::optional<qint64>)> hook,
           std::optional<qint64> value) -> QCoro::Task<> {
            if (hook) {
                auto task = hook(value);
                co_await std::move(task);
            } else {
                auto task = controller->selectSubscription(value);
                co_await std::move(task);
            }
        }(controller, hook, next),
        "filtering the feed");
}

// ---- actions -------------------------------------------------------------------

QCoro::Task<> SubscriptionsPanel::_openSubscriptionEditor(std::optional<SubscriptionRecord> existing) {
    // Sign-in and the editor both wait for the user, and the panel may be deleted meanwhile. The
    // guard covers both waits, since m_hooks is read again after the first.
    const TaskContext context(this);
    OstrelController *controller = &m_controller;
    // Counts only when there is no sign-in hook; otherwise the hook's answer replaces it.
    bool signedIn = controller->isAuthenticated();
    if (m_hooks.ensureAuthenticated)
        signedIn = co_await context.guard(m_hooks.ensureAuthenticated());
    if (!signedIn || !m_hooks.openEditor)
        co_return;
    // Both callbacks hold the controller and not `this`, so they do not depend on the panel; the
    // controller has to outlive them.
    SubscriptionSourceLoader loader = [controller]() { return controller->loadSubscriptionSources(); };
    // Copies `existing`, so it must be made before the std::move below empties the original. The
    // copy is not used up by a call, so a second submit still has the record.
    SubscriptionSubmit submit = [controller, existing](QString keywordsText,
                                                       QList<SubscriptionSourceSelection> sources,
                                                       bool enabled) {
        return _saveSubscriptions(controller, existing, std::move(keywordsText), std::move(sources), enabled);
    };
    co_await context.guard(m_hooks.openEditor(std::move(existing), std::move(loader), std::move(submit)));
}

QCoro::Task<> SubscriptionsPanel::_saveSubscriptions(OstrelController *controller,
                                                     std::optional<SubscriptionRecord> existing,
                                                     QString keywordsText,
                                                     QList<SubscriptionSourceSelection> sources,
                                                     bool enabled) {
    // One after another; the first failure stops the rest.
    for (qsizetype i = 0; i < sources.size(); ++i) {
        SubscriptionInput input;
        input.enabled = enabled;
        input.keywordsText = keywordsText;
        input.sourceChatId = sources.at(i).sourceChatId;
        input.sourceChatTitle = sources.at(i).sourceChatTitle;
        input.sourceCode = sources.at(i).sourceCode;
        if (i == 0 && existing) {
            const SubscriptionRecord record = *existing;
            auto task = controller->updateSubscription(record, input);
            co_await std::move(task);
        } else {
            auto task = controller->createSubscription(input);
            co_await std::move(task);
        }
    }
}

QCoro::Task<> SubscriptionsPanel::_toggleSubscription(SubscriptionRecord subscription, bool enabled) {
    // The temporary TaskContext lives until the whole co_await expression is done, so it also
    // covers the time the request is pending.
    co_await TaskContext(this).guard(m_controller.toggleSubscription(std::move(subscription), enabled));
}

// Takes the record by value: the list may be rebuilt while the dialog is open, and the tile it
// came from deleted.
QCoro::Task<> SubscriptionsPanel::_confirmDeleteSubscription(SubscriptionRecord subscription) {
    const TaskContext context(this);
    const QString label = subscription.shortLabel();
    const QString title = l10n(this, QStringLiteral("删除订阅"));
    const QString text = appText(this, QStringLiteral("确定删除 “") + label + QStringLiteral("” 吗？"),
                                 QStringLiteral("Delete “") + label + QStringLiteral("”?"));
    const QString cancel = l10n(this, QStringLiteral("取消"));
    const QString confirm = l10n(this, QStringLiteral("删除"));
    const bool confirmed = co_await context.guard(showAppConfirmDialog(this, title, text, cancel, confirm));
    if (!confirmed)
        co_return;
    // No tile is removed here; it goes when the changed list reaches rebuildBody(), where the
    // sizes no longer match.
    co_await context.guard(m_controller.deleteSubscription(subscription.id()));
}
