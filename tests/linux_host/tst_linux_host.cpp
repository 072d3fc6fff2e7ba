// The Linux host: window geometry, the tray state machine and exit codes.
#include "host_window.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The tests go from plain functions through a HostWindow in this process to the host program run
// as a child process. The callback given to HostWindow stands for whether there is a tray, so both
// cases can be tested on one machine.
class LinuxHostTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected size is the work area less 24 in each direction, at most 1280x840 and at least
    // 1x1, centred in the area. On the second monitor the height is 768 - 24 = 744 and x is 1920 +
    // (1366 - 1280) / 2 = 1963. The tiny area would give -14, so 1 is expected, at (10 - 1) / 2 =
    // 4.
    void geometry_data() {
        QTest::addColumn<QRect>("workArea");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("large screen caps at 1280x840, centred")
            << QRect(0, 0, 2560, 1400) << QRect(640, 280, 1280, 840);
        QTest::newRow("work area below a top panel")
            << QRect(0, 32, 1920, 1048) << QRect(320, 136, 1280, 840);
        QTest::newRow("small screen keeps a 24 px margin")
            << QRect(0, 0, 1000, 700) << QRect(12, 12, 976, 676);
        QTest::newRow("second monitor to the right")
            << QRect(1920, 0, 1366, 768) << QRect(1963, 12, 1280, 744);
        QTest::newRow("tiny work area never empty") << QRect(0, 0, 10, 10) << QRect(4, 4, 1, 1);
    }
    void geometry() {
        QFETCH(QRect, workArea);
        QFETCH(QRect, expected);
        QCOMPARE(InitialWindowGeometry(workArea), expected);
    }

    // The names come as an array ended by a null pointer. The lists are compared whole, so a
    // changed order fails as well as a missing name.
    void pluginOrder() {
        QStringList names;
        for (const char *const *name = HostPluginNames(); *name; ++name)
            names << QString::fromLatin1(*name);
        QCOMPARE(names, QStringList(
                            {"DeepLinkPlugin", "FileDialogPlugin", "FirebaseCorePlugin", "UrlOpenerPlugin"}));
    }

    void closeGoesToTheTrayAndBack() {
        HostWindow window(nullptr, {[] { return true; }});
        window.show();
        QVERIFY(window.isVisible());
        QVERIFY(!window.trayIconVisible());

        QVERIFY(!window.close()); // refused: hidden instead
        QVERIFY(!window.isVisible());
        QVERIFY(window.trayIconVisible());
        // The order matters beyond this test: quitFromTheTrayEndsWithZero() picks the quit action
        // by its index 1.
        const QList<QAction *> actions = window.trayMenu()->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions[0]->text(), QStringLiteral("打开"));
        QCOMPARE(actions[1]->text(), QStringLiteral("退出"));

        // Triggering the action stands in for a click on the menu; the window must return and the
        // tray icon go.
        actions[0]->trigger();
        QVERIFY(window.isVisible());
        QVERIFY(!window.trayIconVisible());
    }

    // The icon is decoded off the GUI thread and reaches the window, and a
    // tray icon shown before it arrived.
    void iconArrivesAfterConstruction() {
        HostWindow window(nullptr, {[] { return true; }});
        window.show();
        QVERIFY(!window.close()); // to the tray at once, maybe before the icon
        auto *tray = window.findChild<QSystemTrayIcon *>();
        QVERIFY(tray);
        // QTRY_VERIFY runs the event loop while it waits, which lets the icon decoded on the other
        // thread be delivered.
        QTRY_VERIFY(!window.windowIcon().isNull());
        // value(0) gives an invalid size when the icon has none, so the comparison fails instead
        // of reading past the list.
        QCOMPARE(window.windowIcon().availableSizes().value(0), QSize(256, 256));
        QTRY_VERIFY(!tray->icon().isNull());
    }

    void quitFromTheTrayEndsWithZero() {
        HostWindow window(nullptr, {[] { return true; }});
        window.show();
        window.close();
        QVERIFY(window.trayIconVisible());
        // exec() blocks, so the quit is queued beforehand and runs once the loop has started; a
        // quit before that would have no loop to end.
        QTimer::singleShot(0, &window, [&window] { window.trayMenu()->actions().at(1)->trigger(); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!window.trayIconVisible());
    }

    // With no tray to hide in, closing must end the event loop with 0 and show no icon.
    void withoutATrayCloseQuits() {
        HostWindow window(nullptr, {[] { return false; }});
        window.show();
        QTimer::singleShot(0, &window, [&window] { window.close(); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!window.trayIconVisible());
    }

    // The callback reports a tray, so without beginSessionEnd() the close would only hide the
    // window and exec() would not return.
    void sessionEndThenCloseEnds() {
        HostWindow window(nullptr, {[] { return true; }});
        window.show();
        window.beginSessionEnd();
        QTimer::singleShot(0, &window, [&window] { window.close(); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(!window.trayIconVisible());
    }

    // Runs the real program twice with the same private directories, so that the two find each
    // other but no instance already running on the machine.
    void secondStartHandsItsLinkToTheFirst() {
        QTemporaryDir runtime;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("HOME"), runtime.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), runtime.filePath(QStringLiteral("data")));
        // The XDG standard asks that a runtime directory be open to its owner only; this is set
        // before either process starts.
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcess first;
        first.setProcessEnvironment(environment);
        first.start(QStringLiteral(OSTREL_HOST_BINARY));
        QVERIFY(first.waitForStarted(10000));
        // This file in the runtime directory shows that the first program is ready. Without the
        // wait, the second could start too early to find it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime.filePath(QStringLiteral("ostrel-deep-link"))), 15000);

        const QString link = QStringLiteral("corvella://telegram-login?code=c0de&state=s1");
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(OSTREL_HOST_BINARY), {link});
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardError().contains("handed to the running program"));

        QByteArray log;
        // Reading empties the buffer and the message may come in pieces, so each try adds to the
        // log and searches all of it.
        QTRY_VERIFY_WITH_TIMEOUT((log += first.readAllStandardError()).contains("deep link received"), 10000);
        QVERIFY(!log.contains("c0de")); // the code never reaches the log
        // The first program would run on by itself; it is ended and waited for before its
        // temporary directory is removed.
        first.terminate();
        QVERIFY(first.waitForFinished(10000));
    }

    // Runs a copy of the program in a fresh directory that holds only it and the engine library,
    // so that the missing piece is the app library. The host must then exit with 1 and name the
    // path it wanted.
    void exitsWithOneWithoutTheAppLibrary() {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(QStringLiteral(OSTREL_HOST_BINARY), dir.filePath(QStringLiteral("ostrel"))));
        QVERIFY(QFile::copy(QStringLiteral(OSTREL_ENGINE_LIBRARY),
                            dir.filePath(QStringLiteral("libostrel_engine.so"))));
        QFile::setPermissions(dir.filePath(QStringLiteral("ostrel")), QFile::ReadOwner | QFile::ExeOwner);
        QProcess host;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        host.setProcessEnvironment(environment);
        // The argument has letters outside ASCII, so the start is also tried with such a command
        // line.
        host.start(dir.filePath(QStringLiteral("ostrel")), {QStringLiteral("ünïcode-arg")});
        QVERIFY(host.waitForFinished(20000));
        // Tested first because the exit code means something only after a normal exit, not after a
        // crash.
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), 1);
        QVERIFY(host.readAllStandardError().contains("data/app.so"));
    }
};

QTEST_MAIN(LinuxHostTest)
#include "tst_linux_host.moc"
