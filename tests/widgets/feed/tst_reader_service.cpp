// The reader against the dev service: media through the controller and the
// media cache, and screenshots of three messages for review.
#include "await_sync.h"
#include "core/cache/ostrel_media_cache.h"
#include "reader_fixture.h"
#include "screenshot.h"
#include "state_fixture.h"
#include "widgets/common/app_navigator.h"
#include "widgets/feed/feed_detail_content.h"
#include "widgets/feed/media_group.h"
#include "widgets/feed/message_media.h"
#include "widgets/theme/apply_app_theme.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

// Every test starts its own StateRig and signs in, puts a FeedDetailContent into a window, and
// waits until its media have settled before looking at them. The certificates and the media cache
// are made once and shared by all tests, so a picture loaded by one test may already be cached for
// the next.
class TestReaderService : public QObject {
    Q_OBJECT

    std::unique_ptr<DevCertificates> m_certificates;
    // Declared before the cache on purpose of order: members are destroyed in reverse, so the
    // cache is gone before its directory is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<OstrelMediaCache> m_cache;

    // The fetcher keeps a bare controller pointer, so the controller must outlive the content
    // using it. The tests declare the rig before the window, which destroys the window first.
    FeedMediaFetcher fetcherOf(OstrelController *controller) {
        return [controller](QString url) { return controller->fetchFeedMedia(url); };
    }

    // The query is given without its question mark: 7 and "n=1" make
    // "/api/v1/web/item-media/7?n=1". It is filled in last, so a percent sign in it is not taken
    // for a place marker.
    static QString mediaUrl(qint64 id, const QString &query) {
        return QStringLiteral("/api/v1/web/item-media/%1?%2").arg(id).arg(query);
    }

    // The search covers the whole widget tree, so tiles nested in an album are found as well.
    static QList<MessageMedia *> medias(QWidget *root) { return root->findChildren<MessageMedia *>(); }

    // States are compared as words so that a failed comparison of lists names them. There is no
    // default label, which lets the compiler warn when a state is added.
    static QString stateName(MessageMedia::State state) {
        switch (state) {
        case MessageMedia::State::card:
            return QStringLiteral("card");
        case MessageMedia::State::idle:
            return QStringLiteral("idle");
        case MessageMedia::State::loading:
            return QStringLiteral("loading");
        case MessageMedia::State::failed:
            return QStringLiteral("failed");
        case MessageMedia::State::loaded:
            return QStringLiteral("loaded");
        case MessageMedia::State::cover:
            return QStringLiteral("cover");
        }
        return {};
    }

    // Which kind of message an item of the sample feed is.
    static QString kindOf(const FeedItem &item) {
        const QList<FeedMedia> &media = item.media();
        if (media.isEmpty()) {
            // The names returned here must match the kind column of sampleFeedHasEveryKind_data
            // letter for letter.
            if (item.contentText().size() < 500)
                return QStringLiteral("short text");
            // One character in the range 4E00 to 9FFF is enough to call a long text Chinese, so an
            // English sample must not contain a single one.
            for (QChar c : item.contentText())
                if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
                    return QStringLiteral("long Chinese text");
            return QStringLiteral("long English text");
        }
        // Several media make an album only if the message id carries the prefix; otherwise they
        // are a plain list.
        if (media.size() > 1)
            return item.externalMessageId().startsWith(QLatin1String("album:"))
                       ? QStringLiteral("album")
                       : QStringLiteral("media list");
        const FeedMedia &m = media.first();
        if (m.type() == QLatin1String("photo"))
            return m.width() >= 2000 ? QStringLiteral("large picture") : QStringLiteral("small picture");
        if (m.type() == QLatin1String("video"))
            return m.thumbnailUrl().isEmpty() ? QStringLiteral("video without cover")
                                              : QStringLiteral("video with cover");
        // For these the type itself serves as the name of the kind.
        if (m.type() == QLatin1String("gif") || m.type() == QLatin1String("sticker") ||
            m.type() == QLatin1String("voice") || m.type() == QLatin1String("audio"))
            return m.type();
        return m.fileName().isEmpty() ? QStringLiteral("unnamed file") : QStringLiteral("file");
    }

    // Idle counts as unsettled because such a tile may not have started loading yet. Failed counts
    // as settled, so callers have to check for failures themselves. A message without media is
    // settled at once.
    static bool allSettled(QWidget *root) {
        for (MessageMedia *m : medias(root))
            if (m->state() == MessageMedia::State::loading || m->state() == MessageMedia::State::idle)
                return false;
        return true;
    }

