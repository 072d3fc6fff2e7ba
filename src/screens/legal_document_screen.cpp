/*
 * Shows one of two fixed legal texts as a scrolling page and opens that page over a caller's
 * navigator. The texts sit in two static tables of Chinese and English pairs; a table is turned
 * into looked-up sections, and each section into a title label over a body label. The constructor
 * makes the parts that last, then rebuild() fills in what depends on the language, and a locale
 * change runs rebuild() again. Opening is a coroutine that nobody waits for, so it logs its own
 * failures.
 */
#include "screens/legal_document_screen.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/mobile_page_route.h"
#include "widgets/common/page_scroll.h"
#include "widgets/common/page_top_bar.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/layout/app_background.h"

#include <QEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcLegalDocument, "ostrel.auth.legal")

namespace {

// A row holds pointers to string literals, which live as long as the program, so it owns nothing.
// The Chinese fields are UTF-16 and the English ones plain char, and _sectionsOf() has to convert
// each pair accordingly.
struct SectionText {
    const char16_t *title;
    const char *titleEn;
    const char16_t *body;
    // May hold characters outside ASCII, such as the curly quotes in the fifth section of the
    // terms, so it must be read as UTF-8.
    const char *bodyEn;
};

// Bodies are single paragraphs; the Chinese text is the lookup key and the
// English text the fallback.
const SectionText kTerms[] = {
    {u"1. 服务说明", "1. Service",
     u"Corvella 是一款 Telegram 辅助工具，用于管理你本人已获授权的 Telegram "
     u"账号、机器人和关键词订阅。数据在你的设备上处理；当你启用云端同步、通知、客服或相关服务后，相应数据会在"
     u"服务的服务器上处理。你需要确保自己有权访问和处理所选择的 Telegram 内容。",
     "Corvella is a Telegram companion tool for the Telegram accounts, bots and keyword subscriptions that "
     "you are authorised to use. Data is processed on your device, and on the service's servers once you "
     "turn on cloud sync, notifications, customer support or related services. You must have the right to "
     "access and process the Telegram content you choose."},
    {u"2. 账号与凭证", "2. Account and credentials",
     u"请提供真实的账号资料，并且只使用你合法控制的邮箱、Telegram api_id 与 "
     u"api_hash、登录验证码和机器人令牌。密码、验证码、令牌和会话授权请自行妥善保管，不要透露给他人。",
     "Provide true account details, and use only e-mail addresses, Telegram api_id and api_hash values, "
     "sign-in codes and bot tokens that you lawfully control. Keep your passwords, codes, tokens and session "
     "authorisations to yourself."},
    {u"3. 合规使用", "3. Acceptable use",
     u"不得将本服务用于违法活动、侵犯他人权利、骚扰、发送垃圾信息、未经授权的监控、规避平台限制、传播恶意软件"
     u"或侵犯隐私，也不得违反 Telegram 或移动应用商店的规则。",
     "Do not use the service for illegal activity, infringing the rights of others, harassment, spam, "
     "unauthorised monitoring, circumventing platform limits, malware or privacy violations, or in breach of "
     "the rules of Telegram or of the mobile app stores."},
    {u"4. 通知与内容", "4. Alerts and content",
     u"匹配提醒可能包含消息链接、来源名称、关键词和摘要。提醒的送达依赖外部网络和服务，可能延迟、失败，或被设"
     u"备设置拦截。",
     "Match alerts may include message links, source names, keywords and summaries. Their delivery depends "
     "on outside networks and services and may be delayed, fail, or be blocked by your device settings."},
    {u"5. 订阅与付款", "5. Subscriptions and payments",
     u"本应用中的“订阅”指你设置的关键词监听规则。如服务提供付费功能，价格和计费方式会在你付款前展示，付款由相"
     u"应的支付平台处理并适用其规则。",
     "In this app, a “subscription” is a keyword rule that you set up. Where the service offers paid "
     "features, the price and billing terms are shown before you pay, and the payment is handled by the "
     "payment platform concerned under its own rules."},
    {u"6. 账号注销", "6. Account deletion",
     u"你可以在个人资料中注销账号。注销后，服务会停止处理你的订阅，并按照隐私政策删除或匿名化你的资料、凭证、"
     u"订阅和可识别的历史记录；因法律、风控或安全原因必须保留的记录除外。",
     "You can delete your account in your profile. After deletion the service stops processing your "
     "subscriptions and deletes or anonymises your profile data, credentials, subscriptions and identifiable "
     "history as the Privacy Policy describes, except records that must be kept for legal, risk or security "
     "reasons."},
    {u"7. 免责声明", "7. Disclaimers",
     u"本服务按现状提供，不保证不间断或无差错运行，不保证匹配到每一条消息，也不保证适用于特定用途。",
     "The service is provided as is, without any promise that it runs without interruption or errors, "
     "matches every message, or suits a particular purpose."},
    {u"8. 联系我们", "8. Contact", u"如对本协议有疑问，请通过应用内的反馈功能联系我们。",
     "If you have questions about these terms, contact us through the in-app feedback."},
};

// Shown in table order. The number at the start of a title is part of the text and is not derived
// from the row, so inserting or moving a row means renumbering the titles in both languages.
// Editing a Chinese string, even its punctuation, also changes its lookup key.
const SectionText kPrivacy[] = {
    {u"1. 我们收集的信息", "1. Information we collect",
     u"我们只收集你所使用的功能需要的信息：账号与登录授权数据、Telegram API "
     u"配置、机器人令牌、订阅设置、关键词规则、设备信息、服务日志，以及你选择监听的群组和频道中匹配到的消息。"
     u"启用 Telegram 登录、监听、匹配记录、机器人提醒或 App "
     u"推送后，相关的凭证、会话、关键词、来源、链接、摘要和匹配记录会在服务的服务器上处理。",
     "We collect only what the features you use need: account and sign-in authorisation data, Telegram API "
     "configuration, bot tokens, subscription settings, keyword rules, device information, service logs, and "
     "matched messages from the groups and channels you chose to monitor. Once you turn on Telegram sign-in, "
     "monitoring, match history, bot alerts or app push, the related credentials, sessions, keywords, "
     "sources, links, summaries and match records are processed on the service's servers."},
    {u"2. 使用目的", "2. How we use information",
     u"这些信息用于创建和保护账号、完成 Telegram 授权、提供消息处理与通知服务、匹配关键词、发送机器人和 App "
     u"推送提醒、展示你启用的历史记录、排查问题、防止滥用、履行法律义务以及改进产品。",
     "We use this information to create and protect accounts, complete Telegram authorisation, provide "
     "message processing and notification services, match keywords, send bot and app push alerts, show the "
     "history you enabled, troubleshoot, prevent abuse, meet legal obligations and improve the product."},
    {u"3. 敏感凭证与授权信息", "3. Sensitive credentials and authorization information",
     u"Telegram API 凭证、机器人令牌和授权数据属于敏感信息，只用于你启用的 Telegram "
     u"功能，不会被出售，也不会用于广告画像或未经授权的分析。",
     "Telegram API credentials, bot tokens and authorisation data are sensitive. They are used only for the "
     "Telegram features you enable, are never sold, and are never used for advertising profiles or "
     "unauthorised analysis."},
    {u"4. 数据处理方式", "4. Data processing model",
     u"Corvella 遵循数据最小化原则：Telegram "
     u"登录、监听、关键词匹配、匹配记录和通知编排在服务器上运行；应用用于配置凭证、选择群组或频道、设置关键词"
     u"和通知偏好以及查看匹配结果，只涉及你授权并选择的来源。应用通过加密通道向服务发送账号、订阅、Telegram "
     u"凭证和反馈数据；在你的设备上，应用只保存登录会话令牌（存放在系统凭据存储中，无法使用时存放在仅当前用户"
     u"可读的文件里）、偏好设置和媒体缓存。",
     "Corvella follows data minimisation: Telegram sign-in, monitoring, keyword matching, match history and "
     "notification orchestration run on the server, while the app is where you configure credentials, choose "
     "groups or channels, set keywords and notification preferences and view matches; only the sources you "
     "authorised and chose are touched. The app sends account, subscription, Telegram credential and "
     "feedback data to the service over an encrypted channel. On your device it keeps only the session token "
     "(in the system's credential store, or where none is available in a file that only your user can read), "
     "your preferences and a media cache."},
    {u"5. 共享与第三方服务", "5. Sharing and third-party services",
     u"我们不出售个人数据，不利用 Telegram "
     u"数据建立广告画像；除非你明确启用相关功能，也不会用你的内容训练模型。为提供服务，必要的数据可能由 "
     u"Telegram、Apple、Google、Firebase Cloud Messaging 以及云服务和安全服务提供商按照其各自的政策处理。",
     "We do not sell personal data, do not build advertising profiles from Telegram data, and do not train "
     "models on your content unless you explicitly enable a feature that does so. To provide the service, "
     "necessary data may be processed by Telegram, Apple, Google, Firebase Cloud Messaging and cloud and "
     "security providers under their own policies."},
    {u"6. 权限与通知", "6. Permissions and notifications",
     u"应用可能请求通知、网络和媒体权限。拒绝这些权限后仍可进行基本浏览，但推送提醒或附件上传可能无法使用。你"
     u"可以随时在系统设置中关闭通知。",
     "The app may ask for notification, network and media permissions. If you refuse them you can still "
     "browse, but push alerts or attachment uploads may not work. You can turn notifications off in the "
     "system settings at any time."},
    {u"7. 保存期限与删除", "7. Retention and deletion",
     u"数据只在你启用的功能、安全需要、法律要求或争议处理所需的期间内保存。你可以在个人资料中、通过开发者网站"
     u"的账号删除页面或通过应用内反馈注销账号。注销后，监听和通知会停止，可识别的数据会被删除或匿名化，有限的"
     u"记录可能在必要期限内保留。",
     "Data is kept only as long as the features you enabled, security, the law or the handling of disputes "
     "require. You can delete your account in your profile, on the account deletion page of the maker's "
     "website, or through the in-app feedback. After deletion, monitoring and notifications stop and "
     "identifiable data is deleted or anonymised; limited records may remain for a necessary period."},
    {u"8. 安全", "8. Security",
     u"我们通过访问控制、传输加密、限制使用和日志审计保护数据，但任何互联网服务都无法做到绝对安全。如果发现账"
     u"号或凭证有可疑活动，请修改密码或更换令牌，并通过应用内反馈联系我们。",
     "We protect data with access control, encrypted transport, limited use and log auditing, but no "
     "internet service is absolutely secure. If you notice suspicious activity on your account or "
     "credentials, change your password or token and contact us through the in-app feedback."},
    {u"9. 未成年人", "9. Children",
     u"本服务不面向 13 "
     u"岁以下的儿童，也不面向未取得必要监护人同意的未成年人。如发现此类情况，请通过应用内反馈告知我们。",
     "The service is not directed to children under 13 or to minors who lack a required consent from a "
     "guardian. If you become aware of such use, tell us through the in-app feedback."},
    {u"10. 你的选择", "10. Your choices",
     u"你可以编辑个人资料、关闭通知、删除 Telegram API "
     u"凭证、停用机器人令牌、移除订阅、清除匹配记录或注销账号，也可以通过应用内反馈或网站的删除页面申请访问、"
     u"更正、删除或导出你的个人数据。",
     "You can edit your profile, turn off notifications, delete Telegram API credentials, disable bot "
     "tokens, remove subscriptions, clear match records or delete your account, and you can ask to access, "
     "correct, delete or export your personal data through the in-app feedback or the website's deletion "
     "page."},
    {u"11. 联系我们", "11. Contact", u"如对本政策有疑问，请通过应用内的反馈功能联系我们。",
     "If you have questions about this policy, contact us through the in-app feedback."},
};

// Makes the labels for the date line, the section titles and the section bodies. The parent passed
// in owns the label; the text is set by the caller.
QLabel *_label(const QString &objectName, const AppTextStyle &style, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    // With word wrap the label's height depends on its width, so paragraphs reflow when the page
    // is resized.
    label->setWordWrap(true);
    // Left to itself, QLabel guesses the format and would render a text that looks like HTML as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    style.applyTo(label);
    return label;
}

// The context comes as a QPointer because the parameter lives on in the coroutine's frame, where a
// raw pointer could not tell that the widget has been destroyed.
QCoro::Task<> _pushDocument(QPointer<const QWidget> context, LegalDocumentKind kind) {
    try {
        // Without a context there is no navigator to push on. The page is created only after this
        // test, so the early return leaves nothing behind to delete.
        if (!context)
            co_return;
        auto *page = new LegalDocumentScreen(kind);
        // The await sits inside the try so that an exception from the route reaches the handler
        // below instead of staying in the task.
        co_await pushMobilePageRouteValue(page, context);
    } catch (...) {
        // The exception ends here, because openLegalDocument() drops the task and no caller could
        // receive it.
        qCWarning(lcLegalDocument) << "legal document page failed";
    }
}

} // namespace

