// The feedback page against the dev service: files chosen in the real file
// dialog, the limits at their edges (six attachments, 10 MiB each, 30 MiB in
// all), a file that grew after it was picked sent as it is now, what is
// sent, and failures shown with the generic failure text.
#include "file_dialog_driver.h"
#include "settings_rig.h"

#include "screens/feedback_page.h"
#include "widgets/common/elided_text.h"

#include <QFile>
#include <QFrame>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>

namespace {

// Typed qint64 so that products such as 10 * kMiB + 1 keep the type of the qint64 test columns;
// QTest refuses a value whose type differs from its column's.
constexpr qint64 kMiB = 1024 * 1024;
const QString kFeedbackPath = QStringLiteral("/api/v1/ostrel/me/feedback");

// The API client's debug lines, caught while a test turns them on.
QStringList g_apiLines;
// Holds what installFilter returned, so that apiLinesOn can call it and the test can put it back.
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;

// The earlier filter runs first, so the other categories keep their own settings and its verdict
// on "ostrel.api" is then overridden. installFilter already passes the registered categories
// through the new filter before it returns, so on the first run g_previousFilter is still null
// here.
void apiLinesOn(QLoggingCategory *category) {
    if (g_previousFilter)
        g_previousFilter(category);
    if (qstrcmp(category->categoryName(), "ostrel.api") == 0)
        category->setEnabled(QtDebugMsg, true);
}

// Stands in for the whole message handler: while it is installed, messages of other categories are
// dropped, not printed.
void catchApiLine(QtMsgType, const QMessageLogContext &context, const QString &message) {
    if (context.category && qstrcmp(context.category, "ostrel.api") == 0)
        g_apiLines.append(message);
}

} // namespace

// Each page test builds its own rig and page, feeds the page through the stub pickers or the real
// dialog, and then reads the page's drafts, the toast and what reached the service. The members
// below serve the stub pickers and the files on disk; they outlive a single test, so what a test
// relies on is set in init() or just before use.
class SettingsFeedbackTest : public QObject {
    Q_OBJECT
    DevCertificates m_certificates = DevCertificates::generate();
    std::unique_ptr<QTemporaryDir> m_dir;
    // What the stub pickers hand out next. A pick empties it; when the page does not open the
    // picker it stays filled, so each use sets it afresh.
    QList<FeedbackPickedFile> m_nextImages;
    std::optional<FeedbackPickedFile> m_nextVideo;
    // Counts openings of both stub pickers, which tells a picker that was never opened from one
    // whose result was turned away.
    int m_pickerOpened = 0;
    // Runs on through all tests, so no two files made by file() share a path, even within one
    // pick.
    int m_fileCount = 0;

    // Writes a real file of the given size and returns its path with the name the page is to see.
    // Only a null name falls back to the name on disk; a blank one such as "   " is passed on as
    // it is.
    FeedbackPickedFile file(qint64 bytes, QString name = {}) {
        const QString path = m_dir->filePath(QStringLiteral("f%1.bin").arg(++m_fileCount));
        QFile out(path);
        // QVERIFY returns without a value, so it cannot be used in a function that returns one;
        // qFatal stops the run instead.
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write a test file");
        // At most 1 MiB is held in memory. For 10 MiB + 1 the loop writes ten full chunks, then
        // one byte, and left drops below zero, which ends it. Zero bytes give an empty chunk and
        // no round at all.
        QByteArray chunk(qMin<qint64>(bytes, kMiB), 'p');
        for (qint64 left = bytes; left > 0; left -= chunk.size())
            out.write(chunk.constData(), qMin<qint64>(left, chunk.size()));
        return {path, name.isNull() ? QFileInfo(path).fileName() : name};
    }
    // Appends on disk only; the picked entry and any draft made from it are not touched, which
    // leaves the size taken at picking out of date.
    static void grow(const FeedbackPickedFile &picked, qint64 bytes) {
        QFile out(picked.path);
        QVERIFY(out.open(QIODevice::Append));
        out.write(QByteArray(bytes, 'g'));
    }

