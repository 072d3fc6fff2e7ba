/*
 * Builds the about page as a scrolling column of logo, brand, version and three cards of rows, and
 * reacts to clicks on them. The constructor settles the options and creates the widgets, and
 * retranslate then writes the texts that depend on language or version. The version is read one
 * event-loop turn later and stored in m_versionText, after which retranslate runs again, as it
 * does on a locale change. Website and channel clicks go through openExternal and show a snack bar
 * on failure, while legal rows open a document inside the application.
 */
#include "screens/about_page.h"

#include "base/config/build_config.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "screens/legal_document_screen.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/brand_name.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/page_scroll.h"
#include "widgets/common/settings_card.h"
#include "widgets/common/snack_bar.h"
#include "widgets/i18n/widget_l10n.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The header holds the rows as QAbstractButton, which has no setTexts. The cast is unchecked and
// valid because the constructor creates each of these members as a SettingsRow.
SettingsRow *_row(QAbstractButton *button) {
    return static_cast<SettingsRow *>(button);
}

} // namespace

// Order matters here: the options are completed first because retranslate reads both addresses,
// and retranslate comes after the last row because it dereferences the label and row members
// without null checks.
AboutPage::AboutPage(Options options, QWidget *parent) : QWidget(parent), m_options(std::move(options)) {
    using namespace AppColors;
    setObjectName(QStringLiteral("aboutPage"));
    if (!m_options.appVersion)
        m_options.appVersion = DeviceProfile::systemSources().appVersion;
    if (!m_options.openUrl)
        m_options.openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    if (m_options.websiteUrl.isEmpty())
        m_options.websiteUrl = QUrl(QString::fromUtf8(ostrel::build::kMakerWebsiteUrl));
    if (m_options.channelUrl.isEmpty())
        m_options.channelUrl = QUrl(QString::fromUtf8(ostrel::build::kMakerChannelUrl));
    const AppTheme &theme = buildAppTheme();

    const SettingsPageHeader header =
        makeSettingsPageHeader(AppIconGlyph::info, QStringLiteral("about"), this);
    m_title = header.title;
    m_close = header.close;
    // The page's own close in place of the shared header's.
    disconnect(m_close, &QToolButton::clicked, this, nullptr);
    // Must come after the disconnect, which drops every clicked connection from this button to the
    // page and would remove this one as well.
    connect(m_close, &QToolButton::clicked, this, [this] { _close(); });
    const auto [scroll, body, column] = makeScrollingPage(this, header.widget, QStringLiteral("aboutScroll"));

    auto *logo = new QLabel(body);
    logo->setObjectName(QStringLiteral("aboutLogo"));
    logo->setFixedSize(72, 72);
    logo->setPixmap(roundedBrandLogo(72, 18, devicePixelRatioF()));
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto *brand = new BrandName(theme.text.titleLarge, Qt::AlignHCenter, body);
    brand->setObjectName(QStringLiteral("aboutBrand"));
    column->addWidget(brand);
    column->addSpacing(4);
    m_versionUnderBrand = new QLabel(body);
    m_versionUnderBrand->setObjectName(QStringLiteral("aboutVersion"));
    m_versionUnderBrand->setAlignment(Qt::AlignHCenter);
    theme.text.bodyMedium.withColor(QColor::fromRgba(onSurfaceVariant)).applyTo(m_versionUnderBrand);
    column->addWidget(m_versionUnderBrand);
    column->addSpacing(20);

    // Sections and rows are created with object names but no visible text. The title label is kept
    // in a member so that retranslate can fill it now and again after a language change.
    const SettingsSection version = addSettingsSection(column, QStringLiteral("aboutVersionSection"),
                                                       QStringLiteral("aboutVersionCard"), body);
    m_versionSection = version.title;
    // The version row passes false where the four rows connected to click handlers below pass
    // true.
    m_versionRow = new SettingsRow(QStringLiteral("aboutCurrentVersionRow"),
                                   {std::nullopt, std::nullopt, false}, version.card);
    m_websiteRow = new SettingsRow(QStringLiteral("aboutWebsiteRow"),
                                   {std::nullopt, AppIconGlyph::openInNew, true}, version.card);
    addSettingsRows(version.card, {m_versionRow, m_websiteRow}, 16);
    column->addSpacing(16);

    const SettingsSection contact = addSettingsSection(column, QStringLiteral("aboutContactSection"),
                                                       QStringLiteral("aboutContactCard"), body);
    m_contactSection = contact.title;
    m_channelRow = new SettingsRow(QStringLiteral("aboutTelegramRow"),
                                   {AppIconGlyph::send, AppIconGlyph::openInNew, true}, contact.card);
    addSettingsRows(contact.card, {m_channelRow}, 16);
    column->addSpacing(16);

    const SettingsSection legal = addSettingsSection(column, QStringLiteral("aboutLegalSection"),
                                                     QStringLiteral("aboutLegalCard"), body);
    m_legalSection = legal.title;
    m_termsRow = new SettingsRow(QStringLiteral("aboutTermsRow"),
                                 {std::nullopt, AppIconGlyph::chevronRight, true}, legal.card);
    m_privacyRow = new SettingsRow(QStringLiteral("aboutPrivacyRow"),
                                   {std::nullopt, AppIconGlyph::chevronRight, true}, legal.card);
    addSettingsRows(legal.card, {m_termsRow, m_privacyRow}, 16);
    // Takes up the spare height at the bottom, so that the cards stay together at the top when the
    // page is taller than its content.
    column->addStretch(1);
    scroll->setWidget(body);

    connect(m_websiteRow, &QAbstractButton::clicked, this, [this] { _openWebsite(); });
    connect(m_channelRow, &QAbstractButton::clicked, this, [this] { _openTelegram(); });
    connect(m_termsRow, &QAbstractButton::clicked, this, [this] { _openLegal(LegalDocumentKind::terms); });
    connect(m_privacyRow, &QAbstractButton::clicked, this,
            [this] { _openLegal(LegalDocumentKind::privacy); });
    retranslate();
    // Runs once control is back in the event loop, so the page is complete with its placeholder
    // before the version is read. With the page as context, the call is dropped if the page is
    // destroyed first.
    QTimer::singleShot(0, this, [this] { _loadAppVersion(); });
}