    // A failed QVERIFY marks the test as failed but returns from this helper only, so the calling
    // test goes on after it.
    void save(QWidget &window, const QString &name) { QVERIFY(saveScreenshot(&window, name)); }

private Q_SLOTS:
    void initTestCase() {
        prepareScreenshots();
        QLocale::setDefault(QLocale(QStringLiteral("zh_CN")));
        m_certificates = std::make_unique<DevCertificates>(DevCertificates::generate());
        OstrelMediaCache::Options options;
        // The temporary directory is new for each run, so no file of an earlier run can make a
        // picture look cached.
        options.directory = m_dir.filePath(QStringLiteral("media"));
        m_cache = std::make_unique<OstrelMediaCache>(options);
        // The reader gets a bare pointer while this class stays the owner, so cleanupTestCase has
        // to take it back.
        setReaderMediaCacheForTesting(m_cache.get());
    }
    // Runs while the cache still exists. Without it the reader would keep a pointer to a cache
    // destroyed along with this object.
    void cleanupTestCase() { setReaderMediaCacheForTesting(nullptr); }

    // The sample feed's pictures load through the cache; a broken one shows
    // the placeholder in its own tile only.
    void imagesThroughCache() {
        StateRig rig;
        QVERIFY(rig.setUp(*m_certificates));
        rig.signIn();
        // first() needs a list that isn't empty, so this relies on signIn() having filled the
        // feed.
        const FeedItem first = rig.controller->feedItems().first();
        const qint64 id = first.id();
        const QString good = mediaUrl(id, QStringLiteral("n=1&size=320x240"));
        const QString broken = mediaUrl(id, QStringLiteral("variant=broken"));
        // The id stands for an item the service doesn't have, so this tile fails for another
        // reason than the broken picture before it.
        const QString missing = mediaUrl(999999, QStringLiteral("n=1"));
        ItemSpec spec;
        spec.text = QStringLiteral("three pictures");
        // The order matters: the tiles are checked below by the same positions.
        spec.media = {photo(good, 320, 240), photo(broken), photo(missing)};
        auto *content = new FeedDetailContent(makeItem(spec), fetcherOf(rig.controller.get()));
        QWidget window;
        window.resize(900, 700);
        auto *navigator = new AppNavigator(&window);
        // No layout ties the navigator to the window, so its geometry is set by hand, after the
        // resize whose result it reads.
        navigator->setGeometry(window.rect());
        navigator->setHome(content);
        window.show();
        // The wait runs the event loop, which the downloads need. It ends on failed tiles too, as
        // two of the three are meant to fail.
        QTRY_VERIFY_WITH_TIMEOUT(allSettled(content), 10000);
        const QList<MessageMedia *> tiles = content->findChild<AlbumMedia *>()->tiles();
        QCOMPARE(tiles[0]->state(), MessageMedia::State::loaded);
        // The size equals the one asked for in the address, so the picture was neither scaled nor
        // replaced by a placeholder.
        QCOMPARE(tiles[0]->picture().size(), QSize(320, 240));
        QCOMPARE(tiles[1]->state(), MessageMedia::State::failed);
        QCOMPARE(tiles[2]->state(), MessageMedia::State::failed);
        // The good picture must be in both layers of the cache: in memory under its address, and
        // on disk under the stable key of that address plus an extension.
        QVERIFY(m_cache->holdsInMemory(good));
        const QString file =
            QDir(m_cache->disk().directory()).filePath(OstrelMediaCache::_stableKey(good) + ".png");
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
        save(window, QStringLiteral("reader_broken_tiles.png"));
    }

