/*
 * Puts a label, a line edit and a visibility button together for entering a token. The button's
 * toggled signal runs setShown, which switches echo mode, icon and tooltip together, and Enter in
 * the field comes out as the submitted signal. The widget does not follow locale changes itself:
 * its owner passes new wording in through setLabel and setShown.
 */
#include "widgets/bots/relay_bot_token_field.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/icon_button.h"
#include "widgets/i18n/widget_l10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The form of a token, cut short.
const QString kTokenHint = QStringLiteral("123456789:AAH-abcdEFGH_ijkl...");

} // namespace

RelayBotTokenField::RelayBotTokenField(QWidget *parent) : QWidget(parent) {
    using namespace AppColors;
    setObjectName(QStringLiteral("relayBotTokenBox"));
    auto *tokenColumn = new QVBoxLayout(this);
    tokenColumn->setContentsMargins(0, 0, 0, 0);
    tokenColumn->setSpacing(6);
    // Has no words until setLabel is called, which also names the field for screen readers.
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("relayBotTokenLabel"));
    m_label->setTextFormat(Qt::PlainText);
    buildAppTheme().text.labelLarge.withColor(QColor::fromRgba(onSurfaceVariant)).applyTo(m_label);
    tokenColumn->addWidget(m_label);
    auto *tokenRow = new QHBoxLayout;
    tokenRow->setSpacing(4);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("relayBotTokenField"));
    m_field->setPlaceholderText(kTokenHint);
    // At least 44, and never lower than the style sheet's padding and one
    // line need: squeezed to 44, the hint's "_" and "j" lost their bottoms.
    m_field->ensurePolished();
    m_field->setMinimumHeight(qMax(44, m_field->sizeHint().height()));
    // Asks on-screen keyboards not to capitalise or predict, either of which could alter a token,
    // and marks the input as sensitive so that it is not kept in a dictionary.
    m_field->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    connect(m_field, &QLineEdit::returnPressed, this, &RelayBotTokenField::submitted);
    tokenRow->addWidget(m_field, 1);
    m_toggle = makeAppIconButton(QStringLiteral("relayBotTokenVisibilityToggle"), AppIconGlyph::visibility,
                                 onSurfaceVariant, 20, 40, this);
    m_toggle->setCheckable(true);
    // A click has no outside context to offer, so the widget itself gives the tooltip's language.
    connect(m_toggle, &QToolButton::toggled, this, [this](bool on) { setShown(on, this); });
    tokenRow->addWidget(m_toggle);
    tokenColumn->addLayout(tokenRow);
}

QString RelayBotTokenField::text() const {
    // Returns the real characters even while the field shows dots, because the echo mode affects
    // only the display.
    return m_field->text();
}

void RelayBotTokenField::clear() {
    m_field->clear();
}

void RelayBotTokenField::setLabel(const QString &label) {
    m_label->setText(label);
    m_field->setAccessibleName(label);
}

// Can be called with the current state, as setShown(shown(), context), to renew the tooltip after
// a language change.
void RelayBotTokenField::setShown(bool shown, const QWidget *context) {
    m_shown = shown;
    m_field->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    // Icon and tooltip name what the next click does, not the present state: a token in the clear
    // gets the "off" glyph and the hide text.
    m_toggle->setIcon(appIcon(shown ? AppIconGlyph::visibilityOff : AppIconGlyph::visibility,
                              QColor::fromRgba(AppColors::onSurfaceVariant)));
    setAppToolTip(m_toggle,
                  shown ? appText(context, QStringLiteral("隐藏 Token"), QStringLiteral("Hide token"))
                        : appText(context, QStringLiteral("显示 Token"), QStringLiteral("Show token")));
}
