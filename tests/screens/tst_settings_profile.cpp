// The profile sheet against the dev service, as the main screen opens it:
// the names and their save, the layout break, the bindings (a cancelled
// Google sign-in is no binding), the password button, account deletion
// behind its question, and failures shown with the generic failure text.
#include "settings_rig.h"

#include "dashboard_fixture.h"

#include "core/auth/google_sign_in_service.h"
#include "network/ostrel_api_exception.h"
#include "screens/app_settings_page.h"
#include "screens/auth_screen.h"
#include "screens/email_bind_page.h"
#include "screens/email_password_change_page.h"
#include "screens/feedback_page.h"
#include "screens/legal_document_screen.h"
#include "screens/profile_settings_sheet.h"
#include "widgets/layout/dashboard_account_card.h"

#include <QAction>
#include <QTimer>

#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace {

// Used both to count the PATCH requests and to queue the refusal, so the counter and the fault
// always mean the same route.
const QString kProfilePath = QStringLiteral("/api/v1/ostrel/me/profile");

// The Google account step: cancelled (no account) or one with a token.
class ScriptedGoogle final : public GoogleSignInFacility {
public:
    // The outcome is fixed per instance: every signIn call on it ends the same way.
    explicit ScriptedGoogle(bool cancel) : m_cancel(cancel) {}
    // Cancelling is reported as an empty optional, not as an exception, so a caller can tell it
    // from a failed sign-in.
    QCoro::Task<std::optional<GoogleSignInAccount>> signIn(GoogleSignInConfig) override {
        if (m_cancel)
            co_return std::nullopt;
        co_return GoogleSignInAccount{QStringLiteral("g@example.com"), QStringLiteral("g-1")};
    }
    // The account is ignored and the token is the same for each call, so the bound case does not
    // depend on what signIn returned.
    QCoro::Task<std::optional<QString>> idToken(GoogleSignInAccount) override {
        co_return QStringLiteral("google-id-token");
    }

private:
    bool m_cancel;
};

// Builds a fresh service for each call. The service takes sole ownership of the scripted step
// through the unique_ptr, so nothing of it can be changed once it is built; the outcome has to be
// chosen here.
std::shared_ptr<GoogleSignInService> scriptedGoogle(bool cancel) {
    GoogleSignInConfig config;
    config.serverClientId = QStringLiteral("server.apps.example");
    return std::make_shared<GoogleSignInService>(std::make_unique<ScriptedGoogle>(cancel), config);
}

// Both parameters are taken by value because they must survive the suspension below: the coroutine
// frame keeps its own names, but only the pointer to the controller, which therefore has to
// outlive the save.
QCoro::Task<> saveThrough(OstrelController *controller, ProfileNames names) {
    ProfileUpdate update;
    update.displayName = names.displayName;
    update.firstName = names.firstName;
    update.lastName = names.lastName;
    // A refused update throws out of this await and so reaches the sheet through the task.
    // Catching it here would make a failed save look like a finished one.
    co_await controller->updateProfile(update);
}

// Wires just the save and the deletion to the real controller; the binding callbacks stay unset
// and a test that needs one adds it. The lambdas keep a raw pointer, so the rig must outlive the
// sheet that gets them.
ProfileSettingsSheet::Callbacks controllerCallbacks(OstrelController *controller) {
    ProfileSettingsSheet::Callbacks callbacks;
    // A plain lambda that returns saveThrough's task. What the save needs while suspended sits in
    // that coroutine's parameters, not in this lambda's capture.
    callbacks.onSave = [controller](ProfileNames names) { return saveThrough(controller, std::move(names)); };
    callbacks.onDeleteAccount = [controller] { return controller->deleteAccount(); };
    return callbacks;
}

// Opens the sheet as a modal; the task ends when it closes.
ProfileSettingsSheet *openSheet(SettingsRig &rig, ProfileSettingsSheet::Callbacks callbacks,
                                std::optional<QCoro::Task<QVariant>> &modal) {
    auto *sheet = new ProfileSettingsSheet(*rig.controller, std::move(callbacks));
    // The task goes into the caller's optional, so it lives as long as the test's local variable
    // and not just until this helper returns.
    modal.emplace(showResponsiveModalValue(sheet, rig.navigator, ProfileSettingsSheet::kMaxWidth, false));
    // Lets the queued work of the opening run, so that the caller can look up fields and press
    // buttons right away.
    drainEvents();
    return sheet;
}

} // namespace

