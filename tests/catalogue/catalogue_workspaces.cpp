// The relay and support workspaces with their editors, sheets, dialogs
// and previews.
#include "screen_catalogue.h"

#include "core/theme/app_colors.h"
#include "screens/channel_customer_service_page.h"
#include "screens/relay_bots_workspace_page.h"
#include "screens/telegram_bot_settings_page.h"
#include "widgets/bots/notify_bot_relay_config_section.h"
#include "widgets/bots/relay_bot_card.h"
#include "widgets/bots/relay_stat_card.h"
#include "widgets/support/support_bot_sheets.h"
#include "widgets/support/support_image_preview_page.h"
#include "widgets/support/support_media.h"
#include "widgets/support/support_media_images.h"
#include "widgets/support/support_message_delegate.h"
#include "widgets/support/support_message_model.h"
#include "widgets/support/support_message_view.h"
#include "widgets/support/support_video_preview_page.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Takes the loaded state of each workspace first, with its sheets and editors, and only then the
// loading, failed and empty ones, which replace the page. Ends on the subscriptions tab.
void ScreenCatalogue::workspaces(DashboardRig &rig) {
    QWidget *window = rig.window.get();
    // The sample bots have to be in place before the tab is pressed, because the page loads them
    // as it comes up.
    rig.api->addSampleRelayBots(rig.controller->token().value_or(QString()));
    rig.find<QAbstractButton>(QStringLiteral("workspaceTabRelay"))->click();
    // The page is looked up in each poll, so the wait also covers the time before it exists.
    waitFor(
        QStringLiteral("the relay overview"),
        [window] {
            auto *page = window->findChild<RelayBotsWorkspacePage *>();
            return page && page->overview().has_value();
        },
        10000);
    shoot(window, QStringLiteral("relay"));
    if (auto *page = window->findChild<RelayBotsWorkspacePage *>()) {
        for (OverviewMetric *metric : page->findChildren<OverviewMetric *>()) {
            // Only a metric with exactly two labels can be checked as a pair; the others are
            // passed over.
            const QList<QLabel *> labels = metric->findChildren<QLabel *>();
            if (labels.size() == 2)
                checkBesideLabel(page, labels.at(0), labels.at(1), QStringLiteral("relay"));
        }
        checkIsolatedHandles(page, QStringLiteral("relay"));
    }
    relayEditor(rig);
    // Each press of the tab brings a fresh page, which loads anew.
    const auto relayTab = [&] {
        // Going by way of the subscriptions tab makes the second press a real change of tab, even
        // when the relay workspace is already showing.
        rig.find<QAbstractButton>(QStringLiteral("workspaceTabSubscriptions"))->click();
        rig.find<QAbstractButton>(QStringLiteral("workspaceTabRelay"))->click();
        return true;
    };
    const QString bots = ostrel("/me/notify-bots");
    shootLoading(rig, bots, QStringLiteral("relay-loading"), relayTab);
    shootFailure(rig, bots, QStringLiteral("relay-error"), relayTab);
    // The empty state goes the same way as the error, with an empty list handed over as the answer
    // in place of the default fault.
    shootFailure(rig, bots, QStringLiteral("relay-empty"), relayTab, emptyList());

    rig.find<QAbstractButton>(QStringLiteral("workspaceTabSupport"))->click();
    QVERIFY(waitNetworkIdle(*rig.controller));
    shoot(window, QStringLiteral("support"));
    // The sheets and previews work on the loaded page, so they come before supportTab starts
    // swapping it for fresh ones.
    supportSheets(rig);
    supportPreviews(rig);
    const auto supportTab = [&] {
        rig.find<QAbstractButton>(QStringLiteral("workspaceTabSubscriptions"))->click();
        rig.find<QAbstractButton>(QStringLiteral("workspaceTabSupport"))->click();
        return true;
    };
    const QString conversations = channels("/support/conversations");
    shootLoading(rig, conversations, QStringLiteral("support-loading"), supportTab);
    shootFailure(rig, conversations, QStringLiteral("support-error"), supportTab);
    // The empty state takes two answers: the bots are queued here, the conversations by
    // shootFailure. Both must be queued before the tab is pressed.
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
    // A copy, captured by value below, so the sheet's opener does not depend on the page's list
    // staying as it is.
    const ChannelBot bot = page->state().bots().first();
    // The openers are stored as functions, so no sheet starts until its turn, after the count of
    // entries has been read. Called without a bot, _openBotSheet gives the sheet for a new one.
    const struct {
        const char *screen;
        std::function<QCoro::Task<>()> open;
    } sheets[] = {
        {"support-bot-list-sheet", [page] { return page->_openBotListSheet(); }},
        {"support-bot-sheet", [page, bot] { return page->_openBotSheet(bot); }},
        {"support-new-bot-sheet", [page] { return page->_openBotSheet(); }},
    };
    for (const auto &sheet : sheets) {
        const int before = int(rig.navigator->entries().size());
        runTask(page, sheet.open(), "catalogue sheet");
        if (waitFor(
                QString::fromLatin1(sheet.screen),
                [&] { return int(rig.navigator->entries().size()) > before; }, 10000)) {
            shoot(rig.window.get(), QString::fromLatin1(sheet.screen));
            checkBotSheetLooks(rig, QString::fromLatin1(sheet.screen));
            closeTop(rig);
        }
    }
}

