#pragma once

#include <QCoro/QCoroTask>

// Apple sign-in. This platform has no Apple sign-in: `signIn` yields no result.
class AppleSignInService {
public:
    QCoro::Task<> signIn();
};
