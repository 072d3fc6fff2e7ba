/*
 * Builds the parts that the e-mail pages share, from single fields and buttons to the frame round
 * the whole page. A page takes an empty column from makeEmailPageContent(), fills it with the help
 * of the other makers, and passes the widget to buildEmailPageFrame(), which sets it in a panel
 * inside a scroll area under the top bar. The functions keep no state and set no texts; they
 * return raw pointers through which the page fills in its wording later.
 */
#include "screens/email_page_frame.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "widgets/auth/auth_button.h"
#include "widgets/common/glass_panel.h"
#include "widgets/common/page_scroll.h"
#include "widgets/common/page_top_bar.h"
#include "widgets/layout/app_background.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// The widget is created without a parent, so the caller has to pass it on to
// buildEmailPageFrame().
EmailPageContent makeEmailPageContent() {
    EmailPageContent content;
    content.widget = new QWidget;
    content.column = new QVBoxLayout(content.widget);
    content.column->setContentsMargins(0, 0, 0, 0);
    // With no spacing from the layout, the gaps are exactly those a page adds with addSpacing().
    content.column->setSpacing(0);
    return content;
}

EmailPageHeading addEmailPageHeading(const EmailPageContent &content, const QString &headingName,
                                     const AppTextStyle &headingStyle, const QString &noteName,
                                     Qt::Alignment align) {
    const auto add = [&content, align](const QString &name, const AppTextStyle &style) {
        auto *label = new QLabel(content.widget);
        label->setObjectName(name);
        // With the default empty `align` the label keeps QLabel's own alignment.
        if (align)
            label->setAlignment(align);
        label->setWordWrap(true);
        style.applyTo(label);
        content.column->addWidget(label);
        return label;
    };
    EmailPageHeading out;
    out.heading = add(headingName, headingStyle);
    content.column->addSpacing(8);
    out.note = add(noteName, buildAppTheme().text.bodyMedium);
    content.column->addSpacing(20);
    return out;
}

// `page` must not have a layout yet: the outer layout installs itself on it, and Qt does not
// replace an existing one.
EmailPageFrame buildEmailPageFrame(QWidget *page, const QString &namePrefix, QWidget *content,
                                   QMargins around, QMargins inside) {
    EmailPageFrame frame;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *backdrop = new AppBackground(nullptr, page);
    outer->addWidget(backdrop);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const AppPageTopBar bar = makeAppPageTopBar(page, namePrefix, body);
    frame.title = bar.title;
    frame.back = bar.back;
    column->addWidget(bar.bar);

    QScrollArea *scroll = makePageScrollArea(namePrefix + QStringLiteral("Scroll"), body);
    auto *holder = new QWidget;
    auto *holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(around);
    auto *panel = new GlassPanel(content, inside);
    panel->setObjectName(namePrefix + QStringLiteral("Panel"));
    panel->setMaximumWidth(430);
    // A row with stretches hands the panel its real width, so wrapped lines
    // get the height they need.
    auto *centre = new QHBoxLayout;
    centre->setContentsMargins(0, 0, 0, 0);
    // With 1000 of room the panel stops at its maximum of 430 and the stretches share the other
    // 570, 285 on each side. In a narrow window the weights of 100 to 1 give the panel nearly all
    // the width.
    centre->addStretch(1);
    centre->addWidget(panel, 100);
    centre->addStretch(1);
    holderColumn->addLayout(centre);
    // Takes up spare height, so a short panel stays at the top instead of being pulled tall.
    holderColumn->addStretch(1);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);
    backdrop->setChild(body);
    return frame;
}

// The object name follows from the field's: "emailBindCodeField" gives
// "emailBindCodeFieldCaption". Renaming a field therefore renames its caption.
QLabel *makeEmailFieldCaption(const QString &fieldName, QWidget *parent) {
    auto *caption = new QLabel(parent);
    caption->setObjectName(fieldName + QStringLiteral("Caption"));
    buildAppTheme()
        .text.labelMedium.withColor(QColor::fromRgba(AppColors::onSurfaceVariant))
        .applyTo(caption);
    caption->setContentsMargins(2, 0, 2, 4);
    return caption;
}

QLineEdit *makeEmailField(const QString &objectName, AppIconGlyph glyph, QWidget *parent) {
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->addAction(appIcon(glyph, QColor::fromRgba(AppColors::onSurfaceVariant)),
                     QLineEdit::LeadingPosition);
    field->setMinimumHeight(52);
    return field;
}

AuthButton *makeEmailSendCodeButton(const QString &objectName, int height, QWidget *parent) {
    auto *button = new AuthButton(parent);
    button->setRingColor(QColor::fromRgba(AppColors::primary));
    button->setObjectName(objectName);
    button->setProperty("variant", QStringLiteral("outlined"));
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(height);
    // The label switches between words and a countdown as short as "9s"; the minimum keeps the
    // button from shrinking with it.
    button->setMinimumWidth(104);
    button->setIconSize(QSize(18, 18));
    return button;
}

AuthButton *makeEmailSubmitButton(const QString &objectName, QWidget *parent) {
    auto *button = new AuthButton(parent);
    button->setObjectName(objectName);
    button->setMinimumHeight(50);
    button->setRingColor(AppColors::withOpacity(AppColors::onSurface, 0.5));
    return button;
}
