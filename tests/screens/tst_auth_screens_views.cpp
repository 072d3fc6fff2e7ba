// The language sheet, the legal documents and the small shared views of the
// sign-in screens, without a service.
#include "await_sync.h"
#include "network_idle.h"

#include "core/i18n/app_l10n.h"
#include "core/theme/app_colors.h"
#include "network/ostrel_api_exception.h"
#include "screens/auth_screen.h"
#include "screens/language_settings_sheet.h"
#include "screens/legal_document_screen.h"
#include "widgets/auth/auth_button.h"
#include "widgets/auth/inline_notice.h"
#include "widgets/auth/legal_agreement.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/mobile_page_route.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

#include <QCoro/QCoroTimer>

#include <memory>

namespace {

// Exercises the language sheet, the legal pages and the small sign-in widgets as real widgets,
// with lambdas standing in for the save. Tests that need a language or a navigator build a Window
// first: it sets the locale for everything inside it and attaches its navigator to the
// application-wide key. Modal tests share one path: open the view, keep the returned task,
// inspect, close, then await the task so that the route has ended before the Window goes. Slots
// ending in _data feed rows to the slot they are named after. The current toast is shared state,
// so it is removed between tests.
struct Window {
    QWidget window;
    AppNavigator *navigator;
    explicit Window(const QString &locale) {
        // Child widgets take their locale from the parent unless they set their own, so this one
        // call decides the language of whatever is placed in the window later.
        window.setLocale(QLocale(locale));
        window.resize(900, 700);
        navigator = new AppNavigator(&window);
        // No layout manages the navigator, so its size is set by hand. A test that resizes the
        // window has to repeat this call, as legalDocumentKeepsSideMargins does.
        navigator->setGeometry(window.rect());
        // A plain home page is enough here; tests that need no modal use it as the parent of their
        // widget or as the source of the locale.
        navigator->setHome(new QWidget);
        appNavigatorKey().attach(navigator);
        window.show();
    }
    // Returns the last match, or null when nothing has that name. Callers use the result directly,
    // so the object names in the widgets and in these tests must change together. The default type
    // covers option rows, buttons and links; labels need find<QLabel>.
    template <typename T = QAbstractButton> T *find(const QString &name) const {
        const auto all = window.findChildren<T *>(name);
        return all.isEmpty() ? nullptr : all.last();
    }
};

// An empty string stands for "no toast", so tests can compare the text without looking at the
// pointer first.
QString toastText() {
    return currentAppToast() ? currentAppToast()->message() : QString();
}

} // namespace

