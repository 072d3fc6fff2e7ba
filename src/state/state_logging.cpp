/*
 * Defines the three logging categories that the header declares for the state code.
 */
#include "state/state_logging.h"

Q_LOGGING_CATEGORY(lcController, "ostrel.state.controller")
Q_LOGGING_CATEGORY(lcControllerRealtime, "ostrel.state.realtime")
Q_LOGGING_CATEGORY(lcControllerPush, "ostrel.state.push")
