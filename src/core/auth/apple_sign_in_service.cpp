/*
 * Completes at once without a result, so an awaiting caller simply continues.
 */
#include "core/auth/apple_sign_in_service.h"

QCoro::Task<> AppleSignInService::signIn() {
    co_return;
}
