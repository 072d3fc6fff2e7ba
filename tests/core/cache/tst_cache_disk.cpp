// Measuring and clearing the download caches (only our folders), the byte
// formatter and the video player factory.
#include "await_sync.h"

#include "core/cache/app_disk_cache.h"
#include "core/cache/ostrel_media_cache.h"
#include "core/media/ostrel_video_controller.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Creates the missing parent folders, then a file of exactly `size` bytes, so a test can predict a
// measured total to the byte. A failing QVERIFY here returns from this helper only; the calling
// test carries on.
void writeFile(const QString &path, qint64 size) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

} // namespace

// Works on real files in a throwaway tree. Each call that clears is given explicit roots inside
// that tree; keep it so in new tests, since clearing deletes what it finds.
class DiskCacheTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_base;
    // Paths inside m_base, valid only until the next init() replaces it.
    QString m_temp, m_appCache, m_outside;

    QString at(const QString &root, const QString &relative) const { return QDir(root).filePath(relative); }

private Q_SLOTS:
    // Redirects QStandardPaths to test locations for the whole run, so the default root looked up
    // in roots() is not the user's real cache folder.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Runs before each test function and each data row. Replacing m_base deletes the previous
    // tree, so files left by one test can't add to the totals of the next.
    void init() {
        m_base = std::make_unique<QTemporaryDir>();
        m_temp = m_base->filePath("tmp");
        m_appCache = m_base->filePath("cache");
        m_outside = m_base->filePath("elsewhere");
        for (const QString &dir : {m_temp, m_appCache, m_outside})
            QVERIFY(QDir().mkpath(dir));
    }

    // The rows pin three significant digits from 1 KB up: 1536 / 1024 gives "1.50", 10240 / 1024
    // gives "10.0", 102400 / 1024 gives "100". GB is the largest unit, so 1024^4 bytes read as
    // 1024 GB.
    void formatBytes_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("negative") << qint64(-5) << "0 B";
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.00 KB";
        QTest::newRow("1536") << qint64(1536) << "1.50 KB";
        QTest::newRow("10240") << qint64(10240) << "10.0 KB";
        QTest::newRow("102400") << qint64(102400) << "100 KB";
        QTest::newRow("5 MB") << qint64(5) * 1024 * 1024 << "5.00 MB";
        QTest::newRow("1 TB stays GB") << qint64(1099511627776) << "1024 GB";
    }

    void formatBytes() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(AppDiskCache::formatBytes(bytes), text);
    }

    void roots() {
        QCOMPARE(AppDiskCache::_cacheRoots({m_temp, m_appCache}), QStringList({m_temp, m_appCache}));
        // The same folder spelled with a trailing slash must collapse into one root, or its files
        // would be counted twice.
        QCOMPARE(AppDiskCache::_cacheRoots({m_temp, m_temp + "/"}), QStringList({m_temp}));
        // QDir takes an empty path as the current directory, so an empty root has to be dropped.
        QCOMPARE(AppDiskCache::_cacheRoots({m_temp, QString()}), QStringList({m_temp}));
        // Only the user's own cache location: the shared temporary folder is not ours to clear.
        QCOMPARE(
            AppDiskCache::_cacheRoots(),
            QStringList({QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))}));
        QVERIFY(!AppDiskCache::_cacheRoots().contains(QDir::cleanPath(QDir::tempPath())));
        QCOMPARE(AppDiskCache::directoryNames(),
                 QStringList({"ostrel_media_cache", "ostrel_image_cache", "supportTicketAttachmentImages"}));
    }

    void measureAndClearOnlyOurFolders() {
        writeFile(at(m_temp, "ostrel_media_cache/a.jpg"), 100);
        writeFile(at(m_temp, "ostrel_image_cache/nested/deeper/b.png"), 20);
        writeFile(at(m_appCache, "supportTicketAttachmentImages/c.jpg"), 3);
        writeFile(at(m_appCache, "ostrel_media_cache/.hidden"), 4);
        // Not ours: a sibling folder, a file beside our folders, a folder we link to.
        writeFile(at(m_temp, "someone_else/keep.bin"), 1000);
        // Shares a prefix with one of our names, so matching folder names by prefix would show up
        // here.
        writeFile(at(m_temp, "ostrel_media_cache_backup/keep.bin"), 1000);
        writeFile(at(m_temp, "loose.bin"), 1000);
        writeFile(at(m_outside, "linked/keep.bin"), 1000);
        QVERIFY(QFile::link(at(m_outside, "linked"), at(m_temp, "ostrel_media_cache/link_to_outside")));
        QVERIFY(QFile::link(at(m_outside, "linked/keep.bin"), at(m_temp, "ostrel_image_cache/file_link")));
        // A link in place of one of our folders is not followed either.
        QVERIFY(QFile::link(at(m_outside, "linked"), at(m_appCache, "ostrel_image_cache")));

        const QStringList roots = AppDiskCache::_cacheRoots({m_temp, m_appCache});
        // 100 + 20 + 3 + 4: nested and hidden files count, while the links add neither their
        // target's size nor their own.
        QCOMPARE(awaitSync(measureAppDiskCacheBytes(roots)), qint64(127));

        awaitSync(AppDiskCache::clear(roots));
        QCOMPARE(awaitSync(measureAppDiskCacheBytes(roots)), qint64(0));
        for (const QString &name : AppDiskCache::directoryNames()) {
            // Clearing empties a folder but keeps it. The attachment folder was never made under
            // m_temp, and clearing must not create it.
            QVERIFY(QFileInfo(at(m_temp, name)).isDir() ==
                    (name != QLatin1String("supportTicketAttachmentImages")));
            // Hidden and System are needed for the listing to include dot files and broken links.
            // The two links made above must be gone too, though their targets stay.
            QVERIFY(QDir(at(m_temp, name))
                        .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        }
        QVERIFY(QFileInfo(at(m_appCache, "supportTicketAttachmentImages")).isDir());
        QVERIFY(QFile::exists(at(m_temp, "someone_else/keep.bin")));
        QVERIFY(QFile::exists(at(m_temp, "ostrel_media_cache_backup/keep.bin")));
        QVERIFY(QFile::exists(at(m_temp, "loose.bin")));
        QVERIFY(QFile::exists(at(m_outside, "linked/keep.bin")));
    }

    // A folder of that name that another user made is not ours to measure or empty.
    void foreignFolderIsLeftAlone() {
        writeFile(at(m_temp, "ostrel_media_cache/theirs.jpg"), 10);
        writeFile(at(m_temp, "ostrel_image_cache/mine.png"), 7);
        // Only the folder changes owner, not the file in it, so the folder's owner is what
        // decides. Root could delete the file anyway, so its survival shows an ownership check and
        // not a permission error.
        if (::chown(QFile::encodeName(at(m_temp, "ostrel_media_cache")).constData(), 65534, 65534) != 0)
            QSKIP("changing a folder's owner needs root");
        const QStringList roots = AppDiskCache::_cacheRoots({m_temp});
        // Only mine.png counts; the 10 bytes in the other folder are left out.
        QCOMPARE(awaitSync(measureAppDiskCacheBytes(roots)), qint64(7));
        awaitSync(clearAppDiskCacheFiles(roots));
        QVERIFY(QFile::exists(at(m_temp, "ostrel_media_cache/theirs.jpg")));
        QVERIFY(!QFile::exists(at(m_temp, "ostrel_image_cache/mine.png")));
    }

    void missingFoldersAndRoots() {
        const QStringList roots = AppDiskCache::_cacheRoots({m_base->filePath("missing")});
        QCOMPARE(awaitSync(measureAppDiskCacheBytes(roots)), qint64(0));
        // Nothing is compared after these two calls: the test passes if clearing a missing root,
        // or no roots at all, finishes without an error.
        awaitSync(clearAppDiskCacheFiles(roots));
        awaitSync(clearAppDiskCacheFiles({}));
    }

    void clearEmptiesMediaMemory() {
        // The time in the key makes it differ between runs, so nothing kept from an earlier run
        // can answer for it.
        awaitSync(OstrelMediaCache::instance().load(
            QStringLiteral("disk-test://%1").arg(QDateTime::currentMSecsSinceEpoch()),
            []() -> QCoro::Task<QByteArray> { co_return QByteArray("m"); }, ".bin"));
        // Without this check the zero below would also hold if nothing had ever been stored.
        QVERIFY(OstrelMediaCache::instance().memoryEntryCount() > 0);
        awaitSync(AppDiskCache::clear(AppDiskCache::_cacheRoots({m_temp, m_appCache})));
        QCOMPARE(OstrelMediaCache::instance().memoryEntryCount(), 0);
    }

    void videoPlayerFactory() {
        QVERIFY(!createOstrelVideoController(std::nullopt));
        QVERIFY(!createOstrelVideoController(QString()));
        // A non-empty path is enough to get a player; nothing here creates the file.
        auto player = createOstrelVideoController(QStringLiteral("/tmp/v.mp4"));
        QVERIFY(player);
        QCOMPARE(player->filePath(), QStringLiteral("/tmp/v.mp4"));
        QVERIFY_THROWS_EXCEPTION(VideoPlaybackUnavailable, awaitSync(player->initialize()));
        // Calling play() after the failed initialize() must neither throw nor report playback, and
        // dispose() must still be allowed.
        player->play();
        QVERIFY(!player->isPlaying());
        player->dispose();
    }
};

QTEST_MAIN(DiskCacheTest)
#include "tst_cache_disk.moc"