// The bot sheet's drop-down is a field like the others, and its save button
// is in the theme's colour.
void ScreenCatalogue::checkBotSheetLooks(DashboardRig &rig, const QString &screen) {
    // The list sheet passes through here as well; when no bot sheet is found there is nothing to
    // check, and that is not a problem to report.
    auto *sheet = rig.window->findChild<ChannelBotSheet *>();
    if (!sheet)
        return;
    const QString where = m_language + QLatin1Char(' ') + screen;
    auto *account = sheet->findChild<QComboBox *>(QStringLiteral("channelBotAccountField"));
    auto *name = sheet->findChild<QLineEdit *>(QStringLiteral("channelBotNameField"));
    auto *save = sheet->findChild<QPushButton *>(QStringLiteral("channelBotSaveButton"));
    if (!account || !name || !save) {
        m_problems << QStringLiteral("%1: no account field, name field or save button").arg(where);
        return;
    }
    // Two pixels of difference are allowed: 44 beside 46 passes, 44 beside 47 is reported.
    if (qAbs(account->height() - name->height()) > 2)
        m_problems << QStringLiteral("%1: the account field is %2 px high beside %3 px fields")
                          .arg(where)
                          .arg(account->height())
                          .arg(name->height());
    const QImage button = save->grab().toImage();
    // Read near the left edge at half height, to meet the button's fill rather than its words.
    const QColor fill = button.pixelColor(8, button.height() / 2);
    // QColor::rgb leaves the alpha out, so only the colour itself is compared.
    if (fill.rgb() != QColor::fromRgba(AppColors::primary).rgb())
        m_problems << QStringLiteral("%1: the save button is %2, not the theme's %3")
                          .arg(where, fill.name(), QColor::fromRgba(AppColors::primary).name());
}

// A relay bot's editor from the list: loaded, loading, refused; its
// recipient dialog; and the wizard of a new bot.
void ScreenCatalogue::relayEditor(DashboardRig &rig) {
    QWidget *window = rig.window.get();
    // Serves both as a plain step and as the callback of shootLoading and shootFailure, so it
    // returns whether the editor opened. Page and card are looked up at each call, as the page may
    // have been rebuilt since.
    const auto openEditor = [&] {
        auto *page = window->findChild<RelayBotsWorkspacePage *>();
        auto *card = page ? page->findChild<RelayBotCard *>() : nullptr;
        if (!card) {
            m_problems << QStringLiteral("%1: no relay bot card").arg(m_language);
            return false;
        }
        const int before = int(rig.navigator->entries().size());
        // Pressed 40 px from the left edge at half height: a card 120 px high is hit at (40, 60).
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(40, card->height() / 2));
        return waitFor(
            QStringLiteral("the relay bot editor"),
            [&] { return int(rig.navigator->entries().size()) > before; }, 10000);
    };
    // Waits for the open editor to finish, whichever way it ends. A panel that is idle without a
    // bot counts as done, since its load was refused; one with a bot must also have its recipients
    // loaded. The panel is looked up once, so the editor must be open already.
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
        if (auto *editor = window->findChild<TelegramBotSettingsPanel *>()) {
            QList<StatCard *> tiles = editor->findChildren<StatCard *>();
            // Hidden tiles are dropped, so only what the shot shows is checked.
            tiles.removeIf([](const StatCard *tile) { return !tile->isVisible(); });
            // Having no tiles at all is reported in the Arabic run alone; in other languages the
            // loop below then has nothing to check.
            if (m_language == u"ar" && tiles.isEmpty())
                m_problems << QStringLiteral("%1 relay-bot-editor: no statistics").arg(m_language);
            // A tile's labels are named after the tile itself, with Value and Label added to its
            // object name.
            for (StatCard *tile : tiles)
                checkBesideLabel(editor,
                                 tile->findChild<QLabel *>(tile->objectName() + QStringLiteral("Value")),
                                 tile->findChild<QLabel *>(tile->objectName() + QStringLiteral("Label")),
                                 QStringLiteral("relay-bot-editor"));
        }
        if (open(rig, QStringLiteral("relayAddRecipientButton"), QStringLiteral("relay-add-recipient"))) {
            shoot(window, QStringLiteral("relay-add-recipient"));
            closeTop(rig);
        }
        // Needs the editor on top, and comes before the refusal is queued, because it presses save
        // itself and could use that answer up.
        bindHelp(rig);
        // A save the service refuses ends in a short alert.
        rig.service->queueFaultFor("PATCH", ostrel("/me/notify-bots/{id}"),
                                   serviceError(QStringLiteral("Bot Token 无效")));
        // The alert is a navigator entry like any sheet, so open can wait for it after pressing
        // save.
        if (open(rig, QStringLiteral("relayBotSaveButton"), QStringLiteral("relay-bot-save-alert"))) {
            QVERIFY(waitNetworkIdle(*rig.controller));
            // The save is still underway behind its alert.
            shoot(window, QStringLiteral("relay-bot-save-alert"), true);
            closeTop(rig);
        }
        // The alert was closed above; this closes the editor beneath it.
        closeTop(rig);
    }
    const QString bots = ostrel("/me/notify-bots");
    shootLoading(rig, bots, QStringLiteral("relay-bot-editor-loading"), openEditor);
    // The held answer is let through before the editor is closed, so the delayed load does not run
    // on into the error shot.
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

