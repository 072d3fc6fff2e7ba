#include "network/ostrel_api_answers.h"

#include "network/log_redaction.h"

Q_LOGGING_CATEGORY(lcApi, "ostrel.api")

namespace ApiAnswers {

void _safeLogLine(const QString &line) {
    // Every line is made safe and cut to 2000 code points as a whole.
    qCDebug(lcApi).noquote() << LogRedaction::_safeLogString(line, 2000);
}

QJsonArray idArray(const QList<qint64> &ids) {
    QJsonArray array;
    for (qint64 id : ids)
        array.append(QJsonValue(id));
    return array;
}

AppUser userOf(const QJsonObject &answer) {
    const QJsonValue user = answer.value(QLatin1String("user"));
    if (user.isUndefined() || user.isNull())
        return AppUser::fromJson({});
    if (!user.isObject())
        throw JsonTypeError("user is not a Map");
    return AppUser::fromJson(user.toObject());
}

} // namespace ApiAnswers
