#include "base/utils/date_skeleton.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>

#include <QHash>
#include <QPair>

#include <memory>

namespace {

icu::UnicodeString toIcu(const QString &text) {
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text) {
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// Whether ICU has its own data for the locale (not only the root's).
bool hasLocaleData(const icu::Locale &locale) {
    int32_t count = 0;
    const icu::Locale *available = icu::Locale::getAvailableLocales(count);
    const QByteArray name(locale.getName());
    for (int32_t i = 0; i < count; ++i) {
        if (name == available[i].getName())
            return true;
    }
    return false;
}

} // namespace

namespace {

// One formatter per locale name and skeleton: making the pattern generator
// is far dearer than formatting, and list rows format dates on every paint.
icu::SimpleDateFormat *formatterFor(const QString &localeName, const QString &skeleton) {
    static QHash<QPair<QString, QString>, std::shared_ptr<icu::SimpleDateFormat>> cache;
    const QPair<QString, QString> key(localeName, skeleton);
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return found->get();
    icu::Locale locale(localeName.toUtf8().constData());
    if (locale.isBogus() || !hasLocaleData(locale))
        locale = icu::Locale(locale.getLanguage());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    std::shared_ptr<icu::SimpleDateFormat> format;
    if (U_SUCCESS(status)) {
        const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
        if (U_SUCCESS(status)) {
            format = std::make_shared<icu::SimpleDateFormat>(pattern, locale, status);
            if (U_FAILURE(status))
                format.reset();
        }
    }
    cache.insert(key, format); // a failure is remembered too
    return format.get();
}

} // namespace

QString formatDateSkeleton(const QDateTime &value, const QString &skeleton, const QString &localeName) {
    icu::SimpleDateFormat *format = formatterFor(localeName, skeleton);
    if (!format)
        return value.date().toString(Qt::ISODate);
    // The value's own offset, so the wall time shown is the one it carries.
    format->adoptTimeZone(
        new icu::SimpleTimeZone(value.offsetFromUtc() * 1000, icu::UnicodeString(u"local")));
    icu::UnicodeString out;
    format->format(UDate(value.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}