// The open conversation's photo and video, opened by a tap where each is
// painted: the chat's own preview pages (this platform plays no video and
// says so).
void ScreenCatalogue::supportPreviews(DashboardRig &rig) {
    QWidget *window = rig.window.get();
    auto *page = window->findChild<ChannelCustomerServicePage *>();
    SupportMessageView *view = page ? page->messageView() : nullptr;
    if (!view) {
        m_problems << QStringLiteral("%1: no support messages").arg(m_language);
        return;
    }
    SupportMessageModel *model = view->messageModel();
    for (const auto &[type, name] :
         {std::pair{"photo", "support-image-preview"}, std::pair{"video", "support-video-preview"}}) {
        const QString screen = QString::fromLatin1(name);
        int row = -1;
        // Stops at the first message of the type whose address is a path beginning with a slash.
        // Without a match the row stays -1 and is reported.
        for (int i = 0; i < model->rowCount() && row < 0; ++i)
            if (normalizedSupportMediaType(model->message(i).mediaType()) == QLatin1String(type) &&
                model->message(i).mediaUrl().startsWith(u'/'))
                row = i;
        if (row < 0) {
            m_problems << QStringLiteral("%1 %2: no such message").arg(m_language, screen);
            continue;
        }
        view->scrollTo(model->index(row), QAbstractItemView::PositionAtCenter);
        // The address is copied out, because the layout is asked for again once the rows have
        // settled.
        const QString url = view->messageDelegate()->layoutFor(*model, row).mediaUrl;
        // Compared by content, as type is a plain C string. Only a photo is waited for; a video
        // goes straight on to the settling of the rows.
        if (qstrcmp(type, "photo") == 0)
            waitFor(
                screen + QStringLiteral(" photo"),
                [&] { return page->images().peekState(url) == SupportMediaImages::State::ready; }, 10000);
        // The rows settle around what has loaded.
        waitFor(
            screen + QStringLiteral(" rows"), [window] { return settled(window); }, 10000);
        settleLayouts(window);
        // Scrolled a second time, because rows that changed height while loading may have moved
        // this one away.
        view->scrollTo(model->index(row), QAbstractItemView::PositionAtCenter);
        const SupportBubbleLayout &layout = view->messageDelegate()->layoutFor(*model, row);
        const QRect rect = view->visualRect(model->index(row));
        // Three offsets add up: the row in the viewport, the bubble in the row and the picture in
        // the bubble. A row at (0, 200), a bubble at (16, 8) and a picture centred on (120, 90)
        // give (136, 298).
        const QPoint at =
            (QPointF(rect.topLeft()) + layout.bubble.topLeft() + layout.mediaRect.center()).toPoint();
        int hitRow = -1;
        // Asks the view what it finds at that point before clicking, so a wrong position is told
        // apart from a preview that does not open.
        if (view->hitAt(at, &hitRow) != SupportMessageView::Hit::visual || hitRow != row) {
            m_problems << QStringLiteral("%1 %2: nothing to tap").arg(m_language, screen);
            continue;
        }
        // When nothing opened there is no entry to close, so the loop moves on without closeTop.
        if (!opens(rig, screen, [&] { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at); }))
            continue;
        QWidget *top = rig.navigator->entries().last();
        // A picture that failed counts as finished too, and a video once it is past preparing. If
        // neither page is in the top entry, the wait runs its full ten seconds.
        waitFor(
            screen + QStringLiteral(" to end loading"),
            [top] {
                if (auto *image = top->findChild<SupportImagePreviewPage *>())
                    return image->showsPicture() || image->failed();
                if (auto *video = top->findChild<SupportVideoPreviewPage *>())
                    return video->state() != SupportVideoPreviewPage::State::preparing;
                return false;
            },
            10000);
        shoot(window, screen);
        closeTop(rig);
    }
}

