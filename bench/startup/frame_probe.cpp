// Loaded into the real program (LD_PRELOAD) by bench_startup for its start-up
// runs: once the program logs its first painted feed page, and that paint
// has been handled and flushed, it prints the program's memory and ends it
// there, skipping the teardown, as the start-up floor ends itself after its
// first frame. So the instructions and the memory counted stop at the frame
// in both programs, and no work the program does after it is counted. With
// OSTREL_BENCH_UNTIL_IDLE=1 it ends the program at its first idle moment
// after that frame instead (common/idle_watch.h), as the network floor's
// --until-idle does, so that the work deferred past the frame is counted.
#include "common/idle_watch.h"
#include "common/memory_line.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler g_previous = nullptr;
bool g_seen = false;

void watch(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (g_previous)
        g_previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    if (g_seen || !message.contains(QLatin1String("[Feed] first feed page painted")))
        return;
    g_seen = true;
    // Logged inside the paint: end after it has been handled and flushed.
    QTimer::singleShot(0, qApp, [] {
        if (!qEnvironmentVariableIntValue("OSTREL_BENCH_UNTIL_IDLE")) {
            std::printf("first feed frame cpu_ms=%.1f %s\n", bench::processCpuMs(), memoryLine().constData());
            std::fflush(stdout);
            std::_Exit(0);
        }
        bench::watchForIdle(qApp, [](double cpuMs) {
            std::printf("first idle cpu_ms=%.1f %s\n", cpuMs, memoryLine().constData());
            std::fflush(stdout);
            std::_Exit(0);
        });
    });
}

void install() {
    g_previous = qInstallMessageHandler(watch);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
