#pragma once

#include "ostrel_engine.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QSystemTrayIcon;
class QMenu;

// The main window of the Linux host: sized and centred like the Windows
// host, shown at the engine's first frame, closed to the tray.
class HostWindow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Where the tray icon would show; tests pretend there is one.
        std::function<bool()> trayAvailable;
    };

    HostWindow(OstrelViewController controller, Options options, QWidget *parent = nullptr);
    ~HostWindow() override;

    bool trayIconVisible() const;
    QMenu *trayMenu() const { return m_trayMenu; }
    // "打开": back from the tray. "退出": quit with exit code 0.
    void restoreFromTray();
    void quitFromTray();
    // The desktop session is ending: the next close really closes.
    void beginSessionEnd() { m_sessionEnding = true; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void loadWindowIcon();
    void applyWindowIcon(const QIcon &icon);
    void showTrayIcon();
    void removeTrayIcon();

    OstrelViewController m_controller;
    Options m_options;
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_trayMenu = nullptr;
    bool m_quitting = false;
    bool m_sessionEnding = false;
};

// Registers the host's plugins with the engine, in their fixed order.
void RegisterHostPlugins(OstrelEngine engine);
// The order, for tests.
const char *const *HostPluginNames();

// Logical size and position of the main window in a work area.
QRect InitialWindowGeometry(const QRect &workArea);
