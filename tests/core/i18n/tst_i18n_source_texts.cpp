// The texts the code looks up by their literal source text, read from src/,
// against the translation tables.

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <optional>

namespace {

using Table = QHash<QString, QString>;
// "en", "de", ... and "fallback" (the flat English table).
using Tables = QMap<QString, Table>;

// The name loadTables gives the table read from fallback.json. missingKeys skips this table unless
// kOneTableOnly names it for the text, and otherEnglish asks it only when "en" lacks the text.
const QString kFlat = QStringLiteral("fallback");

// A call that looks its text up: which argument is the source text and,
// for appText, which the English fallback.
struct LookupCall {
    // Goes into scanCode's call pattern as an escaped, exact name, so l10n does not stand for
    // l10nFormat as well.
    QString name;
    // Zero-based argument index. In l10n(this, text) the text is argument 1.
    int source;
    // -1 means the call carries no English of its own, so otherEnglish has nothing to compare for
    // it.
    int fallback = -1;
};

// A call missing here is not scanned unless it is a wrapping lambda that scanCode finds by itself.
// An index must match the position of the text in the real signature: if it points at another
// argument, that argument is usually no literal and the call drops out of the check without a
// word.
const QList<LookupCall> kLookupCalls{
    {"l10n", 1},
    {"appText", 1, 2},
    {"l10nFormat", 1},
    {"l10nForLocale", 1},
    // Service-message lookups, and the toasts and dialogs that look up the
    // text they are given.
    {"localizeAppMessage", 1},
    {"localizeAppMessageForLocale", 1},
    {"localizeSnackBarMessage", 1},
    {"showAppSnackBar", 1},
    {"showAppAlertDialog", 1},
    {"showAppErrorDialog", 2},
    // The controller's notices.
    {"_localizedMessage", 0},
    {"applyUserChange", 1},
};

// Texts the lookup finds in one table only, on purpose.
struct OneTableText {
    // Compared whole with the text found in the code, so a changed punctuation mark ends the
    // exemption and the text is then required in every language table.
    QString text;
    // The one table that must hold the text. missingKeys does not ask the others, so "使用 Telegram
    // 登录" may be absent from "de" but not from "en".
    QString table;
};
// missingKeys takes the first entry whose text matches, so a second entry for the same text would
// have no effect.
const QList<OneTableText> kOneTableOnly{
    // The Telegram sign-in texts: English in every language but Chinese.
    {QStringLiteral("Telegram 登录已取消"), QStringLiteral("en")},
    {QStringLiteral("Telegram 登录超时，请重试。"), QStringLiteral("en")},
    {QStringLiteral("使用 Telegram 登录"), QStringLiteral("en")},
    // Failure prefixes the flat English table alone knows: their tail
    // follows an English prefix in every language but Chinese.
    {QStringLiteral("发送验证码失败："), kFlat},
    {QStringLiteral("绑定失败："), kFlat},
    {QStringLiteral("上传失败"), kFlat},
};

// Texts the service sends that no call in src/ names: its answers for
// refused sessions and lookups, the client's own failure texts it stands
// beside, a login status and the dev service's welcome notification.
const QStringList kServiceTexts{
    QStringLiteral("登录已失效，请重新登录。"),
    QStringLiteral("请求失败，请稍后重试。"),
    QStringLiteral("尚未登录。"),
    QStringLiteral("未找到。"),
    QStringLiteral("缺少设备信息。"),
    QStringLiteral("密码长度需为 6-72 位。"),
    QStringLiteral("文件不存在。"),
    QStringLiteral("缺少文件。"),
    QStringLiteral("无法建立加密通讯。"),
    QStringLiteral("连接ostrel服务超时，请稍后重试。"),
    QStringLiteral("无法连接ostrel服务，请检查网络后重试。"),
    QStringLiteral("登录失败"),
    QStringLiteral("欢迎使用"),
    QStringLiteral("您的监听账号已连接。"),
};

// The dev service's refusals, each the service's message in its answer.
const QList<LookupCall> kServiceAnswers{{"badRequest", 0}, {"keyedError", 1}};

// One text of one call. A conditional argument gives one of these for each branch that is a
// literal, all with the same place.
struct FoundText {
    QString text;
    // Empty when the call has no fallback argument, or when that argument is not a plain literal.
    // otherEnglish passes over such texts.
    std::optional<QString> fallback;
    QString where; // file:line
};

// Used to walk back from a quote to the start of the word touching it, which may be a literal
// prefix such as u8R.
bool isIdentifierChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// The code with comments blanked, and a copy with the insides of string and
// character literals blanked too; both keep every position and line break.
struct PreparedCode {
    // Literals are intact here, so values are read from this copy.
    QString text;
    // Brackets, commas, semicolons and call names found here are real code, so all structure is
    // searched in this copy. The call f("a,b") reads as f("   ") and has one argument.
    QString masked;
};

// Walks the source once and jumps over each comment or literal as a whole, so a // inside a string
// starts no comment and a quote inside a comment starts no string. Decisions read the untouched
// source while the blanks go into the copies. Since both copies keep the length, a range found in
// masked can be cut out of text directly.
PreparedCode prepare(const QString &source) {
    PreparedCode code{source, source};
    const qsizetype n = source.size();
    const auto blank = [](QString &s, qsizetype from, qsizetype to) {
        // Line breaks survive because scanCode counts them to name the line of a call.
        for (qsizetype i = from; i < to; ++i)
            if (s[i] != u'\n')
                s[i] = u' ';
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = source[i];
        // A null character at the end of the source, which matches neither / nor *.
        const QChar next = i + 1 < n ? source[i + 1] : QChar();
        if (c == u'/' && next == u'/') {
            qsizetype end = source.indexOf(u'\n', i);
            // A line comment on the last line has no line break after it and runs to the end of
            // the source. The break itself is left out of the range.
            end = end < 0 ? n : end;
            blank(code.text, i, end);
            blank(code.masked, i, end);
            i = end;
        } else if (c == u'/' && next == u'*') {
            qsizetype end = source.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            blank(code.text, i, end);
            blank(code.masked, i, end);
            i = end;
        } else if (c == u'"') {
            // Only a quote whose whole preceding word is a raw prefix opens a raw string.
            // Comparing the full word keeps a longer identifier that merely ends in R from
            // counting.
            qsizetype start = i;
            while (start > 0 && isIdentifierChar(source[start - 1]))
                --start;
            const QString prefix = source.mid(start, i - start);
            qsizetype end;
            if (prefix.endsWith(u'R') && (prefix == u"R" || prefix == u"u8R" || prefix == u"uR" ||
                                          prefix == u"UR" || prefix == u"LR")) {
                // A raw string ends only at its own delimiter: R"x(...)x" closes at )x", and with
                // an empty delimiter at )". Quotes and backslashes before that are content.
                const qsizetype open = source.indexOf(u'(', i);
                const QString close = u')' + source.mid(i + 1, open - i - 1) + u'"';
                end = source.indexOf(close, open);
                end = end < 0 ? n : end + close.size();
            } else {
                end = i + 1;
                while (end < n && source[end] != u'"' && source[end] != u'\n')
                    end += source[end] == u'\\' ? 2 : 1;
                // Moves past the closing quote. The bound matters because a backslash as the last
                // character puts end one past the source.
                end = qMin(end + 1, n);
            }
            // The two quotes stay, so masked still shows that a literal stands here. For a raw
            // string its own parentheses are blanked too and cannot upset the bracket depth.
            blank(code.masked, i + 1, end - 1);
            i = end;
        } else if (c == u'\'' && !(i > 0 && source[i - 1].isDigit())) {
            // A quote right after a digit is a digit separator, as in 1'000, and does not get
            // here. Blanking the inside of ')' keeps that bracket from closing a call.
            qsizetype end = i + 1;
            while (end < n && source[end] != u'\'' && source[end] != u'\n')
                end += source[end] == u'\\' ? 2 : 1;
            end = qMin(end + 1, n);
            blank(code.masked, i + 1, end - 1);
            i = end;
        } else {
            ++i;
        }
    }
    return code;
}

// A C++ escape sequence at `i` (just after the backslash); moves `i` past it.
QString unescapeAt(QStringView s, qsizetype &i) {
    // The caller must make sure that a character follows the backslash; literalRun gives up on the
    // text before calling when none does.
    const QChar c = s[i++];
    switch (c.unicode()) {
    case 'n':
        return QStringLiteral("\n");
    case 't':
        return QStringLiteral("\t");
    case 'r':
        return QStringLiteral("\r");
    case 'a':
        return QStringLiteral("\a");
    case 'b':
        return QStringLiteral("\b");
    case 'f':
        return QStringLiteral("\f");
    case 'v':
        return QStringLiteral("\v");
    case 'x':
    case 'u':
    case 'U': {
        const qsizetype width = c == u'x' ? 8 : c == u'u' ? 4 : 8;
        qsizetype end = i;
        while (end < s.size() && end - i < width && QStringLiteral("0123456789abcdefABCDEF").contains(s[end]))
            ++end;
        const char32_t value = s.mid(i, end - i).toUInt(nullptr, 16);
        i = end;
        // A code point above 0xFFFF becomes two QChars, so the text matches what the compiled
        // literal holds.
        return QString::fromUcs4(&value, 1);
    }
    default:
        if (c >= u'0' && c <= u'7') {
            // The first octal digit was already consumed as c, so counting starts one position
            // back and takes at most three digits: \101 is octal 101, which is 65 or "A".
            qsizetype end = i - 1;
            while (end < s.size() && end - (i - 1) < 3 && s[end] >= u'0' && s[end] <= u'7')
                ++end;
            const char32_t value = s.mid(i - 1, end - i + 1).toUInt(nullptr, 8);
            i = end;
            return QString::fromUcs4(&value, 1);
        }
        return QString(c); // \" \' \\ \?
    }
}

// The value of an expression that is nothing but adjacent string literals.
std::optional<QString> literalRun(QStringView expression) {
    // \G ties the match to the offset passed to match(), so the next thing must be a literal.
    // Without it the search would skip ahead over other code to a later quote.
    static const QRegularExpression opening(QStringLiteral("\\G\\s*(u8|u|U|L)?(R)?\""));
    const QString s = expression.toString();
    QString value;
    int literals = 0;
    qsizetype i = 0;
    while (true) {
        while (i < s.size() && s[i].isSpace())
            ++i;
        if (i == s.size())
            break;
        const QRegularExpressionMatch m = opening.match(s, i);
        if (!m.hasMatch())
            return std::nullopt;
        i = m.capturedEnd();
        // Group 2 is the R of a raw string. i stands just after the quote here, so the characters
        // up to the bracket are the delimiter, and the content is taken without unescaping.
        if (!m.captured(2).isEmpty()) {
            const qsizetype open = s.indexOf(u'(', i);
            if (open < 0)
                return std::nullopt;
            const QString close = u')' + s.mid(i, open - i) + u'"';
            const qsizetype end = s.indexOf(close, open);
            if (end < 0)
                return std::nullopt;
            value += s.mid(open + 1, end - open - 1);
            i = end + close.size();
        } else {
            // Stops at the first unescaped quote. Escapes are resolved here because the table keys
            // are compared with the text's value, not with its spelling in the code.
            while (i < s.size() && s[i] != u'"') {
                if (s[i] == u'\\') {
                    ++i;
                    if (i == s.size())
                        return std::nullopt;
                    value += unescapeAt(s, i);
                } else {
                    value += s[i++];
                }
            }
            // The expression ended before the closing quote, so it is not a complete literal.
            if (i == s.size())
                return std::nullopt;
            ++i;
        }
        ++literals;
    }
    // Blank input passes the loop without finding a literal and must not count as an empty text.
    if (literals == 0)
        return std::nullopt;
    return value;
}

// The value of an argument that is a literal text: adjacent literals, alone
// or in QStringLiteral / QString::fromUtf8 / QLatin1String, or a constant
// of the file defined so. Anything composed (.arg, +, a call) is none.
std::optional<QString> literalValue(QStringView argument, const QHash<QString, QString> &constants) {
    // The group runs to the last bracket of the argument. For QStringLiteral("a").arg(n) it
    // captures "a").arg(n, which literalRun refuses at the first bracket, so a composed text
    // yields nothing. The dot must match line breaks because adjacent literals may stand on
    // several lines.
    static const QRegularExpression wrapped(
        QStringLiteral("^(?:QStringLiteral|QString::fromUtf8|QLatin1String|QString)\\s*\\((.*)\\)$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QString trimmed = argument.trimmed().toString();
    if (const QRegularExpressionMatch m = wrapped.match(trimmed); m.hasMatch())
        return literalRun(m.capturedView(1));
    // The whole trimmed argument must be the constant's name; kTitle + x is not found here and is
    // then refused by literalRun.
    if (const auto it = constants.constFind(trimmed); it != constants.cend())
        return *it;
    return literalRun(trimmed);
}

// Top-level ranges [from, to) of `masked` between `from` and `to`: the two
// branches of a conditional, each split again, or the range itself.
QList<QPair<qsizetype, qsizetype>> branchesOf(const QString &masked, qsizetype from, qsizetype to) {
    int depth = 0;
    // Only a ? outside brackets counts, so one inside an inner call, as in f(a ? b : c), leaves
    // the range whole. Depth is back at 0 when it is found, and the second loop goes on from
    // there.
    qsizetype question = -1;
    for (qsizetype i = from; i < to && question < 0; ++i) {
        const QChar c = masked[i];
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if (c == u')' || c == u']' || c == u'}')
            --depth;
        else if (c == u'?' && depth == 0)
            question = i;
    }
    if (question < 0)
        return {{from, to}};
    // Counts inner conditionals whose colon is still to come. In a ? b ? x : y : z the second ?
    // raises it to 1, the first colon takes it back to 0, and the second colon splits the range
    // into b ? x : y and z.
    int nested = 0;
    for (qsizetype i = question + 1; i < to; ++i) {
        // Both colons of a :: are passed over, the first by looking ahead and the second by
        // looking back, so QString::fromUtf8 in a branch does not end that branch.
        const QChar c = masked[i];
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if (c == u')' || c == u']' || c == u'}')
            --depth;
        else if (c == u':' && (masked.mid(i, 2) == u"::" || (i > 0 && masked[i - 1] == u':')))
            continue;
        else if (depth == 0 && c == u'?')
            ++nested;
        else if (depth == 0 && c == u':' && nested-- == 0)
            return branchesOf(masked, question + 1, i) + branchesOf(masked, i + 1, to);
    }
    // A ? without its colon is no complete conditional; the range comes back undivided.
    return {{from, to}};
}

// The top-level argument ranges of the call whose "(" is at `open`.
QList<QPair<qsizetype, qsizetype>> argumentsOf(const QString &masked, qsizetype open) {
    QList<QPair<qsizetype, qsizetype>> out;
    int depth = 0;
    qsizetype start = open + 1;
    // Starts on the bracket itself, so the call's own arguments lie at depth 1. In f(this, {1, 2})
    // the inner comma is at depth 2 and the result is two ranges.
    for (qsizetype i = open; i < masked.size(); ++i) {
        const QChar c = masked[i];
        if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            if (--depth == 0) {
                // A blank last piece is dropped, so f() has no arguments instead of one empty one.
                if (!masked.mid(start, i - start).trimmed().isEmpty())
                    out.append({start, i});
                return out;
            }
        } else if (c == u',' && depth == 1) {
            out.append({start, i});
            start = i + 1;
        }
    }
    // The call is never closed, so it has no arguments that can be relied on and the caller skips
    // it.
    return {};
}

// The literal texts that the calls of `calls` (and the file's own lambdas
// that wrap l10n, appText or l10nFormat) look up in `source`.
QList<FoundText> scanCode(const QString &source, const QString &fileName, QList<LookupCall> calls) {
    const PreparedCode code = prepare(source);
    // Matches a lambda with at most one parameter whose body starts by returning a lookup. The
    // single parameter is why its text is argument 0. In const auto t = [this](const char *source)
    // { return l10n(this, ...); } the name learned is t, and t("用户反馈") is then read as a lookup.
    static const QRegularExpression wrapper(QStringLiteral(
        "\\bauto\\s+(\\w+)\\s*=\\s*\\[[^\\]]*\\]\\s*\\([^,)]*\\)\\s*(?:->\\s*[\\w:]+\\s*)?\\{\\s*return\\s+"
        "(?:l10n|appText|l10nFormat)\\s*\\("));
    for (auto it = wrapper.globalMatch(code.masked); it.hasNext();)
        calls.append({it.next().captured(1), 0});

    // Values of names that start with k and a capital letter. The end of a definition is found in
    // masked, where a semicolon inside the text is blanked, and the value is cut from text at the
    // same offsets. The empty table passed to literalValue means a constant defined through
    // another constant gets no value.
    QHash<QString, QString> constants;
    static const QRegularExpression constant(QStringLiteral("\\b(k[A-Z]\\w*)\\s*=([^;]*);"));
    for (auto it = constant.globalMatch(code.masked); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (const auto value =
                literalValue(QStringView(code.text).mid(m.capturedStart(2), m.capturedLength(2)), {}))
            constants.insert(m.captured(1), *value);
    }

    QStringList names;
    for (const LookupCall &call : calls)
        names.append(QRegularExpression::escape(call.name));
    // The name must not follow a word character, a dot or an arrow, so helper.l10n(...) and
    // p->l10n(...) are left out, while a name qualified with :: still matches. A declaration also
    // matches, but its parameters are no literals and yield nothing.
    const QRegularExpression callPattern(
        QStringLiteral("(?<![\\w.])(?<!->)(%1)\\s*\\(").arg(names.join(u'|')));
    QList<FoundText> found;
    for (auto it = callPattern.globalMatch(code.masked); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The captured name is always one of those the pattern was built from, so the search finds
        // an entry. With two entries of one name the first decides the argument index.
        const LookupCall &call = *std::find_if(calls.cbegin(), calls.cend(),
                                               [&](const LookupCall &c) { return c.name == m.captured(1); });
        // The pattern ends with the opening bracket, so that bracket is the last character of the
        // match.
        const auto arguments = argumentsOf(code.masked, m.capturedEnd() - 1);
        // Too few arguments to contain the text, as with another function or overload of the same
        // name.
        if (arguments.size() <= call.source)
            continue;
        // Keeps an empty entry for a branch that is no literal. Leaving it out would shift the
        // later branches and pair a text with the wrong English.
        const auto valuesOf = [&](QPair<qsizetype, qsizetype> range) {
            QList<std::optional<QString>> out;
            for (const auto &[from, to] : branchesOf(code.masked, range.first, range.second))
                out.append(literalValue(QStringView(code.text).mid(from, to - from), constants));
            return out;
        };
        const QList<std::optional<QString>> sources = valuesOf(arguments.at(call.source));
        QList<std::optional<QString>> fallbacks;
        if (call.fallback >= 0 && call.fallback < arguments.size())
            fallbacks = valuesOf(arguments.at(call.fallback));
        // The line of the call's name, not of the text: one more than the number of line breaks
        // before it.
        const QString where =
            QStringLiteral("%1:%2").arg(fileName).arg(code.masked.left(m.capturedStart()).count(u'\n') + 1);
        for (qsizetype i = 0; i < sources.size(); ++i) {
            // A variable, a call or a composed text: its value is not known from the code, so
            // there is nothing to check.
            if (!sources.at(i))
                continue;
            // A conditional fallback pairs with the source's branch.
            std::optional<QString> fallback;
            // With busy ? 保存中… : 保存 and busy ? Saving… : Save the pairs are formed by position. A
            // single fallback serves every source branch, and any other difference in number
            // leaves the fallback empty instead of guessing.
            if (fallbacks.size() == sources.size())
                fallback = fallbacks.at(i);
            else if (fallbacks.size() == 1)
                fallback = fallbacks.first();
            found.append({*sources.at(i), fallback, where});
        }
    }
    return found;
}

// The macro must be a string literal set by the build, because QStringLiteral accepts nothing
// else.
QString sourceRoot() {
    return QStringLiteral(OSTREL_SOURCE_ROOT);
}

// The folder is relative to the source root, and so are the reported paths, which
// scanReachesTheSources compares. A folder that does not exist gives an empty list.
QList<FoundText> scanTree(const QString &folder, const QList<LookupCall> &calls) {
    QList<FoundText> found;
    const QDir root(sourceRoot());
    QStringList files;
    for (QDirIterator it(root.filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        files.append(it.next());
    // The iterator promises no order; sorting makes the failure lines come out the same on each
    // run.
    files.sort();
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        found += scanCode(QString::fromUtf8(file.readAll()), root.relativeFilePath(path), calls);
    }
    return found;
}

// One table for each JSON file in the assets folder. A file that is not a JSON object becomes an
// empty table, so the texts required of it are reported as missing.
Tables loadTables() {
    Tables tables;
    const QDir assets(QStringLiteral(OSTREL_I18N_ASSETS));
    for (const QString &name : assets.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile file(assets.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        Table table;
        // A value that is not a string becomes an empty text, but its key still counts as present
        // in missingKeys.
        for (auto it = json.begin(); it != json.end(); ++it)
            table.insert(it.key(), it.value().toString());
        // Cuts the five characters of ".json", so de.json becomes "de".
        tables.insert(name.chopped(5), table);
    }
    return tables;
}

// Each text that some table the lookup needs lacks: where it is and which.
QStringList missingKeys(const QList<FoundText> &found, const Tables &tables) {
    QStringList out;
    for (const FoundText &f : found) {
        QStringList lacking;
        const auto only = std::find_if(kOneTableOnly.cbegin(), kOneTableOnly.cend(),
                                       [&](const OneTableText &o) { return o.text == f.text; });
        if (only != kOneTableOnly.cend()) {
            // A table that was not loaded comes back empty from value(), so the text is reported
            // instead of passing.
            if (!tables.value(only->table).contains(f.text))
                lacking.append(only->table);
        } else {
            // The map is sorted by name, so the tables are listed in a fixed order, such as "de
            // en", which the fixture rows rely on.
            for (auto it = tables.cbegin(); it != tables.cend(); ++it)
                if (it.key() != kFlat && !it.value().contains(f.text))
                    lacking.append(it.key());
        }
        if (!lacking.isEmpty())
            out.append(
                QStringLiteral("%1: \"%2\" is not a key of %3").arg(f.where, f.text, lacking.join(u' ')));
    }
    return out;
}

// Each appText whose English fallback is not the English the tables give.
QStringList otherEnglish(const QList<FoundText> &found, const Tables &tables) {
    QStringList out;
    const Table en = tables.value(QStringLiteral("en"));
    const Table flat = tables.value(kFlat);
    for (const FoundText &f : found) {
        if (!f.fallback)
            continue;
        // The "en" row wins over the flat table, whose text counts only when "en" has none.
        const std::optional<QString> english = en.contains(f.text)     ? std::optional(en.value(f.text))
                                               : flat.contains(f.text) ? std::optional(flat.value(f.text))
                                                                       : std::nullopt;
        if (english && *english != *f.fallback)
            out.append(QStringLiteral("%1: \"%2\" falls back to \"%3\", the table says \"%4\"")
                           .arg(f.where, f.text, *f.fallback, *english));
    }
    return out;
}

// Fixture code, with ` for " so that it reads as code.
QString fx(const char *code) {
    return QString::fromUtf8(code).replace(u'`', u'"');
}

// Puts a found text into the form of the expected column: the source alone, or "source =>
// fallback".
QStringList render(const QList<FoundText> &found) {
    QStringList out;
    for (const FoundText &f : found)
        out.append(f.fallback ? f.text + QStringLiteral(" => ") + *f.fallback : f.text);
    return out;
}

// Every problem on a line of its own: a failure message is cut short.
void report(const QStringList &problems) {
    // noquote keeps the quotes and Chinese characters of a problem readable instead of escaped.
    for (const QString &problem : problems)
        qWarning().noquote() << problem;
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 texts, listed above").arg(problems.size())));
}

} // namespace

// Qt Test runs each private slot as a test, once for each row of the slot with the same name and
// _data. The fixture tests establish that the scanner and the two checks work; the others apply
// them to the real sources and tables, where an empty result means success and would prove little
// if the scan itself found nothing.
class TestI18nSourceTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scannerReadsLiterals_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("expected"); // "source" or "source => fallback"
        QTest::newRow("l10n") << fx("x = l10n(this, QStringLiteral(`关闭`));") << QStringList{"关闭"};
        QTest::newRow("appText with its English")
            << fx("appText(this, QStringLiteral(`取消`), QStringLiteral(`Cancel`));")
            << QStringList{"取消 => Cancel"};
        QTest::newRow("over lines, adjacent literals")
            << "appText(card,\n  QStringLiteral(\"第一\"\n \"第二\"),\n  QStringLiteral(\"One \"\n \"two\"));"
            << QStringList{"第一第二 => One two"};
        // The placeholder {count} stays in the text, since the lookup key contains it unfilled.
        QTest::newRow("fromUtf8 and a bare literal")
            << fx("l10n(this, QString::fromUtf8(`返回`)); l10nFormat(this, `{count} 条未读`, {});")
            << QStringList{"返回", "{count} 条未读"};
        QTest::newRow("escapes") << fx("l10n(this, QStringLiteral(`一\\n\\`二\\`\\\\`))")
                                 << QStringList{"一\n\"二\"\\"};
        QTest::newRow("conditional texts")
            << fx("appText(this, busy ? QStringLiteral(`保存中…`) : QStringLiteral(`保存`),\n"
                  "                         busy ? QStringLiteral(`Saving…`) : QStringLiteral(`Save`));")
            << QStringList{"保存中… => Saving…", "保存 => Save"};
        // name() is no literal, so only the other branch is reported; the second call has two
        // branches and no literal in either.
        QTest::newRow("conditional with a call in one branch")
            << fx("showAppSnackBar(this, ok ? name() : QStringLiteral(`失败`)); l10n(this, a ? b : c);")
            << QStringList{"失败"};
        QTest::newRow("composed before the lookup")
            << fx("l10n(this, QStringLiteral(`共 %1 条`).arg(n)); l10n(this, QStringLiteral(`甲`) + x);\n"
                  "                  appText(this, QStringLiteral(`删除 %1`).arg(n), QStringLiteral(`Delete "
                  "%1`).arg(n));")
            << QStringList{};
        // The argument ends at the bracket of l10n, so what is added to the result does not make
        // the key a composed one.
        QTest::newRow("composed after the lookup")
            << fx("l10n(this, QStringLiteral(`修改密码失败：`)) + tail;") << QStringList{"修改密码失败："};
        QTest::newRow("a variable or a call")
            << fx("l10n(this, source); l10n(this, statusSource(s));") << QStringList{};
        // The lambda's own l10n call yields nothing because its argument is a variable. Only t is
        // learned as a wrapper, so the text given to other is not reported.
        QTest::newRow("wrapping lambda")
            << fx("const auto t = [this](const char *source) { return l10n(this, QString::fromUtf8(source)); "
                  "};\n"
                  "                  m_title->setText(t(`用户反馈`)); other(`不算`);")
            << QStringList{"用户反馈"};
        QTest::newRow("toast, alert and error dialog")
            << fx("showAppSnackBar(this, QStringLiteral(`反馈已提交`)); showAppAlertDialog(this, "
                  "QStringLiteral(`无法保存`));\n"
                  "                  showAppErrorDialog(this, details, QStringLiteral(`Telegram 登录失败`));")
            << QStringList{"反馈已提交", "无法保存", "Telegram 登录失败"};
        QTest::newRow("constant of the file")
            << "const QString kTooMany = QStringLiteral(\"最多 6 个\");\nshowAppSnackBar(this, kTooMany);"
            << QStringList{"最多 6 个"};
        // The commented calls are blanked, the one inside a string is masked, and the last two are
        // refused for the dot and the arrow before the name.
        QTest::newRow("comments, strings and members are no calls")
            << "// l10n(this, QStringLiteral(\"注释\"));\n/* l10n(this, \"块\") */\n"
               "log(\"l10n(this, \\\"字符串\\\")\"); helper.l10n(this, \"成员\"); p->l10n(this, \"指针\");"
            << QStringList{};
        // The quote inside each raw string must not end it; otherwise the rest of the line would
        // be read with strings and code swapped.
        QTest::newRow("raw string and character literals")
            << "x = R\"(l10n(this, \"原始\"))\"; c = ')'; l10n(this, QStringLiteral(R\"(原\"样)\"));"
            << QStringList{"原\"样"};
    }
    void scannerReadsLiterals() {
        QFETCH(QString, code);
        QFETCH(QStringList, expected);
        // Compares the whole list, so an extra, missing or reordered text fails as well.
        QCOMPARE(render(scanCode(code, QStringLiteral("fixture.cpp"), kLookupCalls)), expected);
    }

    void scannerNamesTheLine() {
        const QList<FoundText> found =
            scanCode(QStringLiteral("int a;\n\n  l10n(this,\n QStringLiteral(\"关闭\"));"),
                     QStringLiteral("src/x.cpp"), kLookupCalls);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().where, QStringLiteral("src/x.cpp:3"));
    }

