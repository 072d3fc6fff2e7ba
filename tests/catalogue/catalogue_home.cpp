// The main screen at its widths, the feed and reader in their states, the
// first-run guide, the start-up and the signed-out screens.
#include "screen_catalogue.h"

#include "screens/auth_screen.h"
#include "screens/legal_document_screen.h"
#include "screens/splash_screen.h"
#include "widgets/common/feature_guide_overlay.h"
#include "widgets/feed/message_media.h"

#include <QAction>

// Leaves the rig as the later steps expect it: each change of width or grouping is undone or
// replaced here before the guide and the media views use the same window.
void ScreenCatalogue::mainScreen(DashboardRig &rig) {
    QWidget *window = rig.window.get();
    shoot(window, QStringLiteral("main-1440"));
    // Taken before any resize or dialog, so the shapes belong to the same state as the main-1440
    // shot.
    m_firstShapes = segmentShapes(window);
    // Below each breakpoint of the row: the wider rail, the row's least width.
    for (const int width : {1300, 1000}) {
        window->resize(width, 900);
        shoot(window, QStringLiteral("main-%1").arg(width));
    }
    window->resize(1440, 900);
    // Clearing the feed asks first.
    if (open(rig, QStringLiteral("feedClearButton"), QStringLiteral("feed-clear-dialog"))) {
        shoot(window, QStringLiteral("feed-clear-dialog"));
        closeTop(rig);
    }
    rig.access().setFeedGroupingMode(FeedGroupingMode::keywordFirst);
    shoot(window, QStringLiteral("main-keywords"));
    rig.access().setFeedGroupingMode(FeedGroupingMode::sourceFirst);
    shoot(window, QStringLiteral("main-sources"));
    // The last mode set stays in force for the guide and the media views that follow.
    rig.access().setFeedGroupingMode(FeedGroupingMode::timeDesc);
    featureGuide(rig);
    mediaViews(rig);
}

// The first-run guide, step by step through its "next" button: each step
// over the part it points at (the relay and the support tabs bring their
// workspaces up).
void ScreenCatalogue::featureGuide(DashboardRig &rig) {
    QWidget *window = rig.window.get();
    auto *guide = rig.find<QAbstractButton>(QStringLiteral("dashboardGuideButton"));
    if (!guide) {
        m_problems << QStringLiteral("%1: no guide button").arg(m_language);
        return;
    }
    guide->click();
    // Steps count from 1, the first being up as soon as the guide starts. With 4 steps the shots
    // run from guide-1 to guide-4 and the next button is pressed 3 times.
    const int steps = int(rig.access().featureGuideSteps().size());
    for (int step = 1; step <= steps; ++step) {
        if (step > 1) {
            // Looked up afresh for each step, so nothing here depends on the button outliving a
            // change of step.
            auto *next = rig.find<QAbstractButton>(QStringLiteral("featureGuideNextButton"));
            if (!next) {
                m_problems << QStringLiteral("%1 guide-%2: no next button").arg(m_language).arg(step);
                break;
            }
            next->click();
        }
        // On failure QVERIFY by default leaves the function with a bare return, so the methods
        // that use it have to return void.
        QVERIFY(waitNetworkIdle(*rig.controller));
        shoot(window, QStringLiteral("guide-%1").arg(step));
        checkGuideFrame(rig, step);
    }
    // A loop cut short by a missing button comes here too, so the guide is ended either way. The
    // steps may have left another workspace up, hence the press of the subscriptions tab.
    rig.access().finishFeatureGuide();
    rig.find<QAbstractButton>(QStringLiteral("workspaceTabSubscriptions"))->click();
}

