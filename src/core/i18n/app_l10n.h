#pragma once

#include "core/i18n/app_language.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

using UiMessageTable = QHash<QString, QString>;

// The 33 languages that have a translation table, in order ("zh-cn" has none).
const QStringList &uiMessageTableLanguages();
// One language's table (empty for a code without one), parsed on first use.
const UiMessageTable &uiMessageTable(const QString &languageCode);
// Language code -> (source text -> text), for every table that is present.
const QHash<QString, UiMessageTable> &uiMessageTables();
// The flat source text -> English table.
const UiMessageTable &uiFallbackMessages();
// Starts parsing the tables a lookup in `languageCode` reads (its own, the
// flat English one and "en") on a pool thread, so the first lookup need not.
// GUI thread only, like the lookups.
void preloadUiMessages(const QString &languageCode);

// The app language code of a locale; without one, of the device's current
// locale. Only bare languages and the zh/pt special cases match a code: a
// locale with another region ("de-DE", "pt-PT", "zh-HK") gives "en".
QString appLanguageCodeFromLocale(const std::optional<AppLocale> &locale = std::nullopt);

// The language's table, then the flat English table, then the "en" table.
std::optional<QString> lookupUiMessage(const QString &languageCode, const QString &source);
// The same chain over given tables (tests use fixture tables).
std::optional<QString> lookupUiMessageIn(const QHash<QString, UiMessageTable> &tables,
                                         const UiMessageTable &flat, const QString &languageCode,
                                         const QString &source);

QString l10nForLocale(const std::optional<AppLocale> &locale, const QString &source);

// Values in order; an invalid QVariant stands for an absent value and fills "".
using L10nValues = QList<QPair<QString, QVariant>>;
QString fillPlaceholders(QString text, const L10nValues &values);

// "zh_CN", "pt_BR", "en" for the date formatter.
QString intlLocaleNameForCode(const QString &languageCode);
