#include "base/utils/formatters.h"

#include "base/utils/bidi_isolate.h"

#include <QElapsedTimer>
#include <QTextBoundaryFinder>

#include <array>
#include <cmath>

namespace {

// Moving a time stamp to local time through Qt asks the C library, which
// re-checks the zone file on every call; a feed page has many stamps. The
// local offset is cached per 15-minute slot of UTC (zone transitions fall on
// such boundaries) and the cache is dropped every minute so that a change of
// the system's zone is still seen.
class LocalOffsetCache {
public:
    int offsetAt(qint64 msecsSinceEpoch) {
        constexpr qint64 kSlotMs = 15 * 60 * 1000;
        if (!m_age.isValid() || m_age.hasExpired(60 * 1000)) {
            m_slots.fill(Slot{});
            m_age.start();
        }
        const qint64 slot =
            msecsSinceEpoch >= 0 ? msecsSinceEpoch / kSlotMs : (msecsSinceEpoch - kSlotMs + 1) / kSlotMs;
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

QDateTime localWallTimeAt(qint64 msecsSinceEpoch) {
    static thread_local LocalOffsetCache cache;
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::OffsetFromUTC,
                                          cache.offsetAt(msecsSinceEpoch));
}

// The decimal number in text[pos, pos + count), or -1 unless all are ASCII digits.
int digitsAt(QStringView text, qsizetype pos, qsizetype count) {
    int value = 0;
    for (qsizetype i = pos; i < pos + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The service's own form, "YYYY-MM-DDTHH:MM:SS" (or a space for the "T"),
// an optional fraction of 1-9 digits, then "Z", "±HH:MM", "±HHMM" or no zone,
// read without Qt's general ISO parser (the costliest part of reading a feed
// page). Gives none for anything else, fields out of range included, and the
// general parser decides; what it does give is what that parser gives.
std::optional<QDateTime> parseServiceForm(QStringView text) {
    if (text.size() < 19 || text[4] != u'-' || text[7] != u'-' || (text[10] != u'T' && text[10] != u' ') ||
        text[13] != u':' || text[16] != u':')
        return std::nullopt;
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    // Year 0 and hour 24 are left to the general parser.
    if (year < 1 || !QDate::isValid(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return std::nullopt;

    qsizetype pos = 19;
    int msec = 0;
    if (pos < text.size() && (text[pos] == u'.' || text[pos] == u',')) {
        const qsizetype start = ++pos;
        while (pos < text.size() && pos - start < 10 && text[pos] >= u'0' && text[pos] <= u'9')
            ++pos;
        const qsizetype digits = pos - start;
        if (digits < 1 || digits > 9)
            return std::nullopt;
        // Rounded to the millisecond by the very arithmetic of Qt's parser;
        // a fraction that rounds up into the next second is left to it.
        const double fraction = double(digitsAt(text, start, digits)) * std::pow(0.1, double(digits));
        msec = qRound(1000 * fraction);
        if (msec > 999)
            return std::nullopt;
    }

    const QDate date(year, month, day);
    const qsizetype zone = text.size() - pos;
    if (zone == 0) {
        // A wall time that the local zone skips is invalid; the general
        // parser says what becomes of it.
        const QDateTime local(date, QTime(hour, minute, second, msec), Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        return local;
    }
    int offsetSeconds = 0;
    if (zone == 1 && text[pos] == u'Z') {
        offsetSeconds = 0;
    } else if ((zone == 6 && text[pos + 3] == u':') || zone == 5) {
        const QChar sign = text[pos];
        const int hours = digitsAt(text, pos + 1, 2);
        const int minutes = digitsAt(text, pos + zone - 2, 2);
        if ((sign != u'+' && sign != u'-') || hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (sign == u'-' ? -1 : 1) * (hours * 60 + minutes) * 60;
    } else {
        return std::nullopt;
    }
    constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01
    constexpr qint64 kMsecsPerDay = 24 * 60 * 60 * 1000;
    const qint64 wallMs = (date.toJulianDay() - kEpochJulianDay) * kMsecsPerDay +
                          ((hour * 60 + minute) * 60 + second) * 1000 + msec;
    return localWallTimeAt(wallMs - qint64(offsetSeconds) * 1000);
}

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QDateTime nowOr(const QDateTime &now) {
    return now.isValid() ? now.toLocalTime() : QDateTime::currentDateTime();
}

// Calendar days from the value's local date to today's; counting dates
// rather than hours keeps 23- and 25-hour days right.
qint64 dayCount(const QDateTime &value, const QDateTime &now) {
    return value.toLocalTime().date().daysTo(nowOr(now).date());
}

QString monthDayOrFullDate(const QDateTime &local, const QDateTime &now) {
    const QDate date = local.date();
    const QString monthDay = twoDigits(date.month()) + QLatin1Char('-') + twoDigits(date.day());
    if (date.year() == nowOr(now).date().year())
        return monthDay;
    return QString::number(date.year()) + QLatin1Char('-') + monthDay;
}

} // namespace

std::optional<QDateTime> parseDateTime(const QString &text) {
    if (std::optional<QDateTime> fast = parseServiceForm(QStringView(text).trimmed()))
        return fast;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // Text without zone is already local; with a zone it is moved to the
    // local wall time, carrying the local offset of that instant.
    return parsed.timeSpec() == Qt::LocalTime ? parsed : localWallTimeAt(parsed.toMSecsSinceEpoch());
}

std::optional<QDateTime> parseDateTime(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    return parseDateTime(*text);
}

QString formatDateTime(const QDateTime &value) {
    const QDate date = value.date();
    const QTime time = value.time();
    return QString::number(date.year()) + QLatin1Char('-') + twoDigits(date.month()) + QLatin1Char('-') +
           twoDigits(date.day()) + QLatin1Char(' ') + twoDigits(time.hour()) + QLatin1Char(':') +
           twoDigits(time.minute());
}

QString formatChatClock(const QDateTime &value) {
    const QTime time = value.time();
    return twoDigits(time.hour()) + QLatin1Char(':') + twoDigits(time.minute());
}

QString formatChatDayLabel(const QDateTime &value, const QDateTime &now) {
    const qint64 days = dayCount(value, now);
    if (days == 0)
        return QStringLiteral("今天");
    if (days == 1)
        return QStringLiteral("昨天");
    return monthDayOrFullDate(value.toLocalTime(), now);
}

QString formatConversationTime(const QDateTime &value, const QDateTime &now) {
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

bool isSameChatDay(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b) {
    if (!a || !b || !a->isValid() || !b->isValid())
        return false;
    return a->toLocalTime().date() == b->toLocalTime().date();
}

QString displayInitial(const QString &text) {
    const QString trimmed = withoutBidiControls(text).trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("汇");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    qsizetype end = finder.toNextBoundary();
    if (end <= 0)
        end = trimmed.size();
    return trimmed.left(end).toUpper();
}

QString displayInitial(const std::optional<QString> &text) {
    return displayInitial(text.value_or(QString()));
}
