#pragma once

#include "models/subscription_record.h"
#include "models/telegram_dialog_item.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// What a subscription editor and its owner exchange; the editor itself is a
// screen, so the panel that saves through it knows only these.

// One chosen source; all three empty means all sources.
struct SubscriptionSourceSelection {
    QString sourceCode;
    QString sourceChatId;
    QString sourceChatTitle;

    bool operator==(const SubscriptionSourceSelection &) const = default;
};

// The chats the editor offers.
using SubscriptionSourceLoader = std::function<QCoro::Task<QList<TelegramDialogItem>>()>;

// Saves `sources` in order: the first one updates the subscription being
// edited when there is one, every other one is created; the first failure
// stops the rest.
using SubscriptionSubmit = std::function<QCoro::Task<>(
    QString keywordsText, QList<SubscriptionSourceSelection> sources, bool enabled)>;
