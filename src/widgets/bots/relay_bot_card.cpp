/*
 * Builds the cards that show relay bots and their summed counts. Each card takes its data at
 * construction, lays out its labels first and then has retranslate fill in the words. A locale
 * change runs retranslate again, so wording belongs there, while figures and colours are set once
 * in the constructors. Clicks and keys on a bot card end in the same tap handler.
 */
#include "widgets/bots/relay_bot_card.h"

#include "base/utils/bidi_isolate.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/app_icon_view.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/elided_line.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kAvatarSide = 40;

// The round bot avatar.
class BotAvatar : public QWidget {
public:
    explicit BotAvatar(QWidget *parent) : QWidget(parent) { setFixedSize(kAvatarSide, kAvatarSide); }

protected:
    // Draws a translucent disc over the whole square, then the glyph inset by 10 on each side,
    // which leaves it 20 of the 40 pixels.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(AppColors::primaryContainer, 0.55));
        p.drawEllipse(rect());
        paintAppIcon(p, QRectF(rect()).adjusted(10, 10, -10, -10), AppIconGlyph::smartToy,
                     QColor::fromRgba(AppColors::primary));
    }
};

} // namespace

RelayBotCard::RelayBotCard(NotifyBotSettings bot, std::optional<NotifyBotRelayStats> stats,
                           std::function<void()> onTap, QWidget *parent)
    : QFrame(parent), m_bot(std::move(bot)), m_stats(stats), m_onTap(std::move(onTap)) {
    const QString name = QStringLiteral("relayBotCard_%1").arg(m_bot.id());
    setObjectName(name);
    setProperty("variant", QStringLiteral("relayCard"));
    // Without a handler the card keeps the default cursor and focus policy, so it neither looks
    // clickable nor takes a stop in the tab order.
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    const AppTheme &theme = buildAppTheme();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 10, 12);
    row->setSpacing(12);
    row->addWidget(new BotAvatar(this), 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *nameLine = new ElidedLine(this);
    nameLine->setObjectName(QStringLiteral("relayBotCardName"));
    theme.text.titleSmall.withWeight(700).applyTo(nameLine);
    // Kept as a QLabel pointer, but retranslate casts it back to ElidedLine. The same holds for
    // the other two lines, so none of them may become a plain QLabel.
    m_name = nameLine;
    auto *statusLine = new ElidedLine(this);
    statusLine->setObjectName(QStringLiteral("relayBotCardStatus"));
    // The colour follows canReceive once, here. That is enough because the card's bot does not
    // change after construction.
    theme.text.bodySmall
        .withColor(QColor::fromRgba(m_bot.canReceive() ? kReadyColor : AppColors::onSurfaceVariant))
        .applyTo(statusLine);
    m_status = statusLine;
    auto *statsLine = new ElidedLine(this);
    statsLine->setObjectName(QStringLiteral("relayBotCardStats"));
    theme.text.labelSmall.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)).applyTo(statsLine);
    m_statsLine = statsLine;
    column->addWidget(m_name);
    column->addWidget(m_status);
    column->addSpacing(4);
    column->addWidget(m_statsLine);
    // Hidden rather than left blank, so a card without statistics leaves no room for an empty
    // line.
    m_statsLine->setVisible(m_stats.has_value());
    row->addLayout(column, 1);
    auto *chevron =
        new AppIconView(AppIconGlyph::chevronRight, 20, QColor::fromRgba(AppColors::outline), this);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    // Comes last because it writes to all three lines, which must exist by then.
    retranslate();
}

// A user name of nothing but spaces counts as missing and gives the pending text. A real one is
// wrapped as a left-to-right run, so that the "@" stays in front of it in a right-to-left
// interface.
QString RelayBotCard::nameText() const {
    if (!m_bot.botUsername().trimmed().isEmpty())
        return leftToRightRun(QStringLiteral("@") + m_bot.botUsername());
    return appText(this, QStringLiteral("待配置机器人"), QStringLiteral("Bot pending setup"));
}

QString RelayBotCard::statusText() const {
    // The summary label is the service's Chinese status, shown as it stands.
    return m_bot.canReceive() ? appText(this, QStringLiteral("中转可用"), QStringLiteral("Relay ready"))
                              : m_bot.summaryLabel();
}

// With 120 sent and 3 failed the English text reads "Last 7 days 120 · failed 3".
QString RelayBotCard::statsText() const {
    if (!m_stats)
        return {};
    return appText(this, QStringLiteral("近 7 天转发"), QStringLiteral("Last 7 days")) + QLatin1Char(' ') +
           QString::number(m_stats->totalSent()) + QStringLiteral(" · ") +
           appText(this, QStringLiteral("失败"), QStringLiteral("failed")) + QLatin1Char(' ') +
           QString::number(m_stats->totalFailed());
}

