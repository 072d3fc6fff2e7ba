#pragma once

class QLabel;
class QString;
class QWidget;
struct AppTextStyle;

// An empty label in one of the theme's text styles; the caller sets its text.
QLabel *makeStyledLabel(const QString &objectName, const AppTextStyle &style, QWidget *parent);
// The same, wrapping its text.
QLabel *makeWrappedLabel(const QString &objectName, const AppTextStyle &style, QWidget *parent);
