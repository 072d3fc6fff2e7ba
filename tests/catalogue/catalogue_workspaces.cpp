// The relay and support workspaces with their editors, sheets, dialogs
// and previews.
#include "screen_catalogue.h"

#include "screens/channel_customer_service_page.h"
#include "screens/relay_bots_workspace_page.h"
#include "screens/telegram_bot_settings_page.h"
#include "widgets/bots/relay_bot_card.h"

void ScreenCatalogue::workspaces(DashboardRig &rig) {
    QWidget *window = rig.window.get();
    rig.api->addSampleRelayBots(rig.controller->token().value_or(QString()));
    rig.find<QAbstractButton>(QStringLiteral("workspaceTabRelay"))->click();
    waitFor(
        QStringLiteral("the relay overview"),
        [window] {
            auto *page = window->findChild<RelayBotsWorkspacePage *>();
            return page && page->overview().has_value();
        },
        10000);
    shoot(window, QStringLiteral("relay"));
    relayEditor(rig);
    // Each press of the tab brings a fresh page, which loads anew.
    const auto relayTab = [&] {
        rig.find<QAbstractButton>(QStringLiteral("workspaceTabSubscriptions"))->click();
        rig.find<QAbstractButton>(QStringLiteral("workspaceTabRelay"))->click();
        return true;
    };
    const QString bots = ostrel("/me/notify-bots");
    shootLoading(rig, bots, QStringLiteral("relay-loading"), relayTab);
    shootFailure(rig, bots, QStringLiteral("relay-error"), relayTab);
    shootFailure(rig, bots, QStringLiteral("relay-empty"), relayTab, emptyList());

    rig.find<QAbstractButton>(QStringLiteral("workspaceTabSupport"))->click();
    QVERIFY(waitNetworkIdle(*rig.controller));
    shoot(window, QStringLiteral("support"));
    supportSheets(rig);
    const auto supportTab = [&] {
        rig.find<QAbstractButton>(QStringLiteral("workspaceTabSubscriptions"))->click();
        rig.find<QAbstractButton>(QStringLiteral("workspaceTabSupport"))->click();
        return true;
    };
    const QString conversations = channels("/support/conversations");
    shootLoading(rig, conversations, QStringLiteral("support-loading"), supportTab);
    shootFailure(rig, conversations, QStringLiteral("support-error"), supportTab);
    rig.service->queueFaultFor("GET", channels("/bots"), emptyList());
    shootFailure(rig, conversations, QStringLiteral("support-empty"), supportTab, emptyList());
    rig.find<QAbstractButton>(QStringLiteral("workspaceTabSubscriptions"))->click();
}

// The support page's sheets: its bots, one bot's settings, a new bot.
void ScreenCatalogue::supportSheets(DashboardRig &rig) {
    auto *page = rig.window->findChild<ChannelCustomerServicePage *>();
    if (!page || page->state().bots().isEmpty()) {
        m_problems << QStringLiteral("%1: no support bots").arg(m_language);
        return;
    }
    const ChannelBot bot = page->state().bots().first();
    const struct {
        const char *screen;
        std::function<QCoro::Task<>()> open;
    } sheets[] = {
        {"support-bot-list-sheet", [page] { return page->openBotListSheet(); }},
        {"support-bot-sheet", [page, bot] { return page->openBotSheet(bot); }},
        {"support-new-bot-sheet", [page] { return page->openBotSheet(); }},
    };
    for (const auto &sheet : sheets) {
        const int before = int(rig.navigator->entries().size());
        runTask(page, sheet.open(), "catalogue sheet");
        if (waitFor(
                QString::fromLatin1(sheet.screen),
                [&] { return int(rig.navigator->entries().size()) > before; }, 10000)) {
            shoot(rig.window.get(), QString::fromLatin1(sheet.screen));
            closeTop(rig);
        }
    }
}

// A relay bot's editor from the list: loaded, loading, refused; its
// recipient dialog; and the wizard of a new bot.
void ScreenCatalogue::relayEditor(DashboardRig &rig) {
    QWidget *window = rig.window.get();
    const auto openEditor = [&] {
        auto *page = window->findChild<RelayBotsWorkspacePage *>();
        auto *card = page ? page->findChild<RelayBotCard *>() : nullptr;
        if (!card) {
            m_problems << QStringLiteral("%1: no relay bot card").arg(m_language);
            return false;
        }
        const int before = int(rig.navigator->entries().size());
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, card->height() / 2));
        return waitFor(
            QStringLiteral("the relay bot editor"),
            [&] { return int(rig.navigator->entries().size()) > before; }, 10000);
    };
    const auto editorLoaded = [&] {
        auto *panel = window->findChild<TelegramBotSettingsPanel *>();
        waitFor(
            QStringLiteral("the relay bot"),
            [panel] {
                return panel && !panel->busy() &&
                       (!panel->botLoaded() ||
                        (panel->recipientsSection() && !panel->recipientsSection()->loading()));
            },
            10000);
    };
    if (openEditor()) {
        editorLoaded();
        QVERIFY(waitNetworkIdle(*rig.controller));
        shoot(window, QStringLiteral("relay-bot-editor"));
        if (open(rig, QStringLiteral("relayAddRecipientButton"), QStringLiteral("relay-add-recipient"))) {
            shoot(window, QStringLiteral("relay-add-recipient"));
            closeTop(rig);
        }
        // A save the service refuses ends in a short alert.
        rig.service->queueFaultFor("PATCH", ostrel("/me/notify-bots/{id}"),
                                   serviceError(QStringLiteral("Bot Token 无效")));
        if (open(rig, QStringLiteral("relayBotSaveButton"), QStringLiteral("relay-bot-save-alert"))) {
            QVERIFY(waitNetworkIdle(*rig.controller));
            // The save is still underway behind its alert.
            shoot(window, QStringLiteral("relay-bot-save-alert"), true);
            closeTop(rig);
        }
        closeTop(rig);
    }
    const QString bots = ostrel("/me/notify-bots");
    shootLoading(rig, bots, QStringLiteral("relay-bot-editor-loading"), openEditor);
    editorLoaded();
    closeTop(rig);
    shootFailure(rig, bots, QStringLiteral("relay-bot-editor-error"), openEditor);
    closeTop(rig);
    if (open(rig, QStringLiteral("relayAddBotButton"), QStringLiteral("relay-new-bot"))) {
        QVERIFY(waitNetworkIdle(*rig.controller));
        shoot(window, QStringLiteral("relay-new-bot"));
        closeTop(rig);
    }
    QVERIFY(waitNetworkIdle(*rig.controller));
}
