#pragma once

#include "core/theme/app_icons.h"

#include <QMargins>
#include <QString>

struct AppTextStyle;
class AuthButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

// What the panel of an e-mail page holds: a widget with a column of no
// margins or spacing, which the page fills before the frame is built round
// it (the scroll area then sizes it at once).
struct EmailPageContent {
    QWidget *widget = nullptr;
    QVBoxLayout *column = nullptr;
};
EmailPageContent makeEmailPageContent();

// The heading and the note under it that open the panel, both wrapped.
struct EmailPageHeading {
    QLabel *heading = nullptr;
    QLabel *note = nullptr;
};
EmailPageHeading addEmailPageHeading(const EmailPageContent &content, const QString &headingName,
                                     const AppTextStyle &headingStyle, const QString &noteName,
                                     Qt::Alignment align = {});

// The frame of the e-mail pages round `content`: the backdrop, a top bar with
// the back arrow and the title, and a centred panel at most 430 wide that
// scrolls. Object names start with `namePrefix` ("…Scroll", "…Panel", the top
// bar's). `around` is the room around the panel inside the scroll area,
// `inside` the panel's own padding.
struct EmailPageFrame {
    QLabel *title = nullptr;
    QToolButton *back = nullptr;
};
EmailPageFrame buildEmailPageFrame(QWidget *page, const QString &namePrefix, QWidget *content,
                                   QMargins around, QMargins inside);

// The label above a field of the e-mail pages, named `fieldName` + "Caption":
// unlike a placeholder it stays while text is in the field.
QLabel *makeEmailFieldCaption(const QString &fieldName, QWidget *parent);
// A tall line edit of the e-mail pages with its leading icon.
QLineEdit *makeEmailField(const QString &objectName, AppIconGlyph glyph, QWidget *parent);
// The outlined button beside a code field that sends the code, `height` tall;
// busy, it turns a progress ring in its icon's place.
AuthButton *makeEmailSendCodeButton(const QString &objectName, int height, QWidget *parent);
// The wide button that submits an e-mail page.
AuthButton *makeEmailSubmitButton(const QString &objectName, QWidget *parent);

// The room around and inside the panel of the two account pages (binding,
// password).
inline constexpr QMargins kEmailAccountPageMargins{24, 24, 24, 32};
inline constexpr QMargins kEmailAccountPanelPadding{24, 24, 24, 24};