// Each slot builds its own rig as a local variable, so accounts, request counts and queued faults
// do not pass from one case to the next. Shared are the certificates, made once for the object,
// and the application theme. Most slots open the sheet directly through openSheet; those that
// depend on the main screen's own callbacks use a DashboardRig and go through its account menu.
class SettingsProfileTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates = DevCertificates::generate();

private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }
    // Qt Test runs this after every data row as well. The toast is read without naming a rig, so
    // one left standing could be taken for the next row's toast.
    void cleanup() {
        clearToast();
        // Spins the event loop once, which also carries out deletions that were put off with
        // deleteLater.
        QTest::qWait(1);
    }

    void prefill_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("a stored name") << "Demo Name";
        QTest::newRow("no stored name") << "";
    }
    // The nickname field holds the stored name, or without one "用户" and
    // the user's id; saving untouched sends what it holds.
    void prefill() {
        // The empty row takes the fallback branch: for a user with id 7 the field would read
        // "用户7".
        QFETCH(QString, stored);
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        // Despite its name this stores the row's name; it clears the name just in the row where
        // that is empty.
        ProfileUpdate clear;
        clear.displayName = stored;
        awaitSync(rig.controller->updateProfile(clear));
        // Makes sure the stored name really is what the row asks for, before the field's text is
        // judged against it.
        QCOMPARE(rig.controller->user()->rawDisplayName(), stored);

        std::optional<QCoro::Task<QVariant>> modal;
        openSheet(rig, controllerCallbacks(rig.controller.get()), modal);
        auto *field = rig.find<QLineEdit>(QStringLiteral("profileDisplayNameField"));
        const QString shown = stored.isEmpty()
                                  ? QStringLiteral("用户") + QString::number(rig.controller->user()->id())
                                  : stored;
        QCOMPARE(field->text(), shown);
        // Taken after the preparing updateProfile, so that its request is not counted as the
        // save's.
        const int before = rig.count("PATCH", kProfilePath);
        rig.find<QPushButton>(QStringLiteral("profileSaveButton"))->click();
        QTRY_VERIFY(!rig.topModal()); // saved and closed
        QCOMPARE(rig.count("PATCH", kProfilePath), before + 1);
        // In the row without a stored name this shows the fallback becoming a real one: after an
        // untouched save the service holds "用户" and the id as the display name.
        QCOMPARE(rig.api->sampleUserRecord().value(QLatin1String("display_name")).toString(), shown);
    }

    // The edited names go to the service trimmed; the sheet closes.
    void saveSendsTrimmedNames() {
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        std::optional<QCoro::Task<QVariant>> modal;
        openSheet(rig, controllerCallbacks(rig.controller.get()), modal);
        // Two blanks on each side here, one on each side of the first name and none around the
        // last name, which must come through unchanged.
        typeInto(rig.find<QLineEdit>(QStringLiteral("profileDisplayNameField")), QStringLiteral("  小明  "));
        typeInto(rig.find<QLineEdit>(QStringLiteral("profileFirstNameField")), QStringLiteral(" Ming "));
        typeInto(rig.find<QLineEdit>(QStringLiteral("profileLastNameField")), QStringLiteral("Li"));
        rig.find<QPushButton>(QStringLiteral("profileSaveButton"))->click();
        // The save runs asynchronously, so the service's record is read only after the closed
        // sheet shows that it has ended.
        QTRY_VERIFY(!rig.topModal());
        const QJsonObject user = rig.api->sampleUserRecord();
        QCOMPARE(user.value(QLatin1String("display_name")).toString(), QStringLiteral("小明"));
        QCOMPARE(user.value(QLatin1String("first_name")).toString(), QStringLiteral("Ming"));
        QCOMPARE(user.value(QLatin1String("last_name")).toString(), QStringLiteral("Li"));
        // Checks the controller's own user as well: the new name must be visible in the
        // application, not just stored by the service.
        QCOMPARE(rig.controller->user()->displayName(), QStringLiteral("小明"));
    }

    // The sheet checks nothing: a pasted page of 5,000 characters goes to
    // the service whole.
    void pastedPageIsSentWhole() {
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        std::optional<QCoro::Task<QVariant>> modal;
        openSheet(rig, controllerCallbacks(rig.controller.get()), modal);
        auto *field = rig.find<QLineEdit>(QStringLiteral("profileDisplayNameField"));
        // One character repeated 5,000 times, each a single UTF-16 unit. That is below QLineEdit's
        // default limit of 32,767, so the field cuts nothing unless it is given a smaller limit.
        const QString page(5000, u'名');
        typeInto(field, page);
        // Compared before the save, so that a text cut by the field is told apart from one cut on
        // the way to the service.
        QCOMPARE(field->text(), page);
        rig.find<QPushButton>(QStringLiteral("profileSaveButton"))->click();
        QTRY_VERIFY(!rig.topModal());
        QCOMPARE(rig.api->sampleUserRecord().value(QLatin1String("display_name")).toString(), page);
    }

    // A refused save shows the generic failure text, not the service's
    // message, and keeps the edits.
    void failureShowsGenericText() {
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        std::optional<QCoro::Task<QVariant>> modal;
        openSheet(rig, controllerCallbacks(rig.controller.get()), modal);
        typeInto(rig.find<QLineEdit>(QStringLiteral("profileDisplayNameField")), QStringLiteral("新名字"));
        // The fault is bound to the method and the path, so other requests of the rig do not use
        // it up. Its message differs from the generic text, which is what lets the toast check
        // tell the two apart.
        rig.service->queueFaultFor("PATCH", kProfilePath, serviceError(QStringLiteral("昵称已被占用")));
        rig.find<QPushButton>(QStringLiteral("profileSaveButton"))->click();
        QTRY_COMPARE(toastText(), QStringLiteral("操作失败，请稍后重试。"));
        QVERIFY(rig.topModal()); // still open
        QCOMPARE(rig.find<QLineEdit>(QStringLiteral("profileDisplayNameField"))->text(),
                 QStringLiteral("新名字"));
        // The button must come back after the failure, or the kept edits could not be sent again.
        QVERIFY(rig.find<QPushButton>(QStringLiteral("profileSaveButton"))->isEnabled());
    }

    // 420 and 419 stand on the two sides of the break, so moving it by a single pixel fails one of
    // them; 520 checks that wider sheets stay side by side.
    void namesLayout_data() {
        QTest::addColumn<int>("contentWidth");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("420: side by side") << 420 << true;
        QTest::newRow("419: stacked") << 419 << false;
        QTest::newRow("520: side by side") << 520 << true;
    }
    void namesLayout() {
        QFETCH(int, contentWidth);
        QFETCH(bool, sideBySide);
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        // Shown as a window of its own rather than as a modal, so the test sets its exact width:
        // 20 + 20 + 16 = 56 is added, and a content width of 420 needs a sheet of 476. The rig is
        // declared first and so outlives the sheet that refers to its controller.
        ProfileSettingsSheet sheet(*rig.controller, controllerCallbacks(rig.controller.get()));
        // The panel pads 20 on each side and keeps 16 for the scroll bar.
        sheet.resize(contentWidth + 56, 900);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // Retried, because the form may settle only after the first layout that follows the show.
        QTRY_COMPARE(sheet.namesSideBySide(), sideBySide);
        auto *first = sheet.findChild<QWidget *>(QStringLiteral("profileFirstNameFieldBox"));
        auto *last = sheet.findChild<QWidget *>(QStringLiteral("profileLastNameFieldBox"));
        // x() and y() are relative to the parent, so the comparisons below mean something only if
        // both boxes have the same one.
        QCOMPARE(first->parentWidget(), last->parentWidget());
        // Checks the real geometry in addition to the flag: equal y means one row, equal x one
        // column, and the first name comes first in both forms.
        if (sideBySide) {
            QCOMPARE(first->y(), last->y());
            QVERIFY(first->x() < last->x());
        } else {
            QCOMPARE(first->x(), last->x());
            QVERIFY(first->y() < last->y());
        }
    }

    // The two legal buttons share one row at equal widths at every width,
    // also where a label is wider than half of it.
    void legalButtonsShareOneRow_data() {
        QTest::addColumn<int>("contentWidth");
        QTest::addColumn<QString>("locale");
        QTest::newRow("wide") << 600 << "zh_CN";
        QTest::newRow("narrow") << 260 << "zh_CN";
        QTest::newRow("narrow, Russian") << 260 << "ru";
    }
    void legalButtonsShareOneRow() {
        QFETCH(int, contentWidth);
        QFETCH(QString, locale);
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        ProfileSettingsSheet sheet(*rig.controller, controllerCallbacks(rig.controller.get()));
        // Set on the sheet itself before it is shown, so its labels are already in the row's
        // language when the widths are measured.
        sheet.setLocale(QLocale(locale));
        sheet.resize(contentWidth + 56, 900);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        auto *terms = sheet.findChild<QWidget *>(QStringLiteral("profileTermsButton"));
        auto *privacy = sheet.findChild<QWidget *>(QStringLiteral("profilePrivacyButton"));
        QTRY_COMPARE(terms->y(), privacy->y());
        // One pixel of difference is allowed because an odd width has no equal halves: 251 splits
        // into 125 and 126.
        QVERIFY(qAbs(terms->width() - privacy->width()) <= 1);
        // The first button has to end before the second begins, so a long label may not push them
        // over each other.
        QVERIFY(terms->x() + terms->width() <= privacy->x());
    }

    // Without the platform's Apple sign-in the row says so and offers nothing;
    // an unlinked e-mail row opens the binding page.
    void bindingRows() {
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        std::optional<QCoro::Task<QVariant>> modal;
        ProfileSettingsSheet::Callbacks callbacks = controllerCallbacks(rig.controller.get());
        // controllerCallbacks leaves this one unset. The button is never pressed here, so the
        // answer itself plays no part; what counts is that the callback exists.
        callbacks.onBindGoogle = []() -> QCoro::Task<bool> { co_return false; };
        openSheet(rig, std::move(callbacks), modal);
        auto *apple = rig.find<ProfileLoginMethodRow>(QStringLiteral("profileAppleRow"));
        QCOMPARE(apple->statusText(), QStringLiteral("当前平台不可用"));
        QVERIFY(!apple->button()->isEnabled());
        auto *google = rig.find<ProfileLoginMethodRow>(QStringLiteral("profileGoogleRow"));
        QCOMPARE(google->statusText(), QStringLiteral("未绑定"));
        QVERIFY(google->button()->isEnabled());
        // The sample user signs in by e-mail with a password.
        auto *email = rig.find<ProfileLoginMethodRow>(QStringLiteral("profileEmailRow"));
        QCOMPARE(email->statusText(), DevApi::kSampleEmail);
        QVERIFY(!email->button()->isEnabled());
        // This is the wording for a user who has a password; passwordPageOpensInItsForm checks the
        // one for a user without.
        QCOMPARE(rig.find<QPushButton>(QStringLiteral("profilePasswordButton"))->text(),
                 QStringLiteral("修改邮箱密码"));
    }

    void bindingOutcome_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled sign-in") << true;
        QTest::newRow("bound") << false;
    }
    // Only a real binding is reported as one; a cancelled Google sign-in
    // binds nothing and says nothing.
    void bindingOutcome() {
        QFETCH(bool, cancel);
        // The toast and the binding come from the main screen's callbacks, so this goes through
        // the dashboard instead of handing the sheet callbacks of its own.
        DashboardRig rig;
        OstrelDashboard::Options options;
        // Captured by value, because the dashboard calls this whenever it needs the service and
        // not while the options are being filled in.
        options.googleSignIn = [cancel] { return scriptedGoogle(cancel); };
        QVERIFY(rig.open(m_certificates, true, QSize(1440, 900), QStringLiteral("zh_CN"), options));
        rig.access()
            .accountCard()
            .menu()
            ->findChild<QAction *>(QStringLiteral("accountMenuProfile"))
            ->trigger();
        QTRY_VERIFY(rig.find<ProfileSettingsSheet>(QStringLiteral("profileSettingsSheet")));
        auto *google = rig.find<ProfileLoginMethodRow>(QStringLiteral("profileGoogleRow"));
        google->button()->click();
        auto *sheet = rig.find<ProfileSettingsSheet>(QStringLiteral("profileSettingsSheet"));
        QTRY_VERIFY(!sheet->binding());
        // The end of binding() speaks for the sheet alone. Waiting for the network too makes sure
        // that a late request is counted before the cancelled row expects none.
        QVERIFY(waitNetworkIdle(*rig.controller));
        // The cancelled row is checked at three levels: no success toast, no request to the
        // service, and no Google login on the user.
        if (cancel) {
            QVERIFY(toastText() != QStringLiteral("Google 登录已绑定"));
            QCOMPARE(rig.count("POST", QStringLiteral("/api/v1/ostrel/me/auth/google")), 0);
            QVERIFY(!rig.controller->user()->hasGoogleLogin());
        } else {
            QCOMPARE(toastText(), QStringLiteral("Google 登录已绑定"));
            QVERIFY(rig.controller->user()->hasGoogleLogin());
            // The watched controller shows the row linked.
            QTRY_COMPARE(google->statusText(), QStringLiteral("已绑定"));
            QVERIFY(!google->button()->isEnabled());
        }
    }

    // A failed binding (the platform has no Google sign-in) and a refused
    // deletion show the generic failure text, in the interface's language.
    void bindingAndDeletionFailuresShowGenericText() {
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true, QSize(1440, 900), QStringLiteral("en")));
        rig.access()
            .accountCard()
            .menu()
            ->findChild<QAction *>(QStringLiteral("accountMenuProfile"))
            ->trigger();
        QTRY_VERIFY(rig.find<ProfileSettingsSheet>(QStringLiteral("profileSettingsSheet")));
        auto *sheet = rig.find<ProfileSettingsSheet>(QStringLiteral("profileSettingsSheet"));
        const QString generic = QStringLiteral("Something went wrong. Please try again later.");
        // The options of this rig set no googleSignIn, so the dashboard uses its default, and
        // pressing the button ends in an error rather than a cancellation.
        rig.find<ProfileLoginMethodRow>(QStringLiteral("profileGoogleRow"))->button()->click();
        QTRY_COMPARE(toastText(), generic);
        QVERIFY(!sheet->binding());
        // Both failures show the same text. Without this the first toast would satisfy the
        // deletion's check below before the service had answered.
        clearToast();
        const QString path = QStringLiteral("/api/v1/ostrel/me/account");
        rig.service->queueFaultFor("DELETE", path, serviceError(QStringLiteral("Not signed in.")));
        rig.find<QPushButton>(QStringLiteral("profileDeleteButton"))->click();
        // The question lies over the sheet, so its button is looked for in the topmost modal, and
        // only once that modal has it.
        QTRY_VERIFY(rig.topModal() &&
                    rig.topModal()->findChild<QPushButton *>(QStringLiteral("confirmDialogConfirmButton")));
        rig.topModal()->findChild<QPushButton *>(QStringLiteral("confirmDialogConfirmButton"))->click();
        QTRY_COMPARE(toastText(), generic);
        // The refused request counts as well, so exactly one also means that the deletion is not
        // tried again by itself.
        QCOMPARE(rig.count("DELETE", path), 1);
        QVERIFY(!sheet->deleting());
        // Although the refusal's message reads "Not signed in.", a failed deletion must leave the
        // session alone.
        QVERIFY(rig.controller->isAuthenticated());
    }

    // A running binding leaves the save usable and a running save the
    // bindings; each shows its own busy state.
    void busyStatesAreIndependent() {
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        // A public signal: awaiting QTimer's private timeout signal trips UBSan.
        QAction gate;
        ProfileSettingsSheet::Callbacks callbacks;
        // A QCoro task starts at once, so the reference to the gate is used before the first
        // suspension and the click returns with the binding already waiting.
        callbacks.onBindGoogle = [&gate]() -> QCoro::Task<bool> {
            co_await qCoro(&gate, &QAction::triggered);
            co_return false;
        };
        // Waits on the same gate as the binding. The test runs the two one after the other, so a
        // trigger releases just the one that is waiting.
        callbacks.onSave = [&gate](ProfileNames) -> QCoro::Task<> {
            co_await qCoro(&gate, &QAction::triggered);
        };
        std::optional<QCoro::Task<QVariant>> modal;
        ProfileSettingsSheet *sheet = openSheet(rig, std::move(callbacks), modal);
        auto *google = rig.find<ProfileLoginMethodRow>(QStringLiteral("profileGoogleRow"));
        auto *save = rig.find<QPushButton>(QStringLiteral("profileSaveButton"));
        auto *password = rig.find<QPushButton>(QStringLiteral("profilePasswordButton"));

        google->button()->click();
        // Checked without a retry: the callback has run up to its wait inside the click, so the
        // busy state must already be set.
        QVERIFY(sheet->binding());
        QVERIFY(!google->button()->isEnabled());
        // The password button is locked together with the bindings, while the save next to it
        // stays usable.
        QVERIFY(!password->isEnabled());
        QVERIFY(save->isEnabled());
        // Fired from the event loop, so the gate opens while the retry loop below is spinning and
        // not before the checks above have been made.
        QTimer::singleShot(0, &gate, &QAction::trigger);
        QTRY_VERIFY(!sheet->binding());
        QVERIFY(google->button()->isEnabled());

        save->click();
        QVERIFY(sheet->saving());
        QCOMPARE(save->text(), QStringLiteral("保存中…"));
        QVERIFY(!save->isEnabled());
        // A running save locks the deletion too, but not the Google row.
        QVERIFY(!rig.find<QPushButton>(QStringLiteral("profileDeleteButton"))->isEnabled());
        QVERIFY(google->button()->isEnabled());
        QTimer::singleShot(0, &gate, &QAction::trigger);
        QTRY_VERIFY(!rig.topModal()); // saved: the sheet closes
    }

    // A login e-mail without a password: the button sets one, and the page
    // opens in its set form once the sheet has closed.
    void passwordPageOpensInItsForm() {
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, false));
        // A user made by a code sign-in has an e-mail but no password.
        const QString address = QStringLiteral("code.user@ostrel.dev");
        // The rig starts as a guest. The code is asked for first and then read back from the
        // service, which stands in for the user's mailbox.
        awaitSync(rig.controller->sendEmailLoginCode(address));
        awaitSync(rig.controller->signInWithEmailCode(address, rig.api->lastEmailCode(address)));
        QVERIFY(waitNetworkIdle(*rig.controller));
        // The pair that matters here: hasLoginEmail says there is an address, hasEmailLogin that
        // it can be used with a password. Only the first may hold for the button to offer setting
        // one.
        QVERIFY(rig.controller->user()->hasLoginEmail());
        QVERIFY(!rig.controller->user()->hasEmailLogin());
        std::optional<QCoro::Task<QVariant>> modal;
        openSheet(rig, controllerCallbacks(rig.controller.get()), modal);
        auto *button = rig.find<QPushButton>(QStringLiteral("profilePasswordButton"));
        QCOMPARE(button->text(), QStringLiteral("设置邮箱密码"));
        button->click();
        // The page is pushed and the sheet closed asynchronously, so both are waited for before
        // the page is inspected.
        QTRY_VERIFY(rig.findView<EmailPasswordChangePage>());
        QTRY_VERIFY(!rig.topModal());
        EmailPasswordChangePage *page = rig.findView<EmailPasswordChangePage>();
        QVERIFY(!page->hasPassword());
        // There is no current password to ask for, so the field exists but is hidden.
        QVERIFY(!rig.find<QLineEdit>(QStringLiteral("passwordPageCurrentField"))->isVisible());
    }

    void deletion_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("confirmed") << "confirm";
    }
    // Only a confirmed deletion reaches the service; it ends the session and
    // closes the sheet.
    void deletion() {
        QFETCH(QString, answer);
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, true, QSize(1440, 900), QStringLiteral("zh_CN")));
        rig.access()
            .accountCard()
            .menu()
            ->findChild<QAction *>(QStringLiteral("accountMenuProfile"))
            ->trigger();
        QTRY_VERIFY(rig.find<ProfileSettingsSheet>(QStringLiteral("profileSettingsSheet")));
        rig.find<QPushButton>(QStringLiteral("profileDeleteButton"))->click();
        QTRY_VERIFY(rig.topModal() &&
                    rig.topModal()->findChild<QPushButton *>(QStringLiteral("confirmDialogConfirmButton")));
        // The question is read from the label's accessible name, not from its displayed text.
        QCOMPARE(rig.topModal()->findChild<QLabel *>(QStringLiteral("confirmDialogText"))->accessibleName(),
                 QStringLiteral("这个操作不可恢复，当前账号的资料和订阅都会被删除。"));
        const QString path = QStringLiteral("/api/v1/ostrel/me/account");
        if (answer == u"cancel") {
            rig.topModal()->findChild<QPushButton *>(QStringLiteral("confirmDialogCancelButton"))->click();
            // Gives a request that was sent by mistake the time to arrive; a count of zero taken
            // straight after the click would prove nothing.
            QVERIFY(waitNetworkIdle(*rig.controller));
            QCOMPARE(rig.count("DELETE", path), 0);
            QVERIFY(rig.controller->isAuthenticated());
            QVERIFY(rig.find<ProfileSettingsSheet>(QStringLiteral("profileSettingsSheet")));
            return;
        }
        rig.topModal()->findChild<QPushButton *>(QStringLiteral("confirmDialogConfirmButton"))->click();
        QTRY_VERIFY(!rig.controller->isAuthenticated());
        QCOMPARE(rig.count("DELETE", path), 1);
        // No modal at all may be left, so this covers the question and the sheet beneath it.
        QTRY_VERIFY(!rig.topModal());
        QTRY_COMPARE(toastText(), QStringLiteral("账号已注销"));
        QVERIFY(rig.api->sampleUserRecord().isEmpty());
    }

    // The top bar's settings and feedback are there for everyone; the
    // profile entry asks a guest to sign in first.
    void topBarAndMenuOpenTheirPages() {
        // Opened without a session, since the point is what a guest can reach.
        DashboardRig rig;
        QVERIFY(rig.open(m_certificates, false));
        auto *settings = rig.find<QToolButton>("dashboardSettingsButton");
        auto *feedback = rig.find<QToolButton>("dashboardFeedbackButton");
        QVERIFY(settings->isEnabled() && feedback->isEnabled());
        settings->click();
        QTRY_VERIFY(rig.topModal() && rig.topModal()->findChild<AppSettingsPage *>());
        // Each page is closed and waited away before the next button is pressed, so that topModal
        // cannot still be the page before.
        rig.topModal()->close({});
        QTRY_VERIFY(!rig.topModal());
        feedback->click();
        QTRY_VERIFY(rig.topModal() && rig.topModal()->findChild<FeedbackPage *>());
        rig.topModal()->close({});
        QTRY_VERIFY(!rig.topModal());
        QAction *profile =
            rig.access().accountCard().menu()->findChild<QAction *>(QStringLiteral("accountMenuProfile"));
        // The entry is not greyed out for a guest; pressing it leads to the sign-in instead.
        QVERIFY(profile->isEnabled());
        profile->trigger();
        QTRY_VERIFY(rig.topModal() && rig.topModal()->findChild<AuthScreen *>());
        rig.topModal()->close({});
        QTRY_VERIFY(!rig.topModal());
        QVERIFY(waitNetworkIdle(*rig.controller));
        // Closing the sign-in without an account must not go on to the profile. The wait above
        // lets any delayed opening happen first.
        QVERIFY(!rig.find<ProfileSettingsSheet>(QStringLiteral("profileSettingsSheet")));
    }
};

// Supplies main() with a QApplication. The class is declared in a source file, so its moc output
// has to be included after it.
QTEST_MAIN(SettingsProfileTest)
#include "tst_settings_profile.moc"