// The returned task is dropped. A QCoro coroutine starts running at the call and goes on without
// its task object, so the page still opens, and control returns here at the first suspension.
void openLegalDocument(const QWidget *context, LegalDocumentKind kind) {
    _pushDocument(QPointer<const QWidget>(context), kind);
}

namespace {

// A template keeps the array type of the table, length included, so the loop needs neither a count
// nor an end marker. The result has one entry per row: 8 for kTerms, 11 for kPrivacy.
template <typename Table> QList<LegalSection> _sectionsOf(const Table &table, const QWidget *context) {
    QList<LegalSection> out;
    for (const SectionText &s : table)
        out.append({appText(context, QString::fromUtf16(s.title), QString::fromUtf8(s.titleEn)),
                    appText(context, QString::fromUtf16(s.body), QString::fromUtf8(s.bodyEn))});
    return out;
}

} // namespace

// Static, so the texts can be read without building a page. rebuild() passes the page itself as
// the context.
QList<LegalSection> LegalDocumentScreen::_termsSections(const QWidget *context) {
    return _sectionsOf(kTerms, context);
}

// The same conversion over the other table. Nothing is cached, so a call after a language change
// looks the texts up afresh.
QList<LegalSection> LegalDocumentScreen::_privacySections(const QWidget *context) {
    return _sectionsOf(kPrivacy, context);
}

