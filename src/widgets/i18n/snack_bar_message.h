#pragma once

#include <QString>

#include <exception>

class QWidget;

// A text that reads like a technical diagnostic (addresses, exception names,
// "status=" dumps), which a toast never shows as is.
bool looksLikeDeveloperMessage(const QString &text);

// The toast text for a message: the service's message key (or message) of an
// OstrelApiException, else the value's text; localised; the generic failure
// text when either side looks like a diagnostic.
QString localizeSnackBarMessage(const QWidget *context, const QString &message);
QString localizeSnackBarMessage(const QWidget *context, const std::exception &error);
QString localizeSnackBarMessage(const QWidget *context, const std::exception_ptr &error);
// The toast text for a failure passed on as its plain text: a failure of the
// service or of a sign-in service reads as a diagnostic and gives the
// generic failure text; any other error its text, localised.
QString localizeFailureAsText(const QWidget *context, const std::exception_ptr &error);