// The open relay bot's editor with a recipient added and saved, which the
// service holds until that account sends the bot its /start; the help that
// its card offers tells how.
void ScreenCatalogue::bindHelp(DashboardRig &rig) {
    QWidget *window = rig.window.get();
    auto *panel = rig.navigator->entries().last()->findChild<TelegramBotSettingsPanel *>();
    if (!panel || !panel->recipientsSection()) {
        m_problems << QStringLiteral("%1 relay-bind-help-dialog: no recipients").arg(m_language);
        return;
    }
    // The editor's own buttons: the relay page beneath has a section too.
    auto *addButton = panel->findChild<QAbstractButton *>(QStringLiteral("relayAddRecipientButton"));
    auto *save = panel->findChild<QAbstractButton *>(QStringLiteral("relayBotSaveButton"));
    // The dialog is opened only when both buttons exist, as the later steps need the save button
    // as well.
    if (!addButton || !save ||
        !opens(rig, QStringLiteral("relay-bind-help-dialog"), [addButton] { addButton->click(); }))
        return;
    QWidget *dialog = rig.navigator->entries().last();
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("addRecipientField"));
    auto *add = dialog->findChild<QAbstractButton *>(QStringLiteral("addRecipientConfirmButton"));
    if (!field || !add) {
        m_problems << QStringLiteral("%1 relay-bind-help-dialog: no recipient field").arg(m_language);
        closeTop(rig);
        return;
    }
    // Typed as key presses, so the field takes it as it would from a user. The checks below look
    // for this same name.
    QTest::keyClicks(field, QStringLiteral("new_teammate"));
    add->click();
    // The section takes it once the dialog has gone, as a draft to save.
    const auto added = [panel] {
        NotifyBotRelayConfigSection *draft = panel->recipientsSection();
        return draft && std::any_of(draft->recipients().begin(), draft->recipients().end(),
                                    [](const NotifyBotRecipient &r) {
                                        return r.recipientUsername() == u"new_teammate";
                                    });
    };
    if (!waitFor(QStringLiteral("the added recipient"), added, 10000))
        return;
    // A toast left from adding would show in the later shots. Deleting a null pointer does
    // nothing, so no test is needed.
    delete currentAppToast();
    // Marks where the log of requests stands before the save: with 30 logged, the wait looks from
    // index 30 on, and an earlier PUT cannot end it.
    const qsizetype from = rig.service->requests().size();
    save->click();
    waitFor(
        QStringLiteral("the saved recipients"),
        [&] {
            for (qsizetype i = from; i < rig.service->requests().size(); ++i)
                if (rig.service->requests().at(i).method == "PUT")
                    return true;
            return false;
        },
        10000);
    // A logged PUT shows only that the request was made; its answer and the reload after it are
    // waited for here.
    QVERIFY(waitNetworkIdle(*rig.controller));
    // The saved editor is built anew, and shows the recipient as the
    // service holds it: waiting for its /start.
    NotifyBotRelayConfigSection *section = nullptr;
    int row = -1;
    // Looks the section up in each poll and clears the row, because a pointer or an index from
    // before the rebuild would no longer fit. While the panel is busy the section counts as
    // absent.
    const auto waiting = [&] {
        section = panel->busy() ? nullptr : panel->recipientsSection();
        row = -1;
        // The name alone would also match the unsaved draft. Requiring an id above zero and no
        // link picks the recipient as the service returned it.
        for (int i = 0; section && !section->loading() && i < section->recipients().size(); ++i)
            if (section->recipients().at(i).recipientUsername() == u"new_teammate" &&
                section->recipients().at(i).id() > 0 && !section->recipients().at(i).isLinked())
                row = i;
        return row >= 0;
    };
    if (!waitFor(QStringLiteral("the saved recipient"), waiting, 10000))
        return;
    // The save may have raised a toast of its own, which would show in the next shot.
    delete currentAppToast();
    shoot(window, QStringLiteral("relay-bot-editor-pending"));
    // The rectangle is in the coordinates of the list's viewport, where the click below is sent;
    // an empty one means that the card has no such part.
    const QRect help = section->cardPartRect(row, NotifyBotRelayConfigSection::CardPart::help);
    if (help.isEmpty()) {
        m_problems << QStringLiteral("%1 relay-bind-help-dialog: the card offers no help").arg(m_language);
        return;
    }
    if (opens(rig, QStringLiteral("relay-bind-help-dialog"), [&] {
            QTest::mouseClick(section->recipientList()->viewport(), Qt::LeftButton, {}, help.center());
        })) {
        shoot(window, QStringLiteral("relay-bind-help-dialog"));
        closeTop(rig);
    }
}
