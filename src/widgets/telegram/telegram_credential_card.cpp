/*
 * Builds a summary card for one credential: title with optional edit button, a status pill, and
 * label/value pairs below. Everything is read from the arguments in the constructor, and no copy
 * of the credential is kept, so changed data or another language needs a new card. What stays
 * adjustable is the edit button, through setEditEnabled(). The api_hash reaches the screen only
 * through maskedTelegramApiHash().
 */
#include "widgets/telegram/telegram_credential_card.h"

#include "base/utils/bidi_isolate.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/icon_button.h"
#include "widgets/i18n/widget_l10n.h"
#include "widgets/telegram/telegram_wrap_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Returns eight bullets and the last characters of the hash, at most four and at most a quarter of
// it. A hash of 32 characters shows 4, one of 10 shows 10 / 4 = 2, and one of 3 shows none. The
// number of bullets is fixed, so it does not follow the hash's length.
QString maskedTelegramApiHash(const QString &hash) {
    if (hash.isEmpty())
        return QString();
    // Short hashes show less, so that most of the secret stays hidden.
    const qsizetype shown = std::min<qsizetype>(4, hash.size() / 4);
    return QString(8, QChar(0x2022)) + hash.right(shown);
}

MetaItem::MetaItem(const QString &label, const QString &value, QWidget *parent) : QWidget(parent) {
    const AppTheme &theme = buildAppTheme();
    auto *lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    auto *l = new QLabel(label, this);
    theme.text.labelSmall.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)).applyTo(l);
    auto *v = new QLabel(value, this);
    // Values can be free text such as a user name, so they must not be read as markup.
    v->setTextFormat(Qt::PlainText);
    alignToInterfaceStart(l);
    alignToInterfaceStart(v);
    theme.text.bodyMedium.applyTo(v);
    lines->addWidget(l);
    lines->addWidget(v);
}

CredentialCard::CredentialCard(const QWidget *context, const TelegramApiCredential &credential,
                               bool listening, bool authorized, std::function<void()> onEdit, QWidget *parent)
    : QFrame(parent), m_onEdit(std::move(onEdit)) {
    using namespace AppColors;
    const AppTheme &theme = buildAppTheme();
    QFrame *card = this;
    card->setObjectName(QStringLiteral("telegramApiCredentialCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(10);
    auto *lead = new QWidget(card);
    auto *row = new QHBoxLayout(lead);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *title = new QLabel(credential.label(), lead);
    title->setObjectName(QStringLiteral("telegramApiCredentialCardTitle"));
    title->setTextFormat(Qt::PlainText);
    // The title asks for no width of its own and is cut when room is short. The wrap row below
    // therefore measures the text itself.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    theme.text.titleMedium.withWeight(700).applyTo(title);
    alignToInterfaceStart(title);
    row->addWidget(title, 1);
    // Test the member here, because the onEdit parameter has already been moved from. Without a
    // callback m_edit stays null.
    if (m_onEdit) {
        m_edit = makeAppIconButton(QStringLiteral("telegramApiEditButton"), AppIconGlyph::edit,
                                   onSurfaceVariant, 18, 32, lead);
        setAppToolTip(m_edit, l10n(context, QStringLiteral("编辑 API")));
        connect(m_edit, &QToolButton::clicked, this, [this] { m_onEdit(); });
        row->addWidget(m_edit);
    }
    // Listening wins over authorized, whatever the second flag says. The tone, glyph and status
    // key below repeat this order, so a new state has to be added to all four.
    const QString pill = listening    ? l10n(context, QStringLiteral("订阅已开启"))
                         : authorized ? l10n(context, QStringLiteral("已登录 · 订阅未开启"))
                                      : l10n(context, QStringLiteral("未登录"));
    const QColor tone = QColor::fromRgba(listening ? primary : authorized ? tertiary : outline);
    const AppIconGlyph glyph = listening    ? AppIconGlyph::sensors
                               : authorized ? AppIconGlyph::checkCircle
                                            : AppIconGlyph::radioUnchecked;
    auto *pillBox = new QFrame(card);
    pillBox->setObjectName(QStringLiteral("telegramApiCredentialStatusPill"));
    // Unlike the pill's text this key is not translated, so the "status" property has the same
    // value in every language.
    const QString statusKey = listening    ? QStringLiteral("listening")
                              : authorized ? QStringLiteral("loggedIn")
                                           : QStringLiteral("notLoggedIn");
    pillBox->setProperty("variant", QStringLiteral("statusPill"));
    pillBox->setProperty("status", statusKey);
    auto *pillRow = new QHBoxLayout(pillBox);
    // Tight padding: with its icon the English pill still fits a 340 px panel.
    pillRow->setContentsMargins(8, 3, 8, 3);
    pillRow->setSpacing(4);
    auto *statusIcon = new QLabel(pillBox);
    statusIcon->setObjectName(QStringLiteral("telegramApiCredentialStatusIcon"));
    // The icon is drawn once, for the device pixel ratio the card has at this moment.
    statusIcon->setPixmap(appIconPixmap(glyph, 14, tone, devicePixelRatioF()));
    pillRow->addWidget(statusIcon);
    auto *status = new QLabel(pill, pillBox);
    status->setObjectName(QStringLiteral("telegramApiCredentialStatus"));
    status->setProperty("variant", QStringLiteral("statusText"));
    status->setProperty("status", statusKey);
    pillRow->addWidget(status);
    // Narrow, the pill takes the next line rather than the title's room.
    column->addWidget(new TelegramWrapRow(
        lead, pillBox,
        [title, edit = m_edit] {
            // Width the lead needs to show its title in full: the text, plus the row's spacing of
            // 10 and the edit button if there is one. A title of 180 px with a button of 32 px
            // gives 180 + 10 + 32 = 222. The 10 has to match the spacing set on the lead's row.
            return title->fontMetrics().horizontalAdvance(title->text()) +
                   (edit ? 10 + edit->minimumWidth() : 0);
        },
        10, Qt::AlignVCenter, card));
    // The label/value pairs take further lines as the width requires.
    auto *metaBox = new QWidget(card);
    metaBox->setObjectName(QStringLiteral("telegramApiCredentialMeta"));
    auto *metas = new AppFlowLayout(metaBox, 24, 10);
    auto meta = [&](const QString &label, const QString &value) {
        metas->addWidget(new MetaItem(label, value, metaBox));
    };
    meta(QStringLiteral("api_id"), QString::number(credential.apiId()));
    // This pair is added even for an empty hash, and its value is then blank, without bullets.
    meta(QStringLiteral("api_hash"), maskedTelegramApiHash(credential.apiHash()));
    // The "@" is added here and put inside the left-to-right run, so that it stays in front of the
    // name in a right-to-left interface. An empty user name or phone adds no pair.
    if (!credential.username().isEmpty())
        meta(l10n(context, QStringLiteral("用户名")),
             leftToRightRun(QStringLiteral("@") + credential.username()));
    if (!credential.phone().isEmpty())
        meta(l10n(context, QStringLiteral("手机号")), leftToRightRun(credential.phone()));
    column->addWidget(metaBox);
}

// Has no effect on a card built without an edit callback.
void CredentialCard::setEditEnabled(bool enabled) {
    if (m_edit)
        m_edit->setEnabled(enabled);
}
