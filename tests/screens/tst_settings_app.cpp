// The app settings page, its cache tile and the about page: rows that need
// a session ask for sign-in and carry on after it, the Telegram API row's
// hook, the cache measured and cleared only in our own folders (a foreign
// file next to them survives), the macOS menu hook, and the about page's
// version, links and legal pages.
#include "old_language_texts.h"
#include "settings_rig.h"

#include "base/platform/macos_menu_hook.h"
#include "core/cache/app_disk_cache.h"
#include "screens/about_page.h"
#include "screens/app_push_settings_page.h"
#include "screens/app_settings_page.h"
#include "screens/auth_screen.h"
#include "screens/email_bind_page.h"
#include "screens/email_password_change_page.h"
#include "screens/feedback_page.h"
#include "screens/language_settings_sheet.h"
#include "screens/legal_document_screen.h"
#include "screens/profile_settings_sheet.h"
#include "widgets/common/cache_settings_tile.h"
#include "widgets/common/mobile_page_route.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>

namespace {

// Makes the missing parent folders, then writes exactly the given number of bytes, so the tests
// can add up file sizes by hand. A failed QVERIFY leaves only this helper: the test is marked as
// failed, but its caller runs on.
void writeFile(const QString &path, qint64 bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'c'));
}

// Looks only inside the modal that is on top now. Null means either that no modal is open or that
// the top one holds another kind of view, so the tests use it to wait for a view to appear and to
// check that one is absent.
template <typename T> T *modalView(SettingsRig &rig) {
    AppModalEntry *modal = rig.topModal();
    return modal ? modal->findChild<T *>() : nullptr;
}

} // namespace

class SettingsAppTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates = DevCertificates::generate();
    // Stands in for the home directory, and lives as long as the test object. The files written by
    // the cache test go with it when it is destroyed.
    QTemporaryDir m_home;

    // Opens the settings page and waits until it can be found in the top modal. The task goes into
    // the caller's optional, so that the modal's coroutine can be awaited later, as
    // escapeAfterANestedSheet does. If the wait runs out, nothing is reported here and the result
    // is null.
    AppSettingsPage *openSettings(SettingsRig &rig, std::optional<QCoro::Task<>> &modal,
                                  AppSettingsHooks hooks = {}) {
        modal.emplace(showAppSettingsModal(rig.navigator, *rig.controller, std::move(hooks)));
        (void)QTest::qWaitFor([&rig] { return modalView<AppSettingsPage>(rig) != nullptr; });
        drainEvents();
        return modalView<AppSettingsPage>(rig);
    }

