/*
 * Checks how texts become dates, clock times, time windows and keyword lists, and how dates, names
 * and failures become the text shown to a user or a log. Most checks are tables: a slot ending in
 * _data fills rows, and its partner fetches one row at a time and calls the function under test.
 * Dates are checked twice, against instants written by hand and against Qt's own ISO parser. All
 * local expectations assume Berlin time, which main() sets before the application object exists,
 * so the tests depend on that main() and not on the machine's zone.
 */
#include "base/utils/error_text.h"
#include "base/utils/formatters.h"
#include "base/utils/keyword_validation.h"
#include "base/utils/notify_window.h"
#include "network/ostrel_api_exception.h"

#include <QtTest>

#include <ctime>

using OptionalDateTime = std::optional<QDateTime>;
using OptionalText = std::optional<QString>;
// Makes the optional types usable as table columns, so that a row can hold "no value" as distinct
// from an empty one.
Q_DECLARE_METATYPE(OptionalDateTime)
Q_DECLARE_METATYPE(OptionalText)

namespace {

// Local times in the test's fixed zone (Europe/Berlin, which has DST).
QDateTime local(int y, int mo, int d, int h, int mi) {
    // The offset comes from the process zone on that date: local(2024, 3, 5, 7, 4) is 06:04 UTC,
    // while local(2024, 7, 1, 14, 0) is 12:00 UTC. It gives the expected instants only after
    // main() has set the zone.
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime);
}

// The value stays marked as UTC. Late evenings are useful here: 23:30 on 12 March is already 00:30
// on the 13th in Berlin.
QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

// Several slots share their name with the function they test. Inside the class the plain name
// means the slot, so calls such as ::parseDateTime need the leading colons to reach the free
// function.
class FormattersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parseDateTime_data();
    void parseDateTime();
    void parseDateTimeMatchesIsoParser_data();
    void parseDateTimeMatchesIsoParser();
    void fixedForms();
    void dayLabels_data();
    void dayLabels();
    void sameChatDay_data();
    void sameChatDay();
    void displayInitial_data();
    void displayInitial();
    void notifyClock_data();
    void notifyClock();
    void notifyWindow_data();
    void notifyWindow();
    void normalizeKeywords_data();
    void normalizeKeywords();
    void validateKeywords_data();
    void errorTextOfFailures();
    void validateKeywords();
};

// Each row pairs a text with the instant it stands for; an absent instant means the text must be
// refused. Expected values are written in UTC or local time, whichever shows the point of the row.
void FormattersTest::parseDateTime_data() {
    QTest::addColumn<OptionalText>("text");
    QTest::addColumn<OptionalDateTime>("instant");
    const OptionalDateTime none;
    QTest::newRow("Z with spaces") << OptionalText(" 2024-03-05T07:04:05Z ")
                                   << OptionalDateTime(utc(2024, 3, 5, 7, 4, 5));
    // 07:04:05 at +08:00 is 23:04:05 UTC on the day before, and .123456 is kept as 123 ms.
    QTest::newRow("space separator, micros, offset") << OptionalText("2024-03-05 07:04:05.123456+08:00")
                                                     << OptionalDateTime(utc(2024, 3, 4, 23, 4, 5, 123));
    // A negative offset is added to reach UTC: 07:04:05 plus 5:30 gives 12:34:05, and ",5" is half
    // a second, 500 ms.
    QTest::newRow("comma fraction, negative half-hour offset")
        << OptionalText("2024-03-05T07:04:05,5-05:30") << OptionalDateTime(utc(2024, 3, 5, 12, 34, 5, 500));
    QTest::newRow("compact offset") << OptionalText("2024-03-05T07:04+0100")
                                    << OptionalDateTime(utc(2024, 3, 5, 6, 4));
    QTest::newRow("no zone is local")
        << OptionalText("2024-03-05T07:04") << OptionalDateTime(local(2024, 3, 5, 7, 4));
    QTest::newRow("summer time") << OptionalText("2024-07-01T12:00:00Z")
                                 << OptionalDateTime(local(2024, 7, 1, 14, 0));
    // One second before the change: 01:59:59 in Berlin at +01:00. The next row is 03:00 at +02:00,
    // so the pair pins the offset on both sides of the jump.
    QTest::newRow("last minute of winter time")
        << OptionalText("2024-03-31T00:59:59Z") << OptionalDateTime(utc(2024, 3, 31, 0, 59, 59));
    QTest::newRow("first minute of summer time")
        << OptionalText("2024-03-31T01:00:00Z") << OptionalDateTime(utc(2024, 3, 31, 1, 0));
    // Berlin shows 02:00:00.001 twice that night, at +02:00 and an hour later at +01:00. This is
    // the second one, which only the instant and the offset can tell apart.
    QTest::newRow("back to winter time")
        << OptionalText("2024-10-27T01:00:00.001Z") << OptionalDateTime(utc(2024, 10, 27, 1, 0, 0, 1));
    // Lies before the epoch, so its millisecond count is negative.
    QTest::newRow("before 1970") << OptionalText("1969-07-20T20:17:40Z")
                                 << OptionalDateTime(utc(1969, 7, 20, 20, 17, 40));
    // Without a time the text means local midnight, not midnight UTC.
    QTest::newRow("date only") << OptionalText("2024-03-05") << OptionalDateTime(local(2024, 3, 5, 0, 0));
    QTest::newRow("none") << OptionalText() << none;
    QTest::newRow("empty") << OptionalText("") << none;
    QTest::newRow("blank") << OptionalText("  \t ") << none;
    QTest::newRow("not a date") << OptionalText("yesterday") << none;
    QTest::newRow("month 13") << OptionalText("2024-13-01T00:00:00Z") << none;
    QTest::newRow("unpadded") << OptionalText("2024-3-5") << none;
    // Digits alone are not taken as a count of seconds since 1970.
    QTest::newRow("epoch number text") << OptionalText("1700000000") << none;
}

