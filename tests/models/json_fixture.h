#pragma once

#include "models/json_type_error.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

// A JSON object from test text; a typo in a fixture stops the test run.
inline QJsonObject jsonObject(const QByteArray &text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qFatal("bad fixture %s: %s", text.constData(), qPrintable(error.errorString()));
    return doc.object();
}