private Q_SLOTS:
    // Runs once before the other tests. The environment has to be changed before anything asks for
    // the cache location; cacheTileClearsOnlyOurFolders checks that the change took effect before
    // it writes or clears a file.
    void initTestCase() {
        // Our own cache location, and foreign files beside it.
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_CACHE_HOME", m_home.filePath(QStringLiteral("cache")).toLocal8Bit());
        applyAppTheme(*qApp);
    }
    // Runs after each test function and each data row. A toast left over from one row could
    // satisfy the next row's comparison, and aboutLinks expects an empty toast text when a link
    // opens. The short wait turns the event loop, which also carries out pending deferred
    // deletions.
    void cleanup() {
        clearToast();
        QTest::qWait(1);
    }

    // A language change reaches every text of a settings page, sheet or
    // document open at that moment, at once.
    void languageSwitchLeavesNoOldText_data() {
        // Each name selects a branch in the test below. A new view needs an entry here and a
        // branch there, because a name without its own branch ends in the last else and tests the
        // password page again.
        QTest::addColumn<QString>("view");
        for (const char *view : {"settings", "language", "about", "terms", "privacy", "feedback", "profile",
                                 "binding", "password"})
            QTest::newRow(view) << QString::fromLatin1(view);
    }
    void languageSwitchLeavesNoOldText() {
        QFETCH(QString, view);
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        // Only one of the two is filled: the settings modal returns a task without a value, the
        // other views one with a QVariant. Both are declared after the rig and so are destroyed
        // before it.
        std::optional<QCoro::Task<>> settings;
        std::optional<QCoro::Task<QVariant>> route;
        QWidget *shown = nullptr;
        if (view == u"settings") {
            shown = openSettings(rig, settings);
        } else if (view == u"language") {
            // The callback for a chosen language does nothing here. The language changes only
            // through the window's locale further down, the same way for each view.
            shown = new LanguageSettingsSheet(QStringLiteral("system"),
                                              [](QString) -> QCoro::Task<> { co_return; });
            route.emplace(showResponsiveModalValue(shown, rig.navigator, 480));
        } else if (view == u"about") {
            shown = new AboutPage(AboutPage::Options{});
            route.emplace(showResponsiveModalValue(shown, rig.navigator, AboutPage::kMaxWidth, true, 0.9));
        } else if (view == u"terms" || view == u"privacy") {
            // The two legal documents share one screen class and differ only in their kind. Like
            // the binding and password pages they are pushed as a mobile page route, while the
            // other views are shown as modals, so the language change is tested through both kinds
            // of container.
            shown = new LegalDocumentScreen(view == u"terms" ? LegalDocumentKind::terms
                                                             : LegalDocumentKind::privacy);
            route.emplace(pushMobilePageRouteValue(shown, rig.navigator));
        } else if (view == u"feedback") {
            shown = new FeedbackPage(*rig.controller);
            route.emplace(showResponsiveModalValue(shown, rig.navigator, FeedbackPage::kMaxWidth, true));
        } else if (view == u"profile") {
            shown = new ProfileSettingsSheet(*rig.controller, {});
            route.emplace(
                showResponsiveModalValue(shown, rig.navigator, ProfileSettingsSheet::kMaxWidth, false));
        } else if (view == u"binding") {
            shown = new EmailBindPage(*rig.controller);
            route.emplace(pushMobilePageRouteValue(shown, rig.navigator));
        } else {
            shown = new EmailPasswordChangePage(*rig.controller, true);
            route.emplace(pushMobilePageRouteValue(shown, rig.navigator));
        }
        QVERIFY(shown);
        QTRY_VERIFY(shown->isVisible());
        drainEvents();
        // The profile's sign-in source is a plain text, not looked up.
        const QStringList asTheyAre{QStringLiteral("profileAuthSourceValue")};
        // There must be texts of the old language before the switch. Without this check an empty
        // list afterwards would prove nothing, for example if the search found no texts in the
        // view at all.
        QVERIFY(!oldLanguageTexts(shown, QStringLiteral("de"), asTheyAre).isEmpty());
        // The locale is set on the window, not on the view. Qt hands it down to child widgets that
        // have no locale of their own, so a view which fixed its own locale would keep its old
        // texts and fail here.
        rig.window->setLocale(QLocale(QStringLiteral("de")));
        // Retries, since texts may be renewed in a later turn of the event loop. On failure the
        // message lists the leftover texts, one on each line.
        QTRY_VERIFY2(oldLanguageTexts(shown, QStringLiteral("de"), asTheyAre).isEmpty(),
                     qPrintable(oldLanguageTexts(shown, QStringLiteral("de"), asTheyAre).join(u'\n')));
    }

    // The session decides before the count does: a guest with a count of 3 still gets the sign-in
    // hint. With a session, a count of 0 leaves the number out, and a count of 2 puts it in front
    // of the description.
    void telegramApiSubtitle_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zh guest") << "zh_CN" << false << 3 << "登录后配置凭证";
        QTest::newRow("zh none") << "zh_CN" << true << 0 << "登录与订阅服务";
        QTest::newRow("zh two") << "zh_CN" << true << 2 << "2 组 · 登录与订阅服务";
        QTest::newRow("en guest") << "en" << false << 0 << "Sign in to manage credentials";
        QTest::newRow("en two") << "en" << true << 2 << "2 credentials · login and subscription service";
    }
    void telegramApiSubtitle() {
        QFETCH(QString, locale);
        QFETCH(bool, signedIn);
        QFETCH(int, count);
        QFETCH(QString, expected);
        // A bare widget is enough, because the function takes the language from the locale of the
        // widget it is given. No page, window or service is needed.
        QWidget context;
        context.setLocale(QLocale(locale));
        QCOMPARE(AppSettingsPage::telegramApiSubtitle(&context, signedIn, count), expected);
    }

    // Both gated rows run twice, once with the sign-in screen closed and once with a completed
    // sign-in, since the two outcomes lead to different ends of the same wait.
    void gatedRows_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("signIn");
        QTest::newRow("push, closed") << "appSettingsAppPushRow" << false;
        QTest::newRow("push, signed in") << "appSettingsAppPushRow" << true;
        QTest::newRow("Telegram API, closed") << "appSettingsTelegramApiRow" << false;
        QTest::newRow("Telegram API, signed in") << "appSettingsTelegramApiRow" << true;
    }
    // A guest gets the sign-in screen; closing it changes nothing, signing
    // in goes straight on to the chosen window.
    void gatedRows() {
        QFETCH(QString, row);
        QFETCH(bool, signIn);
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, false));
        int telegramOpened = 0;
        AppSettingsHooks hooks;
        // Counts its calls and finishes at once. The counter is captured by reference, so it is
        // declared before the modal's task and outlives it.
        hooks.openTelegramApis = [&telegramOpened](QWidget *) -> QCoro::Task<> {
            ++telegramOpened;
            co_return;
        };
        std::optional<QCoro::Task<>> modal;
        AppSettingsPage *page = openSettings(rig, modal, hooks);
        QVERIFY(page);
        QCOMPARE(page->telegramApiRow()->subtitle(), QStringLiteral("登录后配置凭证"));
        page->findChild<AppSettingsRow *>(row)->click();
        QTRY_VERIFY(modalView<AuthScreen>(rig));
        if (!signIn) {
            rig.topModal()->close({});
            // Compares the pointer, not just the type: the settings page from before must be on
            // top again, not a newly built one.
            QTRY_COMPARE(modalView<AppSettingsPage>(rig), page);
            // A check that something did not happen needs a point in time. Once the network is
            // idle, a continuation wrongly started by closing the screen has had its chance to
            // call the hook.
            QVERIFY(waitNetworkIdle(*rig.controller));
            QCOMPARE(telegramOpened, 0);
            return;
        }
        // Signs in through the controller instead of filling in the form. The open sign-in screen
        // and the row waiting behind it therefore have to react to the new session by themselves.
        awaitSync(rig.controller->signInWithEmail(DevApi::kSampleEmail, QStringLiteral("ostrel-demo")));
        if (row == u"appSettingsAppPushRow") {
            QTRY_VERIFY(modalView<AppPushSettingsPage>(rig));
        } else {
            QTRY_COMPARE(telegramOpened, 1);
        }
        // The page followed the sign-in.
        QVERIFY(page->telegramApiRow()->subtitle() != QStringLiteral("登录后配置凭证"));
    }

    // Without its hook the Telegram API row opens nothing.
    void telegramApiRowWithoutHook() {
        SettingsRig rig;
        // Starts with a session, so that the sign-in gate cannot be what keeps the row from
        // opening something. Only the absent hook is left as the reason.
        QVERIFY(rig.open(m_certificates, true));
        std::optional<QCoro::Task<>> modal;
        AppSettingsPage *page = openSettings(rig, modal);
        // Taken after the settings are open and compared after the click, so the test does not
        // depend on how many entries the settings themselves take up.
        const int layers = rig.entryCount();
        page->telegramApiRow()->click();
        QVERIFY(waitNetworkIdle(*rig.controller));
        QCOMPARE(rig.entryCount(), layers);
    }

    void rowsWithoutSession_data() {
        QTest::addColumn<QString>("row");
        QTest::newRow("language") << "appSettingsLanguageRow";
        QTest::newRow("feedback") << "appSettingsFeedbackRow";
        QTest::newRow("about") << "appSettingsAboutRow";
    }
    // The counterpart of gatedRows: the rig starts as a guest, and each of these rows must lead
    // directly to its own view.
    void rowsWithoutSession() {
        QFETCH(QString, row);
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, false));
        std::optional<QCoro::Task<>> modal;
        AppSettingsPage *page = openSettings(rig, modal);
        page->findChild<AppSettingsRow *>(row)->click();
        if (row == u"appSettingsLanguageRow") {
            QTRY_VERIFY(modalView<LanguageSettingsSheet>(rig));
            // The sheet is given the choice "system" itself, not the language which the system
            // currently resolves to.
            QCOMPARE(modalView<LanguageSettingsSheet>(rig)->languageCode(), QStringLiteral("system"));
        } else if (row == u"appSettingsFeedbackRow") {
            QTRY_VERIFY(modalView<FeedbackPage>(rig));
        } else {
            QTRY_VERIFY(modalView<AboutPage>(rig));
        }
        // The waits above have already seen the target view on top, so the absence of the sign-in
        // screen can be checked without another wait.
        QVERIFY(!modalView<AuthScreen>(rig));
    }

    // The unit changes at 1024, not at 1000, so 1023 stays in bytes. From there on three digits
    // are shown: 10240 / 1024 = 10 gives "10.0 KB", and 102400 / 1024 = 100 leaves no room for
    // decimals.
    void formatBytes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.00 KB";
        QTest::newRow("10240") << qint64(10240) << "10.0 KB";
        QTest::newRow("102400") << qint64(102400) << "100 KB";
    }
    void formatBytes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(AppDiskCache::formatBytes(bytes), text);
    }

    // The tile measures our three folders, and clearing after "清理" empties
    // them and nothing else.
    void cacheTileClearsOnlyOurFolders() {
        const QString root = AppDiskCache::_cacheRoots().value(0);
        // Must stay ahead of the first write. If the cache root were outside the temporary home,
        // the test would go on to clear the real cache of whoever runs it; a failure here ends the
        // test before that.
        QVERIFY2(root.startsWith(m_home.path()), qPrintable(root));
        const QStringList names = AppDiskCache::directoryNames();
        QCOMPARE(names.size(), 3);
        // The sizes add up to 1000 + 24 + 1024 = 2048 bytes, which the tile shows as "2.00 KB".
        // The last file lies one folder deeper, so both measuring and clearing have to go into
        // subfolders.
        writeFile(root + u'/' + names.at(0) + QStringLiteral("/a.bin"), 1000);
        writeFile(root + u'/' + names.at(1) + QStringLiteral("/b.bin"), 24);
        writeFile(root + u'/' + names.at(2) + QStringLiteral("/c/d.bin"), 1024);
        // The foreign files cover a loose file in the cache root, a folder next to ours, and a
        // folder directly under the cache home. Each holds 4096 bytes, so counting even one of
        // them would break the expected 2048.
        const QString foreignBeside = root + QStringLiteral("/settings-of-another-part.dat");
        const QString foreignFolder = root + QStringLiteral("/other_cache/keep.bin");
        const QString foreignUp = m_home.filePath(QStringLiteral("cache/someone-else/keep.bin"));
        for (const QString &path : {foreignBeside, foreignFolder, foreignUp})
            writeFile(path, 4096);

        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, false));
        std::optional<QCoro::Task<>> modal;
        AppSettingsPage *page = openSettings(rig, modal);
        CacheSettingsTile *tile = page->cacheTile();
        // The tile measures on its own after it is shown. Its size is read only once that has
        // finished.
        QTRY_VERIFY(!tile->measuring());
        QCOMPARE(tile->size(), qint64(2048));
        QCOMPARE(tile->subtitle(), QStringLiteral("2.00 KB"));

        // "取消" changes nothing.
        tile->click();
        QTRY_VERIFY(rig.dialogButton("confirmDialogCancelButton"));
        rig.dialogButton("confirmDialogCancelButton")->click();
        // Waits until the dialog is gone, the tile is not clearing and the network is idle. Only
        // then do the unchanged size and the surviving file show that cancelling started no
        // clearing.
        QVERIFY(waitNetworkIdleAnd(*rig.controller, [&rig, tile] {
            return !rig.dialogButton("confirmDialogCancelButton") && !tile->clearing();
        }));
        QCOMPARE(tile->size(), qint64(2048));
        QVERIFY(QFile::exists(root + u'/' + names.at(0) + QStringLiteral("/a.bin")));

        tile->click();
        QTRY_VERIFY(rig.dialogButton("confirmDialogConfirmButton"));
        rig.dialogButton("confirmDialogConfirmButton")->click();
        // The toast is the signal that clearing is done. The checks after it do not retry, so the
        // tile has to reset its clearing flag and its size before it shows the toast.
        QTRY_COMPARE(toastText(), QStringLiteral("缓存已清理"));
        QVERIFY(!tile->clearing());
        QCOMPARE(tile->size(), qint64(0));
        QCOMPARE(tile->subtitle(), QStringLiteral("0 B"));
        for (const QString &path : {foreignBeside, foreignFolder, foreignUp})
            QVERIFY2(QFile::exists(path), qPrintable(path));
        QVERIFY(!QFile::exists(root + u'/' + names.at(2) + QStringLiteral("/c/d.bin")));
    }

    // The hook is bound while the listener lives, and only its own is
    // released.
    void macosListenerBindsItsHandler() {
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, false));
        {
            // The block ends the listener's life before the last check. Whether a handler is bound
            // is asked through a free function, so the answer can still be read once the listener
            // is gone.
            MacosSettingsMenuListener listener(*rig.controller, new QWidget);
            QVERIFY(hasMacosOpenSettingsHandler());
        }
        QVERIFY(!hasMacosOpenSettingsHandler());
    }

    // The build is trimmed before it is judged: " 45 " gives "(45)", while two blanks count as no
    // build and drop the parentheses as well.
    void aboutVersion_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("text");
        QTest::newRow("with build") << "1.2.3"
                                    << "45"
                                    << "v1.2.3 (45)";
        QTest::newRow("padded build") << "1.2.3"
                                      << " 45 "
                                      << "v1.2.3 (45)";
        QTest::newRow("blank build") << "1.2.3"
                                     << "  "
                                     << "v1.2.3";
    }
    void aboutVersion() {
        QFETCH(QString, version);
        QFETCH(QString, build);
        QFETCH(QString, text);
        QCOMPARE(AboutPage::formatVersion({version, build}), text);
        AboutPage::Options options;
        // The values are captured by copy, so the page may ask for the version at any later time.
        // The comparison below retries because the answer need not be there when the constructor
        // returns.
        options.appVersion = [version, build] { return DeviceAppVersion{version, build}; };
        AboutPage page(options);
        QTRY_COMPARE(page.versionText(), text);
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("aboutVersion"))->text(), text);
    }

    // Until the version is known both places read "读取中…".
    void aboutVersionUnknown() {
        AboutPage::Options options;
        // An empty version stands for one that is not known yet.
        options.appVersion = [] { return DeviceAppVersion{}; };
        AboutPage page(options);
        // The page has no parent to inherit a locale from, so the language of the placeholder is
        // set directly.
        page.setLocale(QLocale(QStringLiteral("zh_CN")));
        drainEvents();
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("aboutVersion"))->text(), QStringLiteral("读取中…"));
        QCOMPARE(page.findChild<QAbstractButton *>(QStringLiteral("aboutCurrentVersionRow"))
                     ->accessibleDescription(),
                 QStringLiteral("读取中…"));
    }

    // The "opens" column is what the fake opener returns, and the toast follows from it: no text
    // when the link was taken, a message naming the target when it was refused.
    void aboutLinks_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("toast");
        QTest::newRow("website") << "aboutWebsiteRow"
                                 << "https://maker.example/about" << true << "";
        QTest::newRow("website refused") << "aboutWebsiteRow"
                                         << "https://maker.example/" << false << "无法打开官网";
        // The maker's own addresses go to the system as they are.
        QTest::newRow("website over http") << "aboutWebsiteRow"
                                           << "http://maker.example/" << true << "";
        QTest::newRow("channel") << "aboutTelegramRow"
                                 << "https://t.me/maker_news" << true << "";
        QTest::newRow("channel as tg link") << "aboutTelegramRow"
                                            << "tg://resolve?domain=maker_news" << true << "";
        QTest::newRow("channel refused") << "aboutTelegramRow"
                                         << "https://t.me/maker_news" << false << "无法打开 Telegram";
    }
    void aboutLinks() {
        QFETCH(QString, row);
        QFETCH(QString, url);
        QFETCH(bool, opens);
        QFETCH(QString, toast);
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, false));
        QList<QUrl> opened;
        AboutPage::Options options;
        options.openUrl = [&opened, opens](const QUrl &target) {
            opened << target;
            return opens;
        };
        // Both links get a working address first, then only the one under test is replaced. A row
        // wired to the wrong link would thus open a different address and fail the last
        // comparison, except where both values happen to match.
        options.websiteUrl = QUrl(QStringLiteral("https://maker.example/about"));
        options.channelUrl = QUrl(QStringLiteral("https://t.me/maker_news"));
        if (row == u"aboutWebsiteRow")
            options.websiteUrl = QUrl(url);
        else
            options.channelUrl = QUrl(url);
        auto *page = new AboutPage(options);
        std::optional<QCoro::Task<QVariant>> modal;
        modal.emplace(showResponsiveModalValue(page, rig.navigator, AboutPage::kMaxWidth, true, 0.9));
        QTRY_VERIFY(page->isVisible());
        if (row == u"aboutTelegramRow" && url.startsWith(u"https"))
            QCOMPARE(page->findChild<QAbstractButton *>(row)->accessibleName(),
                     QStringLiteral("Telegram @maker_news"));
        page->findChild<QAbstractButton *>(row)->click();
        drainEvents();
        QCOMPARE(toastText(), toast);
        // Exactly one address was handed over, unchanged, also in the refused rows. A refusal must
        // not lead to a second try.
        QCOMPARE(opened, QList<QUrl>{QUrl(url)});
    }

    // Escape closes the settings also after a sheet opened from them (the
    // language sheet, the about page) was closed, by Escape or by a click
    // outside it: the settings take the focus back.
    void escapeAfterANestedSheet_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("language, Escape") << "appSettingsLanguageRow" << true;
        QTest::newRow("language, outside") << "appSettingsLanguageRow" << false;
        QTest::newRow("about, Escape") << "appSettingsAboutRow" << true;
        QTest::newRow("about, outside") << "appSettingsAboutRow" << false;
    }
    void escapeAfterANestedSheet() {
        QFETCH(QString, row);
        QFETCH(bool, byEscape);
        SettingsRig rig;
        rig.keyboardDismissal = true;
        QVERIFY(rig.open(m_certificates, false));
        // Keyboard focus belongs to the active window, so without this wait the Escape key could
        // arrive before any widget has the focus.
        QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
        std::optional<QCoro::Task<>> modal;
        AppSettingsPage *page = openSettings(rig, modal);
        QVERIFY(page);
        // Sends the key to the native window rather than to a widget. Qt then passes it to
        // whatever holds the focus, and that is the very thing under test; a key sent straight to
        // the page would hide a lost focus.
        const auto escape = [&rig] { QTest::keyClick(rig.window->windowHandle(), Qt::Key_Escape); };
        // A real press and release, unlike click(), can also move the focus, as it does for a
        // user.
        QTest::mouseClick(page->findChild<QAbstractButton *>(row), Qt::LeftButton);
        QTRY_COMPARE(rig.entryCount(), 2);
        // The point (4, 4) lies in the top left corner of the topmost entry, outside the sheet
        // shown in it.
        if (byEscape)
            escape();
        else
            QTest::mouseClick(rig.navigator->entries().last(), Qt::LeftButton, {}, QPoint(4, 4));
        QTRY_COMPARE(rig.entryCount(), 1);
        QCOMPARE(modalView<AppSettingsPage>(rig), page);
        // Comes without a click in between, so it works only if the settings took the focus back
        // by themselves when the sheet closed.
        escape();
        QTRY_COMPARE(rig.entryCount(), 0);
        // Waits for the modal's own coroutine to finish, which shows that closing by Escape also
        // completes the task and does not just remove the entry.
        awaitSync(std::move(*modal));
    }

    // A legal document goes above the about page; back returns to it.
    void aboutLegalAbove() {
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, false));
        std::optional<QCoro::Task<>> modal;
        modal.emplace(showAboutModal(rig.navigator));
        QTRY_VERIFY(modalView<AboutPage>(rig));
        modalView<AboutPage>(rig)->findChild<QAbstractButton *>(QStringLiteral("aboutPrivacyRow"))->click();
        QTRY_COMPARE(rig.entryCount(), 2);
        // The document has to be a page route of its own on top of the about modal. The cast gives
        // null for any other kind of entry.
        auto *route = qobject_cast<MobilePageRoute *>(rig.navigator->entries().last());
        QVERIFY(route);
        auto *document = qobject_cast<LegalDocumentScreen *>(route->page());
        QVERIFY(document && document->kind() == LegalDocumentKind::privacy);
        // Goes back from the document itself, and only its own entry may disappear: the count
        // falls from 2 to 1 and the about page is the top modal again.
        popAppRoute(document);
        QTRY_COMPARE(rig.entryCount(), 1);
        QVERIFY(modalView<AboutPage>(rig));
    }
};

// Defines main() for this test program. As the class with Q_OBJECT is defined in a .cpp file, its
// moc output has to be included below it.
QTEST_MAIN(SettingsAppTest)
#include "tst_settings_app.moc"