    // Shows the page as a modal with stub pickers. The task goes into the caller's variable so
    // that it lasts as long as the test; callers declare it after the rig, so it is destroyed
    // before the rig.
    FeedbackPage *openPage(SettingsRig &rig, std::optional<QCoro::Task<QVariant>> &modal) {
        FeedbackPage::Options options;
        options.pickImages = [this]() -> QCoro::Task<QList<FeedbackPickedFile>> {
            ++m_pickerOpened;
            // The exchange gives the list away once; opening the picker again without setting it
            // yields an empty pick.
            co_return std::exchange(m_nextImages, {});
        };
        options.pickVideo = [this]() -> QCoro::Task<std::optional<FeedbackPickedFile>> {
            ++m_pickerOpened;
            co_return std::exchange(m_nextVideo, std::nullopt);
        };
        auto *page = new FeedbackPage(*rig.controller, options);
        modal.emplace(showResponsiveModalValue(page, rig.navigator, FeedbackPage::kMaxWidth, true));
        drainEvents();
        return page;
    }
    // Sets the pick before the click, since the stub takes it as soon as it is opened. The stubs
    // finish without waiting for anything, so callers compare the attachments directly afterwards.
    void pickImages(SettingsRig &rig, QList<FeedbackPickedFile> files) {
        m_nextImages = std::move(files);
        rig.find<QPushButton>(QStringLiteral("feedbackAddImagesButton"))->click();
        drainEvents();
    }
    static void typeContent(SettingsRig &rig, const QString &text) {
        rig.find<QPlainTextEdit>(QStringLiteral("feedbackContentField"))->setPlainText(text);
    }
    // Only clicks; the outcome comes later, so callers wait for a toast, for submitting() to end
    // or for a logged request.
    static void submit(SettingsRig &rig) {
        rig.find<QPushButton>(QStringLiteral("feedbackSubmitButton"))->click();
    }

private Q_SLOTS:
    void initTestCase() { applyAppTheme(*qApp); }
    void init() {
        // Replacing the pointer deletes the previous directory with its files, so the large files
        // of one test or data row do not pile up.
        m_dir = std::make_unique<QTemporaryDir>();
        m_pickerOpened = 0;
    }
    void cleanup() {
        // Some tests compare the toast with an empty string, so none may be left over from the
        // test before.
        clearToast();
        // Runs the event loop briefly, after the test's rig has gone out of scope, so that pending
        // events are handled before the next test.
        QTest::qWait(1);
    }

