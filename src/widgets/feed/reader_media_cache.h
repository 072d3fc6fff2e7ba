#pragma once

#include "widgets/feed/feed_media_fetcher.h"

#include <QString>

#include <QCoro/QCoroTask>

class OstrelMediaCache;
struct OstrelCachedMedia;

// The cache the reader's media load through (the process's one unless a
// test gives its own).
OstrelMediaCache &readerMediaCache();
void setReaderMediaCacheForTesting(OstrelMediaCache *cache);
// The media at `address`, through the reader's cache; `fetch` downloads it on a miss.
QCoro::Task<OstrelCachedMedia> loadReaderMedia(QString address, FeedMediaFetcher fetch, QString extension);