class AuthScreensViews : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A busy button turns its ring without touching its icon or asking its
    // parent for a new layout, and ends with its own icon back.
    void busyButtonTurnsItsRingInPlace() {
        QWidget parent;
        parent.resize(360, 80);
        auto *button = new AuthButton(&parent);
        // Copies of a QIcon share one cacheKey, while an icon built anew gets another. Comparing
        // keys therefore shows whether the button gives back this very icon and not merely one
        // that looks like it.
        const QIcon idle = letterIcon(QLatin1Char('G'), Qt::black);
        button->setIdleIcon(idle);
        button->setLabel(QStringLiteral("使用 Google 登录"));
        // The parent has no layout, so the button is placed by hand and fits: 20 + 320 is within
        // 360, and 16 + 48 is within 80.
        button->setGeometry(20, 16, 320, 48);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        button->setBusy(true);
        // Runs the events posted by the change to busy before counting starts, so a layout request
        // caused by that change is not blamed on the turning ring.
        QCoreApplication::processEvents();
        // Taken once the button is busy. The same key after many turns means that the ring's steps
        // did not replace the button's icon.
        const qint64 busyIcon = button->icon().cacheKey();
        int layoutRequests = 0;
        // Counts the layout requests that reach the parent. Qt posts one there when a visible
        // child calls updateGeometry, even if the parent has no layout. Returning false lets the
        // event go on to the parent as usual.
        struct Counter : QObject {
            int *count;
            explicit Counter(int *c) : count(c) {}
            bool eventFilter(QObject *, QEvent *event) override {
                if (event->type() == QEvent::LayoutRequest)
                    ++*count;
                return false;
            }
        } counter(&layoutRequests);
        parent.installEventFilter(&counter);
        // Some turns of the ring, however long the machine takes for them.
        auto *spin = button->ring()->findChild<QVariantAnimation *>();
        QVERIFY(spin);
        QSignalSpy turns(spin, &QVariantAnimation::valueChanged);
        // Twelve counts steps of the animation's value, not full revolutions. QTRY_VERIFY keeps
        // the event loop running meanwhile, without which the animation would not advance.
        QTRY_VERIFY(turns.count() >= 12);
        // Counting ends here, so a layout request caused by leaving the busy state below does not
        // matter.
        parent.removeEventFilter(&counter);
        QCOMPARE(layoutRequests, 0);
        QCOMPARE(button->icon().cacheKey(), busyIcon);
        QVERIFY(button->ring()->isVisible());
        const QRect ring = button->ring()->geometry();
        // The ring's geometry is compared in the button's own coordinates: it must lie inside the
        // button and cover exactly the icon's rectangle.
        QVERIFY(button->rect().contains(ring));
        QCOMPARE(ring, button->iconRect());

        button->setBusy(false);
        QVERIFY(!button->ring()->isVisible());
        QCOMPARE(button->icon().cacheKey(), idle.cacheKey());
    }

    // Runs after each test and each data row. Deleting null is allowed, so tests without a toast
    // need no special case. A toast left behind would break closedWhileSavingStaysQuiet, which
    // expects none.
    void cleanup() { delete currentAppToast(); }

    void initialChoice_data() {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("selected");
        QTest::newRow("system") << "system"
                                << "system";
        QTest::newRow("empty") << ""
                               << "system";
        QTest::newRow("outside the list") << "en-us"
                                          << "system";
        // The code is matched without regard to blanks, case or the kind of separator: "  PT_BR "
        // becomes "pt-br", which is in the list. "en-us" above is well formed but not listed, so
        // it ends as "system", just like an empty code.
        QTest::newRow("PT_BR with blanks") << "  PT_BR "
                                           << "pt-br";
        QTest::newRow("zh_TW") << "zh_TW"
                               << "zh-tw";
        QTest::newRow("de") << "de"
                            << "de";
    }
    void initialChoice() {
        QFETCH(QString, initial);
        QFETCH(QString, selected);
        Window w(QStringLiteral("zh_CN"));
        // This test never saves, so the callback has nothing to do. The co_return is what makes
        // the lambda a coroutine.
        auto *sheet = new LanguageSettingsSheet(initial, [](QString) -> QCoro::Task<> { co_return; });
        // The task ends when the modal closes. It is kept and awaited only after popAppRoute;
        // awaiting it here would wait for a sheet that nobody closes.
        auto modal = showResponsiveModalValue(sheet, w.navigator, 480);
        QCOMPARE(sheet->languageCode(), selected);
        // The sheet's value and the checked row are looked at separately, since a right code could
        // still leave the wrong row marked.
        QVERIFY(w.find(QStringLiteral("languageOption_") + selected)->isChecked());
        // The list opens at its top, wherever the chosen row stands.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        // The rounds of events above give the layout and any posted scrolling time to happen. A
        // check straight after opening could find 0 even if the sheet scrolled to the chosen row a
        // moment later.
        auto *scroll = sheet->findChild<QScrollArea *>();
        QVERIFY(scroll);
        QCOMPARE(scroll->verticalScrollBar()->value(), 0);
        popAppRoute(sheet);
        awaitSync(std::move(modal));
    }

    // A language row reads from the interface's start: name at the start,
    // radio mark at the end, mirrored right to left.
    void optionRowMirrorsRightToLeft_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<QString>("name");
        QTest::newRow("left to right, Latin") << Qt::LeftToRight << "English";
        // A Latin name in a right-to-left interface is the telling case: alignment has to follow
        // the interface and not the script of the name.
        QTest::newRow("right to left, Latin") << Qt::RightToLeft << "English";
        QTest::newRow("right to left, Arabic") << Qt::RightToLeft << "العربية";
    }
    void optionRowMirrorsRightToLeft() {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(QString, name);
        LanguageOptionRow row(QStringLiteral("x"));
        row.setText(name);
        row.setChecked(true);
        row.setLayoutDirection(direction);
        // The background is filled with pure white so that the pixel scan below can treat each
        // white pixel as empty.
        row.setAutoFillBackground(true);
        QPalette palette = row.palette();
        palette.setColor(QPalette::Window, Qt::white);
        row.setPalette(palette);
        row.resize(400, 48);
        // grab() renders the row without a visible window, so no Window and no waiting are needed.
        const QImage image = row.grab().toImage();
        const QColor mark = QColor::fromRgba(AppColors::primary);
        // The bounds start inverted, left at the width and right at -1, so the first pixel found
        // sets both. A right bound still at -1 means that no such pixel was seen.
        int markLeft = image.width(), markRight = -1, inkLeft = image.width(), inkRight = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c == QColor(Qt::white))
                    continue;
                // A pixel belongs to the mark when its three channel differences add up to less
                // than 40. Paler edge pixels of the mark count as ink, but they lie at the mark's
                // end of the row and so cannot move the ink bound checked at the other end.
                const bool isMark = qAbs(c.red() - mark.red()) + qAbs(c.green() - mark.green()) +
                                        qAbs(c.blue() - mark.blue()) <
                                    40;
                // The references choose which pair of bounds this pixel widens, so the mark and
                // the name keep separate extents in one pass.
                int &left = isMark ? markLeft : inkLeft;
                int &right = isMark ? markRight : inkRight;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        QVERIFY(markRight >= 0 && inkRight >= 0);
        // With an image 400 wide, right to left needs the mark to end before 60 and the name to
        // reach beyond 360. Left to right needs the mark to begin after 340 and the name before
        // 40.
        if (direction == Qt::RightToLeft) {
            QVERIFY2(markRight < 60, qPrintable(QString::number(markRight)));
            QVERIFY2(inkRight > image.width() - 40, qPrintable(QString::number(inkRight)));
        } else {
            QVERIFY2(markLeft > image.width() - 60, qPrintable(QString::number(markLeft)));
            QVERIFY2(inkLeft < 40, qPrintable(QString::number(inkLeft)));
        }
    }

    void thirtyFiveRowsInOrder() {
        Window w(QStringLiteral("en"));
        auto *sheet =
            new LanguageSettingsSheet(QStringLiteral("system"), [](QString) -> QCoro::Task<> { co_return; });
        auto modal = showResponsiveModalValue(sheet, w.navigator, 480);
        const auto rows = sheet->findChildren<LanguageOptionRow *>();
        // The count includes the "system" row at the top. Adding or removing a language changes
        // this number, and also the index 17 below if the change comes before that row.
        QCOMPARE(rows.size(), 35);
        QCOMPARE(rows.first()->code(), QStringLiteral("system"));
        QCOMPARE(rows[17]->text(), QStringLiteral("Português (Brasil)"));
        QCOMPARE(rows.last()->text(), QStringLiteral("繁體中文"));
        popAppRoute(sheet);
        awaitSync(std::move(modal));
    }

    void followSystemLabel_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("label");
        QTest::newRow("zh-cn") << "zh_CN"
                               << "跟随系统";
        QTest::newRow("en") << "en"
                            << "Follow system";
        QTest::newRow("de") << "de"
                            << "System folgen";
        // No table for Thai: the English fallback.
        QTest::newRow("th") << "th"
                            << "Follow system";
    }
    void followSystemLabel() {
        QFETCH(QString, locale);
        QFETCH(QString, label);
        // The sheet opens on "system" in each row of data, so only the window's locale differs and
        // the label has to follow it.
        Window w(locale);
        auto *sheet =
            new LanguageSettingsSheet(QStringLiteral("system"), [](QString) -> QCoro::Task<> { co_return; });
        auto modal = showResponsiveModalValue(sheet, w.navigator, 480);
        QCOMPARE(w.find(QStringLiteral("languageOption_system"))->text(), label);
        popAppRoute(sheet);
        awaitSync(std::move(modal));
    }

    void saveCallsBackAndCloses_data() {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("choose"); // empty: keep the initial row
        QTest::addColumn<QString>("saved");
        QTest::newRow("system") << "de"
                                << "system"
                                << "system";
        QTest::newRow("a code") << "system"
                                << "ja"
                                << "ja";
        // Saving without a new choice still calls back once, with the code the sheet was opened
        // on.
        QTest::newRow("unchanged") << "fr"
                                   << ""
                                   << "fr";
    }
    void saveCallsBackAndCloses() {
        QFETCH(QString, initial);
        QFETCH(QString, choose);
        QFETCH(QString, saved);
        Window w(QStringLiteral("zh_CN"));
        // The test and the callback share ownership of the list, so it stays valid whichever of
        // them ends last.
        auto calls = std::make_shared<QStringList>();
        auto *sheet = new LanguageSettingsSheet(initial, [calls](QString code) -> QCoro::Task<> {
            calls->append(code);
            co_return;
        });
        auto modal = showResponsiveModalValue(sheet, w.navigator, 480);
        if (!choose.isEmpty())
            w.find(QStringLiteral("languageOption_") + choose)->click();
        w.find(QStringLiteral("languageSheetSaveButton"))->click();
        // Nothing is popped here, so the await returns only if a successful save closes the sheet
        // by itself. The list then has to hold exactly one code, which also rules out a second
        // call.
        awaitSync(std::move(modal), std::chrono::seconds(5));
        QCOMPARE(*calls, QStringList{saved});
        QTRY_VERIFY(w.navigator->entries().isEmpty());
    }

    void saveFailureToastsAndStaysOpen_data() {
        QTest::addColumn<bool>("apiError");
        QTest::addColumn<QString>("toast");
        // An OstrelApiException is shown as the general message and its own text, "资料更新失败", stays
        // out of the toast. The other row expects the text of a plain runtime_error as it is.
        QTest::newRow("service error") << true << "操作失败，请稍后重试。";
        QTest::newRow("other error") << false << "磁盘已满";
    }
    void saveFailureToastsAndStaysOpen() {
        QFETCH(bool, apiError);
        QFETCH(QString, toast);
        Window w(QStringLiteral("zh_CN"));
        auto *sheet =
            new LanguageSettingsSheet(QStringLiteral("system"), [apiError](QString) -> QCoro::Task<> {
                // The 20 ms wait suspends the save, so click() returns while it is still running
                // and the saving state can be checked. The timer is a local of the coroutine and
                // so lives on across the wait.
                QTimer delay;
                delay.setSingleShot(true);
                delay.start(20);
                co_await delay;
                if (apiError)
                    throw OstrelApiException(QStringLiteral("资料更新失败"));
                throw std::runtime_error("磁盘已满");
            });
        auto modal = showResponsiveModalValue(sheet, w.navigator, 480);
        // The QPointer turns null if the sheet is destroyed, which lets the test tell a sheet that
        // stayed open from one that closed on the failure.
        QPointer<LanguageSettingsSheet> guard(sheet);
        w.find(QStringLiteral("languageOption_ko"))->click();
        auto *save = w.find(QStringLiteral("languageSheetSaveButton"));
        save->click();
        // While saving: rows and buttons off, "保存中…".
        QVERIFY(sheet->saving());
        QCOMPARE(save->text(), QStringLiteral("保存中…"));
        QVERIFY(!w.find(QStringLiteral("languageOption_en"))->isEnabled());
        QVERIFY(!w.find(QStringLiteral("languageSheetCancelButton"))->isEnabled());
        // Running the event loop here is what lets the delay expire and the exception reach the
        // sheet.
        QTRY_VERIFY(!sheet->saving());
        QCOMPARE(toastText(), toast);
        QVERIFY(guard);
        // A failed save leaves the choice in place and gives the button its normal text back, so
        // the user can press it again.
        QCOMPARE(sheet->languageCode(), QStringLiteral("ko"));
        QCOMPARE(save->text(), QStringLiteral("保存"));
        // Cancel was disabled during the save. That this click ends the modal shows that it works
        // again.
        w.find(QStringLiteral("languageSheetCancelButton"))->click();
        awaitSync(std::move(modal));
    }

    // Closed while saving: the late answer neither toasts nor touches the
    // sheet, and the save itself runs to its end.
    void closedWhileSavingStaysQuiet_data() {
        QTest::addColumn<bool>("fails");
        QTest::newRow("saved") << false;
        QTest::newRow("failed") << true;
    }
    void closedWhileSavingStaysQuiet() {
        QFETCH(bool, fails);
        Window w(QStringLiteral("zh_CN"));
        // Set after the delay and before the possible throw, so in both rows a true value means
        // that the coroutine got past its wait.
        auto finished = std::make_shared<bool>(false);
        auto *sheet =
            new LanguageSettingsSheet(QStringLiteral("system"), [fails, finished](QString) -> QCoro::Task<> {
                QTimer delay;
                delay.setSingleShot(true);
                delay.start(30);
                // After this wait the captures are read from the lambda object, not from the
                // coroutine's frame, so that object must still exist although the sheet has been
                // closed.
                co_await delay;
                *finished = true;
                if (fails)
                    throw std::runtime_error("磁盘已满");
            });
        auto modal = showResponsiveModalValue(sheet, w.navigator, 480);
        QPointer<LanguageSettingsSheet> guard(sheet);
        w.find(QStringLiteral("languageSheetSaveButton"))->click();
        QVERIFY(sheet->saving());
        // The entry is closed directly because the Cancel button is disabled while a save runs.
        w.navigator->entries().last()->close();
        awaitSync(std::move(modal));
        QTRY_VERIFY(!guard);
        QTRY_VERIFY(*finished);
        // Anything the finished save has posted runs now, so a late toast would already be there
        // when the next line looks for it.
        drainEvents();
        QVERIFY(toastText().isEmpty());
        QVERIFY(w.navigator->entries().isEmpty());
    }

    // The document runs the page's width with 20 px at either side, on a
    // wide window too.
    void legalDocumentKeepsSideMargins_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1400;
        QTest::newRow("narrow") << 480;
    }
    void legalDocumentKeepsSideMargins() {
        QFETCH(int, width);
        Window w(QStringLiteral("zh_CN"));
        // The Window starts 900 wide, so both the window and the navigator, which does not follow
        // it, are brought to the width under test.
        w.window.resize(width, 700);
        w.navigator->setGeometry(w.window.rect());
        auto *page = new LegalDocumentScreen(LegalDocumentKind::terms);
        auto route = pushMobilePageRouteValue(page, w.navigator);
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("legalDocumentScroll"));
        // The page may reach its final size only after some events, so the margins are measured
        // once the scroll area is as wide as the window.
        QTRY_COMPARE(scroll->width(), width);
        // A vertical scroll bar can make the viewport narrower than the scroll area, so the margin
        // at the right is measured from the viewport's edge.
        const int room = scroll->viewport()->width();
        for (QLabel *body : page->findChildren<QLabel *>(QStringLiteral("legalSectionBody"))) {
            const QRect shown(body->mapTo(scroll->viewport(), QPoint()), body->size());
            QCOMPARE(shown.left(), 20);
            // QRect::right() is left + width - 1, hence the extra 1. With room 480 and a body from
            // 20 with width 440, right() is 459 and the margin is 480 - 1 - 459 = 20.
            QCOMPARE(room - 1 - shown.right(), 20);
        }
        popAppRoute(page);
        awaitSync(std::move(route));
    }

    void legalSections_data() {
        QTest::addColumn<QString>("locale");
        // An int that legalSections casts to LegalDocumentKind: the rows use 0 for the terms and 1
        // for the privacy policy, so the order of that enum matters here.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("firstTitle");
        QTest::addColumn<QString>("pageTitle");
        QTest::addColumn<QString>("dateLine");
        QTest::newRow("terms zh") << "zh_CN" << 0 << 8 << "1. 服务说明"
                                  << "用户协议"
                                  << "更新日期：2026 年 8 月 7 日";
        QTest::newRow("privacy zh") << "zh_CN" << 1 << 11 << "1. 我们收集的信息"
                                    << "隐私政策"
                                    << "更新日期：2026 年 8 月 7 日";
        QTest::newRow("terms en") << "en" << 0 << 8 << "1. Service"
                                  << "Terms of Service"
                                  << "Updated: August 7, 2026";
        // Translated like every other text: German titles from the German table.
        const QString german =
            uiMessageTable(QStringLiteral("de")).value(QStringLiteral("1. 我们收集的信息"));
        // Without this check the German row could pass on a missing translation, since the
        // expected title would then be empty or the same as the English one.
        QVERIFY(!german.isEmpty() && german != u"1. Information we collect");
        const UiMessageTable &de = uiMessageTable(QStringLiteral("de"));
        QTest::newRow("privacy de") << "de" << 1 << 11 << german << de.value(QStringLiteral("隐私政策"))
                                    << de.value(QStringLiteral("更新日期：2026 年 8 月 7 日"));
        QTest::newRow("privacy th (no table)") << "th" << 1 << 11 << "1. Information we collect"
                                               << "Privacy Policy"
                                               << "Updated: August 7, 2026";
    }
    void legalSections() {
        QFETCH(QString, locale);
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(QString, firstTitle);
        QFETCH(QString, pageTitle);
        QFETCH(QString, dateLine);
        Window w(locale);
        auto *page = new LegalDocumentScreen(LegalDocumentKind(kind));
        auto route = showResponsiveModalValue(page, w.navigator, 700);
        const QList<LegalSection> sections = page->shownSections();
        QCOMPARE(sections.size(), count);
        QCOMPARE(sections.first().title, firstTitle);
        const bool chinese = locale == u"zh_CN";
        for (int i = 0; i < sections.size(); ++i) {
            // Titles carry their own numbers, counted from 1, so a section left out or put in the
            // wrong place is noticed: index 0 must begin with "1. ".
            QVERIFY(sections[i].title.startsWith(QString::number(i + 1) + QStringLiteral(". ")));
            QVERIFY(!sections[i].body.isEmpty());
            // Every body is in the page's language: CJK for Chinese, none otherwise.
            bool hasCjk = false;
            // One character from the CJK Unified Ideographs block sets the flag. Comparing it with
            // the locale works both ways: a Chinese body needs at least one, and a single one
            // fails a body in another language.
            for (QChar c : sections[i].body)
                hasCjk |= c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
            QCOMPARE(hasCjk, chinese);
        }
        // The bodies are joined because the name may stand in any one of the sections.
        QString all;
        for (const LegalSection &s : sections)
            all += s.body;
        QVERIFY2(all.contains(QStringLiteral("Corvella")), "the product is named");
        // Title, date line and one view per section.
        QCOMPARE(w.find<QLabel>(QStringLiteral("legalDocumentTitle"))->text(), pageTitle);
        QCOMPARE(w.find<QLabel>(QStringLiteral("legalDocumentDate"))->text(), dateLine);
        // The checks above look at the page's data; this one makes sure that each section also got
        // its label.
        QCOMPARE(page->findChildren<QLabel *>(QStringLiteral("legalSectionBody")).size(), count);
        popAppRoute(page);
        awaitSync(std::move(route));
    }

    void legalAgreementReportsChanges() {
        Window w(QStringLiteral("zh_CN"));
        QList<bool> seen;
        QList<LegalDocumentKind> opened;
        auto *agreement = new LegalAgreement(
            false, [&seen](bool v) { seen << v; }, [&opened](LegalDocumentKind kind) { opened << kind; },
            w.navigator->home());
        // A child added to a parent that is already visible stays hidden until it is shown, hence
        // the explicit call.
        agreement->show();
        QCOMPARE(agreement->accessibleName(), QStringLiteral("用户协议与隐私政策确认"));
        agreement->checkBox()->click();
        agreement->checkBox()->click();
        QCOMPARE(seen, (QList<bool>{true, false}));
        // Undetermined counts as false.
        agreement->checkBox()->setTristate(true);
        agreement->checkBox()->setCheckState(Qt::PartiallyChecked);
        QCOMPARE(seen.last(), false);
        // Setting the state from the screen reports nothing.
        agreement->setAccepted(true);
        // Two clicks and the partial state make three reports: true, false, false. The count must
        // still be three after setAccepted, and again after the links are clicked.
        QCOMPARE(seen.size(), 3);
        QCOMPARE(w.find(QStringLiteral("legalTermsLink"))->text(), QStringLiteral("用户协议"));
        QCOMPARE(w.find(QStringLiteral("legalPrivacyLink"))->text(), QStringLiteral("隐私政策"));
        // The links ask the screen to open their document; the row opens none itself.
        QVERIFY(opened.isEmpty());
        w.find(QStringLiteral("legalPrivacyLink"))->click();
        w.find(QStringLiteral("legalTermsLink"))->click();
        // The privacy link is clicked first, so two links wired the wrong way round would show up
        // as a reversed list.
        QCOMPARE(opened, (QList<LegalDocumentKind>{LegalDocumentKind::privacy, LegalDocumentKind::terms}));
        QCOMPARE(seen.size(), 3);
        QCOMPARE(w.navigator->entries().size(), 0);
    }

    void inlineNoticeLocalises() {
        Window w(QStringLiteral("en"));
        // The Chinese text is also the key for the translation, so the notice is given Chinese and
        // shows the English entry in an English window.
        auto *notice = new InlineNotice(QStringLiteral("登录已失效，请重新登录。"), w.navigator->home());
        notice->show();
        QCOMPARE(notice->shownText(), QStringLiteral("Your session has expired. Please sign in again."));
    }

    void languageButtonLabel_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::newRow("pt-br") << "pt-br"
                               << "Português (Brasil)";
        QTest::newRow("DE") << " DE "
                            << "Deutsch";
        QTest::newRow("system") << "system"
                                << "跟随系统";
        QTest::newRow("none") << ""
                              << "跟随系统";
        // An unlisted code gets a neutral label here, whereas the language sheet falls back to
        // "system" for such a code.
        QTest::newRow("unknown") << "xx"
                                 << "应用语言";
    }
    void languageButtonLabel() {
        QFETCH(QString, code);
        QFETCH(QString, label);
        Window w(QStringLiteral("zh_CN"));
        // The function needs only a widget to take the locale from, so no sign-in screen is built.
        QCOMPARE(AuthScreen::_languageButtonLabel(w.navigator->home(), code), label);
    }

    void versionLabel_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("label");
        QTest::newRow("with build") << "1.2.3"
                                    << "45"
                                    << "v1.2.3 (45)";
        QTest::newRow("no build") << "1.2.3"
                                  << ""
                                  << "v1.2.3";
        // A build of blanks counts as none, so the label does not end in empty parentheses.
        QTest::newRow("blank build") << "1.2.3"
                                     << "   "
                                     << "v1.2.3";
    }
    void versionLabel() {
        QFETCH(QString, version);
        QFETCH(QString, build);
        QFETCH(QString, label);
        QCOMPARE(AuthScreen::formatVersionLabel({version, build}), label);
    }
};

// The macro supplies main() with a QApplication, which widgets need. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(AuthScreensViews)
#include "tst_auth_screens_views.moc"