    // The rows sit on the rounding and unit edges: one byte shows as 1 KB rather than 0, 1,048,575
    // bytes are 1023.999 KB and show as 1024 KB, and one byte more switches to MB with one
    // decimal.
    void formatSize_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 KB";
        QTest::newRow("1") << qint64(1) << "1 KB";
        QTest::newRow("1,048,575") << qint64(1048575) << "1024 KB";
        QTest::newRow("1,048,576") << qint64(1048576) << "1.0 MB";
        QTest::newRow("1,572,864") << qint64(1572864) << "1.5 MB";
    }
    void formatSize() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(FeedbackPage::_formatSize(bytes), text);
    }

    // The limit is inclusive: 10,485,760 bytes pass and 10,485,761 do not. The "10MB" in the toast
    // therefore means 10 MiB.
    void oneFileLimit_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("exactly 10 MiB") << 10 * kMiB << true;
        QTest::newRow("one byte over") << 10 * kMiB + 1 << false;
    }
    void oneFileLimit() {
        QFETCH(qint64, bytes);
        QFETCH(bool, accepted);
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        std::optional<QCoro::Task<QVariant>> modal;
        FeedbackPage *page = openPage(rig, modal);
        pickImages(rig, {file(bytes)});
        QCOMPARE(page->attachments().size(), accepted ? 1 : 0);
        QCOMPARE(toastText(), accepted ? QString() : QStringLiteral("单个附件不能超过 10MB"));
    }

    // 30 MiB in all is accepted; what would pass it is refused, and a later
    // file of the same pick that still fits is added.
    void totalLimit() {
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        std::optional<QCoro::Task<QVariant>> modal;
        FeedbackPage *page = openPage(rig, modal);
        // 29 MiB in three files, none over its own limit, which leaves room for exactly 1 MiB.
        pickImages(rig, {file(10 * kMiB), file(10 * kMiB), file(9 * kMiB)});
        QCOMPARE(page->attachments().size(), 3);
        // The first file would make 30 MiB and one byte and is refused; the second brings the
        // total to exactly 30 MiB. The refused one comes first to show that the pick is not
        // abandoned there.
        pickImages(rig, {file(kMiB + 1), file(kMiB)});
        QCOMPARE(toastText(), QStringLiteral("附件总大小不能超过 30MB"));
        QCOMPARE(page->attachments().size(), 4);
        qint64 total = 0;
        for (const FeedbackAttachmentDraft &draft : page->attachments())
            total += draft.size;
        QCOMPARE(total, 30 * kMiB);
        // Without this the old toast, which has the same text, would satisfy the next check.
        clearToast();
        // With four attachments the count limit is not in play, so a single byte can only be
        // refused for the total.
        pickImages(rig, {file(1)});
        QCOMPARE(toastText(), QStringLiteral("附件总大小不能超过 30MB"));
        QCOMPARE(page->attachments().size(), 4);
    }

    // With four, five chosen add only two; with six the picker stays shut.
    void sixAttachments() {
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        std::optional<QCoro::Task<QVariant>> modal;
        FeedbackPage *page = openPage(rig, modal);
        // Ten bytes each keep the size limits out of the way, so only the count decides.
        pickImages(rig, {file(10), file(10), file(10), file(10)});
        QCOMPARE(page->attachments().size(), 4);
        QList<FeedbackPickedFile> five;
        // The numbered names show which files were taken: the first two of the pick, in order.
        for (int i = 0; i < 5; ++i)
            five << file(10, QStringLiteral("pick%1.png").arg(i));
        pickImages(rig, five);
        QCOMPARE(page->attachments().size(), 6);
        QCOMPARE(page->attachments().at(4).name(), QStringLiteral("pick0.png"));
        QCOMPARE(page->attachments().at(5).name(), QStringLiteral("pick1.png"));
        // Taken with the page full; the comparison at the end proves that neither button opened
        // its picker.
        const int opened = m_pickerOpened;
        pickImages(rig, {file(10)});
        QCOMPARE(toastText(), QStringLiteral("图片和视频合计最多上传 6 个"));
        // Both buttons give the same message, so the toast is cleared to make sure the video
        // button raised its own.
        clearToast();
        m_nextVideo = file(10);
        rig.find<QPushButton>(QStringLiteral("feedbackAddVideoButton"))->click();
        drainEvents();
        QCOMPARE(toastText(), QStringLiteral("图片和视频合计最多上传 6 个"));
        QCOMPARE(m_pickerOpened, opened);
        QCOMPARE(page->attachments().size(), 6);
    }

    // In the first row one file becomes 10 MiB + 1. In the second 8 + 8 + 8 + 6 makes exactly 30
    // MiB, and the 6 MiB file at index 3 grows by a byte, so the total passes its limit while no
    // single file does.
    void grewAfterPick_data() {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<int>("grown");
        QTest::newRow("one file past 10 MiB") << QList<qint64>{10 * kMiB} << 0;
        QTest::newRow("all past 30 MiB") << QList<qint64>{8 * kMiB, 8 * kMiB, 8 * kMiB, 6 * kMiB} << 3;
    }
    // The limits are checked when a file is added; at submission the files
    // are read as they are now and go to the service, checked no more. (The
    // service's answer to that many bytes is not awaited.)
    void grewAfterPick() {
        QFETCH(QList<qint64>, sizes);
        QFETCH(int, grown);
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        std::optional<QCoro::Task<QVariant>> modal;
        FeedbackPage *page = openPage(rig, modal);
        QList<FeedbackPickedFile> files;
        for (qint64 size : sizes)
            files << file(size);
        pickImages(rig, files);
        QCOMPARE(page->attachments().size(), sizes.size());
        // Must come after the pick and before the submission: grown earlier, the file would be
        // refused when added.
        grow(files.at(grown), 1);
        typeContent(rig, QStringLiteral("附件变大了"));
        // Lines from an earlier row would match as well, so they go before anything is caught.
        // Filter and handler are both in place before the click, or the request line could be
        // missed.
        g_apiLines.clear();
        g_previousFilter = QLoggingCategory::installFilter(apiLinesOn);
        const QtMessageHandler previous = qInstallMessageHandler(catchApiLine);
        submit(rig);
        const QString sent = QStringLiteral("request POST ") + rig.client->baseUrl() + kFeedbackPath;
        const QString carried = QStringLiteral("attachments: <list length=%1>").arg(sizes.size());
        // The logged request is the evidence here, since the answer is not awaited. One line must
        // hold both the address and the attachment count. The long timeout leaves time to read and
        // encode up to 30 MiB.
        const bool requested = QTest::qWaitFor(
            [&] {
                return std::any_of(g_apiLines.begin(), g_apiLines.end(), [&](const QString &line) {
                    return line.contains(sent) && line.contains(carried);
                });
            },
            20000);
        // Restored before the check below: a failing QVERIFY2 returns at once and would leave both
        // in place for the tests that follow.
        qInstallMessageHandler(previous);
        QLoggingCategory::installFilter(g_previousFilter);
        QVERIFY2(requested, qPrintable(g_apiLines.join(u'\n')));
        QVERIFY(toastText() != QStringLiteral("单个附件不能超过 10MB"));
        QVERIFY(toastText() != QStringLiteral("附件总大小不能超过 30MB"));
    }

    // A picked file that cannot be read is left out without a word; one
    // gone by the submission fails it with the generic failure text, and
    // nothing is sent.
    void unreadableFiles() {
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        std::optional<QCoro::Task<QVariant>> modal;
        FeedbackPage *page = openPage(rig, modal);
        const FeedbackPickedFile kept = file(10);
        const FeedbackPickedFile missing = file(10);
        QVERIFY(QFile::remove(missing.path));
        // The missing file comes first, so the one attachment that follows shows that an
        // unreadable file does not stop the rest of the pick.
        pickImages(rig, {missing, kept});
        QCOMPARE(page->attachments().size(), 1);
        QCOMPARE(toastText(), QString());
        QVERIFY(QFile::remove(kept.path));
        typeContent(rig, QStringLiteral("附件不见了"));
        submit(rig);
        // The count of requests means something only once the submission has ended.
        QTRY_VERIFY(!page->submitting());
        QCOMPARE(toastText(), QStringLiteral("操作失败，请稍后重试。"));
        QCOMPARE(rig.count("POST", kFeedbackPath), 0);
        QCOMPARE(page->attachments().size(), 1);
    }

    // What the service gets: the trimmed text, each file in Base64 with the
    // kind's MIME type and "附件" for a blank name.
    void submitsWhatWasPicked() {
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        std::optional<QCoro::Task<QVariant>> modal;
        openPage(rig, modal);
        // Both names are not null, so file() hands them on untouched and any trimming or replacing
        // is the page's work.
        const FeedbackPickedFile png = file(300, QStringLiteral(" shot.png "));
        const FeedbackPickedFile blank = file(20, QStringLiteral("   "));
        pickImages(rig, {png, blank});
        m_nextVideo = file(40, QStringLiteral("clip.mov"));
        rig.find<QPushButton>(QStringLiteral("feedbackAddVideoButton"))->click();
        drainEvents();
        QCOMPARE(rig.find<ElidedText>(QStringLiteral("feedbackAttachmentTile1Name"))->text(),
                 QStringLiteral("附件"));
        typeContent(rig, QStringLiteral("  列表加载很慢  "));
        submit(rig);
        QTRY_COMPARE(toastText(), QStringLiteral("反馈已提交"));
        QTRY_VERIFY(!rig.topModal());
        const QList<QJsonObject> sent = rig.api->sampleUserFeedback();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).value(QLatin1String("content")).toString(), QStringLiteral("列表加载很慢"));
        const QJsonArray attachments = sent.at(0).value(QLatin1String("attachments")).toArray();
        QCOMPARE(attachments.size(), 3);
        // An absent index or key gives an empty string, so a missing field fails the comparison
        // instead of stopping the run.
        const auto at = [&](int i, const char *key) {
            return attachments.at(i).toObject().value(QLatin1String(key)).toString();
        };
        QCOMPARE(at(0, "file_name"), QStringLiteral("shot.png"));
        QCOMPARE(at(0, "media_type"), QStringLiteral("image"));
        // The MIME type follows the kind, not the file name: shot.png goes out as image/jpeg, and
        // clip.mov below as video/mp4.
        QCOMPARE(at(0, "mime_type"), QStringLiteral("image/jpeg"));
        QCOMPARE(QByteArray::fromBase64(at(0, "data").toLatin1()), QByteArray(300, 'p'));
        QCOMPARE(at(1, "file_name"), QStringLiteral("附件"));
        QCOMPARE(at(2, "media_type"), QStringLiteral("video"));
        QCOMPARE(at(2, "mime_type"), QStringLiteral("video/mp4"));
    }

    // The page's own pickers: the real file dialog opens, the files written
    // here are chosen in it, their tiles appear, the dialog is let go, and
    // the submission carries their bytes.
    void chosenInDialogIsSent_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("mime");
        QTest::newRow("two pictures") << "feedbackAddImagesButton" << QStringList{"a.png", "b.jpg"} << "image"
                                      << "image/jpeg";
        QTest::newRow("a video") << "feedbackAddVideoButton" << QStringList{"clip.mov"} << "video"
                                 << "video/mp4";
    }
    void chosenInDialogIsSent() {
        QFETCH(QString, button);
        QFETCH(QStringList, names);
        QFETCH(QString, kind);
        QFETCH(QString, mime);
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        // Built without Options, unlike in openPage(), so that the page uses its own pickers.
        auto *page = new FeedbackPage(*rig.controller);
        std::optional<QCoro::Task<QVariant>> modal;
        modal.emplace(showResponsiveModalValue(page, rig.navigator, FeedbackPage::kMaxWidth, true));
        QStringList paths;
        QList<QByteArray> contents;
        for (const QString &name : std::as_const(names)) {
            paths << m_dir->filePath(name);
            // Each file's bytes contain its name, so contents swapped between attachments would be
            // noticed.
            contents << "the bytes of " + name.toUtf8();
            // Closed at the end of each round, which flushes the bytes to disk before the dialog
            // and the page get to the file.
            QFile out(paths.last());
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(contents.last());
        }
        QTRY_VERIFY(rig.find<QPushButton>(button) && rig.find<QPushButton>(button)->isVisible());
        rig.find<QPushButton>(button)->click();
        QFileDialog *dialog = waitForFileDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("feedbackFileDialog"));
        // Turns null when the dialog is destroyed; the wait on it further down is what shows that
        // the page does not keep the dialog.
        const QPointer<QFileDialog> shown(dialog);
        QVERIFY(chooseInFileDialog(dialog, paths));
        // The dialog's result arrives through the event loop, so this waits, where the stub
        // pickers allow a direct comparison.
        QTRY_COMPARE(page->attachments().size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            const QString tile = QStringLiteral("feedbackAttachmentTile%1").arg(i);
            QTRY_VERIFY(rig.find<QFrame>(tile) && rig.find<QFrame>(tile)->isVisible());
            QCOMPARE(rig.find<ElidedText>(tile + QStringLiteral("Name"))->text(), names.at(i));
        }
        QTRY_VERIFY(!shown);
        typeContent(rig, QStringLiteral("附件在这里"));
        submit(rig);
        QTRY_COMPARE(toastText(), QStringLiteral("反馈已提交"));
        const QList<QJsonObject> sent = rig.api->sampleUserFeedback();
        QCOMPARE(sent.size(), 1);
        const QJsonArray attachments = sent.at(0).value(QLatin1String("attachments")).toArray();
        QCOMPARE(attachments.size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            const QJsonObject attachment = attachments.at(i).toObject();
            QCOMPARE(attachment.value(QLatin1String("file_name")).toString(), names.at(i));
            QCOMPARE(attachment.value(QLatin1String("media_type")).toString(), kind);
            QCOMPARE(attachment.value(QLatin1String("mime_type")).toString(), mime);
            QCOMPARE(QByteArray::fromBase64(attachment.value(QLatin1String("data")).toString().toLatin1()),
                     contents.at(i));
        }
    }

    // Text is required; attachments alone are not enough.
    void emptyContentIsRefused() {
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, true));
        std::optional<QCoro::Task<QVariant>> modal;
        openPage(rig, modal);
        // A valid attachment is present, so the refusal can only be due to the text, which is
        // blank once trimmed.
        pickImages(rig, {file(10)});
        typeContent(rig, QStringLiteral("   \n  "));
        submit(rig);
        QTRY_COMPARE(toastText(), QStringLiteral("请填写反馈内容"));
        QCOMPARE(rig.count("POST", kFeedbackPath), 0);
    }

    // Two ways to fail: without a session nothing is queued and the submission fails by itself;
    // with one, the service is told to answer with the message.
    void failureShowsGenericText_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("message");
        QTest::newRow("no session") << false << "尚未登录。";
        QTest::newRow("service refuses") << true << "反馈过于频繁，请稍后再试";
    }
    // The toast shows the generic failure text, not the service's message,
    // and nothing typed is lost.
    void failureShowsGenericText() {
        QFETCH(bool, signedIn);
        QFETCH(QString, message);
        SettingsRig rig;
        QVERIFY(rig.open(m_certificates, signedIn));
        // Queued before the page submits, so that it meets the first POST to this path.
        if (signedIn)
            rig.service->queueFaultFor("POST", kFeedbackPath, serviceError(message));
        std::optional<QCoro::Task<QVariant>> modal;
        FeedbackPage *page = openPage(rig, modal);
        pickImages(rig, {file(10)});
        typeContent(rig, QStringLiteral("第一次反馈"));
        submit(rig);
        QTRY_VERIFY(!page->submitting());
        QCOMPARE(toastText(), QStringLiteral("操作失败，请稍后重试。"));
        // Text, attachment and modal must all still be there, so the user can submit again without
        // starting over.
        QCOMPARE(rig.find<QPlainTextEdit>(QStringLiteral("feedbackContentField"))->toPlainText(),
                 QStringLiteral("第一次反馈"));
        QCOMPARE(page->attachments().size(), 1);
        QVERIFY(rig.topModal());
    }
};

// Q_OBJECT is used in a class defined in this .cpp, so the moc output has to be included after it;
// without that the slots would have no meta-object code to run them.
QTEST_MAIN(SettingsFeedbackTest)
#include "tst_settings_feedback.moc"
