/*
 * Keeps one entry per address with its load state, the decoded picture and one scaled copy. The
 * first call of state for an address starts the load; the result is written into the entry and
 * announced by imageChanged, after which views ask again.
 */
#include "widgets/support/support_media_images.h"

#include "base/utils/task_runner.h"
#include "core/cache/http_media_fetch.h"
#include "core/cache/ostrel_media_cache.h"
#include "core/media/image_bytes.h"

#include <QFileInfo>
#include <QUrl>

SupportMediaImages::SupportMediaImages(HttpClient *client, QObject *parent)
    : QObject(parent), m_client(client) {}

SupportMediaImages::State SupportMediaImages::state(const QString &url) {
    if (url.isEmpty())
        return State::failed;
    auto it = m_entries.find(url);
    if (it == m_entries.end()) {
        load(url);
        // Looked up again because load has added the entry, and the earlier iterator still says
        // "not found".
        it = m_entries.find(url);
    }
    return it->state;
}

QSize SupportMediaImages::naturalSize(const QString &url) const {
    const auto it = m_entries.constFind(url);
    return it != m_entries.constEnd() && it->state == State::ready ? it->image.size() : QSize();
}

QImage SupportMediaImages::image(const QString &url) const {
    return m_entries.value(url).image;
}

QPixmap SupportMediaImages::scaled(const QString &url, const QSize &size) {
    const auto it = m_entries.find(url);
    if (it == m_entries.end() || it->state != State::ready || size.isEmpty())
        return {};
    // One scaled copy is kept per picture and remade when the fitted size differs: 800 x 600 asked
    // for at 400 x 400 is compared as 400 x 300.
    if (it->scaled.size() != it->image.size().scaled(size, Qt::KeepAspectRatio))
        it->scaled =
            QPixmap::fromImage(it->image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return it->scaled;
}

void SupportMediaImages::insert(const QString &url, const QImage &image) {
    Entry &entry = m_entries[url];
    entry.state = image.isNull() ? State::failed : State::ready;
    entry.image = image;
    entry.scaled = QPixmap();
    Q_EMIT imageChanged(url);
}

void SupportMediaImages::load(const QString &url) {
    Entry &entry = m_entries[url];
    const QUrl address(url);
    if (!m_client || !address.isValid()) {
        // No signal is sent on this path, since state reads the entry as soon as load returns.
        entry.state = m_client ? State::failed : State::loading;
        return;
    }
    entry.state = State::loading;
    // The lambda captures nothing and takes all it needs as parameters, which live in the
    // coroutine's frame. Captures would end with the lambda object when load returns.
    auto run = [](SupportMediaImages *self, HttpClient *client, QString key, QUrl target) -> QCoro::Task<> {
        const TaskContext context(self);
        QImage decoded;
        try {
            MediaFetch fetch = httpMediaFetch(*client, target);
            const QString extension = QFileInfo(target.path()).suffix();
            QCoro::Task<OstrelCachedMedia> loading = OstrelMediaCache::instance().load(key, fetch, extension);
            const OstrelCachedMedia media = co_await context.guard(std::move(loading));
            decoded = decodeImageBytes(media.bytes);
        } catch (const StaleAnswer &) {
            // Rethrown so that nothing below touches self; any other failure becomes a null
            // picture and so the failed state.
            throw;
        } catch (...) {
            decoded = QImage();
        }
        // Found by its key again, because other loads may have grown the hash during the wait and
        // moved its entries.
        Entry &done = self->m_entries[key];
        done.state = decoded.isNull() ? State::failed : State::ready;
        done.image = decoded;
        done.scaled = QPixmap();
        Q_EMIT self->imageChanged(key);
    };
    runTask(this, run(this, m_client, url, address), "support media");
}
