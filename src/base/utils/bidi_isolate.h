#pragma once

#include <QString>

// A short text from outside (a customer's, user's, bot's or account's name,
// a chat's title) as it may be shown: its explicit direction controls
// (U+202A-U+202E, U+2066-U+2069) dropped, so that it cannot reorder its own
// letters, and the rest inside one first-strong isolate (U+2068 ... U+2069),
// so that it cannot reorder the text around it. Empty stays empty.
QString isolatedName(const QString &text);
// The text without those controls, not wrapped: for a name's initial and
// for elided runs that keep their own isolate.
QString withoutBidiControls(const QString &text);
// A left-to-right run such as "@name" or "+8613800000000" inside a text of
// either direction: in a left-to-right isolate (U+2066 ... U+2069), so that
// its "@" or "+" stays at its left end. Empty stays empty.
QString leftToRightRun(const QString &text);
