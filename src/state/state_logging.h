/*
 * Declares the logging categories, so that several sources can log under them.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcController)
Q_DECLARE_LOGGING_CATEGORY(lcControllerRealtime)
Q_DECLARE_LOGGING_CATEGORY(lcControllerPush)