    // The check over fixture tables: a key missing from one table, or an
    // English that differs, is named with its text, place and table.
    void checkNamesWhatIsMissing_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("dropFrom"); // table that loses the text, or ""
        QTest::addColumn<QStringList>("problems");
        const QString close = QStringLiteral("l10n(this, QStringLiteral(\"关闭\"));");
        QTest::newRow("every table holds it") << close << QString() << QStringList{};
        QTest::newRow("one table lacks it")
            << close << QStringLiteral("de") << QStringList{"f.cpp:1: \"关闭\" is not a key of de"};
        QTest::newRow("English lacks it")
            << close << QStringLiteral("en") << QStringList{"f.cpp:1: \"关闭\" is not a key of en"};
        // The flat table is not among those an ordinary text needs, and l10n brings no English to
        // compare.
        QTest::newRow("flat table lacking it does not matter") << close << kFlat << QStringList{};
        QTest::newRow("text the tables do not know")
            << QStringLiteral("l10n(this, QStringLiteral(\"删除消息\"));") << QString()
            << QStringList{"f.cpp:1: \"删除消息\" is not a key of de en"};
        // The "de" fixture never holds this text, so the row passes only because kOneTableOnly
        // limits the check to "en".
        QTest::newRow("Telegram text only in en")
            << QStringLiteral("l10n(this, QStringLiteral(\"使用 Telegram 登录\"));") << QString()
            << QStringList{};
        QTest::newRow("Telegram text missing from en")
            << QStringLiteral("l10n(this, QStringLiteral(\"使用 Telegram 登录\"));") << QStringLiteral("en")
            << QStringList{"f.cpp:1: \"使用 Telegram 登录\" is not a key of en"};
        QTest::newRow("prefix only in the flat table")
            << QStringLiteral("l10n(this, QStringLiteral(\"上传失败\"));") << QString() << QStringList{};
        QTest::newRow("prefix missing from the flat table")
            << QStringLiteral("l10n(this, QStringLiteral(\"上传失败\"));") << kFlat
            << QStringList{"f.cpp:1: \"上传失败\" is not a key of fallback"};
        QTest::newRow("another English")
            << QStringLiteral("appText(this, QStringLiteral(\"关闭\"), QStringLiteral(\"Close it\"));")
            << QString()
            << QStringList{"f.cpp:1: \"关闭\" falls back to \"Close it\", the table says \"Close\""};
        QTest::newRow("the same English")
            << QStringLiteral("appText(this, QStringLiteral(\"关闭\"), QStringLiteral(\"Close\"));")
            << QString() << QStringList{};
    }
    void checkNamesWhatIsMissing() {
        QFETCH(QString, code);
        QFETCH(QString, dropFrom);
        QFETCH(QStringList, problems);
        // Each table lacks something on purpose: "de" has no Telegram text and only the flat table
        // has the prefix, so the one-table rules are exercised without dropping anything.
        Tables tables{
            {QStringLiteral("en"), {{"关闭", "Close"}, {"使用 Telegram 登录", "Sign in with Telegram"}}},
            {QStringLiteral("de"), {{"关闭", "Schließen"}}},
            {kFlat, {{"关闭", "Close"}, {"上传失败", "Upload failed"}}}};
        // An empty dropFrom must be skipped, since tables[dropFrom] would otherwise add a table
        // with an empty name, and every ordinary text would be reported as missing from it.
        // Removing a text the table does not hold changes nothing.
        if (!dropFrom.isEmpty())
            for (const QString &text :
                 {QStringLiteral("关闭"), QStringLiteral("使用 Telegram 登录"), QStringLiteral("上传失败")})
                tables[dropFrom].remove(text);
        const QList<FoundText> found = scanCode(code, QStringLiteral("f.cpp"), kLookupCalls);
        // Missing keys come first, then differing English; a row that expects both kinds must list
        // them in that order.
        QCOMPARE(missingKeys(found, tables) + otherEnglish(found, tables), problems);
    }

    // The scan reaches the tree: texts of the places known to have been missed.
    void scanReachesTheSources_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("file");
        QTest::newRow("delete dialog title")
            << QStringLiteral("删除消息") << QStringLiteral("src/widgets/feed/feed_pane.cpp");
        QTest::newRow("delete tooltip")
            << QStringLiteral("删除消息") << QStringLiteral("src/widgets/feed/feed_list_delegate.cpp");
        QTest::newRow("sign in first")
            << QStringLiteral("登录后可操作") << QStringLiteral("src/widgets/feed/feed_pane.cpp");
        QTest::newRow("app language")
            << QStringLiteral("应用语言") << QStringLiteral("src/screens/app_settings_page.cpp");
    }
    // An empty scan would let the checks over the tree pass, as no text means no problem. These
    // known places make such a scan fail.
    void scanReachesTheSources() {
        QFETCH(QString, text);
        QFETCH(QString, file);
        // Static, so the tree is read once and shared by all rows.
        static const QList<FoundText> found = scanTree(QStringLiteral("src"), kLookupCalls);
        QVERIFY(std::any_of(found.cbegin(), found.cend(), [&](const FoundText &f) {
            // The colon ends the path, so the text must come from exactly this file and not from
            // one whose name only begins the same way.
            return f.text == text && f.where.startsWith(file + u':');
        }));
    }

    // A literal that no table holds shows in Chinese in every other language.
    void everyLookedUpTextIsAKeyOfEveryTable() {
        report(missingKeys(scanTree(QStringLiteral("src"), kLookupCalls), loadTables()));
    }

    // The service's messages are translated whole (localizeAppMessage), so
    // each one it sends is a key of every table too.
    void serviceMessagesAreKeysOfEveryTable_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("where");
        // Keeps one row for each text, since the text is also the row's name. The first place
        // found is the one reported, and the harness comes before the fixed list.
        QSet<QString> seen;
        QList<FoundText> found = scanTree(QStringLiteral("tests/harness"), kServiceAnswers);
        for (const QString &text : kServiceTexts)
            found.append({text, std::nullopt, QStringLiteral("service text")});
        for (const FoundText &f : found) {
            if (seen.contains(f.text))
                continue;
            seen.insert(f.text);
            QTest::newRow(qPrintable(f.text)) << f.text << f.where;
        }
        // This text is not in kServiceTexts, so it can only come from the scan of tests/harness.
        // Its presence shows that the folder was reached and its answers were recognised.
        QVERIFY(seen.contains(QStringLiteral("原密码不正确。")));
    }
    void serviceMessagesAreKeysOfEveryTable() {
        QFETCH(QString, text);
        QFETCH(QString, where);
        // Static because the function runs once for each row, and the tables need to be loaded
        // only once.
        static const Tables tables = loadTables();
        // A one-element list with no fallback, so the same check, with its one-table exceptions,
        // applies to service texts.
        report(missingKeys({{text, std::nullopt, where}}, tables));
    }

    // The code's English is the one the English table shows.
    void appTextFallbackIsTheEnglishRow() {
        report(otherEnglish(scanTree(QStringLiteral("src"), kLookupCalls), loadTables()));
    }
};

// The class is declared in this .cpp with Q_OBJECT, so the generated .moc file has to be included
// after it for the test to link.
QTEST_MAIN(TestI18nSourceTexts)
#include "tst_i18n_source_texts.moc"
