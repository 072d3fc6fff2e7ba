/*
 * Derives an app language code from a locale and finds the interface text for a source text, which
 * is itself the lookup key. Tables are read from Qt resources on first use and kept for the life
 * of the process. A preload can start that reading on a pool thread; the first lookup then takes
 * the finished table over, waiting if need be. The maps of loaded and pending tables have no lock,
 * so lookups and preloads must stay on one thread.
 */
#include "core/i18n/app_l10n.h"

#include "base/utils/pool_task.h"

#include "core/i18n/app_l10n_table.h"

#include <QFile>
#include <QLoggingCategory>

#include <map>

Q_LOGGING_CATEGORY(lcI18n, "ostrel.i18n")

namespace {

// Runs on the calling thread or inside a pool task, so it must not touch the shared maps. A file
// that does not open or parse gives an empty table, and lookups then fall through to the next
// table.
UiMessageTable _loadTable(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::optional<UiMessageTable> table = readUiTable(file.readAll());
    if (!table) {
        qCWarning(lcI18n) << "[i18n] unreadable table" << path;
        return {};
    }
    return std::move(*table);
}

bool _isKnownCode(const QString &code) {
    if (uiMessageTableLanguages().contains(code))
        return true;
    for (const AppLanguageOption &option : appLanguageOptions())
        if (option.code == code)
            return true;
    return false;
}

// Steps 2 to 4 of the code derivation: the special cases, then known codes.
std::optional<QString> _knownCodeOf(const AppLocale &locale) {
    const QString code = normalizeLanguageCode(localeToLanguageCode(locale));
    if (code == u"zh" || code == u"zh-hans" || code == u"zh-cn")
        return QStringLiteral("zh-cn");
    if (code == u"zh-hant" || code == u"zh-tw")
        return QStringLiteral("zh-tw");
    if (code == u"pt" || code == u"pt-br")
        return QStringLiteral("pt-br");
    if (_isKnownCode(code))
        return code;
    return std::nullopt;
}

QString _fallbackPath() {
    return QStringLiteral(":/i18n/fallback.table");
}

// Set once the flat table has been read (or taken over from the pool).
bool g_fallbackRead = false;

QString _tablePath(const QString &languageCode) {
    return QStringLiteral(":/i18n/%1.table").arg(languageCode);
}

// A node-based map: references handed out stay valid as tables are added.
std::map<QString, UiMessageTable> &_loadedTables() {
    static std::map<QString, UiMessageTable> loaded;
    return loaded;
}

// Tables being parsed on the pool, by path; the first lookup takes them over.
std::map<QString, QFuture<UiMessageTable>> &_pendingTables() {
    static std::map<QString, QFuture<UiMessageTable>> pending;
    return pending;
}

// A pending result can be taken once, since its entry is erased, so the callers must keep the
// returned table. A missing resource gives an empty table, without the warning that an unreadable
// one logs.
UiMessageTable _takeOrLoadTable(const QString &path) {
    auto &pending = _pendingTables();
    if (const auto found = pending.find(path); found != pending.end()) {
        const UiMessageTable table = found->second.result(); // waits while it is still parsing
        pending.erase(found);
        return table;
    }
    return QFile::exists(path) ? _loadTable(path) : UiMessageTable();
}

} // namespace

const QStringList &uiMessageTableLanguages() {
    static const QStringList codes{"en", "id", "vi", "ms", "ca",    "hr", "cs", "da", "de", "es", "fr",
                                   "it", "nl", "uz", "pl", "pt-br", "ro", "tr", "be", "ru", "uk", "kk",
                                   "ar", "fa", "fi", "he", "hu",    "ja", "ko", "no", "sk", "sv", "zh-tw"};
    return codes;
}

const UiMessageTable &uiMessageTable(const QString &languageCode) {
    // Each table is parsed the first time its language is shown, so start-up
    // pays for one language, not 33. Lookups run on the GUI thread only.
    std::map<QString, UiMessageTable> &loaded = _loadedTables();
    static const UiMessageTable none;
    if (const auto found = loaded.find(languageCode); found != loaded.end())
        return found->second;
    if (!uiMessageTableLanguages().contains(languageCode))
        return none;
    // An empty table is stored too, so a missing or unreadable resource is tried once per language
    // and not at every lookup.
    return loaded.emplace(languageCode, _takeOrLoadTable(_tablePath(languageCode))).first->second;
}