void FormattersTest::parseDateTime() {
    QFETCH(OptionalText, text);
    QFETCH(OptionalDateTime, instant);
    const OptionalDateTime parsed = ::parseDateTime(text);
    QCOMPARE(parsed.has_value(), instant.has_value());
    // Both sides are absent here, and reading through an empty optional would be undefined.
    if (!instant)
        return;
    // Comparing QDateTime values compares instants only, so the date, time and offset need checks
    // of their own below.
    QCOMPARE(parsed->toUTC(), instant->toUTC());
    // The local wall clock and offset of that instant.
    const QDateTime local = instant->toLocalTime();
    QCOMPARE(parsed->date(), local.date());
    QCOMPARE(parsed->time(), local.time());
    QCOMPARE(parsed->offsetFromUtc(), local.offsetFromUtc());
}

// The service's usual forms are read by a shortcut; whatever it reads, and
// whatever it leaves to Qt's general parser, must come out as that parser
// reads it, moved to the local wall time and offset of its instant.
void FormattersTest::parseDateTimeMatchesIsoParser_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    // The text doubles as the row name, so a failing row names its input. Latin-1 is enough
    // because the rows are plain ASCII.
    const auto row = [](const char *text, bool valid) {
        QTest::newRow(text) << QString::fromLatin1(text) << valid;
    };
    row("2024-05-01T10:20:30Z", true);
    row("2024-05-01 10:20:30Z", true);
    row("2024-05-01T10:20:30", true);
    row("2024-05-01T10:20:30.5", true);
    row("2024-05-01T10:20:30.123456+08:00", true);
    row("2024-05-01T10:20:30,25-05:30", true);
    row("2024-05-01T10:20:30+0800", true);
    row("2024-05-01T10:20:30-0000", true);
    row("2024-05-01T10:20:30+23:59", true);
    row("2024-05-01T10:20:30-23:59", true);
    // Offsets run up to 23:59 either way; an hour of 24 or a minute of 60 makes the whole text
    // invalid.
    row("2024-05-01T10:20:30+24:00", false);
    row("2024-05-01T10:20:30+08:60", false);
    // Shortened offsets that Qt's parser accepts, so parseDateTime must accept them with the same
    // meaning.
    row("2024-05-01T10:20:30+08", true);
    row("2024-05-01T10:20:30+8:00", true);
    row("2024-05-01T10:20:30+08:0", true);
    // Leap days, month ends and the ends of the year range.
    row("2024-02-29T12:00:00Z", true);
    // 2024 and 2000 are leap years, 2023 is not, and 1900 is not because it divides by 100 but not
    // by 400.
    row("2023-02-29T12:00:00Z", false);
    row("2000-02-29T00:00:00Z", true);
    row("1900-02-29T00:00:00Z", false);
    row("2024-04-31T00:00:00Z", false);
    row("2024-12-31T23:59:59.999+14:00", true);
    row("2024-01-01T00:00:00-12:00", true);
    row("0001-01-01T00:00:00Z", true);
    // Qt's calendar has no year 0, so the range starts at 0001.
    row("0000-01-01T00:00:00Z", false);
    row("9999-12-31T23:59:59Z", true);
    row("1969-12-31T23:59:59.999Z", true);
    row("1970-01-01T00:00:00Z", true);
    // Out-of-range fields.
    row("2024-00-10T00:00:00Z", false);
    row("2024-13-10T00:00:00Z", false);
    row("2024-05-00T00:00:00Z", false);
    row("2024-05-32T00:00:00Z", false);
    // Hour 24 is allowed only as exactly 24:00:00, meaning midnight at the end of that day; the
    // row after next fails by one second.
    row("2024-05-01T24:00:00Z", true);
    row("2024-12-31T24:00:00", true);
    row("2024-05-01T24:00:01Z", false);
    row("2024-05-01T25:00:00Z", false);
    row("2024-05-01T10:60:00Z", false);
    row("2024-05-01T10:20:60Z", false);
    // Fractions: 1 to 9 digits, rounded to the millisecond, halves included.
    row("2024-05-01T10:20:30.1Z", true);
    row("2024-05-01T10:20:30.12Z", true);
    row("2024-05-01T10:20:30.123Z", true);
    row("2024-05-01T10:20:30.0005Z", true);
    row("2024-05-01T10:20:30.0015Z", true);
    row("2024-05-01T10:20:30.1234Z", true);
    row("2024-05-01T10:20:30.12345Z", true);
    row("2024-05-01T10:20:30.1235Z", true);
    // Just under half a millisecond, so this rounds down to .000, and the next row likewise stays
    // at .999.
    row("2024-05-01T10:20:30.0004999Z", true);
    row("2024-05-01T10:20:30.9994999Z", true);
    row("2024-05-01T10:20:30.9995Z", true);
    // Rounding up here would reach a full 1000 ms and touch the minute, and in the next two rows
    // the day and the year as written. The expected value is whatever the reference parser gives,
    // so a shortcut must treat this edge the same way.
    row("2024-05-01T10:20:59.9999Z", true);
    row("2024-05-01T23:59:59.9999Z", true);
    row("2024-12-31T23:59:59.9999999+01:00", true);
    row("2024-05-01T10:20:30.123456789Z", true);
    row("2024-05-01T10:20:30.999999999Z", true);
    row("2024-05-01T10:20:30.1234567891Z", true);
    // A separator needs at least one digit after it, and there may be only one separator.
    row("2024-05-01T10:20:30.Z", false);
    row("2024-05-01T10:20:30..5Z", false);
    row("2024-05-01T10:20:30.5.5Z", false);
    row("2024-05-01T10:20:30.5,5Z", false);
    // Local times across the zone's own changes.
    row("2024-03-31T02:30:00", false); // skipped by the change to summer time
    // The last local millisecond before the skipped hour; the row below is the first moment after
    // it.
    row("2024-03-31T01:59:59.999", true);
    row("2024-03-31T03:00:00", true);
    // This wall time happens twice. With no offset in the text, parseDateTime has to choose the
    // same one of the two instants as Qt does.
    row("2024-10-27T02:30:00", true);
    row("2024-03-31T00:59:59.999Z", true);
    // Half a millisecond before the clocks go back at 01:00 UTC, so rounding can decide which
    // offset applies.
    row("2024-10-27T00:59:59.9995Z", true);
    // Anything else around or inside the form.
    row("2024-05-01t10:20:30z", true);
    row("2024-05-01T10:20:30ZZ", false);
    row("2024-05-01T10:20:30Z junk", false);
    row("2024-05-01T10:20:30 Z", false);
    row("2024-05-01T10:20:30+08:00x", false);
    row("2024-05-01T10:20:30x", false);
    row("2024-05-01T10:20", true);
    row("2024-05-01T10:20Z", true);
    row("2024-05-01T10", true);
    row("2024-05-01", true);
    // Slashes are accepted between the date parts, whereas a letter other than T before the time
    // is not.
    row("2024/05/01T10:20:30Z", true);
    row("2024-05-01X10:20:30Z", false);
    row("2024-05-01T1a:20:30Z", false);
    row("2024-05-01T10:20:3aZ", false);
    // A general number reader would take "+024" as 24, and "-5" in the next row as a number too;
    // each position must hold a digit.
    row("+024-05-01T10:20:30Z", false);
    row("2024-05-01T10:20:30.-5Z", false);
    row(" \t2024-05-01T10:20:30.25+01:00\n", true);
}

