/*
 * Builds a window with a background, a navigator and a blank home page, in which pages can be
 * found by object name. HandleDeadline replaces a timed login deadline: start() ignores the
 * duration and stores the callback in a DeadlineHandle, so a test makes the deadline expire by
 * calling it and no real time has to pass. The free functions read or drop the current toast and
 * fill in fields.
 */
#pragma once
// A window with the root navigator, the sign-in screen opened as the main
// screen opens it, and the controller wired to the dev service.
#include "code_cooldown_probe.h"
#include "network_idle.h"
#include "state_fixture.h"

#include "core/auth/deep_link_stream.h"
#include "core/auth/google_sign_in_service.h"
#include "core/auth/method_channel.h"
#include "core/auth/telegram_login_service.h"
#include "screens/auth_screen.h"
#include "screens/email_auth_screen.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/snack_bar.h"
#include "widgets/layout/app_background.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include <memory>

struct DeadlineHandle {
    std::function<void()> expire;
};

class HandleDeadline final : public LoginDeadline {
public:
    explicit HandleDeadline(DeadlineHandle *handle) : m_handle(handle) {}
    // Drops the callback so it can't be run through the handle once this deadline is gone. The
    // handle must outlive this object, and two live deadlines must not share one.
    ~HandleDeadline() override { m_handle->expire = {}; }
    void start(std::chrono::milliseconds, std::function<void()> expired) override {
        m_handle->expire = expired;
    }

private:
    DeadlineHandle *m_handle;
};

struct ScreenWindow {
    QWidget window;
    AppNavigator *navigator = nullptr;

    explicit ScreenWindow(const QString &locale = QStringLiteral("zh_CN"), QSize size = QSize(1200, 800)) {
        window.setLocale(QLocale(locale));
        window.resize(size);
        auto *background = new AppBackground(nullptr, &window);
        background->setGeometry(window.rect());
        navigator = new AppNavigator;
        background->setChild(navigator);
        appNavigatorKey().attach(navigator);
        navigator->setHome(new QWidget);
        window.show();
    }

    template <typename T> T *find(const QString &name) const {
        // The newest match: pages pushed later lie above.
        const auto all = window.findChildren<T *>(name);
        return all.isEmpty() ? nullptr : all.last();
    }
    int entryCount() const { return int(navigator->entries().size()); }
};

inline QString toastText() {
    AppToast *toast = currentAppToast();
    return toast ? toast->message() : QString();
}

inline void clearToast() {
    delete currentAppToast();
}

inline void typeInto(QLineEdit *field, const QString &text) {
    // insert() adds at the cursor, so without clearing first, "cd" typed after "ab" would give
    // "abcd". Unlike setText(), it has the field's validator check the result.
    field->clear();
    field->insert(text);
}
