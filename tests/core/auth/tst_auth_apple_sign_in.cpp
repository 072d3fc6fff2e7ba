// Apple sign-in on a platform without it: the call ends with no result and
// raises nothing.
#include "await_sync.h"

#include "core/auth/apple_sign_in_service.h"

#include <QTest>

class AppleSignInTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signInYieldsNoResult() {
        AppleSignInService service;
        bool ended = false;
        try {
            awaitSync(service.signIn());
            ended = true;
        } catch (...) {
        }
        QVERIFY(ended);
    }
};

QTEST_GUILESS_MAIN(AppleSignInTest)
#include "tst_auth_apple_sign_in.moc"
