#include "widgets/feed/reader_media_cache.h"

#include "core/cache/ostrel_media_cache.h"

#include <stdexcept>

namespace {

OstrelMediaCache *g_testCache = nullptr;

// A free function, so that the fetch never refers to a lambda's captures
// after the cache has dropped the lambda.
QCoro::Task<QByteArray> fetchThrough(FeedMediaFetcher fetch, QString address) {
    if (!fetch)
        throw std::runtime_error("no media fetcher");
    co_return co_await fetch(address);
}

} // namespace

OstrelMediaCache &readerMediaCache() {
    return g_testCache ? *g_testCache : OstrelMediaCache::instance();
}

void setReaderMediaCacheForTesting(OstrelMediaCache *cache) {
    g_testCache = cache;
}

QCoro::Task<OstrelCachedMedia> loadReaderMedia(QString address, FeedMediaFetcher fetch, QString extension) {
    MediaFetch mediaFetch = [fetch = std::move(fetch), address] { return fetchThrough(fetch, address); };
    QCoro::Task<OstrelCachedMedia> pending =
        readerMediaCache().load(address, std::move(mediaFetch), extension);
    co_return co_await std::move(pending);
}
