// The support page's own file picker: the real file dialog opens from the
// composer's tools, a file written here is chosen in it, and what the
// service and the chat then see, the size limit and empty files included.
#include "file_dialog_driver.h"
#include "support_chat_fixture.h"

#include "widgets/support/support_composer.h"
#include "widgets/support/support_message_model.h"
#include "widgets/support/support_message_view.h"

#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Runs the support page's picker from a tap on a composer tool, through a real file dialog, to
// what the dev service records. Each test opens its own SupportChatRig, waits until the chat has
// loaded, taps a tool and then answers the dialog. The outcome is read from the uploads the
// service received, the reply requests and the current toast. The toast is reached through a
// global lookup, not through the rig, so it is deleted between tests. A dialog may be destroyed
// once it is answered, so a QPointer is taken first and watched until it turns null.
QString toastText() {
    AppToast *toast = currentAppToast();
    return toast ? toast->message() : QString();
}

// Keeps the recorded order and builds a fresh list on each call, so it can stand inside the QTRY
// macros: every poll sees the requests that have arrived by then.
QList<DevRequest> replies(const SupportChatRig &rig) {
    QList<DevRequest> found;
    for (const auto &r : rig.service->envelopedRequests())
        if (r.method == "POST" && r.path.endsWith(QLatin1String("/reply")))
            found.append(r);
    return found;
}

// Opens the composer's tools row and taps one of its items.
bool tapTool(const SupportChatRig &rig, const QByteArray &name) {
    SupportComposer *composer = rig.page->composer();
    if (!composer)
        return false;
    // Clicked only while the row is closed, so a call that finds it open leaves it as it is.
    if (!composer->toolsOpen())
        composer->toolsButton()->click();
    // A missing or hidden item returns false, so the caller's QVERIFY stops at the tap and not
    // later at a dialog that does not come.
    auto *item = composer->findChild<QWidget *>(QString::fromLatin1(name));
    if (!item || !item->isVisible())
        return false;
    // Half the width across but a fixed 20 pixels down, whatever the item's height: an item 72
    // wide is clicked at (36, 20). True means only that the click was sent; the caller still has
    // to wait for the dialog.
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(item->width() / 2, 20));
    return true;
}

// Both conditions must hold for one message: an inbound message with the same media address does
// not count as the sent file.
bool chatShows(const SupportChatRig &rig, const QString &mediaUrl) {
    const SupportMessageModel *model = rig.page->messageView()->messageModel();
    for (int i = 0; i < model->rowCount(); ++i)
        if (model->message(i).mediaUrl() == mediaUrl && model->message(i).isOutbound())
            return true;
    return false;
}

} // namespace

// The certificates are made once with the test object and serve every rig; the directory for the
// files is new for each data row.
class TestSupportChatPicker : public QObject {
    Q_OBJECT
    DevCertificates m_certificates = DevCertificates::generate();
    // Replaced in init(). The assignment destroys the previous QTemporaryDir and its files with
    // it, so two rows can both write "clip.mp4" without meeting each other's content.
    std::unique_ptr<QTemporaryDir> m_dir;

    // A file of `size` bytes; large ones are sparse, so nothing is written
    // but their length.
    QString write(const QString &name, const QByteArray &bytes, qint64 size = -1) {
        const QString path = m_dir->filePath(name);
        QFile out(path);
        // The helper returns a path, so QVERIFY, which returns without a value, cannot be used
        // here; qFatal ends the run instead.
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write a test file");
        // A size of 0 or more wins and `bytes` is then ignored: size 0 gives an empty file, and
        // 52428801 one of that length without any content being written.
        if (size < 0)
            out.write(bytes);
        else
            out.resize(size);
        // The QFile is closed, and so flushed, as it leaves scope; the picker finds the full
        // content when it reads the path.
        return path;
    }

    // The first bytes of a file of the kind its name says (PNG, MP4), so
    // that the photo and video tools take it.
    static QByteArray contentStart(const QString &name) {
        // The explicit length keeps the embedded zero bytes, at which a QByteArray made from the
        // bare literal would end: 8 + 4 + 4 = 16.
        if (name.endsWith(QLatin1String(".png")))
            return QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
        // The literal is split because the "f" of "ftyp" is a hex digit and would otherwise be
        // taken into the \x18 escape. The length again covers the zeros: 4 + 20 = 24.
        if (name.endsWith(QLatin1String(".mp4")))
            return QByteArray("\0\0\0\x18"
                              "ftypmp42\0\0\0\0mp42isom",
                              24);
        // The suffix test is case-sensitive and knows two kinds, so "Report.PDF" and "IMG_1.HEIC"
        // get no header; their rows use the file tool.
        return {};
    }

private Q_SLOTS:
    void initTestCase() {
        applyAppTheme(*qApp);
        ensureCjkFonts();
    }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    // Without this a toast left by one row would be read by toastText() in the next. With no toast
    // up, deleting the null pointer does nothing.
    void cleanup() { delete currentAppToast(); }