const QHash<QString, UiMessageTable> &uiMessageTables() {
    // The first call parses all the tables, unlike uiMessageTable. Languages with an empty table
    // are left out, so a lookupUiMessageIn over this map sees them as having no table of their
    // own.
    static const QHash<QString, UiMessageTable> tables = [] {
        QHash<QString, UiMessageTable> out;
        for (const QString &code : uiMessageTableLanguages())
            if (const UiMessageTable &table = uiMessageTable(code); !table.isEmpty())
                out.insert(code, table);
        return out;
    }();
    return tables;
}

const UiMessageTable &uiFallbackMessages() {
    static const UiMessageTable table = [] {
        // Set before the table is taken, so that a later preloadUiMessages does not queue a second
        // read that no lookup would collect.
        g_fallbackRead = true;
        return _takeOrLoadTable(_fallbackPath());
    }();
    return table;
}

void preloadUiMessages(const QString &languageCode) {
    if (languageCode == u"zh-cn")
        return; // the source texts are this language's
    QStringList paths;
    if (!g_fallbackRead)
        paths << _fallbackPath();
    // For "en" the same path is listed twice; the count() test in the loop below keeps the second
    // from starting another task.
    for (const QString &code : {QStringLiteral("en"), languageCode})
        if (uiMessageTableLanguages().contains(code) && !_loadedTables().count(code))
            paths << _tablePath(code);
    auto &pending = _pendingTables();
    for (const QString &path : std::as_const(paths))
        if (!pending.count(path) && QFile::exists(path))
            pending.emplace(path, runOnPool([path] { return _loadTable(path); }));
}

QString appLanguageCodeFromLocale(const std::optional<AppLocale> &locale) {
    // No resolution here: a device locale with a region that is no special
    // case ("de-DE", every Windows locale) gives "en", while the interface
    // takes the root view's resolution of the same locale.
    const AppLocale chosen = locale ? *locale : devicePreferredLocales().value(0);
    return _knownCodeOf(chosen).value_or(QStringLiteral("en"));
}

namespace {

std::optional<QString> _lookupChain(const UiMessageTable *own, const UiMessageTable &flat,
                                    const UiMessageTable *en, const QString &source) {
    // An empty text in the language's own table counts as untranslated and the search moves on; in
    // the flat and "en" tables an empty text is a hit and is returned.
    if (own) {
        const auto found = own->constFind(source);
        if (found != own->constEnd() && !found->isEmpty())
            return *found;
    }
    if (const auto found = flat.constFind(source); found != flat.constEnd())
        return *found;
    if (en)
        if (const auto found = en->constFind(source); found != en->constEnd())
            return *found;
    return std::nullopt;
}

} // namespace

std::optional<QString> lookupUiMessage(const QString &languageCode, const QString &source) {
    if (languageCode == u"zh-cn")
        return source;
    // The tables are fetched before the search starts, so the first call may parse or wait for
    // each of them even when the language's own table has the text.
    return _lookupChain(&uiMessageTable(languageCode), uiFallbackMessages(),
                        &uiMessageTable(QStringLiteral("en")), source);
}

std::optional<QString> lookupUiMessageIn(const QHash<QString, UiMessageTable> &tables,
                                         const UiMessageTable &flat, const QString &languageCode,
                                         const QString &source) {
    if (languageCode == u"zh-cn")
        return source;
    const auto own = tables.constFind(languageCode);
    const auto en = tables.constFind(QStringLiteral("en"));
    return _lookupChain(own != tables.constEnd() ? &*own : nullptr, flat,
                        en != tables.constEnd() ? &*en : nullptr, source);
}

QString l10nForLocale(const std::optional<AppLocale> &locale, const QString &source) {
    const QString code = appLanguageCodeFromLocale(locale);
    if (code == u"zh-cn")
        return source;
    return lookupUiMessage(code, source).value_or(source);
}

QString fillPlaceholders(QString text, const L10nValues &values) {
    // Each pair works on the result of the one before and replaces every occurrence of its name.
    // With a = "{b}" followed by b = "x", the text "{a}" becomes "{b}" and then "x".
    for (const auto &[name, value] : values)
        text.replace(u'{' + name + u'}', value.isValid() ? value.toString() : QString());
    return text;
}

QString intlLocaleNameForCode(const QString &languageCode) {
    const QStringList parts = languageCode.split(u'-');
    if (parts.size() == 1)
        return parts.first();
    return parts.first() + u'_' + parts.mid(1).join(u'_').toUpper();
}