void FormattersTest::parseDateTimeMatchesIsoParser() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    // Only the reference gets trimmed text. parseDateTime is given the raw text below, so the row
    // with tabs and newlines also checks its own trimming.
    const QDateTime reference = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    // The table's own claim, so that a row tests what it says it does.
    QCOMPARE(reference.isValid(), valid);
    const OptionalDateTime parsed = ::parseDateTime(text);
    QCOMPARE(parsed.has_value(), valid);
    if (!valid)
        return;
    // A text without a zone must stay local time. With a zone, the offset expected is Berlin's at
    // that instant, not the one written: 2024-05-01T10:20:30Z must come back with 7200 seconds.
    if (reference.timeSpec() == Qt::LocalTime) {
        QCOMPARE(parsed->timeSpec(), Qt::LocalTime);
    } else {
        const qint64 ms = reference.toMSecsSinceEpoch();
        QCOMPARE(parsed->offsetFromUtc(), QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).offsetFromUtc());
    }
    // The instant and the local wall clock are compared separately, since equal instants can carry
    // different clocks.
    QCOMPARE(parsed->toMSecsSinceEpoch(), reference.toMSecsSinceEpoch());
    QCOMPARE(parsed->date(), reference.toLocalTime().date());
    QCOMPARE(parsed->time(), reference.toLocalTime().time());
}