    // The sample feed, read through the client's records, holds a message of
    // every kind, and the reader shows each from what the dev service serves:
    // pictures at the size their record gives, covers of the video's shape.
    void sampleFeedHasEveryKind_data() {
        // The states are listed in the order the media widgets are found. An empty list means that
        // the message shows no media widget at all.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("states");
        const QStringList none;
        QTest::newRow("short text") << "short text" << none;
        QTest::newRow("small picture") << "small picture" << QStringList{"loaded"};
        QTest::newRow("album") << "album" << QStringList{"loaded", "loaded", "loaded"};
        QTest::newRow("video with cover") << "video with cover" << QStringList{"loaded"};
        // With no cover to load, the tile rests in the cover state, while the row above loads its
        // cover like any picture.
        QTest::newRow("video without cover") << "video without cover" << QStringList{"cover"};
        QTest::newRow("large picture") << "large picture" << QStringList{"loaded"};
        QTest::newRow("file") << "file" << QStringList{"card"};
        QTest::newRow("long Chinese text") << "long Chinese text" << none;
        QTest::newRow("long English text") << "long English text" << none;
        QTest::newRow("voice") << "voice" << QStringList{"card"};
        QTest::newRow("audio") << "audio" << QStringList{"card"};
        QTest::newRow("gif") << "gif" << QStringList{"loaded"};
        QTest::newRow("sticker") << "sticker" << QStringList{"loaded"};
    }
    // Finds the first item of the kind, checks its record against what the service serves, then
    // shows it and compares the state and size of each tile.
    void sampleFeedHasEveryKind() {
        QFETCH(QString, kind);
        QFETCH(QStringList, states);
        StateRig rig;
        QVERIFY(rig.setUp(*m_certificates));
        rig.signIn();
        awaitSync(rig.controller->loadFeed(false));
        const QList<FeedItem> items = rig.controller->feedItems();
        // Checked before the search, so that a feed that arrived incomplete is reported as such
        // and not as a missing kind.
        QCOMPARE(items.size(), DevApi::kSampleFeedItems);
        const auto found = std::find_if(items.begin(), items.end(),
                                        [&](const FeedItem &item) { return kindOf(item) == kind; });
        QVERIFY2(found != items.end(), qPrintable(kind));
        const FeedItem item = *found;
        // An entity may end exactly at the end of the text but not beyond. buildEntitySpans
        // ignores one that does, so a bad sample would otherwise just look unstyled.
        for (const FeedTextEntity &entity : item.textEntities())
            QVERIFY(entity.offset() >= 0 && entity.offset() + entity.length() <= item.contentText().size());
        if (kind.startsWith(QLatin1String("long")))
            QVERIFY(!item.textEntities().isEmpty());
        // Every address the record gives is served; the file of a video or
        // a document is that file, not a picture.
        for (const FeedMedia &media : item.media()) {
            // A record may leave an address empty, as a video without cover does, and those are
            // skipped.
            for (const QString &address : {media.thumbnailUrl(), media.mediaUrl()})
                if (!address.isEmpty())
                    QVERIFY2(!awaitSync(rig.controller->fetchFeedMedia(address)).isEmpty(),
                             qPrintable(address));
            // A gif counts as no picture here, like video, voice, audio and documents: the bytes
            // behind its media address must not decode as an image.
            const bool picture =
                media.type() == QLatin1String("photo") || media.type() == QLatin1String("sticker");
            if (!picture)
                QVERIFY(
                    QImage::fromData(awaitSync(rig.controller->fetchFeedMedia(media.mediaUrl()))).isNull());
        }

        auto *content = new FeedDetailContent(item, fetcherOf(rig.controller.get()));
        QWidget window;
        window.setLocale(QLocale(QStringLiteral("zh_CN")));
        window.resize(860, 720);
        auto *navigator = new AppNavigator(&window);
        navigator->setGeometry(window.rect());
        navigator->setHome(content);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(allSettled(content), 15000);
        QStringList shown;
        for (MessageMedia *m : medias(content)) {
            shown << stateName(m->state());
            if (m->state() != MessageMedia::State::loaded)
                continue;
            const FeedMedia &media = m->media();
            const QSize picture = m->picture().size();
            // Without a thumbnail the tile shows the full picture, which must have exactly the
            // recorded size.
            if (media.thumbnailUrl().isEmpty()) {
                QCOMPARE(picture, QSize(int(media.width()), int(media.height())));
            } else {
                // A thumbnail may be smaller, so only its shape is compared. For a 1920 by 1080
                // video a cover of 320 by 181 is off by about 0.01 and passes; 320 by 184 is off
                // by about 0.04 and fails.
                const double shape = double(media.width()) / double(media.height());
                QVERIFY(qAbs(double(picture.width()) / picture.height() - shape) < 0.02);
            }
        }
        // Compared after the loop, so the message of a failure shows the states of all tiles
        // together.
        QCOMPARE(shown, states);
        // replace() changes the string it is called on, so it works on a copy. "video with cover"
        // gives "reader_sample_video_with_cover.png".
        save(window,
             QStringLiteral("reader_sample_%1.png").arg(QString(kind).replace(QLatin1Char(' '), '_')));
    }

