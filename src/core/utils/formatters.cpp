#include "core/utils/formatters.h"

#include <QElapsedTimer>
#include <QTextBoundaryFinder>

#include <array>

namespace {

// Moving a time stamp to local time through Qt asks the C library, which
// re-checks the zone file on every call; a feed page has many stamps. The
// local offset is cached per 15-minute slot of UTC (zone transitions fall on
// such boundaries) and the cache is dropped every minute so that a change of
// the system's zone is still seen.
class LocalOffsetCache {
public:
    int offsetAt(qint64 msecsSinceEpoch)
    {
        constexpr qint64 kSlotMs = 15 * 60 * 1000;
        if (!m_age.isValid() || m_age.hasExpired(60 * 1000)) {
            m_slots.fill(Slot{});
            m_age.start();
        }
        const qint64 slot = msecsSinceEpoch >= 0 ? msecsSinceEpoch / kSlotMs : (msecsSinceEpoch - kSlotMs + 1) / kSlotMs;
        Slot &entry = m_slots[size_t(quint64(slot) % m_slots.size())];
        if (!entry.valid || entry.slot != slot) {
            entry.slot = slot;
            entry.offset = QDateTime::fromMSecsSinceEpoch(slot * kSlotMs, Qt::LocalTime).offsetFromUtc();
            entry.valid = true;
        }
        return entry.offset;
    }

private:
    struct Slot {
        qint64 slot = 0;
        int offset = 0;
        bool valid = false;
    };
    std::array<Slot, 64> m_slots{};
    QElapsedTimer m_age;
};

QDateTime toLocalWallTime(const QDateTime &value)
{
    static thread_local LocalOffsetCache cache;
    const qint64 ms = value.toMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, cache.offsetAt(ms));
}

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
    // Text without zone is already local; with a zone it is moved to the
    // local wall time, carrying the local offset of that instant.
    return parsed.timeSpec() == Qt::LocalTime ? parsed : toLocalWallTime(parsed);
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