    // Each tool: the chosen file is uploaded under its own name, answered
    // with the kind the tool or the name gives, shows in the chat, and the
    // dialog is let go.
    void chosenFileIsSent_data() {
        QTest::addColumn<QByteArray>("tool");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("photo") << QByteArray("supportToolPhoto") << "shot.png"
                               << "photo";
        QTest::newRow("video") << QByteArray("supportToolVideo") << "clip.mp4"
                               << "video";
        // This row and the next share the file tool, so the name alone accounts for "document"
        // here and "photo" there.
        QTest::newRow("file, a pdf") << QByteArray("supportToolFile") << "Report.PDF"
                                     << "document";
        QTest::newRow("file, a picture") << QByteArray("supportToolFile") << "IMG_1.HEIC"
                                         << "photo";
    }
    void chosenFileIsSent() {
        QFETCH(QByteArray, tool);
        QFETCH(QString, name);
        QFETCH(QString, type);
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        // The name is part of the content, so each row uploads different bytes: "shot.png" gives
        // 16 header bytes and 21 of text, 37 in all, compared one for one below.
        const QByteArray bytes = contentStart(name) + "the bytes of " + name.toUtf8();
        const QString path = write(name, bytes);
        // The spaces at both ends are there to be trimmed: the reply has to carry the text without
        // them, together with the file.
        rig.state().composer()->setPlainText(QStringLiteral(" 请看 "));
        QVERIFY(tapTool(rig, tool));
        QFileDialog *dialog = waitForFileDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("supportFileDialog"));
        // The raw pointer must not be used after the choice, since the dialog may be gone by then;
        // this one turns null with it.
        const QPointer<QFileDialog> shown(dialog);
        QVERIFY(chooseInFileDialog(dialog, {path}));
        QTRY_COMPARE(rig.api->uploads().size(), 1);
        QCOMPARE(rig.api->uploads().first(), bytes);
        QCOMPARE(rig.api->uploadNames().first(), name);
        // The upload comes first and the reply after it, because the reply names the address the
        // upload was given. That is why the two are waited for in this order.
        QTRY_COMPARE(replies(rig).size(), 1);
        const QJsonObject body = replies(rig).first().json();
        QCOMPARE(body.value(QLatin1String("text")).toString(), QStringLiteral("请看"));
        QCOMPARE(body.value(QLatin1String("media_type")).toString(), type);
        QCOMPARE(body.value(QLatin1String("file_name")).toString(), name);
        const QString url = body.value(QLatin1String("media_url")).toString();
        // The address ends in 1 on a rig that has taken a single upload, which holds because each
        // row opens its own.
        QCOMPARE(url, QStringLiteral("/api/v1/channels/uploads/1"));
        QTRY_VERIFY(chatShows(rig, url));
        QTRY_VERIFY(!rig.state().busy());
        // Read only after busy() has fallen, when sending is over and the draft has been cleared.
        QVERIFY(rig.state().draftText().isEmpty());
        QTRY_VERIFY(!shown);
    }

    // What the picker reads decides: 50 MiB go, one byte more is refused
    // before it is read, and an empty file is named only by the file tool.
    // The photo and video tools go by what the file holds, not its name: a
    // PDF named as a picture or a video is refused as unreadable.
    void unfitContentIsRefused_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("tool");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("toast");
        // Shared by the rows that put PDF content under a picture's or a video's name, so only the
        // suffix and the tool differ between them.
        const QByteArray pdf = "%PDF-1.7\n1 0 obj\n<< /Type /Catalog >>\nendobj\n";
        QTest::newRow("pdf named png") << "en" << QByteArray("supportToolPhoto") << "scan.png" << pdf
                                       << "Unable to read the selected file.";
        QTest::newRow("pdf named png, zh")
            << "zh_CN" << QByteArray("supportToolPhoto") << "scan.png" << pdf << "无法读取所选文件";
        QTest::newRow("pdf named jpg") << "en" << QByteArray("supportToolPhoto") << "scan.jpg" << pdf
                                       << "Unable to read the selected file.";
        QTest::newRow("text named gif") << "en" << QByteArray("supportToolPhoto") << "a.gif"
                                        << QByteArray("just text\n") << "Unable to read the selected file.";
        // The content is a valid start for the photo tool, yet the video tool has to refuse it:
        // each tool accepts its own kind only.
        QTest::newRow("png named mp4")
            << "en" << QByteArray("supportToolVideo") << "clip.mp4" << contentStart(QStringLiteral("a.png"))
            << "Unable to read the selected file.";
        QTest::newRow("pdf named mp4") << "en" << QByteArray("supportToolVideo") << "clip.mp4" << pdf
                                       << "Unable to read the selected file.";
    }
    void unfitContentIsRefused() {
        QFETCH(QString, locale);
        QFETCH(QByteArray, tool);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, toast);
        SupportChatRig rig;
        // The locale decides the wording of the toast, so it has to be the one the row's expected
        // text is written in.
        QVERIFY(rig.open(m_certificates, true, QSize(1440, 900), locale));
        QVERIFY(rig.waitLoaded());
        const QString path = write(name, bytes);
        QVERIFY(tapTool(rig, tool));
        QFileDialog *dialog = waitForFileDialog();
        QVERIFY(dialog);
        const QPointer<QFileDialog> shown(dialog);
        QVERIFY(chooseInFileDialog(dialog, {path}));
        QTRY_VERIFY(!shown);
        // Polled, and placed before the counts: that nothing was sent can only be checked once the
        // refusal has been shown, or the check would pass merely by being early.
        QTRY_COMPARE(toastText(), toast);
        QCOMPARE(rig.api->uploads().size(), 0);
        QCOMPARE(replies(rig).size(), 0);
        QVERIFY(!rig.state().busy());
    }

    void chosenFileLimits_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("tool");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("uploaded");
        QTest::addColumn<QString>("toast");
        // 50 * 1024 * 1024 = 52428800 is the last size that goes through, and the next row's
        // 52428801 the first that is refused.
        QTest::newRow("exactly 50 MiB")
            << "en" << QByteArray("supportToolFile") << "big.bin" << qint64(52428800) << true << QString();
        QTest::newRow("one byte more") << "en" << QByteArray("supportToolFile") << "big.bin"
                                       << qint64(52428801) << false << "File must be under 50MB.";
        // The file has no video header either, yet the toast speaks of the size: the size is
        // judged before the content.
        QTest::newRow("one byte more, a video") << "zh_CN" << QByteArray("supportToolVideo") << "big.mp4"
                                                << qint64(52428801) << false << "文件不能超过 50MB";
        QTest::newRow("empty file") << "en" << QByteArray("supportToolFile") << "empty.txt" << qint64(0)
                                    << false << "Unable to read the selected file.";
        QTest::newRow("empty file, zh") << "zh_CN" << QByteArray("supportToolFile") << "empty.txt"
                                        << qint64(0) << false << "无法读取所选文件";
        // The photo tool refuses an empty file without a word, while the file tool above names it
        // in a toast.
        QTest::newRow("empty photo") << "en" << QByteArray("supportToolPhoto") << "empty.png" << qint64(0)
                                     << false << QString();
    }
    void chosenFileLimits() {
        QFETCH(QString, locale);
        QFETCH(QByteArray, tool);
        QFETCH(QString, name);
        QFETCH(qint64, size);
        QFETCH(bool, uploaded);
        QFETCH(QString, toast);
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true, QSize(1440, 900), locale));
        QVERIFY(rig.waitLoaded());
        const QString path = write(name, {}, size);
        QVERIFY(tapTool(rig, tool));
        QFileDialog *dialog = waitForFileDialog();
        QVERIFY(dialog);
        const QPointer<QFileDialog> shown(dialog);
        QVERIFY(chooseInFileDialog(dialog, {path}));
        if (uploaded) {
            // Fifty mebibytes have to pass through the dev service, so two minutes are allowed
            // where the plain macro gives five seconds.
            QTRY_COMPARE_WITH_TIMEOUT(rig.api->uploads().size(), 1, 120000);
            QCOMPARE(rig.api->uploads().first().size(), size);
            QTRY_COMPARE(replies(rig).size(), 1);
            QTRY_VERIFY(!rig.state().busy());
        } else {
            // The pick has ended once the picker let its dialog go.
            QTRY_VERIFY(!shown);
            QCOMPARE(rig.api->uploads().size(), 0);
            QCOMPARE(replies(rig).size(), 0);
            QVERIFY(!rig.state().busy());
        }
        // Read once, without polling, so a refusal's toast has to be up by the time the dialog is
        // gone. Rows with an empty expectation, the accepted upload among them, check that there
        // is none.
        QCOMPARE(toastText(), toast);
    }

    // Cancel: nothing is sent, nothing is shown, and the dialog goes too.
    void cancelledDialogSendsNothing() {
        SupportChatRig rig;
        QVERIFY(rig.open(m_certificates, true));
        QVERIFY(rig.waitLoaded());
        QVERIFY(tapTool(rig, "supportToolFile"));
        QFileDialog *dialog = waitForFileDialog();
        QVERIFY(dialog);
        const QPointer<QFileDialog> shown(dialog);
        // Ends the dialog as its Cancel button would, without depending on where the button sits
        // or what it is called.
        dialog->reject();
        QTRY_VERIFY(!shown);
        QCOMPARE(rig.api->uploads().size(), 0);
        QVERIFY(toastText().isEmpty());
        QVERIFY(!rig.state().busy());
    }
};

QTEST_MAIN(TestSupportChatPicker)
#include "tst_support_chat_picker.moc"
