#include "screens/auth_screen.h"

#include "state/ostrel_controller.h"
#include "widgets/common/app_navigator.h"

#include <QPointer>

// Interim screen: closes once a user is signed in.
AuthScreen::AuthScreen(OstrelController &controller, QWidget *parent) : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("authScreen"));
    QPointer<AuthScreen> self(this);
    connect(&m_controller, &OstrelController::changed, this, [self] {
        if (self && self->m_controller.isAuthenticated())
            popAppRoute(self);
    });
}