void FormattersTest::fixedForms() {
    QCOMPARE(formatDateTime(local(2024, 3, 5, 7, 4)), QStringLiteral("2024-03-05 07:04"));
    // A year below 1000 is printed without a leading zero.
    QCOMPARE(formatDateTime(QDateTime(QDate(987, 12, 31), QTime(23, 59))), QStringLiteral("987-12-31 23:59"));
    // No time-zone conversion: a UTC value keeps its own clock.
    QCOMPARE(formatDateTime(utc(2024, 3, 5, 23, 30)), QStringLiteral("2024-03-05 23:30"));
    // Stays 07:04 although it is 08:04 in Berlin; the caller has to pass a value already in the
    // zone to be shown.
    QCOMPARE(formatChatClock(utc(2024, 3, 5, 7, 4)), QStringLiteral("07:04"));
    QCOMPARE(formatChatClock(local(2024, 3, 5, 0, 0)), QStringLiteral("00:00"));
}

// The current time is a column of the table, so the results do not depend on the day the test
// runs. The conversation text goes from clock to "yesterday" to weekday to date, while the day
// label has no clock or weekday step.
void FormattersTest::dayLabels_data() {
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("conversation");
    QTest::addColumn<QString>("dayLabel");
    const QDateTime wednesday = local(2024, 3, 13, 15, 0);
    QTest::newRow("earlier today") << local(2024, 3, 13, 8, 5) << wednesday << "08:05"
                                   << "今天";
    // 23:30 UTC on the 12th is 00:30 on the 13th in Berlin, so it counts as today. Unlike
    // formatDateTime, this function converts to local time first.
    QTest::newRow("today from UTC text") << utc(2024, 3, 12, 23, 30) << wednesday << "00:30"
                                         << "今天";
    QTest::newRow("yesterday late") << local(2024, 3, 12, 23, 59) << wednesday << "昨天"
                                    << "昨天";
    // Two days back the forms part: the conversation row shows the weekday, the day label the
    // month and day.
    QTest::newRow("monday") << local(2024, 3, 11, 9, 0) << wednesday << "周一"
                            << "03-11";
    QTest::newRow("last friday") << local(2024, 3, 8, 9, 0) << wednesday << "周五"
                                 << "03-08";
    // Six days is the furthest back that still shows a weekday. At seven days, the next row, the
    // name would be the same as today's, and the date takes over.
    QTest::newRow("last thursday, six days") << local(2024, 3, 7, 9, 0) << wednesday << "周四"
                                             << "03-07";
    QTest::newRow("seven days") << local(2024, 3, 6, 9, 0) << wednesday << "03-06"
                                << "03-06";
    QTest::newRow("eight days") << local(2024, 3, 5, 9, 0) << wednesday << "03-05"
                                << "03-05";
    // The year is added as soon as it differs from the current one, in both forms.
    QTest::newRow("earlier year") << local(2023, 12, 31, 9, 0) << wednesday << "2023-12-31"
                                  << "2023-12-31";
    // The day difference is -1, which is below seven, so the conversation row shows a weekday for
    // a date still to come.
    QTest::newRow("tomorrow") << local(2024, 3, 14, 9, 0) << wednesday << "周四"
                              << "03-14";
    // Every future date counts as "below a week" for conversation rows.
    QTest::newRow("next year") << local(2025, 1, 2, 9, 0) << wednesday << "周四"
                               << "2025-01-02";
    // Calendar days, not 24-hour blocks, across the 23- and 25-hour days.
    QTest::newRow("after spring forward") << local(2024, 3, 30, 0, 30) << local(2024, 3, 31, 23, 50) << "昨天"
                                          << "昨天";
    // Only 25 hours and 20 minutes pass, because 27 October has 25 hours, yet two calendar days
    // lie between. Dividing elapsed time by 24 hours would wrongly give "yesterday".
    QTest::newRow("after fall back") << local(2024, 10, 26, 23, 50) << local(2024, 10, 28, 0, 10) << "周六"
                                     << "10-26";
}

