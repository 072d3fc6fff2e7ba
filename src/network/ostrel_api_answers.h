#pragma once
// What the client's area files share: the log line, the status test and the
// readers of the parts that many answers carry. Not for use outside the
// API client.

#include "models/app_user.h"
#include "models/json_type_error.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcApi)

namespace ApiAnswers {

inline const QString kConnectFailed = QStringLiteral("无法连接ostrel服务，请检查网络后重试。");

// One debug line of the API log, made safe and cut to 2000 code points.
void _safeLogLine(const QString &line);

inline bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

QJsonArray idArray(const QList<qint64> &ids);

template <typename R>
QList<R> itemsOf(const QJsonObject &answer, const QString &key = QStringLiteral("items")) {
    const QJsonValue items = answer.value(key);
    QList<R> out;
    if (items.isUndefined() || items.isNull())
        return out;
    if (!items.isArray())
        throw JsonTypeError(key.toStdString() + " is not a List");
    for (const QJsonValue &item : items.toArray()) {
        if (!item.isObject())
            throw JsonTypeError(key.toStdString() + " element is not a Map");
        out.append(R::fromJson(item.toObject()));
    }
    return out;
}

AppUser userOf(const QJsonObject &answer);

inline QString idPath(const char *prefix, qint64 id, const char *suffix = "") {
    return QLatin1String(prefix) + QString::number(id) + QLatin1String(suffix);
}

} // namespace ApiAnswers
