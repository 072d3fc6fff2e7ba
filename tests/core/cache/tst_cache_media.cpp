// The media cache: keys, freshness in memory and on disk, joined loads,
// the memory bound, failed writes and interleaved writes of different keys.
#include "await_sync.h"
#include "dev_certificates.h"
#include "dev_service.h"

#include "core/cache/http_media_fetch.h"
#include "core/cache/media_disk_cache.h"
#include "core/cache/ostrel_media_cache.h"
#include "network/http_client.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A clock the test moves by hand.
struct ManualClock {
    // Starts at real time because the cache files get their modification times from the system,
    // and a load may compare both.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    // The returned function keeps a pointer to this object, not a copy of the time, so moving
    // `now` reaches a cache that is already built. The clock must therefore outlive that cache and
    // stay at the same address.
    MediaCacheClock function() {
        return [this] { return now; };
    }
};

// Counts its calls and yields fixed bytes.
struct CountingFetch {
    // The field order matters: tests fill this aggregate as {0, "A"}, count first, then bytes.
    int calls = 0;
    QByteArray bytes;
    // The lambda is not a coroutine itself. It counts at the moment it is called and hands on the
    // task of answer(), so nothing captured is read later.
    MediaFetch function() {
        return [this]() -> QCoro::Task<QByteArray> {
            ++calls;
            return answer(bytes);
        };
    }
    // Static and taking its bytes by value, so the coroutine frame owns a copy and the task needs
    // neither the lambda nor this struct once it exists.
    static QCoro::Task<QByteArray> answer(QByteArray bytes) { co_return bytes; }
};

// A fetch that finishes when released (a download in progress).
class GatedFetch : public QObject {
    Q_OBJECT
public:
    // Counts started downloads, including ones still waiting or bound to fail.
    int calls = 0;
    QByteArray bytes;
    // Read only after the release, so a test may set it at any time before release().
    bool fail = false;
    // The lambda only starts wait(), whose frame refers to this object rather than to the lambda.
    // The lambda may go while the download is pending; the GatedFetch may not.
    MediaFetch function() {
        return [this] {
            ++calls;
            return wait();
        };
    }
    // Wakes just the waits already suspended on the signal. A release sent before a load has
    // reached its fetch would be lost, and that load would stay pending.
    void release() { Q_EMIT released(); }
Q_SIGNALS:
    void released();

private:
    // QCoro tasks run at once up to their first suspension, so calling this is enough to be
    // listening for the signal.
    QCoro::Task<QByteArray> wait() {
        co_await qCoro(this, &GatedFetch::released);
        if (fail)
            throw std::runtime_error("download failed");
        co_return bytes;
    }
};