// The frame's square corners outside its rounded outline are dimmed like
// the rest, and the bubble lies off the highlight wherever the window has
// room beside it.
void ScreenCatalogue::checkGuideFrame(DashboardRig &rig, int step) {
    QWidget *window = rig.window.get();
    auto *overlay = rig.dashboard->findChild<AppFeatureGuideOverlay *>();
    if (!overlay || !overlay->highlightRect()) {
        m_problems << QStringLiteral("%1 guide-%2: nothing highlighted").arg(m_language).arg(step);
        return;
    }
    // The highlight is in the overlay's coordinates; shifting it by the overlay's origin makes it
    // match the grabs of the whole window.
    const QRect highlight = overlay->highlightRect()->translated(overlay->mapTo(window, QPoint()));
    const QImage shown = window->grab().toImage();
    // Hidden just for the second grab and shown again at once, because the bubble is measured
    // below and the next step still needs the overlay.
    overlay->hide();
    const QImage plain = window->grab().toImage();
    overlay->show();
    // The grabs are in device pixels and the corners in logical ones. At a ratio of 2, the corner
    // (101, 51) is read at (202, 102).
    const qreal ratio = shown.devicePixelRatio();
    // Each point lies one pixel inside the rectangle. QRect's right edge is its last column, so a
    // highlight from x 100 that is 200 wide ends at 299 and is sampled at 101 and 298.
    for (const QPoint &corner :
         {highlight.topLeft() + QPoint(1, 1), highlight.topRight() + QPoint(-1, 1),
          highlight.bottomLeft() + QPoint(1, -1), highlight.bottomRight() + QPoint(-1, -1)}) {
        const QPoint at = corner * ratio;
        // A highlight may reach past the window's edge, and QImage::pixel needs a point inside the
        // image.
        if (!shown.rect().contains(at))
            continue;
        // The dimmed gray should be 0.4 of the plain one, give or take 12: a plain 200 gives 80,
        // so 68 to 92 passes and an undimmed 200 is reported.
        const int dimmed = qRound(qGray(plain.pixel(at)) * 0.4);
        if (qAbs(qGray(shown.pixel(at)) - dimmed) > 12)
            m_problems << QStringLiteral("%1 guide-%2: corner (%3, %4) of the frame is not dimmed")
                              .arg(m_language)
                              .arg(step)
                              .arg(corner.x())
                              .arg(corner.y());
    }
    const QRect bubble(overlay->bubble()->mapTo(window, QPoint()), overlay->bubble()->size());
    // The wider of the two sides counts, less 44 px. In a window 1440 wide with a highlight from
    // 100 to 299, the right side has 1140 and the left 100, which makes the room 1096.
    const int room = std::max(window->width() - highlight.right() - 1, highlight.left()) - 2 * 16 - 12;
    if (bubble.intersects(highlight) && room >= AppFeatureGuideOverlay::kBubbleWidth)
        m_problems
            << QStringLiteral("%1 guide-%2: the bubble covers the highlight").arg(m_language).arg(step);
}

// The reader's picture opened large, from a tap on it.
void ScreenCatalogue::mediaViews(DashboardRig &rig) {
    openMedia(rig, QStringLiteral("image-preview"), false);
}

// Taps the centre of a matching media widget in the dashboard and takes a new navigator entry as
// the sign that its view has opened. The video flag chooses between playable media and pictures.
void ScreenCatalogue::openMedia(DashboardRig &rig, const QString &screen, bool video) {
    MessageMedia *media = nullptr;
    // The loop runs to the end, so the last match is the one tapped. Hidden widgets and those
    // still loading are passed over.
    for (auto *m : rig.dashboard->findChildren<MessageMedia *>())
        if (m->isVisible() && m->state() != MessageMedia::State::loading && m->media().playable() == video)
            media = m;
    if (!media) {
        m_problems << QStringLiteral("%1 %2: nothing to open").arg(m_language, screen);
        return;
    }
    // Must be read before the tap: the wait below looks for growth, so sheets that were already
    // open do not count as the new view.
    const int before = int(rig.navigator->entries().size());
    QTest::mouseClick(media, Qt::LeftButton, {}, media->rect().center());
    if (waitFor(
            screen, [&] { return int(rig.navigator->entries().size()) > before; }, 10000)) {
        QVERIFY(waitNetworkIdle(*rig.controller));
        shoot(rig.window.get(), screen);
        closeTop(rig);
    }
}

