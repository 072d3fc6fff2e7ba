/*
 * Reads an API credential from JSON and gives it a label for display.
 */
#include "models/telegram_api_credential.h"

#include "models/json_reader.h"

TelegramApiCredential::TelegramApiCredential(qint64 id, QString name, QString username, qint64 apiId,
                                             QString apiHash, QString phone)
    : m_id(id), m_name(std::move(name)), m_username(std::move(username)), m_apiId(apiId),
      m_apiHash(std::move(apiHash)), m_phone(std::move(phone)) {}

TelegramApiCredential TelegramApiCredential::fromJson(const QJsonObject &json) {
    const JsonReader r(json, "TelegramApiCredential");
    // The remark is not stored in the credential.
    r.expectString("remark");
    return TelegramApiCredential(r.integer("id"), r.text("name"), r.text("username"), r.integer("api_id"),
                                 r.text("api_hash"), r.text("phone"));
}

// An unnamed credential with API id 12345 is labelled "API 12345". The hash is never part of the
// label, as it is secret.
QString TelegramApiCredential::label() const {
    return m_name.isEmpty() ? QStringLiteral("API ") + QString::number(m_apiId) : m_name;
}
