#pragma once
// The screen catalogue: opens every screen, page, sheet and dialog of the
// program in its main states, in one language per run, saves each as a PNG
// under the build tree and runs the screen check on it (layout, leftover
// Chinese). The shooting
// machinery is in tst_screen_catalogue.cpp, the screens by area in
// catalogue_home.cpp, catalogue_account.cpp and catalogue_workspaces.cpp.
#include "auth_screens_rig.h"
#include "cjk_fonts.h"
#include "dashboard_fixture.h"
#include "layout_check.h"
#include "network_idle.h"
#include "screen_check.h"
#include "screenshot.h"

#include "widgets/common/snack_bar.h"

#include <QJsonArray>
#include <QTest>

class ScreenCatalogue : public QObject {
    Q_OBJECT
    DevCertificates m_certificates = DevCertificates::generate();
    QString m_language;
    QString m_locale;
    QStringList m_firstShapes;
    QStringList m_problems;
    // Screens compared with their stored pictures in this run.
    QStringList m_compare;

    // ---- shooting (tst_screen_catalogue.cpp) ----

    static QString referencePath(const QString &name);
    static bool settled(QWidget *window);
    void shoot(QWidget *window, const QString &screen, bool loading = false);
    void compareWithReference(const QImage &shot, const QString &name);
    void closeTop(DashboardRig &rig);
    bool open(DashboardRig &rig, const QString &button, const QString &screen);
    bool trigger(DashboardRig &rig, const QString &action, const QString &screen);
    static DevReply emptyList();
    static bool asked(DashboardRig &rig, const QString &path, qsizetype from);
    static QStringList segmentShapes(QWidget *window);

    static QString ostrel(const char *path) { return QStringLiteral("/api/v1/ostrel") + QLatin1String(path); }
    static QString channels(const char *path) {
        return QStringLiteral("/api/v1/channels") + QLatin1String(path);
    }

    // A wait that ends without its condition is a finding, not a pass.
    template <typename Condition> bool waitFor(const QString &what, Condition condition, int limitMs) {
        if (QTest::qWaitFor(condition, limitMs))
            return true;
        m_problems << QStringLiteral("%1: waited in vain for %2").arg(m_language, what);
        return false;
    }

    // Waits for a new entry on the navigator, which `show` brings up.
    template <typename Show> bool opens(DashboardRig &rig, const QString &screen, Show show) {
        const int before = int(rig.navigator->entries().size());
        show();
        return waitFor(
            screen, [&] { return int(rig.navigator->entries().size()) > before; }, 10000);
    }

    // The service's next answer to GET `path` is held while `show` brings
    // the screen up: it is shot loading, then the answer goes.
    template <typename Show>
    void shootLoading(DashboardRig &rig, const QString &path, const QString &screen, Show show) {
        // What the last screen asks as it goes is answered first.
        QVERIFY(waitNetworkIdle(*rig.controller));
        rig.service->queueHeadDelayFor("GET", path, std::chrono::minutes(2));
        const qsizetype from = rig.service->requests().size();
        if (show()) {
            waitFor(
                screen + QStringLiteral(" to ask for ") + path, [&] { return asked(rig, path, from); },
                10000);
            shoot(rig.window.get(), screen, true);
        }
        rig.service->answerDelayedNow();
        QVERIFY(waitNetworkIdle(*rig.controller));
    }

    // The service refuses the next GET `path` while `show` brings the screen
    // up: it is shot with what it makes of that, toast included.
    template <typename Show>
    void shootFailure(DashboardRig &rig, const QString &path, const QString &screen, Show show,
                      const DevReply &reply = serviceError(QStringLiteral("服务暂时不可用，请稍后重试"))) {
        QVERIFY(waitNetworkIdle(*rig.controller));
        rig.service->queueFaultFor("GET", path, reply);
        const qsizetype from = rig.service->requests().size();
        if (show()) {
            QVERIFY(waitNetworkIdle(*rig.controller));
            if (!asked(rig, path, from))
                m_problems << QStringLiteral("%1 %2: asked nothing of %3").arg(m_language, screen, path);
            shoot(rig.window.get(), screen);
        }
        // The next picture shows its own state alone.
        delete currentAppToast();
    }

    // ---- right to left (tst_screen_catalogue.cpp) ----

    // In "ar": `value` ends where `label` ends, on the right.
    void checkBesideLabel(QWidget *root, const QWidget *value, const QWidget *label, const QString &screen);
    // In "ar": `first` lies right of `second`.
    void checkMirrored(const QWidget *first, const QWidget *second, const QString &what,
                       const QString &screen);
    // In "ar": every "@name" and "+86…" that `root` paints stands in an
    // isolate, so that its "@" or "+" stays at its left end.
    void checkIsolatedHandles(QWidget *root, const QString &screen);

    // ---- the main screen, the feed, the guide, signed out (catalogue_home.cpp) ----

    void mainScreen(DashboardRig &rig);
    void featureGuide(DashboardRig &rig);
    void checkGuideFrame(DashboardRig &rig, int step);
    void mediaViews(DashboardRig &rig);
    void openMedia(DashboardRig &rig, const QString &screen, bool video);
    void videoView(DashboardRig &rig);
    void feedStates(DashboardRig &rig);
    void detailStates(DashboardRig &rig);
    void splash();
    void signedOut(DashboardRig &rig);

    // ---- subscriptions, Telegram, settings, narrow pages (catalogue_account.cpp) ----

    void subscriptionSheets(DashboardRig &rig);
    void closeSubscriptionSheet(DashboardRig &rig);
    void telegramPages(DashboardRig &rig);
    void telegramLogin(DashboardRig &rig);
    void settingsPages(DashboardRig &rig);
    void notificationStates(DashboardRig &rig);
    void pickTime(DashboardRig &rig, const QString &screen);
    void profilePages(DashboardRig &rig);
    void narrowPages(DashboardRig &rig);
    void emptyTelegramList(DashboardRig &rig);

    // ---- the relay and support workspaces (catalogue_workspaces.cpp) ----

    void workspaces(DashboardRig &rig);
    void supportSheets(DashboardRig &rig);
    void checkBotSheetLooks(DashboardRig &rig, const QString &screen);
    void supportPreviews(DashboardRig &rig);
    void relayEditor(DashboardRig &rig);
    void bindHelp(DashboardRig &rig);

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void screens_data();
    void screens();
};