// Rebuilds every text from the stored bot and statistics, so it can run any number of times. The
// accessible name and description are set from the same functions as the visible lines and cannot
// drift from them.
void RelayBotCard::retranslate() {
    static_cast<ElidedLine *>(m_name)->setWhole(nameText());
    static_cast<ElidedLine *>(m_status)->setWhole(statusText());
    static_cast<ElidedLine *>(m_statsLine)->setWhole(statsText());
    setAccessibleName(nameText());
    setAccessibleDescription(statusText());
}

void RelayBotCard::mouseReleaseEvent(QMouseEvent *event) {
    QFrame::mouseReleaseEvent(event);
    // Qt delivers the release to the widget that got the press, even when the pointer has left it.
    // The rect test lets the user cancel a tap by dragging off the card.
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_onTap();
}

void RelayBotCard::keyPressEvent(QKeyEvent *event) {
    // Key_Return is the main key and Key_Enter the one on the keypad, so both are listed.
    if (m_onTap &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        m_onTap();
        // Returning here leaves the event accepted, so a parent does not act on the same key.
        // Other keys go to the base class, which lets them travel on.
        return;
    }
    QFrame::keyPressEvent(event);
}

void RelayBotCard::changeEvent(QEvent *event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        retranslate();
}

// ---- overview ----

OverviewMetric::OverviewMetric(const QString &objectName, const QString &label, qint64 value, QWidget *parent)
    : QWidget(parent) {
    const AppTheme &theme = buildAppTheme();
    // Three of equal width, whatever their words: a long label wraps.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *cell = new QVBoxLayout(this);
    cell->setContentsMargins(0, 0, 0, 0);
    cell->setSpacing(2);
    auto *number = new QLabel(QString::number(value), this);
    number->setObjectName(objectName + QStringLiteral("Value"));
    number->setTextFormat(Qt::PlainText);
    theme.text.headlineSmall.withWeight(700).applyTo(number);
    // A number has no direction of its own: it keeps to its label's side.
    alignToInterfaceStart(number);
    // The label is kept as a member because its words change with the language. The number above
    // has no setter and stays as built.
    m_label = new QLabel(label, this);
    m_label->setObjectName(objectName + QStringLiteral("Label"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    theme.text.bodySmall.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)).applyTo(m_label);
    alignToInterfaceStart(m_label);
    cell->addWidget(number);
    cell->addWidget(m_label);
}

void OverviewMetric::setLabel(const QString &label) {
    m_label->setText(label);
}

// Takes the three totals out of the statistics now and keeps no reference to them, so new figures
// need a new card.
RelayOverviewStatsCard::RelayOverviewStatsCard(const NotifyBotRelayStats &stats, QWidget *parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("relayOverviewStatsCard"));
    setProperty("variant", QStringLiteral("relayCard"));
    const AppTheme &theme = buildAppTheme();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("relayOverviewTitle"));
    m_title->setTextFormat(Qt::PlainText);
    theme.text.titleMedium.withWeight(700).applyTo(m_title);
    column->addWidget(m_title);
    auto *metrics = new QHBoxLayout;
    metrics->setSpacing(8);
    // Values and object names are matched by position: index 1 is the sent count and
    // "relayOverviewSent". retranslate relies on the same order for its labels, so all three
    // places must change together.
    const qint64 values[] = {stats.totalMessages(), stats.totalSent(), stats.totalFailed()};
    const char *names[] = {"relayOverviewMessages", "relayOverviewSent", "relayOverviewFailed"};
    for (int i = 0; i < 3; ++i) {
        // The label starts empty, and retranslate fills it in once all metrics exist.
        auto *metric = new OverviewMetric(QString::fromLatin1(names[i]), QString(), values[i], this);
        m_metrics.append(metric);
        // Equal stretch, together with the metric's ignored width hint, gives each a third of the
        // row.
        metrics->addWidget(metric, 1);
    }
    column->addLayout(metrics);
    retranslate();
}

void RelayOverviewStatsCard::retranslate() {
    m_title->setText(appText(this, QStringLiteral("综合统计"), QStringLiteral("Overview")));
    // These indexes need the constructor's loop to have appended all three metrics.
    m_metrics[0]->setLabel(appText(this, QStringLiteral("转发消息"), QStringLiteral("Messages")));
    m_metrics[1]->setLabel(appText(this, QStringLiteral("成功"), QStringLiteral("Sent")));
    m_metrics[2]->setLabel(appText(this, QStringLiteral("失败"), QStringLiteral("failed")));
}

void RelayOverviewStatsCard::changeEvent(QEvent *event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        retranslate();
}