// Builds the frame once: the background, the top bar, and the scroll area with its column. It sets
// no visible text itself. m_title, m_dateLine and m_items have to be assigned before the closing
// rebuild(), which uses them without a check.
LegalDocumentScreen::LegalDocumentScreen(LegalDocumentKind kind, QWidget *parent)
    : QWidget(parent), m_kind(kind) {
    setObjectName(QStringLiteral("legalDocumentScreen"));
    const AppTheme &theme = buildAppTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *backdrop = new AppBackground(nullptr, this);
    outer->addWidget(backdrop);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("legalDocumentBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const AppPageTopBar bar = makeAppPageTopBar(this, QStringLiteral("legalDocument"), body);
    // Kept so that rebuild() can change the bar's text when the language changes.
    m_title = bar.title;
    column->addWidget(bar.bar);

    QScrollArea *scroll = makePageScrollArea(QStringLiteral("legalDocumentScroll"), body);
    // Made without a parent; the scroll area takes ownership in setWidget() below.
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("legalDocumentList"));
    m_items = new QVBoxLayout(list);
    m_items->setContentsMargins(20, 16, 20, 32);
    // The gap between one section and the next. The smaller gap between a section's title and body
    // is set in rebuild().
    m_items->setSpacing(18);
    // Stays the first item of m_items for as long as the page lives. rebuild() counts its insert
    // positions from it and finds the list widget as its parent.
    m_dateLine = _label(QStringLiteral("legalDocumentDate"), theme.text.bodySmall, list);
    m_items->addWidget(m_dateLine);
    // Takes up the spare height under a short document, so the sections stay together at the top
    // instead of spreading out.
    m_items->addStretch(1);
    // Comes after the layout is in place, as QScrollArea requires of the widget it is given.
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    backdrop->setChild(body);
    rebuild();
}