void FormattersTest::dayLabels() {
    QFETCH(QDateTime, value);
    QFETCH(QDateTime, now);
    QFETCH(QString, conversation);
    QFETCH(QString, dayLabel);
    QCOMPARE(formatConversationTime(value, now), conversation);
    QCOMPARE(formatChatDayLabel(value, now), dayLabel);
}

void FormattersTest::sameChatDay_data() {
    QTest::addColumn<OptionalDateTime>("a");
    QTest::addColumn<OptionalDateTime>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("across midnight") << OptionalDateTime(local(2024, 3, 5, 23, 59))
                                     << OptionalDateTime(local(2024, 3, 6, 0, 1)) << false;
    // 23:30 UTC on the 5th is 00:30 on the 6th in Berlin, and 08:00 at +08:00 is 01:00 on the 6th.
    // The dates in the texts differ, but the local day is the same.
    QTest::newRow("same day, different zones in the text")
        << ::parseDateTime(QStringLiteral("2024-03-05T23:30:00Z"))
        << ::parseDateTime(QStringLiteral("2024-03-06T08:00:00+08:00")) << true;
    QTest::newRow("same clock, other day in local time")
        << OptionalDateTime(utc(2024, 3, 5, 23, 30)) << OptionalDateTime(local(2024, 3, 5, 23, 30)) << false;
    QTest::newRow("none") << OptionalDateTime() << OptionalDateTime(local(2024, 3, 5, 1, 0)) << false;
    // Two absent values are not the same day, although the optionals themselves compare equal.
    QTest::newRow("both none") << OptionalDateTime() << OptionalDateTime() << false;
}

void FormattersTest::sameChatDay() {
    QFETCH(OptionalDateTime, a);
    QFETCH(OptionalDateTime, b);
    QFETCH(bool, same);
    QCOMPARE(isSameChatDay(a, b), same);
    // The order of the arguments must not matter, so each row is tried both ways.
    QCOMPARE(isSameChatDay(b, a), same);
}

