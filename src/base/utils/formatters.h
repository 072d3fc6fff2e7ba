#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Time stamps of the service and the fixed numeric date forms of lists and
// chats. The few words they return are Simplified Chinese source texts; the
// views translate them.

// ISO 8601 date-time (date, optional time with seconds and fraction, optional
// "Z" or offset), in local time: the local wall clock, with the local offset
// in effect at that instant. Blank or unparsable text gives none.
std::optional<QDateTime> parseDateTime(const QString &text);
std::optional<QDateTime> parseDateTime(const std::optional<QString> &text);

// YYYY-MM-DD HH:MM, without time-zone conversion.
QString formatDateTime(const QDateTime &value);
// HH:MM, without time-zone conversion.
QString formatChatClock(const QDateTime &value);

// Day dividers of the support chat: 今天, 昨天, MM-DD in the current year,
// YYYY-MM-DD otherwise. `now` is there for tests; it defaults to the clock.
QString formatChatDayLabel(const QDateTime &value, const QDateTime &now = QDateTime());
// Conversation rows: HH:MM today, 昨天, a weekday within a week, else a date.
QString formatConversationTime(const QDateTime &value, const QDateTime &now = QDateTime());

bool isSameChatDay(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b);

// The first user-perceived character of the trimmed text, upper-cased;
// "汇" for none or blank text.
QString displayInitial(const QString &text);
QString displayInitial(const std::optional<QString> &text);