    // Collects three specs first, then renders each in a window of its own. The dates are relative
    // to the current time, so the messages fall on today, yesterday and an earlier day on every
    // run.
    void screenshots() {
        StateRig rig;
        QVERIFY(rig.setUp(*m_certificates));
        rig.signIn();
        const qint64 id = rig.controller->feedItems().first().id();
        const QDateTime now = QDateTime::currentDateTime();

        struct Shot {
            QString file;
            ItemSpec spec;
        };
        QList<Shot> shots;
        {
            ItemSpec s;
            s.chatName = QStringLiteral("远程工作机会");
            s.text =
                QStringLiteral("远程招聘：后端工程师（Go / Rust），全职，时区灵活。\n"
                               "要求：3 年以上经验，熟悉 PostgreSQL 与 Kubernetes。\n"
                               "投递邮箱 jobs@example.com，详情见 https://example.com/jobs #招聘 @hr_team");
            // Takes the offset from the first place the part occurs in the text, so the text must
            // be set before the first call. A part that isn't found would give the offset -1.
            auto span = [&](const char *type, const QString &part) {
                return FeedTextEntity(QString::fromLatin1(type), s.text.indexOf(part), part.size());
            };
            s.entities = {span("bold", QStringLiteral("远程招聘")),
                          span("code", QStringLiteral("Go")),
                          span("code", QStringLiteral("Rust")),
                          span("email", QStringLiteral("jobs@example.com")),
                          span("url", QStringLiteral("https://example.com/jobs")),
                          span("hashtag", QStringLiteral("#招聘")),
                          span("mention", QStringLiteral("@hr_team"))};
            s.author = QStringLiteral("HR 小王");
            s.views = 12840;
            s.forwards = 37;
            s.published = now;
            shots << Shot{QStringLiteral("reader_text_message.png"), s};
        }
        {
            ItemSpec s;
            s.text = QStringLiteral(
                "Release 2.4 is out: faster sync and a new plugin API. Screens from the new dashboard.");
            // Counted by hand: 0 to 11 is "Release 2.4" and 20 to 31 is "faster sync". Rewording
            // the text means counting again.
            s.entities = {{"bold", 0, 11}, {"italic", 20, 11}};
            // Three pictures and a file in one message. The file's 1048064 bytes are the size at
            // which formatBytes rounds up to 1024 KB.
            s.media = {photo(mediaUrl(id, "n=1&size=640x480"), 640, 480),
                       photo(mediaUrl(id, "n=2&size=480x480"), 480, 480),
                       photo(mediaUrl(id, "n=3&size=480x360"), 480, 360),
                       document("document", QStringLiteral("release-notes-2.4.pdf"), 1048064, 0)};
            // The count at which compactCount reaches 1000K, the widest text it gives below a
            // million.
            s.views = 999500;
            s.forwards = 1200;
            s.published = now.addDays(-1);
            shots << Shot{QStringLiteral("reader_album.png"), s};
        }
        {
            ItemSpec s;
            s.chatName = QStringLiteral("Rust 中文社区");
            s.chatType = QStringLiteral("group");
            s.text = QStringLiteral("同意，新版本的增量编译快了不少 👍 详细数据见下面的视频。");
            s.entities = {{"bold", 5, 3}};
            s.forward = FeedForwardInfo(QStringLiteral("Rust Weekly"), {}, {});
            s.reply = FeedReplyPreview(
                QStringLiteral("8812"),
                QStringLiteral("有人测过 1.80 的编译速度吗？我们的 monorepo 在 CI 上慢了很多，"
                               "想知道是不是配置的问题，还是大家都一样。"),
                {});
            s.media = {video(mediaUrl(id, "n=4&size=640x360"), mediaUrl(id, "n=4&size=640x360"), false)};
            s.author = QStringLiteral("ferris");
            s.views = 532;
            // Nine days back is past "yesterday", so formatMessageDay gives a date for it.
            s.published = now.addDays(-9);
            shots << Shot{QStringLiteral("reader_forwarded_reply.png"), s};
        }
        for (const Shot &shot : shots) {
            auto *content = new FeedDetailContent(makeItem(shot.spec), fetcherOf(rig.controller.get()));
            QWidget window;
            window.setLocale(QLocale(QStringLiteral("zh_CN")));
            window.resize(860, 720);
            auto *navigator = new AppNavigator(&window);
            navigator->setGeometry(window.rect());
            navigator->setHome(content);
            window.show();
            QTRY_VERIFY_WITH_TIMEOUT(allSettled(content), 10000);
            // allSettled() also accepts failed tiles, so this keeps a picture with a placeholder
            // from being saved as a good screenshot.
            for (MessageMedia *m : medias(content))
                QVERIFY(m->state() != MessageMedia::State::failed);
            save(window, shot.file);
        }
    }
};

QTEST_MAIN(TestReaderService)
#include "tst_reader_service.moc"
