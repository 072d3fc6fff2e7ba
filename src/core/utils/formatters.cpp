#include "core/utils/formatters.h"

#include <QTextBoundaryFinder>
#include <QTimeZone>

namespace {

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QDateTime nowOr(const QDateTime &now)
{
    return now.isValid() ? now.toLocalTime() : QDateTime::currentDateTime();
}

// Calendar days from the value's local date to today's; counting dates
// rather than hours keeps 23- and 25-hour days right.
qint64 dayCount(const QDateTime &value, const QDateTime &now)
{
    return value.toLocalTime().date().daysTo(nowOr(now).date());
}

QString monthDayOrFullDate(const QDateTime &local, const QDateTime &now)
{
    const QDate date = local.date();
    const QString monthDay = twoDigits(date.month()) + QLatin1Char('-') + twoDigits(date.day());
    if (date.year() == nowOr(now).date().year())
        return monthDay;
    return QString::number(date.year()) + QLatin1Char('-') + monthDay;
}

} // namespace

std::optional<QDateTime> parseDateTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // Text without zone is already local; with a zone it is moved to local.
    return parsed.timeSpec() == Qt::LocalTime ? parsed : parsed.toLocalTime();
}

std::optional<QDateTime> parseDateTime(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return parseDateTime(*text);
}

QString formatDateTime(const QDateTime &value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    return QString::number(date.year()) + QLatin1Char('-') + twoDigits(date.month()) + QLatin1Char('-')
           + twoDigits(date.day()) + QLatin1Char(' ') + twoDigits(time.hour()) + QLatin1Char(':')
           + twoDigits(time.minute());
}

QString formatChatClock(const QDateTime &value)
{
    const QTime time = value.time();
    return twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute());
}

QString formatChatDayLabel(const QDateTime &value, const QDateTime &now)
{
    const qint64 days = dayCount(value, now);
    if (days == 0)
        return QStringLiteral("今天");
    if (days == 1)
        return QStringLiteral("昨天");
    return monthDayOrFullDate(value.toLocalTime(), now);
}

QString formatConversationTime(const QDateTime &value, const QDateTime &now)
{
    const QDateTime local = value.toLocalTime();
    const qint64 days = dayCount(value, now);
    if (days == 0)
        return formatChatClock(local);
    if (days == 1)
        return QStringLiteral("昨天");
    if (days < 7) {
        static const QString names[] = {
            QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"), QStringLiteral("周四"),
            QStringLiteral("周五"), QStringLiteral("周六"), QStringLiteral("周日"),
        };
        return names[local.date().dayOfWeek() - 1];
    }
    return monthDayOrFullDate(local, now);
}

bool isSameChatDay(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    if (!a || !b || !a->isValid() || !b->isValid())
        return false;
    return a->toLocalTime().date() == b->toLocalTime().date();
}

QString displayInitial(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("汇");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    qsizetype end = finder.toNextBoundary();
    if (end <= 0)
        end = trimmed.size();
    return trimmed.left(end).toUpper();
}

QString displayInitial(const std::optional<QString> &text)
{
    return displayInitial(text.value_or(QString()));
}