// A video of a new message, opened from the reader: this platform
// plays none and says so.
void ScreenCatalogue::videoView(DashboardRig &rig) {
    // A playable medium without an address does not count.
    const auto isVideo = [](const FeedItem &item) {
        return std::any_of(item.media().begin(), item.media().end(),
                           [](const FeedMedia &m) { return m.playable() && !m.mediaUrl().isEmpty(); });
    };
    // One sample item is added per round and the feed reloaded, until the first item has a
    // playable medium or six rounds are used up.
    for (int i = 0; i < 6; ++i) {
        rig.api->addSampleFeedItem();
        awaitSync(rig.controller->loadFeed(true));
        QVERIFY(waitNetworkIdle(*rig.controller));
        if (!rig.controller->feedItems().isEmpty() && isVideo(rig.controller->feedItems().first()))
            break;
    }
    // The loop may also end by running out of rounds, so the condition is tested again. The empty
    // check comes first because first() needs an item.
    if (rig.controller->feedItems().isEmpty() || !isVideo(rig.controller->feedItems().first())) {
        m_problems << QStringLiteral("%1: no video on top of the feed").arg(m_language);
        return;
    }
    // The reader has to hold this message, with its layout settled, before openMedia looks for a
    // visible widget and taps its centre.
    awaitSync(rig.access().loadDesktopDetail(rig.controller->feedItems().first().id()));
    QVERIFY(waitNetworkIdle(*rig.controller));
    settleLayouts(rig.window.get());
    openMedia(rig, QStringLiteral("video-preview"), true);
}

// Each fault or delay is queued right before the load meant to meet it, and that load is finished
// before the next one is queued. The order of the blocks therefore decides which state each shot
// shows.
void ScreenCatalogue::feedStates(DashboardRig &rig) {
    QWidget *window = rig.window.get();
    const QString feed = QStringLiteral("/api/v1/ostrel/feed");
    // A feed that fails to load, then one still loading.
    rig.service->queueFaultFor("GET", feed, serviceError(QStringLiteral("boom")));
    // The failed load may throw out of awaitSync; the failure is the state wanted here, so it is
    // swallowed and the shot goes ahead.
    try {
        awaitSync(rig.controller->loadFeed(true));
    } catch (...) {
    }
    QVERIFY(waitNetworkIdle(*rig.controller));
    shoot(window, QStringLiteral("main-feed-error"));
    rig.service->queueHeadDelayFor("GET", feed, std::chrono::seconds(2));
    // The task is kept rather than awaited, so the load is still pending during the shot; the
    // answer is held back for two seconds.
    auto loading = rig.controller->loadFeed(true);
    waitFor(
        QStringLiteral("the feed to load"), [&] { return rig.controller->loadingFeed(); }, 5000);
    shoot(window, QStringLiteral("main-feed-loading"), true);
    try {
        // The held load ends before the empty answer is queued, so that answer goes to the next
        // request.
        awaitSync(std::move(loading));
    } catch (...) {
    }
    QVERIFY(waitNetworkIdle(*rig.controller));
    // A feed with nothing in it.
    rig.service->queueFaultFor("GET", feed, emptyList());
    try {
        awaitSync(rig.controller->loadFeed(true));
    } catch (...) {
    }
    QVERIFY(waitNetworkIdle(*rig.controller));
    shoot(window, QStringLiteral("main-feed-empty"));
    try {
        // Nothing is queued for this load, so it can fill the feed again for the reader and the
        // video, which both need a first item.
        awaitSync(rig.controller->loadFeed(true));
    } catch (...) {
    }
    QVERIFY(waitNetworkIdle(*rig.controller));
    detailStates(rig);
    videoView(rig);
}

// The reader beside the feed when its message fails to load, then as
// its retry loads it.
void ScreenCatalogue::detailStates(DashboardRig &rig) {
    if (rig.controller->feedItems().isEmpty())
        return;
    const qint64 id = rig.controller->feedItems().first().id();
    const QString item = ostrel("/feed/%1").arg(id);
    // The callback sets off the request and returns true to say that it did.
    shootFailure(rig, item, QStringLiteral("main-detail-error"), [&] {
        runTask(rig.dashboard, rig.access().loadDesktopDetail(id), "catalogue detail");
        return true;
    });
    // The retry button is sought inside the error view alone, so an empty state elsewhere with the
    // same button name is not pressed by mistake.
    auto *error = rig.find<QWidget>(QStringLiteral("detailError"));
    auto *retry = error ? error->findChild<QPushButton *>(QStringLiteral("appEmptyStateAction")) : nullptr;
    if (!retry) {
        m_problems << QStringLiteral("%1 main-detail-error: no retry").arg(m_language);
        return;
    }
    // Relies on the failure shot above having left the error view up, since its retry is what
    // starts this load.
    shootLoading(rig, item, QStringLiteral("main-detail-loading"), [&] {
        retry->click();
        return true;
    });
}

// What shows while the program starts.
void ScreenCatalogue::splash() {
    // Needs no rig: the window is built here with its own locale, and it owns the layout and the
    // splash screen, which go when it leaves scope.
    QWidget window;
    window.setLocale(QLocale(m_locale));
    window.resize(1440, 900);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SplashScreen(&window));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    shoot(&window, QStringLiteral("splash"), true);
}

