/*
 * Makes the labels, buttons, fields and dialog frames that the Telegram panel and its dialogs
 * share. A dialog is put together in steps: makeTelegramDialogShell creates the body with its
 * title and column, then the caller appends fields with addTelegramDialogField and its buttons to
 * that column. Colours and fonts are taken from the theme when a widget is built.
 */
#include "widgets/telegram/telegram_panel_parts.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "widgets/common/elided_button.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/glass_panel.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Asks for the dialog's full width; a narrow window still makes it smaller
// (a size hint, not a minimum).
class DialogBody : public QWidget {
public:
    // With a dialog width of 480 the floor is 440: content 300 wide asks for 440, content 500 wide
    // still asks for 500. The height is left to the layout.
    QSize sizeHint() const override {
        const QSize hint = QWidget::sizeHint();
        return {qMax(hint.width(), kTelegramDialogWidth - 40), hint.height()};
    }
};

} // namespace

QLabel *makeTelegramMutedLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Characters that look like markup are shown as they are instead of being read as rich text.
    label->setTextFormat(Qt::PlainText);
    buildAppTheme().text.bodySmall.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)).applyTo(label);
    return label;
}

AppElidedButton *makeTelegramActionButton(const QString &objectName, const QString &text, AppIconGlyph glyph,
                                          bool filled, QWidget *parent) {
    auto *button = new AppElidedButton(parent);
    button->setObjectName(objectName);
    button->setText(text);
    // The accessible name keeps the whole text even when the button shows it cut.
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    if (!filled)
        button->setProperty("variant", QStringLiteral("outlined"));
    // The icon's colour has to follow the fill: onPrimary stands out on a filled button, primary
    // on an outlined one.
    button->setIcon(appIcon(glyph, QColor::fromRgba(filled ? AppColors::onPrimary : AppColors::primary)));
    button->setIconSize(QSize(18, 18));
    return button;
}

ActionChipButton::ActionChipButton(const QString &objectName, const QString &label, AppIconGlyph icon,
                                   std::function<void()> onPressed, bool filled, QWidget *parent)
    : AppElidedButton(parent), m_onPressed(std::move(onPressed)) {
    setObjectName(objectName);
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    if (!filled)
        setProperty("variant", QStringLiteral("outlined"));
    setIcon(appIcon(icon, QColor::fromRgba(filled ? AppColors::onPrimary : AppColors::primary)));
    setIconSize(QSize(18, 18));
    // An empty std::function converts to false, so a chip without an action is greyed out from the
    // start.
    setEnabled(bool(m_onPressed));
    // The check inside matters if the button is enabled later without an action: calling an empty
    // std::function throws.
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
}

AppElidedButton *makeTelegramDialogButton(const QString &objectName, const QString &text, QWidget *parent) {
    auto *button = new AppElidedButton(parent);
    button->setObjectName(objectName);
    button->setText(text);
    button->setAccessibleName(text);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The caption and then the field go to the end of `column`, so the order of calls is the order on
// screen. The field is named `objectName`, its caption the same with "Label" added.
QLineEdit *addTelegramDialogField(const QString &objectName, const QString &label, QVBoxLayout *column,
                                  QWidget *parent) {
    auto *caption = new QLabel(label, parent);
    caption->setObjectName(objectName + QStringLiteral("Label"));
    // A long caption (the optional phone number's, in Russian) takes lines.
    caption->setWordWrap(true);
    buildAppTheme().text.labelLarge.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)).applyTo(caption);
    column->addWidget(caption);
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setAccessibleName(label);
    caption->setBuddy(edit);
    column->addWidget(edit);
    // Comes on top of the column's own spacing, so that a field stands closer to its caption than
    // to the next row.
    column->addSpacing(6);
    return edit;
}

// `objectName` goes to the panel, and the heading gets it with "Title" added. The column already
// holds the heading, so whatever the caller adds lands below it.
TelegramDialogShell makeTelegramDialogShell(const QString &objectName, const QString &title) {
    auto *body = new DialogBody;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *heading = new QLabel(title, body);
    heading->setObjectName(objectName + QStringLiteral("Title"));
    buildAppTheme().text.titleLarge.applyTo(heading);
    column->addWidget(heading);
    column->addSpacing(8);
    auto *panel = new GlassPanel(body);
    panel->setObjectName(objectName);
    return {panel, body, column};
}

QWidget *makeTelegramButtonPair(const QString &objectName, QWidget *first, QWidget *second, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(objectName);
    auto *flow = new AppFlowLayout(row, 12, 10);
    flow->addWidget(first);
    flow->addWidget(second);
    return row;
}