// Both parts are trimmed before use, so version " 1.2.3" with a build number of only spaces gives
// "v1.2.3" and no empty brackets. The leading "v" means the result is never empty, which lets
// retranslate take an empty m_versionText as not yet read.
QString AboutPage::formatVersion(const DeviceAppVersion &version) {
    QString text = QStringLiteral("v") + version.version.trimmed();
    const QString build = version.buildNumber.trimmed();
    if (!build.isEmpty())
        text += QStringLiteral(" (") + build + QLatin1Char(')');
    return text;
}

// Splitting on "/" makes field 0 the empty text before the leading slash, so field 1 is the first
// segment: the path "/name/12" gives "name". An address without a path gives an empty handle.
QString AboutPage::channelHandle(const QUrl &channelUrl) {
    return channelUrl.path().section(QLatin1Char('/'), 1, 1);
}

void AboutPage::_openLegal(LegalDocumentKind kind) {
    openLegalDocument(this, kind);
}

void AboutPage::_close() {
    popAppRoute(this);
}

void AboutPage::_loadAppVersion() {
    const std::optional<DeviceAppVersion> version = readAppVersion(m_options.appVersion);
    // An unknown version leaves "读取中…".
    if (!version)
        return;
    // Only the member is set here; retranslate copies it to both places that show the version.
    m_versionText = formatVersion(*version);
    retranslate();
}

// An exception from the supplied opener counts as a plain failure. The callers then have one case
// to report, and nothing is thrown out of a click handler into Qt's event loop.
bool AboutPage::openExternal(const QUrl &url) {
    try {
        return m_options.openUrl(url);
    } catch (...) {
        return false;
    }
}

void AboutPage::_openWebsite() {
    if (!openExternal(m_options.websiteUrl))
        showAppSnackBar(this, l10n(this, QStringLiteral("无法打开官网")));
}

void AboutPage::_openTelegram() {
    if (!openExternal(m_options.channelUrl))
        showAppSnackBar(this, appText(this, QStringLiteral("无法打开 Telegram"),
                                      QStringLiteral("Unable to open Telegram")));
}

// Safe to repeat, since it sets every text afresh from the current language and m_versionText.
// appText is given the Chinese and English wording in the call, whereas l10n is given the Chinese
// text alone.
void AboutPage::retranslate() {
    m_title->setText(appText(this, QStringLiteral("关于我们"), QStringLiteral("About")));
    setAppToolTip(m_close, l10n(this, QStringLiteral("关闭")));
    // The placeholder is chosen on each run and never stored in m_versionText, so it too follows a
    // language change while the version is unknown.
    const QString version = m_versionText.isEmpty()
                                ? appText(this, QStringLiteral("读取中…"), QStringLiteral("Loading…"))
                                : m_versionText;
    m_versionUnderBrand->setText(version);
    m_versionSection->setText(
        appText(this, QStringLiteral("版本与官网"), QStringLiteral("Version & Website")));
    _row(m_versionRow)
        ->setTexts(appText(this, QStringLiteral("当前版本"), QStringLiteral("Current version")), version);
    // Shows just the host, while a click opens the full address.
    _row(m_websiteRow)
        ->setTexts(appText(this, QStringLiteral("官网"), QStringLiteral("Website")),
                   m_options.websiteUrl.host());
    m_contactSection->setText(appText(this, QStringLiteral("联系我们"), QStringLiteral("Contact us")));
    _row(m_channelRow)
        ->setTexts(QStringLiteral("Telegram @") + channelHandle(m_options.channelUrl),
                   appText(this, QStringLiteral("有意见或建议都可以提"),
                           QStringLiteral("Feedback and suggestions are welcome")));
    m_legalSection->setText(appText(this, QStringLiteral("协议与隐私"), QStringLiteral("Legal")));
    _row(m_termsRow)
        ->setTexts(l10n(this, QStringLiteral("用户协议")), l10n(this, QStringLiteral("查看服务条款")));
    _row(m_privacyRow)
        ->setTexts(l10n(this, QStringLiteral("隐私政策")), l10n(this, QStringLiteral("查看数据处理说明")));
}

// Qt sends LocaleChange when the widget's locale changes, including a change passed down from its
// parent. The event still goes to the base class afterwards.
void AboutPage::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        retranslate();
    QWidget::changeEvent(event);
}

// The page is created with default options, so its constructor fills in the build's version source
// and addresses and the system's URL handler.
QCoro::Task<> showAboutModal(QWidget *context) {
    co_await showResponsiveModalValue(new AboutPage(), context, AboutPage::kMaxWidth, true, 0.9);
}
