/*
 * Builds a captioned password input with an eye button laid over its end. The widget does not
 * switch visibility by itself: a click on the eye, or Return in the field, just emits a signal,
 * and the owner answers by calling setVisibleText or reading text(). A page with several fields
 * can therefore toggle them together.
 */
#include "screens/email_password_field.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "screens/email_page_frame.h"
#include "widgets/i18n/widget_l10n.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

QLineEdit *makePasswordLineEdit(const QString &objectName, QWidget *parent) {
    QLineEdit *field = makeEmailField(objectName, AppIconGlyph::lock, parent);
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    // Room for the eye at the end.
    field->setTextMargins(0, 0, 40, 0);
    return field;
}

QToolButton *makePasswordEye(const QString &objectName, QWidget *parent) {
    auto *eye = new QToolButton(parent);
    eye->setObjectName(objectName);
    // Round and flat; the application style sheet draws it.
    eye->setProperty("variant", QStringLiteral("eye"));
    eye->setCursor(Qt::PointingHandCursor);
    eye->setIconSize(QSize(20, 20));
    // As wide as the 40 px right text margin set in makePasswordLineEdit, so typed text stops
    // where the button begins; change both together.
    eye->setFixedSize(40, 40);
    return eye;
}

PasswordField::PasswordField(const QString &objectName, QWidget *parent) : QWidget(parent) {
    setObjectName(objectName + QStringLiteral("Box"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_caption = makeEmailFieldCaption(objectName, this);
    column->addWidget(m_caption);
    // The eye sits over the field but outside it, so it keeps its own state.
    auto *stack = new QGridLayout;
    stack->setContentsMargins(0, 0, 0, 0);
    column->addLayout(stack);
    m_field = makePasswordLineEdit(objectName, this);
    stack->addWidget(m_field, 0, 0);
    m_eye = makePasswordEye(objectName + QStringLiteral("Toggle"), this);
    stack->addWidget(m_eye, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    // Both widgets share grid cell (0, 0), so the eye must be stacked above the line edit to be
    // seen and clicked.
    m_eye->raise();
    connect(m_eye, &QToolButton::clicked, this, [this] {
        if (m_enabled)
            Q_EMIT toggleRequested();
    });
    connect(m_field, &QLineEdit::returnPressed, this, &PasswordField::submitted);
    // Comes last because it uses both m_field and m_eye; it gives the eye its first icon and tip.
    setVisibleText(false);
}

QString PasswordField::text() const {
    return m_field->text();
}

void PasswordField::setLabel(const QString &label) {
    m_caption->setText(label);
    m_field->setAccessibleName(label);
}

void PasswordField::setVisibleText(bool visible) {
    m_visible = visible;
    m_field->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    // Names what the next click does, not the present state: while the text is visible, the tip
    // offers to hide it. It is translated at this moment, so a language change needs another call
    // with the same value.
    const QString tip = l10n(this, visible ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码"));
    m_eye->setToolTip(tip);
    m_eye->setAccessibleName(tip);
    m_eye->setIcon(appIcon(visible ? AppIconGlyph::visibilityOff : AppIconGlyph::visibility,
                           QColor::fromRgba(AppColors::onSurfaceVariant)));
}

void PasswordField::setFieldEnabled(bool enabled) {
    m_enabled = enabled;
    m_field->setEnabled(enabled);
    m_eye->setEnabled(enabled);
}