// Turns the outcome of a load into a text to compare: empty on success, the error's own words on
// failure. The "state:" prefix tells a MediaStateError from other exceptions, so a test can check
// the kind along with the message.
QString failureOf(QCoro::Task<OstrelCachedMedia> task) {
    try {
        awaitSync(std::move(task));
    } catch (const MediaStateError &error) {
        return QStringLiteral("state:") + error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// Returns the permission bits together with the set-id and sticky bits, hence the mask 07777; a
// plain private folder gives exactly 0700. The result is -1 when stat fails, which no masked mode
// can equal. As stat follows links, the answer describes the target.
int modeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A missing file and an empty one both give an empty array, so a test that must tell them apart
// has to check for existence as well.
QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY leaves only the function it stands in. A failure here is recorded against the running
// test, but the caller carries on with its next line. The macro also requires the void return
// type.
void writeFile(const QString &path, const QByteArray &bytes,
               std::optional<QDateTime> modified = std::nullopt) {
    // WriteOnly empties a file that already exists, so the content afterwards is just the given
    // bytes.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.flush(); // a later flush would move the time again
    if (modified)
        QVERIFY(file.setFileTime(*modified, QFileDevice::FileModificationTime));
}

} // namespace

// Each test and each data row works in its own temporary folder, with a reset clock and an empty
// cache, all set up by init(). Tests reach the cache either through load() or, where single steps
// of a write matter, through a MediaDiskCache on the same folder. Slots ending in _data supply
// rows to the slot of the same name.
class MediaCacheTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    // Declared before m_cache, so it is destroyed after it: the cache holds a function that points
    // here.
    ManualClock m_clock;
    std::unique_ptr<OstrelMediaCache> m_cache;

    // Only names the folder. Tests that plant files before the first write must create it
    // themselves.
    QString directory() const { return m_root->filePath(QStringLiteral("ostrel_media_cache")); }
    // Sorted by name so the result can be compared with a literal list. It includes ".tmp" files,
    // which is how leftovers show up, but leaves out directories.
    QStringList files() const { return QDir(directory()).entryList(QDir::Files, QDir::Name); }

    // Caches made in one test share the folder and the clock but not their memory, so a second one
    // shows what survives on disk alone. A small limit makes eviction reachable with a few bytes.
    std::unique_ptr<OstrelMediaCache> makeCache(qint64 limit = OstrelMediaCache::kDefaultMemoryLimitBytes) {
        return std::make_unique<OstrelMediaCache>(
            OstrelMediaCache::Options{directory(), m_clock.function(), limit});
    }

private Q_SLOTS:
    // The folder comes first because makeCache() takes its path from m_root. Assigning the clock
    // brings `now` back to real time after a test that moved it, and keeps its address.
    void init() {
        m_root = std::make_unique<QTemporaryDir>();
        m_clock = {};
        m_cache = makeCache();
    }

    void keys_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << ""
                               << "-340d631b7bdddcdb";
        QTest::newRow("abc") << "abc"
                             << "-18e05de6fabea8b5";
        // A positive value is filled with zeros from the left up to sixteen characters.
        QTest::newRow("positive, padded") << "aa"
                                          << "089c4307b54596b7";
        // The fill counts the sign as a character: "-66d8e6ed4efb76" is fifteen long, so one zero
        // goes in front of the minus. A negative value with sixteen digits is already seventeen
        // long and gets none. Files on disk are found by these names, so changing the format would
        // orphan them.
        QTest::newRow("negative, padded before the sign") << "b0a"
                                                          << "0-66d8e6ed4efb76";
        // Over UTF-8: characters outside Latin-1 keep their own keys.
        QTest::newRow("cjk") << QStringLiteral("中") << "1e59811b678a02d4";
        // Paired with the row above: 中 is U+4E2D, and its low byte 2D is the hyphen. A hash that
        // took only the low byte of each character would give both texts one key.
        QTest::newRow("hyphen") << "-"
                                << "-509c5fb379fe7968";
        // These two addresses differ in a single digit after the non-Latin part and must still get
        // unrelated keys.
        QTest::newRow("address 1") << QStringLiteral("https://example.test/媒体/1.jpg") << "68ba24a57d24347b";
        QTest::newRow("address 2") << QStringLiteral("https://example.test/媒体/2.jpg")
                                   << "-4691c1497a7967ce";
    }

    void keys() {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QCOMPARE(OstrelMediaCache::_stableKey(text), key);
    }

    // The rows fix the rule: trim, lower the case, then accept a dot followed by at most eight
    // letters or digits. Anything else becomes ".bin", so the result can be appended to a key as
    // it is.
    void extensions_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("normalized");
        QTest::newRow("capitals, spaces") << " .JPG "
                                          << ".jpg";
        // The missing dot is not supplied; the whole extension is replaced.
        QTest::newRow("no dot") << "jpg"
                                << ".bin";
        // Nine characters after the dot are one too many, while the eight of the next row pass.
        // The dot is not counted.
        QTest::newRow("nine characters") << ".abcdefgh9"
                                         << ".bin";
        QTest::newRow("eight characters") << ".abcdefg8"
                                          << ".abcdefg8";
        QTest::newRow("punctuation") << ".j-g"
                                     << ".bin";
        QTest::newRow("empty") << ""
                               << ".bin";
    }

    void extensions() {
        QFETCH(QString, given);
        QFETCH(QString, normalized);
        QCOMPARE(OstrelMediaCache::_normalizeExtension(given), normalized);
    }

    // The two texts whose low bytes coincide, this time through a whole load. With a shared key
    // the second load would be answered with "A" and one file would remain.
    void nonLatinAddressesKeepApart() {
        CountingFetch a{0, "A"}, b{0, "B"};
        QCOMPARE(awaitSync(m_cache->load(QStringLiteral("中"), a.function(), ".jpg")).bytes, QByteArray("A"));
        QCOMPARE(awaitSync(m_cache->load(QStringLiteral("-"), b.function(), ".jpg")).bytes, QByteArray("B"));
        QCOMPARE(files().size(), 2);
    }

    void loadWritesFileAndServesFromMemory() {
        CountingFetch fetch{0, "picture"};
        // The extension is normalized on the way in, so " .PNG " ends up as ".png" in the file
        // name checked below.
        const OstrelCachedMedia first = awaitSync(m_cache->load("https://m/1", fetch.function(), " .PNG "));
        QCOMPARE(first.bytes, QByteArray("picture"));
        QVERIFY(first.filePath);
        QCOMPARE(QFileInfo(*first.filePath).fileName(),
                 OstrelMediaCache::_stableKey(u"https://m/1") + ".png");
        QCOMPARE(readFile(*first.filePath), QByteArray("picture"));
        QCOMPARE(files().size(), 1); // no temporary file left

        // Memory answers without the disk: the file may go.
        QVERIFY(QFile::remove(*first.filePath));
        // The ".gif" given here has no effect. A memory hit returns the path stored by the first
        // load, ending in ".png", without checking that the file still exists.
        const OstrelCachedMedia again = awaitSync(m_cache->load("https://m/1", fetch.function(), ".gif"));
        QCOMPARE(fetch.calls, 1);
        QCOMPARE(again.filePath, first.filePath);
        QCOMPARE(again.bytes, QByteArray("picture"));
        // A memory hit hands out a copy: the entry stays whole for the next one.
        const OstrelCachedMedia third = awaitSync(m_cache->load("https://m/1", fetch.function(), ".gif"));
        QCOMPARE(third.bytes, QByteArray("picture"));
        QCOMPARE(fetch.calls, 1);
    }

    void memoryExpiry_data() {
        QTest::addColumn<int>("extraMicroseconds");
        QTest::addColumn<int>("fetches");
        // The limit itself still counts as fresh: at an age of exactly six hours memory answers,
        // and the first fetch stays the only one.
        QTest::newRow("exactly six hours") << 0 << 1;
        QTest::newRow("a microsecond more") << 1 << 2;
    }

    void memoryExpiry() {
        QFETCH(int, extraMicroseconds);
        QFETCH(int, fetches);
        CountingFetch fetch{0, "bytes"};
        const OstrelCachedMedia first = awaitSync(m_cache->load("k", fetch.function(), ".jpg"));
        // Only memory is under test: the file's own age follows the real clock.
        QVERIFY(first.filePath && QFile::remove(*first.filePath));
        // With the file gone, a miss in memory can only end in a fetch, so the call count shows
        // directly whether the entry had expired. Had the file stayed, a disk hit would have kept
        // the count at 1 in both rows.
        m_clock.now += OstrelMediaCache::kTimeToLive + std::chrono::microseconds(extraMicroseconds);
        awaitSync(m_cache->load("k", fetch.function(), ".jpg"));
        QCOMPARE(fetch.calls, fetches);
    }

    void diskHitIgnoresExtension() {
        CountingFetch fetch{0, "video"};
        awaitSync(m_cache->load("v", fetch.function(), ".mp4"));
        // m_cache stays alive beside it, but its memory is its own; only the folder is common.
        auto other = makeCache(); // a new process: memory empty, files kept
        const OstrelCachedMedia fromDisk = awaitSync(other->load("v", fetch.function(), ".webm"));
        QCOMPARE(fetch.calls, 1);
        QCOMPARE(fromDisk.bytes, QByteArray("video"));
        // The file is found by its key alone. The stored ".mp4" is kept, and the ".webm" asked for
        // creates no second file.
        QVERIFY(fromDisk.filePath->endsWith(".mp4"));
        // A disk hit also fills memory, so the next load of this key need not read the file.
        QVERIFY(other->holdsInMemory("v"));
    }

    void diskFreshness_data() {
        QTest::addColumn<int>("ageMinutes");
        QTest::addColumn<bool>("served");
        // The rows lie an hour to either side of the six-hour limit of 360 minutes, far enough
        // that the run time of the test cannot change the outcome.
        QTest::newRow("five hours") << 300 << true;
        QTest::newRow("seven hours") << 420 << false;
    }

    void diskFreshness() {
        QFETCH(int, ageMinutes);
        QFETCH(bool, served);
        // Nothing has been written through the cache yet, so the folder has to be made before a
        // file can be planted in it.
        QDir().mkpath(directory());
        const QString key = OstrelMediaCache::_stableKey(u"old");
        const QString path = QDir(directory()).filePath(key + ".jpg");
        m_clock.now = std::chrono::system_clock::now();
        // The age is given to the file rather than to the clock: 300 minutes become a modification
        // time 18000 seconds back.
        writeFile(path, "on disk", QDateTime::currentDateTime().addSecs(-60 * ageMinutes));
        CountingFetch fetch{0, "fetched"};
        const OstrelCachedMedia media = awaitSync(m_cache->load("old", fetch.function(), ".jpg"));
        QCOMPARE(media.bytes, served ? QByteArray("on disk") : QByteArray("fetched"));
        QCOMPARE(fetch.calls, served ? 0 : 1);
        if (!served)
            QCOMPARE(readFile(path), QByteArray("fetched")); // the stale file went, a fresh one came
    }

    // Four files share one key. The read passes over the empty ".a", takes ".b" before ".c", and
    // does not treat the ".tmp" file as a candidate.
    void emptyFileIsPassedOverAndKept() {
        QDir().mkpath(directory());
        const QString key = OstrelMediaCache::_stableKey(u"e");
        writeFile(QDir(directory()).filePath(key + ".a"), "");
        writeFile(QDir(directory()).filePath(key + ".b"), "second");
        writeFile(QDir(directory()).filePath(key + ".c"), "third");
        writeFile(QDir(directory()).filePath(key + ".jpg.tmp"), "partial");
        // Asks the disk layer directly, so no fetch can stand in for a file that was not found.
        const auto entry = awaitSync(m_cache->disk().read(key));
        QVERIFY(entry);
        QCOMPARE(entry->bytes, QByteArray("second"));
        // An empty file is skipped, not deleted, by a read.
        QVERIFY(QFile::exists(QDir(directory()).filePath(key + ".a")));
    }

    void emptyContentFails() {
        CountingFetch fetch{0, ""};
        // The message says that the media content is empty, and the prefix from failureOf() shows
        // it came as a MediaStateError. The checks after it make sure that such a load leaves no
        // file, no memory entry and no load marked as running.
        QCOMPARE(failureOf(m_cache->load("nothing", fetch.function(), ".jpg")),
                 QStringLiteral("state:媒体内容为空"));
        QVERIFY(files().isEmpty());
        QVERIFY(!m_cache->holdsInMemory("nothing"));
        QVERIFY(!m_cache->isLoading("nothing"));
    }

    void joinedLoads() {
        GatedFetch first, second;
        first.bytes = "shared";
        // Runs at once as far as the gated fetch, so the key is already marked as loading when the
        // second request arrives.
        auto a = m_cache->load("j", first.function(), ".jpg");
        // This request joins the running one: its own fetch is not called and its ".png" is
        // dropped.
        auto b = m_cache->load("j", second.function(), ".png");
        QVERIFY(m_cache->isLoading("j"));
        // Only the first gate is opened. Had the second request started a fetch of its own, it
        // would still be waiting on a signal that is not sent.
        first.release();
        QCOMPARE(awaitSync(std::move(a)).bytes, QByteArray("shared"));
        const OstrelCachedMedia joined = awaitSync(std::move(b));
        QCOMPARE(joined.bytes, QByteArray("shared"));
        QVERIFY(joined.filePath->endsWith(".jpg"));
        QCOMPARE(first.calls, 1);
        QCOMPARE(second.calls, 0);
        // The mark must go once the load is over, or later requests would join a load that has
        // ended.
        QVERIFY(!m_cache->isLoading("j"));
    }

    // One failed download has to end both tasks with the same error. If only the first caller got
    // it, the joined one would wait for a result that does not come.
    void joinedFailureReachesEveryCaller() {
        GatedFetch gate;
        gate.fail = true;
        auto a = m_cache->load("f", gate.function(), ".jpg");
        auto b = m_cache->load("f", gate.function(), ".jpg");
        gate.release();
        QCOMPARE(failureOf(std::move(a)), QStringLiteral("download failed"));
        QCOMPARE(failureOf(std::move(b)), QStringLiteral("download failed"));
        QCOMPARE(gate.calls, 1);
        QVERIFY(!m_cache->isLoading("f"));
        // The next request starts afresh.
        CountingFetch retry{0, "ok"};
        // Uses a different fetch, so the answer "ok" proves that neither the failed load nor its
        // error was kept.
        QCOMPARE(awaitSync(m_cache->load("f", retry.function(), ".jpg")).bytes, QByteArray("ok"));
    }

    void failedWriteFailsTheLoad() {
        // A directory where the cache file must go makes the write fail.
        const QString key = OstrelMediaCache::_stableKey(u"w");
        // mkpath creates the cache folder along with the obstacle, a directory bearing the exact
        // name of the file to be written.
        QVERIFY(QDir().mkpath(QDir(directory()).filePath(key + ".jpg")));
        CountingFetch fetch{0, "fetched"};
        // Checks only that there is an error, leaving its wording free.
        QVERIFY(!failureOf(m_cache->load("w", fetch.function(), ".jpg")).isEmpty());
        QCOMPARE(fetch.calls, 1);
        // Nothing is kept: the next load fetches again.
        QVERIFY(!m_cache->holdsInMemory("w"));
        QVERIFY(!m_cache->isLoading("w"));
        QVERIFY(!failureOf(m_cache->load("w", fetch.function(), ".jpg")).isEmpty());
        // The second attempt called the fetch again, so the bytes of the failed load were not
        // served from anywhere.
        QCOMPARE(fetch.calls, 2);
    }

    // A write fills "<cache file>.tmp", then deletes the cache file and
    // renames the temporary one to its name; the clean-up deletes files past
    // six hours and every other ".tmp" file, whatever its name.
    void writeGoesThroughTheTemporaryName() {
        // Working on the disk layer alone lets the test look at the folder while a write is half
        // done.
        MediaDiskCache disk(directory());
        QDir().mkpath(directory());
        writeFile(QDir(directory()).filePath("k.jpg"), "old");
        writeFile(QDir(directory()).filePath("odd.name.with.dots"), "kept");
        writeFile(QDir(directory()).filePath("fresh.tmp"), "partial");
        // Two full chunks and one byte make three pieces, so the write has to suspend before it
        // can finish.
        const QByteArray bytes(2 * MediaDiskCache::kWriteChunkBytes + 1, 'n');
        auto write = disk.write("k", bytes, ".jpg");
        QVERIFY(!write.isReady()); // suspended between chunks
        // Until the commit, readers of "k.jpg" still get the old content whole.
        QCOMPARE(readFile(QDir(directory()).filePath("k.jpg")), QByteArray("old"));
        QVERIFY(QFile::exists(QDir(directory()).filePath("k.jpg.tmp")));
        const PlatformMediaCacheEntry entry = awaitSync(std::move(write));
        QCOMPARE(entry.path, QFileInfo(QDir(directory()).filePath("k.jpg")).absoluteFilePath());
        QCOMPARE(readFile(entry.path), bytes);
        // "fresh.tmp" is gone although it was only just written, while the oddly named file stays
        // because it is young and does not end in ".tmp".
        QCOMPARE(files(), QStringList({"k.jpg", "odd.name.with.dots"}));
    }

    void memoryIsBoundedLeastRecentlyUsedFirst() {
        m_cache = makeCache(100);
        // Two entries of 40 bytes fit into 100 and a third would make 120, so one has to go. The
        // last item is a single byte over the whole budget.
        CountingFetch a{0, QByteArray(40, 'a')}, b{0, QByteArray(40, 'b')}, c{0, QByteArray(40, 'c')},
            big{0, QByteArray(101, 'x')};
        awaitSync(m_cache->load("a", a.function(), ".bin"));
        awaitSync(m_cache->load("b", b.function(), ".bin"));
        // Answered from memory, and that hit alone moves a ahead of b. Without it a would be the
        // one to leave when c arrives.
        awaitSync(m_cache->load("a", a.function(), ".bin")); // a is now the most recent
        awaitSync(m_cache->load("c", c.function(), ".bin"));
        QVERIFY(m_cache->holdsInMemory("a"));
        QVERIFY(!m_cache->holdsInMemory("b"));
        QVERIFY(m_cache->holdsInMemory("c"));
        // What remains is a and c, 40 + 40. The total has to drop along with b.
        QCOMPARE(m_cache->memoryBytes(), 80);
        // Larger than the whole budget: served, kept on disk only.
        const OstrelCachedMedia huge = awaitSync(m_cache->load("big", big.function(), ".bin"));
        QCOMPARE(huge.bytes.size(), 101);
        QVERIFY(huge.filePath);
        QVERIFY(!m_cache->holdsInMemory("big"));
        QVERIFY(m_cache->memoryBytes() <= 100);
        // An evicted entry still comes from its file, not the network.
        QCOMPARE(awaitSync(m_cache->load("b", b.function(), ".bin")).bytes, QByteArray(40, 'b'));
        // The count still stands at 1 from the very first load, so the bytes came from the file.
        QCOMPARE(b.calls, 1);
    }

    // The folder keeps to its bound, oldest files out; the new file stays
    // even when it alone is larger, since a video is played from it.
    void diskIsBoundedOldestFirst() {
        // The third argument is the bound of the folder in bytes.
        MediaDiskCache disk(directory(), {}, 100);
        QVERIFY(QDir().mkpath(directory()));
        const QDateTime now = QDateTime::currentDateTime();
        // Both planted files are minutes old, far below six hours, so only the size bound can
        // remove them. Their different times settle which goes first.
        writeFile(QDir(directory()).filePath("old.jpg"), QByteArray(40, 'o'), now.addSecs(-300));
        writeFile(QDir(directory()).filePath("mid.jpg"), QByteArray(40, 'm'), now.addSecs(-200));
        // 40 + 40 + 40 is 120, above the bound of 100. Dropping "old.jpg" brings it to 80 and the
        // removal stops there.
        awaitSync(disk.write("new", QByteArray(40, 'n'), ".jpg"));
        QCOMPARE(files(), QStringList({"mid.jpg", "new.jpg"}));
        awaitSync(disk.write("tiny", QByteArray(20, 't'), ".jpg")); // exactly at the bound
        QCOMPARE(files(), QStringList({"mid.jpg", "new.jpg", "tiny.jpg"}));
        // At 150 bytes it exceeds the bound by itself, so the three older files go and it stays
        // alone.
        const PlatformMediaCacheEntry huge = awaitSync(disk.write("huge", QByteArray(150, 'h'), ".mp4"));
        QCOMPARE(files(), QStringList({"huge.mp4"}));
        QCOMPARE(readFile(huge.path), QByteArray(150, 'h'));

        // The load's own bound is the one it is given; memory still serves what the disk let go.
        m_cache = std::make_unique<OstrelMediaCache>(OstrelMediaCache::Options{
            directory(), m_clock.function(), OstrelMediaCache::kDefaultMemoryLimitBytes, 100});
        CountingFetch a{0, QByteArray(60, 'a')}, b{0, QByteArray(60, 'b')};
        awaitSync(m_cache->load("a", a.function(), ".bin"));
        // 60 + 60 is 120, so the file of a has to leave. The 150 bytes of "huge.mp4" were already
        // pushed out by the write of a.
        awaitSync(m_cache->load("b", b.function(), ".bin"));
        QCOMPARE(files(), QStringList({OstrelMediaCache::_stableKey(u"b") + ".bin"}));
        // Its file is gone, yet the fetch count stays at 1 because the memory limit is separate
        // from the one for the folder.
        QCOMPARE(awaitSync(m_cache->load("a", a.function(), ".bin")).bytes, QByteArray(60, 'a'));
        QCOMPARE(a.calls, 1);
    }

    void clearMemoryKeepsFiles() {
        CountingFetch fetch{0, "x"};
        awaitSync(m_cache->load("c", fetch.function(), ".jpg"));
        m_cache->clearMemory();
        QCOMPARE(m_cache->memoryEntryCount(), 0);
        // The byte total is kept to zero together with the entries; a remainder would take room
        // away from later loads.
        QCOMPARE(m_cache->memoryBytes(), 0);
        QCOMPARE(files().size(), 1);
    }

    void interleavedWritesOfDifferentKeys() {
        MediaDiskCache disk(directory());
        QDir().mkpath(directory());
        // A leftover of an interrupted write, and one past its time.
        writeFile(QDir(directory()).filePath("leftover.jpg.tmp"), "partial");
        writeFile(QDir(directory()).filePath("stale.jpg"), "old",
                  QDateTime::currentDateTime().addSecs(-7 * 3600));

        // Four pieces for the first and three for the second, of different lengths and letters, so
        // mixed or cut content would show in the comparison.
        const QByteArray first(3 * MediaDiskCache::kWriteChunkBytes + 7, 'f');
        const QByteArray second(2 * MediaDiskCache::kWriteChunkBytes + 3, 's');
        auto a = disk.write("keyA", first, ".mp4");
        QVERIFY(!a.isReady());                                           // suspended between chunks
        QVERIFY(!QFile::exists(QDir(directory()).filePath("keyA.mp4"))); // appears whole, on commit
        // The clean-up removes ".tmp" files, yet the one of keyA is in use at this moment and must
        // be spared. Both writes go through the same disk object, which lists its writes in
        // progress.
        auto b = disk.write("keyB", second, ".mp4"); // its clean-up runs while a is writing
        // The later write is awaited first, so finishing must not depend on the order in which the
        // writes began.
        const PlatformMediaCacheEntry entryB = awaitSync(std::move(b));
        const PlatformMediaCacheEntry entryA = awaitSync(std::move(a));
        QCOMPARE(readFile(entryA.path), first);
        QCOMPARE(readFile(entryB.path), second);
        // The leftover and the stale file are gone, and both commits have renamed their temporary
        // files.
        QCOMPARE(files(), QStringList({"keyA.mp4", "keyB.mp4"}));
        QVERIFY(disk.writesInProgress().isEmpty());
    }

    // ---- where and how the files live ----

    void defaultFolderIsTheUsersCacheLocation() {
        // Points QStandardPaths at test locations instead of the user's real ones. The switch
        // holds for the whole process and is not turned back here; the other tests name their
        // folders explicitly.
        QStandardPaths::setTestModeEnabled(true);
        const QString location = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QVERIFY(!location.isEmpty());
        QCOMPARE(MediaDiskCache::defaultDirectory(), QDir(location).filePath("ostrel_media_cache"));
        QVERIFY(!MediaDiskCache::defaultDirectory().startsWith(QDir::tempPath()));
    }

    void folderAndFilesAreUserOnly_data() {
        QTest::addColumn<bool>("folderExists");
        QTest::newRow("folder made by the cache") << false;
        QTest::newRow("own folder readable by others") << true;
    }
    void folderAndFilesAreUserOnly() {
        QFETCH(bool, folderExists);
        // The parents do not exist either, so the cache has to create the whole path in the first
        // row.
        const QString folder = m_root->filePath("nested/deeper/ostrel_media_cache");
        if (folderExists) {
            QVERIFY(QDir().mkpath(folder));
            // Set by chmod because the mode of a new folder depends on the umask of the process.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        }
        OstrelMediaCache cache(OstrelMediaCache::Options{folder, m_clock.function()});
        CountingFetch fetch{0, "private"};
        const OstrelCachedMedia media = awaitSync(cache.load("p", fetch.function(), ".jpg"));
        QVERIFY(media.filePath);
        // Holds for both rows: a new folder is made private, and the user's own existing one is
        // narrowed from 0755.
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(*media.filePath), 0600);
    }

    // A folder this user does not alone control is not used: the media is
    // still shown (fetched, kept in memory) and nothing is read from it or
    // written to it.
    void refusedFolders_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("link to another folder") << "link";
        QTest::newRow("parent writable by others") << "open parent";
        QTest::newRow("another user's folder") << "foreign";
    }
    void refusedFolders() {
        QFETCH(QString, how);
        const QString elsewhere = m_root->filePath("elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        QString folder = m_root->filePath("ostrel_media_cache");
        // Named exactly as a valid cache file for "r". If the folder were read, the load would
        // return "planted" without calling the fetch.
        const QString planted = OstrelMediaCache::_stableKey(u"r") + ".jpg";
        if (how == QLatin1String("link")) {
            writeFile(QDir(elsewhere).filePath(planted), "planted");
            QVERIFY(QFile::link(elsewhere, folder));
        } else if (how == QLatin1String("open parent")) {
            // Mode 0777 without the sticky bit lets other users rename or replace entries of this
            // parent, whatever the mode of the cache folder inside it.
            QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 0777) == 0);
            folder = QDir(elsewhere).filePath("ostrel_media_cache");
        } else {
            QVERIFY(QDir().mkpath(folder));
            writeFile(QDir(folder).filePath(planted), "planted");
            // Only a privileged process can give a folder away; otherwise this row is skipped
            // rather than failed.
            if (::chown(QFile::encodeName(folder).constData(), 65534, 65534) != 0)
                QSKIP("changing a folder's owner needs root");
        }
        OstrelMediaCache cache(OstrelMediaCache::Options{folder, m_clock.function()});
        CountingFetch fetch{0, "fetched"};
        const OstrelCachedMedia media = awaitSync(cache.load("r", fetch.function(), ".jpg"));
        QCOMPARE(media.bytes, QByteArray("fetched"));
        // No path means that no file stands behind this entry. Callers have to handle that and use
        // the bytes.
        QVERIFY(!media.filePath);
        QCOMPARE(fetch.calls, 1);
        QCOMPARE(awaitSync(cache.load("r", fetch.function(), ".jpg")).bytes, QByteArray("fetched"));
        // The second load was answered from memory, so a refused folder does not mean a download
        // for each view.
        QCOMPARE(fetch.calls, 1);
        const QStringList written = QDir(QFileInfo(folder).canonicalFilePath()).entryList(QDir::Files);
        QCOMPARE(written, how == QLatin1String("open parent") ? QStringList() : QStringList{planted});
    }

    // Links in the folder are never served, and a write never goes through one.
    void plantedLinksAreNeitherServedNorFollowed_data() {
        // The suffix is appended to the key, which puts the link either where a finished file
        // belongs or at "<cache file>.tmp".
        QTest::addColumn<QString>("linkName");
        QTest::newRow("at the cache file's name") << ".jpg";
        QTest::newRow("at the old temporary name") << ".jpg.tmp";
    }
    void plantedLinksAreNeitherServedNorFollowed() {
        QFETCH(QString, linkName);
        QVERIFY(QDir().mkpath(directory()));
        const QString victim = m_root->filePath("victim.txt");
        // This content serves two checks: returned by the load it would mean the link was read,
        // and overwritten it would mean the write went through it.
        writeFile(victim, "precious");
        const QString key = OstrelMediaCache::_stableKey(u"l");
        const QString link = QDir(directory()).filePath(key + linkName);
        QVERIFY(QFile::link(victim, link));
        CountingFetch fetch{0, "fetched"};
        const OstrelCachedMedia media = awaitSync(m_cache->load("l", fetch.function(), ".jpg"));
        QCOMPARE(media.bytes, QByteArray("fetched"));
        QCOMPARE(fetch.calls, 1);
        QCOMPARE(readFile(victim), QByteArray("precious"));
        const QFileInfo written(*media.filePath);
        // The finished file has to be a regular one at the cache name, not the link with new
        // content behind it.
        QVERIFY(!written.isSymLink());
        QCOMPARE(readFile(written.filePath()), QByteArray("fetched"));
    }

    void concurrentLoadsOfDifferentKeys() {
        const QByteArray big(2 * MediaDiskCache::kWriteChunkBytes + 1, 'v');
        // The first two differ by one byte at the end and both need several chunks, so their
        // writes overlap and a swap would be noticed.
        CountingFetch one{0, big}, two{0, big + "2"}, three{0, "small"};
        auto a = m_cache->load("one", one.function(), ".mp4");
        auto b = m_cache->load("two", two.function(), ".mp4");
        auto c = m_cache->load("three", three.function(), ".jpg");
        QCOMPARE(readFile(*awaitSync(std::move(a)).filePath), big);
        QCOMPARE(readFile(*awaitSync(std::move(b)).filePath), big + "2");
        QCOMPARE(readFile(*awaitSync(std::move(c)).filePath), QByteArray("small"));
        QCOMPARE(files().size(), 3);
    }

    void plainAddressThroughHttpClient() {
        const DevCertificates certificates = DevCertificates::generate();
        DevService server(certificates);
        QVERIFY(server.listen());
        server.routePlain("GET", "/media/a.jpg",
                          [](const DevRequest &) { return DevReply::bytes("jpeg bytes", "image/jpeg"); });
        server.routePlain("GET", "/media/none.jpg",
                          [](const DevRequest &) { return DevReply::raw(404, "text/plain", "not here"); });
        HttpClient client;
        // The service uses a certificate made for this run, so the client must be given its issuer
        // before it can accept the connection.
        client.addCaCertificates(QSslCertificate::fromData(certificates.caCertificatePem, QSsl::Pem));
        const QUrl address(server.baseUrl() + "/media/a.jpg");
        const OstrelCachedMedia media =
            awaitSync(m_cache->load(address.toString(), httpMediaFetch(client, address), ".jpg"));
        QCOMPARE(media.bytes, QByteArray("jpeg bytes"));
        QCOMPARE(server.requests().size(), 1);
        // The address is fetched as a plain one: the service must not receive credentials with it.
        QVERIFY(server.requests().first().header("Authorization").isEmpty());

        // The query stands for a signed address. The error text may name the address, but must not
        // carry the signature into logs or onto the screen.
        const QUrl missing(server.baseUrl() + "/media/none.jpg?sig=secret");
        const QString failure =
            failureOf(m_cache->load(missing.toString(), httpMediaFetch(client, missing), ".jpg"));
        QVERIFY2(failure.startsWith("HTTP 404 for "), qPrintable(failure));
        QVERIFY(!failure.contains("secret"));

        // A picture is bounded as a picture.
        const QByteArray huge(HttpClient::mediaAnswerLimit("image/jpeg") + 1, 'j');
        server.routePlain("GET", "/media/huge.jpg",
                          [huge](const DevRequest &) { return DevReply::bytes(huge, "image/jpeg"); });
        const QUrl hugeAddress(server.baseUrl() + "/media/huge.jpg");
        const QString tooLarge =
            failureOf(m_cache->load(hugeAddress.toString(), httpMediaFetch(client, hugeAddress), ".jpg"));
        QVERIFY2(tooLarge.contains(QStringLiteral("larger than the %1 bytes allowed").arg(huge.size() - 1)),
                 qPrintable(tooLarge));
    }
};

// Both GatedFetch and the test class use Q_OBJECT inside this source file, so the generated moc
// output must be included after them.
QTEST_MAIN(MediaCacheTest)
#include "tst_cache_media.moc"
