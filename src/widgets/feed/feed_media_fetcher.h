#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

// Loads one media file by its address (the controller's fetchFeedMedia).
using FeedMediaFetcher = std::function<QCoro::Task<QByteArray>(QString mediaUrl)>;