void FormattersTest::displayInitial_data() {
    QTest::addColumn<OptionalText>("name");
    QTest::addColumn<QString>("initial");
    QTest::newRow("lower-case latin") << OptionalText("alice") << "A";
    QTest::newRow("padded") << OptionalText("   bob") << "B";
    QTest::newRow("han") << OptionalText("张三") << "张";
    // What is taken is the first character as a reader sees it. This family is several emoji tied
    // by joiners, and cutting after the first code point would show one person only.
    QTest::newRow("ZWJ family emoji") << OptionalText(QString::fromUtf8("👨‍👩‍👧‍👦 family"))
                                      << QString::fromUtf8("👨‍👩‍👧‍👦");
    QTest::newRow("skin tone") << OptionalText(QString::fromUtf8("👍🏽ok"))
                               << QString::fromUtf8("👍🏽");
    // A flag is two code points; the first alone is no flag.
    QTest::newRow("flag") << OptionalText(QString::fromUtf8("🇨🇳中国")) << QString::fromUtf8("🇨🇳");
    QTest::newRow("keycap") << OptionalText(QString::fromUtf8("1️⃣x")) << QString::fromUtf8("1️⃣");
    // The letter is upper-cased and keeps both marks that follow it.
    QTest::newRow("combining marks") << OptionalText(QString::fromUtf8("e\u0301\u0323mile"))
                                     << QString::fromUtf8("E\u0301\u0323");
    // This letter takes two UTF-16 units, so the first QChar alone would be half a character.
    QTest::newRow("surrogate pair letter")
        << OptionalText(QString::fromUtf8("𝒜bc")) << QString::fromUtf8("𝒜");
    // With nothing left after trimming, a fixed character stands in, so the result is not empty.
    QTest::newRow("blank") << OptionalText("   ") << "汇";
    QTest::newRow("empty") << OptionalText("") << "汇";
    QTest::newRow("none") << OptionalText() << "汇";
}

void FormattersTest::displayInitial() {
    QFETCH(OptionalText, name);
    QFETCH(QString, initial);
    QCOMPARE(::displayInitial(name), initial);
}

void FormattersTest::notifyClock_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("formatted");
    QTest::newRow("unpadded") << "9:5"
                              << "09:05";
    QTest::newRow("seconds ignored") << "08:30:59"
                                     << "08:30";
    // Blanks around each part and a plus sign are tolerated; a minus sign, two rows further on, is
    // not.
    QTest::newRow("spaces and sign") << " +7 : 05 "
                                     << "07:05";
    QTest::newRow("last minute") << "23:59"
                                 << "23:59";
    // A value out of range is not wrapped or clamped; the whole clock falls back to 00:00.
    QTest::newRow("hour 24") << "24:00"
                             << "00:00";
    QTest::newRow("minute 60") << "12:60"
                               << "00:00";
    QTest::newRow("negative") << "-1:00"
                              << "00:00";
    QTest::newRow("no colon") << "0930"
                              << "00:00";
    QTest::newRow("empty") << ""
                           << "00:00";
    QTest::newRow("letters") << "ab:cd"
                             << "00:00";
    QTest::newRow("empty minute") << "12:"
                                  << "00:00";
    // The explicit length carries the text past the NUL, where it would otherwise end. Its five
    // units are 1, NUL, 2, a colon and 3.
    QTest::newRow("NUL inside the hour") << QString::fromUtf16(u"1\u00002:30", 5) << "00:00";
}

void FormattersTest::notifyClock() {
    QFETCH(QString, text);
    QFETCH(QString, formatted);
    // Reading and printing are checked as a pair, so unreadable text and a real midnight look
    // alike here.
    QCOMPARE(formatNotifyClock(parseNotifyClock(text)), formatted);
}

void FormattersTest::notifyWindow_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("shownStart");
    QTest::addColumn<QString>("shownEnd");
    QTest::addColumn<bool>("allDay");
    // An end before the start is kept as written and means the window runs into the next day.
    QTest::newRow("over midnight") << "22:00"
                                   << "08:00"
                                   << "22:00"
                                   << "08:00" << false;
    QTest::newRow("equal ends are all day, kept at midnight") << "08:00"
                                                              << "08:00"
                                                              << "00:00"
                                                              << "00:00" << true;
    // The ends are compared after parsing: " 8:30:59" loses its blank and seconds and becomes
    // 08:30, equal to the other end.
    QTest::newRow("equal as read, not as written") << " 8:30:59"
                                                   << "08:30"
                                                   << "00:00"
                                                   << "00:00" << true;
    // Both fall back to 00:00, which makes them equal and therefore all day. With one unreadable
    // end, the next row, only that end becomes midnight and the window stays 00:00 to 06:00.
    QTest::newRow("both unreadable") << ""
                                     << "ab:cd"
                                     << "00:00"
                                     << "00:00" << true;
    QTest::newRow("one unreadable") << "ab"
                                    << "06:00"
                                    << "00:00"
                                    << "06:00" << false;
}

