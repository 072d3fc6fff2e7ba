#include "app/ostrel_app.h"

#include "core/i18n/app_brand.h"
#include "core/i18n/app_l10n.h"
#include "core/theme/app_theme.h"
#include "screens/app_settings_page.h"
#include "screens/ostrel_dashboard.h"
#include "screens/splash_screen.h"
#include "state/ostrel_controller.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/dismiss_keyboard.h"
#include "widgets/common/snack_bar.h"
#include "widgets/layout/app_background.h"
#include "widgets/theme/apply_app_theme.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

namespace {

// Two frames at 60 Hz: a home ready by then is the first thing painted.
constexpr int kSplashDelayMs = 33;

bool languageIsRightToLeft(const QString &language) {
    return language == QLatin1String("ar") || language == QLatin1String("fa") ||
           language == QLatin1String("he");
}

} // namespace

OstrelApp::OstrelApp(OstrelController &controller, QWidget *parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("ostrelApp"));
    // The theme is part of the root view's frame.
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
        applyAppTheme(*application);
    m_messenger = new AppMessenger;
    m_navigator = new AppNavigator;
    m_messenger->setContent(m_navigator);
    // Outermost first: background, keyboard dismissal, the settings menu
    // listener, then the routes.
    auto *menuListener = new MacosSettingsMenuListener(m_controller, m_messenger);
    auto *dismiss = new DismissKeyboard(menuListener);
    m_background = new AppBackground(dismiss, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_background);
    appNavigatorKey().attach(m_navigator);
    appMessengerKey().attach(m_messenger);

    m_controller.follow(this, {&m_controller.sessionState()}, [this] { rebuild(); });
    // An administrator's message pushed over the realtime socket.
    connect(&m_controller, &OstrelController::realtimeNotification, this,
            [this](const QString &text) { showAppSnackBar(m_navigator, text); });
    rebuild();
}

OstrelApp::~OstrelApp() {
    for (QTranslator *translator : std::as_const(m_qtTranslators))
        QCoreApplication::removeTranslator(translator);
    qDeleteAll(m_qtTranslators);
}

AppLocale OstrelApp::resolvedLocale() const {
    if (const std::optional<AppLocale> chosen = m_controller.locale())
        return resolveInterfaceLocale({*chosen});
    return resolveInterfaceLocale(devicePreferredLocales());
}

bool OstrelApp::showsSplash() const {
    return m_splash && m_navigator->home() == m_splash;
}

QWidget *OstrelApp::homeView() const {
    return m_home;
}

void OstrelApp::rebuild() {
    applyLocale(resolvedLocale());
    if (!m_controller.initialized()) {
        if (!m_splash) {
            m_splash = new SplashScreen;
            m_navigator->setHome(m_splash);
            // Painted only when the home is not ready within a frame or two.
            m_splash->hide();
            QTimer::singleShot(kSplashDelayMs, m_splash, [this] {
                if (showsSplash())
                    m_splash->show();
            });
            // The wait for the service opens the font files the home's first frame draws with.
            preloadThemeFonts(this);
        }
        return;
    }
    if (!m_home) {
        // The splash is shown once per run: initialised never turns back.
        // The guide starts by itself only for a signed-in user who has not seen it.
        OstrelDashboard::Options options;
        options.showFeatureGuide = m_controller.isAuthenticated() && !m_controller.onboardingCompleted();
        m_home = new OstrelDashboard(m_controller, options, m_navigator); // parented at once: one style pass
        m_navigator->setHome(m_home);
        if (m_splash)
            m_splash->deleteLater();
        // A session kept through a start the service did not answer carries
        // its notice; only the sign-in screen shows it otherwise. Once, as
        // the home is built once.
        if (m_controller.isAuthenticated())
            if (const std::optional<QString> &notice = m_controller.noticeMessage())
                showAppSnackBar(m_navigator, *notice);
    }
}

void OstrelApp::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The host puts this view into its window after building it, so the
    // window of the first language change may not be the one shown.
    applyWindowTitle();
}

void OstrelApp::applyWindowTitle() {
    if (!m_appliedLocale)
        return;
    const QString title = appBrandForLocale(*m_appliedLocale).name;
    setWindowTitle(title);
    if (QWidget *top = window(); top && top != this)
        top->setWindowTitle(title);
}

void OstrelApp::applyLocale(const AppLocale &locale) {
    if (m_appliedLocale == locale)
        return;
    m_appliedLocale = locale;
    const QLocale qtLocale = locale.toQLocale();
    setLocale(qtLocale); // views read their language from here
    applyWindowTitle();
    if (qApp)
        QApplication::setLayoutDirection(languageIsRightToLeft(locale.language) ? Qt::RightToLeft
                                                                                : Qt::LeftToRight);
    // Han glyph forms by the interface language, not the system locale.
    applyInterfaceFont(appLanguageCodeFromLocale(locale));

    // Qt's own texts (standard dialogs, context menus) in the same language.
    for (QTranslator *translator : std::as_const(m_qtTranslators)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    m_qtTranslators.clear();
    const QString directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *catalogue : {"qtbase", "qtwebsockets"}) {
        auto *translator = new QTranslator;
        if (translator->load(qtLocale, QLatin1String(catalogue), QStringLiteral("_"), directory)) {
            QCoreApplication::installTranslator(translator);
            m_qtTranslators << translator;
        } else {
            delete translator;
        }
    }
}