// Ends the rig's session, so whatever needs a signed-in account has to run earlier. The sign-in
// screen then stays open beneath the error dialog, the terms and the email screen.
void ScreenCatalogue::signedOut(DashboardRig &rig) {
    QWidget *window = rig.window.get();
    if (!trigger(rig, QStringLiteral("accountMenuSignOut"), QStringLiteral("sign-out")))
        return;
    shoot(window, QStringLiteral("sign-out-dialog"));
    // The dialog's confirming action is its last button.
    const auto buttons = rig.navigator->entries().last()->findChildren<QPushButton *>();
    if (!buttons.isEmpty())
        buttons.last()->click();
    // Two waits, because the session may end before the sheets have closed, and the guest shot
    // should show neither dialog nor sheet.
    waitFor(
        QStringLiteral("the sign-out"), [&] { return !rig.controller->isAuthenticated(); }, 10000);
    waitFor(
        QStringLiteral("the sheets to close"), [&] { return rig.navigator->entries().isEmpty(); }, 10000);
    shoot(window, QStringLiteral("main-guest"));
    // The name serves twice: Relay gives the button workspaceTabRelay and the shot relay-guest.
    for (const char *tab : {"Relay", "Support"}) {
        rig.find<QAbstractButton>(QStringLiteral("workspaceTab") + QLatin1String(tab))->click();
        shoot(window, QStringLiteral("%1-guest").arg(QString::fromLatin1(tab).toLower()));
    }
    rig.find<QAbstractButton>(QStringLiteral("workspaceTabSubscriptions"))->click();
    if (!open(rig, QStringLiteral("dashboardSystemMessagesButton"), QStringLiteral("sign-in")))
        return;
    shoot(window, QStringLiteral("sign-in"));
    // The sign-in screen's error dialog, with the words of a Telegram
    // sign-in that timed out.
    if (auto *screen = window->findChild<AuthScreen *>()) {
        // The sign-in screen is already an entry, so the wait is for one more, such as from 1 to
        // 2.
        const int before = int(rig.navigator->entries().size());
        runTask(screen,
                showAppErrorDialog(screen, QStringLiteral("Telegram 登录超时，请重试。"),
                                   QStringLiteral("Telegram 登录失败")),
                "catalogue dialog");
        if (waitFor(
                QStringLiteral("the error dialog"),
                [&] { return int(rig.navigator->entries().size()) > before; }, 10000)) {
            shoot(window, QStringLiteral("sign-in-error-dialog"));
            closeTop(rig);
        }
    }
    if (open(rig, QStringLiteral("legalTermsLink"), QStringLiteral("legal-terms"))) {
        shoot(window, QStringLiteral("legal-terms"));
        // Compared only when legal-terms was asked for, and from a grab of the page itself,
        // without the window around it. The reference name starts with the language, as in
        // ar-legal-terms.
        if (auto *page = window->findChild<LegalDocumentScreen *>();
            page && m_compare.contains(QStringLiteral("legal-terms")))
            compareWithReference(page->grab().toImage(), m_language + QStringLiteral("-legal-terms"));
        closeTop(rig);
    }
    // The email screen is not closed between its shots: the code, reset and register forms are
    // reached one after another on the same screen, so their order matters.
    if (open(rig, QStringLiteral("authEmailLink"), QStringLiteral("email"))) {
        shoot(window, QStringLiteral("email"));
        if (auto *code = rig.find<QAbstractButton>(QStringLiteral("emailLoginCodeSegment"))) {
            code->click();
            shoot(window, QStringLiteral("email-code"));
        }
        if (auto *forgot = rig.find<QAbstractButton>(QStringLiteral("emailAuthForgotLink"))) {
            forgot->click();
            shoot(window, QStringLiteral("email-reset"));
        }
        if (auto *mode = rig.find<QAbstractButton>(QStringLiteral("emailAuthModeLink"))) {
            // The reset form is up at this point, and it takes two presses of the link to arrive
            // at the form shot as email-register.
            mode->click();
            mode->click();
            shoot(window, QStringLiteral("email-register"));
        }
    }
    // Closes however many entries are left, among them the email and sign-in screens when they
    // were opened.
    while (!rig.navigator->entries().isEmpty())
        closeTop(rig);
}