void FormattersTest::notifyWindow() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, shownStart);
    QFETCH(QString, shownEnd);
    QFETCH(bool, allDay);
    const NotifyWindow window = readNotifyWindow(start, end);
    QCOMPARE(formatNotifyClock(window.start), shownStart);
    QCOMPARE(formatNotifyClock(window.end), shownEnd);
    QCOMPARE(window.allDay, allDay);
}

void FormattersTest::normalizeKeywords_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("keywords");
    // Splits into a, b, a, one empty piece, two blanks, c and d. Blanks and the second a are
    // dropped, and the order of first appearance stays.
    QTest::newRow("mixed separators, repeat and empty piece")
        << QStringLiteral("a\nb，a；\n , ;c;d") << QStringList{"a", "b", "c", "d"};
    QTest::newRow("full-width and ascii")
        << QStringLiteral("x，y；z,w;v") << QStringList{"x", "y", "z", "w", "v"};
    QTest::newRow("space does not separate") << QStringLiteral("foo bar") << QStringList{"foo bar"};
    QTest::newRow("tab and other punctuation do not separate")
        << QStringLiteral("a\tb、c。d") << QStringList{"a\tb、c。d"};
    QTest::newRow("case-sensitive repeats") << QStringLiteral("A,a,A") << QStringList{"A", "a"};
    // Only the line feed separates; the carriage return stays on the piece and goes when it is
    // trimmed.
    QTest::newRow("carriage return trimmed") << QStringLiteral("x\r\ny\r\n") << QStringList{"x", "y"};
    QTest::newRow("pieces trimmed") << QStringLiteral("  k1  ,\t k2 \t") << QStringList{"k1", "k2"};
    QTest::newRow("only separators") << QStringLiteral(",;\n，；\n") << QStringList{};
    QTest::newRow("empty") << QString() << QStringList{};
}

void FormattersTest::normalizeKeywords() {
    QFETCH(QString, text);
    QFETCH(QStringList, keywords);
    QCOMPARE(::normalizeKeywords(text), keywords);
}

void FormattersTest::validateKeywords_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("one") << QStringLiteral("btc") << true;
    // Every piece is blank, so no keyword remains, and that counts the same as empty input.
    QTest::newRow("separators only") << QStringLiteral(" , ；\n ") << false;
    QTest::newRow("empty") << QString() << false;
    // There is no limit on the number or length of keywords.
    QTest::newRow("very long keyword") << QString(10000, QLatin1Char('k')) << true;
    // The 2000 words, kw0 to kw1999, all differ, so dropping repeats cannot shrink the list.
    QStringList many;
    for (int i = 0; i < 2000; ++i)
        many.append(QStringLiteral("kw%1").arg(i));
    QTest::newRow("many keywords") << many.join(QLatin1Char(',')) << true;
}

void FormattersTest::validateKeywords() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<QString> error = validateSubscriptionKeywords(text);
    // The function returns the error text, so an empty optional means the input is valid.
    QCOMPARE(!error.has_value(), valid);
    if (error)
        QCOMPARE(*error, QStringLiteral("请至少输入一个关键词"));
}

// Logs take the service's own message (non-ASCII) unchanged, like any
// standard exception's; anything else is named as unknown.
void FormattersTest::errorTextOfFailures() {
    // errorText gets only an exception pointer, with the type hidden behind it. The Chinese
    // message shows that the text survives the way through the exception.
    QCOMPARE(
        errorText(std::make_exception_ptr(OstrelApiException(QStringLiteral("登录已失效，请重新登录。")))),
        QStringLiteral("登录已失效，请重新登录。"));
    QCOMPARE(errorText(std::make_exception_ptr(std::runtime_error("socket closed"))),
             QStringLiteral("socket closed"));
    // An int can be thrown but has no message to read, so the fixed text is expected.
    QCOMPARE(errorText(std::make_exception_ptr(42)), QStringLiteral("unknown error"));
}

// Written out instead of using a QTEST_MAIN macro, because the zone has to be set before the
// application object is created.
int main(int argc, char **argv) {
    // A fixed zone with daylight saving time, set before Qt reads the zone.
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read TZ again, so its local time functions agree with the new value.
    tzset();
    QCoreApplication app(argc, argv);
    FormattersTest test;
    // The return value is the number of failed tests, so the process exits with 0 only when none
    // failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_formatters.moc"