// Sets the texts for the current language and replaces the section views. Old views are thrown
// away and not edited, so nothing has to match old sections to new ones.
void LegalDocumentScreen::rebuild() {
    const AppTheme &theme = buildAppTheme();
    // A kind other than terms is treated as the privacy policy. The same test picks the sections
    // below, so title and content agree.
    const QString title = l10n(this, m_kind == LegalDocumentKind::terms ? QStringLiteral("用户协议")
                                                                        : QStringLiteral("隐私政策"));
    m_title->setText(title);
    // Screen readers get the page's name from here, so it has to change together with the visible
    // title.
    setAccessibleName(title);
    m_dateLine->setText(appText(this, QStringLiteral("更新日期：2026 年 8 月 7 日"),
                                QStringLiteral("Updated: August 7, 2026")));
    // Deleting a widget at once also removes it from its layout, so m_items is back to the date
    // line and the stretch before new views go in. qDeleteAll() leaves the dead pointers in the
    // list, hence the clear() after it.
    qDeleteAll(m_sectionViews);
    m_sectionViews.clear();
    // Built anew on every build of the page.
    m_shown = m_kind == LegalDocumentKind::terms ? _termsSections(this) : _privacySections(this);
    QWidget *list = m_dateLine->parentWidget();
    // i counts from 0, while the object names and layout positions count from 1. For the terms, i
    // = 0 gives legalSection1 at position 1 and i = 7 gives legalSection8 at position 8, with the
    // stretch pushed to position 9.
    for (int i = 0; i < m_shown.size(); ++i) {
        auto *view = new QWidget(list);
        view->setObjectName(QStringLiteral("legalSection%1").arg(i + 1));
        auto *box = new QVBoxLayout(view);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(8);
        box->addWidget(_label(QStringLiteral("legalSectionTitle"), theme.text.titleMedium, view));
        auto *bodyLabel =
            _label(QStringLiteral("legalSectionBody"),
                   theme.text.bodyMedium.withColor(QColor::fromRgba(AppColors::onSurface)), view);
        box->addWidget(bodyLabel);
        // The title label was added to the box first, so it is item 0. Adding anything before it
        // would send the title's text to the wrong widget.
        static_cast<QLabel *>(box->itemAt(0)->widget())->setText(m_shown[i].title);
        bodyLabel->setText(m_shown[i].body);
        // After the date line and the sections before it; the stretch stays last.
        m_items->insertWidget(1 + i, view);
        // Recorded for the next rebuild() to delete; a view missing from this list would stay on
        // the page beside its replacement.
        m_sectionViews.append(view);
    }
}

// A widget without a locale of its own also gets LocaleChange when it inherits a different one, so
// a page built without a parent is rebuilt once it is placed under a parent in another language.
void LegalDocumentScreen::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        rebuild();
    QWidget::changeEvent(event);
}
