/*
 * Builds the profile sheet: name fields, linked sign-in methods, password, legal texts and account
 * deletion, for the controller's current user. The widgets are made once with no text; one refresh
 * then writes their labels, visibility and enabled state from the user and three flags for a
 * running save, binding or deletion. Session changes, locale changes and the tasks themselves lead
 * back to that refresh. Saving, linking and deleting are callbacks from the caller, run as
 * coroutines that raise their flag, wait, lower it and report a failure. The e-mail and password
 * pages replace the sheet rather than open over it.
 */
#include "screens/profile_settings_sheet.h"

#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "screens/email_bind_page.h"
#include "screens/email_password_change_page.h"
#include "screens/legal_document_screen.h"
#include "state/ostrel_controller.h"
#include "widgets/auth/auth_button.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/elided_button.h"
#include "widgets/common/glass_panel.h"
#include "widgets/common/mobile_page_route.h"
#include "widgets/common/page_scroll.h"
#include "widgets/common/snack_bar.h"
#include "widgets/i18n/widget_l10n.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Used for the panel's margins and again in heightForWidth and resizeEvent, so the measured size
// matches the laid-out one. Padding set elsewhere by hand would break that sum.
constexpr int kPanelPadding = 20;
// Width kept free at the content's end for the scroll bar. It is a margin of the content layout,
// so code that works from the sheet's outer width has to subtract it itself.
constexpr int kScrollBarRoom = 16;

QFrame *_divider(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setProperty("variant", QStringLiteral("profileDivider"));
    return line;
}

// The label starts without text. Callers in the sheet fill it in refresh or setContent, which is
// what lets a language change take effect without rebuilding anything.
QLabel *_label(const QString &objectName, const AppTextStyle &style, QWidget *parent, bool wrap = false) {
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(wrap);
    style.applyTo(label);
    return label;
}

QLineEdit *_nameField(const QString &objectName, QWidget *parent) {
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setMinimumHeight(48);
    return field;
}

// A field with its caption above it, so the label stays once text is in.
QWidget *_captioned(QLineEdit *field, QLabel **caption, QWidget *parent) {
    // The box and caption take their names from the field: profileLastNameField gives
    // profileLastNameFieldBox and profileLastNameFieldCaption. The caption goes back through the
    // out pointer because refresh has to set its text later.
    auto *box = new QWidget(parent);
    box->setObjectName(field->objectName() + QStringLiteral("Box"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    *caption = _label(
        field->objectName() + QStringLiteral("Caption"),
        buildAppTheme().text.labelMedium.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)), box);
    column->addWidget(*caption);
    // The field arrives as a child of the sheet's content and becomes a child of the box, so it
    // moves and is destroyed with its caption.
    field->setParent(box);
    column->addWidget(field);
    return box;
}

QPushButton *_button(const QString &objectName, const QString &variant, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setProperty("variant", variant);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(44);
    button->setIconSize(QSize(18, 18));
    return button;
}

// A label column 76 wide, the value taking the rest.
QWidget *_infoLine(const QString &objectName, QLabel **label, QLabel **value, QWidget *parent) {
    // Both labels go back through out pointers and are named after the line: profileLoginEmail
    // gives profileLoginEmailLabel and profileLoginEmailValue. The returned widget lets the caller
    // hide label and value together.
    const AppTheme &theme = buildAppTheme();
    auto *line = new QWidget(parent);
    line->setObjectName(objectName);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 8);
    row->setSpacing(0);
    *label = _label(objectName + QStringLiteral("Label"),
                    theme.text.bodyMedium.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)), line);
    (*label)->setFixedWidth(76);
    // Longer labels of other languages wrap inside the column.
    (*label)->setWordWrap(true);
    row->addWidget(*label);
    *value = _label(objectName + QStringLiteral("Value"), theme.text.bodyMedium, line);
    (*value)->setTextInteractionFlags(Qt::TextSelectableByMouse);
    (*value)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // An address or "Google" beside its label, also right to left.
    alignToInterfaceStart(*value);
    // With the Ignored width policy, a long address does not raise the line's minimum width; the
    // value just takes what the 76 pixels of the label leave over.
    row->addWidget(*value, 1);
    return line;
}

} // namespace

// ---- sign-in method row ----

ProfileLoginMethodRow::ProfileLoginMethodRow(const QString &objectName, QWidget *parent) : QWidget(parent) {
    // Sets up the fixed frame of the row; icon, texts and button state come later from setContent.
    // The children are named after the row, so profileGoogleRow has a profileGoogleRowButton.
    setObjectName(objectName);
    const AppTheme &theme = buildAppTheme();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(12);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(24, 24);
    row->addWidget(m_icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = _label(objectName + QStringLiteral("Title"), theme.text.titleSmall, this);
    m_status = _label(objectName + QStringLiteral("Status"),
                      theme.text.bodySmall.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)), this);
    // The status can be a whole e-mail address. Ignoring its width keeps it from pushing the
    // button out of the row.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_title);
    texts->addWidget(m_status);
    row->addLayout(texts, 1);
    m_button = _button(objectName + QStringLiteral("Button"), QStringLiteral("outlined"), this);
    // Lowers the 44 that _button has set, to keep the row compact.
    m_button->setMinimumHeight(36);
    // The row does not know which method it stands for. It passes the click on as its own signal,
    // and the sheet decides what to start.
    connect(m_button, &QPushButton::clicked, this, &ProfileLoginMethodRow::tapped);
    row->addWidget(m_button);
}

// Replaces all that the row shows in one call, so no part is left over from an earlier state. The
// row keeps no copy of the flags; a change in any of them needs another call.
void ProfileLoginMethodRow::setContent(const QIcon &icon, const QString &title, const QString &status,
                                       bool linked, bool busy, bool hasAction, const QString &linkedLabel,
                                       const QString &bindLabel) {
    m_icon->setPixmap(icon.pixmap(24, 24));
    m_title->setText(title);
    m_status->setText(status);
    m_button->setText(linked ? linkedLabel : bindLabel);
    // Unlinked rows carry the same button text, so the title goes in front to tell them apart for
    // a screen reader, as in "Google 登录 去绑定". The button's text has to be set before this line
    // reads it.
    m_button->setAccessibleName(title + QLatin1Char(' ') + m_button->text());
    m_button->setIcon(appIcon(linked ? AppIconGlyph::check : AppIconGlyph::arrowForward,
                              QColor::fromRgba(AppColors::primary)));
    // The button works for a method that is not linked, while no binding runs and there is
    // something to start. For example, linked false, busy false and hasAction true enables it;
    // turning any one of the three around disables it.
    m_button->setEnabled(!linked && !busy && hasAction);
}

// Reads the label back, so this is the translated text last given to setContent, or empty before
// the first call.
QString ProfileLoginMethodRow::statusText() const {
    return m_status->text();
}

// ---- the sheet ----

ProfileSettingsSheet::ProfileSettingsSheet(OstrelController &controller, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_callbacks(std::move(callbacks)) {
    // The order matters: refresh and prepareFields write to widgets that build creates. Filling
    // the fields is kept apart from refresh so that a session update arriving while the user types
    // does not overwrite the input.
    setObjectName(QStringLiteral("profileSettingsSheet"));
    build();
    prepareFields();
    m_controller.follow(this, {&m_controller.sessionState()}, [this] { refresh(); });
    // Gives the widgets their first texts and states without waiting for a session change.
    refresh();
}

// Prefers the raw name and falls back to displayName() when that is empty: raw "" with a display
// name "Ann" prefills "Ann", while raw "Bo" is used as it is.
QString ProfileSettingsSheet::prefilledDisplayName(const AppUser &user) {
    return user.rawDisplayName().isEmpty() ? user.displayName() : user.rawDisplayName();
}

// Creates the widgets and connections once, from top to bottom. Texts are left to refresh, so a
// new label needs its line there too.
void ProfileSettingsSheet::build() {
    using namespace AppColors;
    const AppTheme &theme = buildAppTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Takes the panel's place while there is no user; refresh shows one of the two and hides the
    // other.
    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("profileSheetEmpty"));
    outer->addWidget(m_empty);

    m_scroll = makePageScrollArea(QStringLiteral("profileSheetScroll"), nullptr);
    // Viewport and content are left unfilled so that the panel behind them stays visible.
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *panel =
        new GlassPanel(nullptr, QMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding), this);
    panel->setObjectName(QStringLiteral("profileSheetPanel"));
    m_panel = panel;
    outer->addWidget(panel);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("profileSheetContent"));
    m_content->setAttribute(Qt::WA_TranslucentBackground);
    // The layout has to exist before placeScrollBarRoom runs, as that method reaches it through
    // m_content->layout().
    auto *column = new QVBoxLayout(m_content);
    // Room for the scroll bar at the end.
    placeScrollBarRoom();
    column->setSpacing(0);

    m_title = _label(QStringLiteral("profileSheetTitle"), theme.text.titleLarge, m_content);
    column->addWidget(m_title);
    column->addSpacing(6);
    m_note = _label(QStringLiteral("profileSheetNote"),
                    theme.text.bodySmall.withColor(QColor::fromRgba(onSurfaceVariant)), m_content, true);
    column->addWidget(m_note);
    column->addSpacing(16);

    m_displayName = _nameField(QStringLiteral("profileDisplayNameField"), m_content);
    column->addWidget(_captioned(m_displayName, &m_displayNameCaption, m_content));
    column->addSpacing(12);
    // One layout serves both arrangements: updateNamesLayout turns its direction instead of moving
    // the fields. It acts only when m_sideBySide changes, so the direction set here has to agree
    // with that member's initial value.
    m_namesRow = new QBoxLayout(QBoxLayout::LeftToRight);
    m_namesRow->setSpacing(12);
    m_firstName = _nameField(QStringLiteral("profileFirstNameField"), m_content);
    m_lastName = _nameField(QStringLiteral("profileLastNameField"), m_content);
    m_namesRow->addWidget(_captioned(m_firstName, &m_firstNameCaption, m_content), 1);
    m_namesRow->addWidget(_captioned(m_lastName, &m_lastNameCaption, m_content), 1);
    column->addLayout(m_namesRow);
    column->addSpacing(16);

    column->addWidget(
        _infoLine(QStringLiteral("profileAuthSource"), &m_sourceLabel, &m_sourceValue, m_content));
    // Kept as a member because refresh hides the whole line when there is no login address.
    m_loginEmailLine =
        _infoLine(QStringLiteral("profileLoginEmail"), &m_loginEmailLabel, &m_loginEmailValue, m_content);
    column->addWidget(m_loginEmailLine);
    column->addSpacing(8);
    column->addWidget(_divider(m_content));
    column->addSpacing(12);

    m_bindingsHeading = _label(QStringLiteral("profileBindingsHeading"), theme.text.titleSmall, m_content);
    column->addWidget(m_bindingsHeading);
    column->addSpacing(4);
    m_googleRow = new ProfileLoginMethodRow(QStringLiteral("profileGoogleRow"), m_content);
    m_appleRow = new ProfileLoginMethodRow(QStringLiteral("profileAppleRow"), m_content);
    m_emailRow = new ProfileLoginMethodRow(QStringLiteral("profileEmailRow"), m_content);
    for (ProfileLoginMethodRow *row : {m_googleRow, m_appleRow, m_emailRow})
        column->addWidget(row);
    // _bind takes the callback by value, so the coroutine holds its own copy after this lambda has
    // returned.
    connect(m_googleRow, &ProfileLoginMethodRow::tapped, this, [this] {
        runTask(this, _bind(m_callbacks.onBindGoogle, QStringLiteral("Google 登录已绑定")), "Google binding");
    });
    // refresh also disables the button when appleAvailable is false; the check here covers a
    // tapped signal that arrives regardless.
    connect(m_appleRow, &ProfileLoginMethodRow::tapped, this, [this] {
        if (m_callbacks.appleAvailable)
            runTask(this, _bind(m_callbacks.onBindApple, QStringLiteral("Apple 登录已绑定")),
                    "Apple binding");
    });
    connect(m_emailRow, &ProfileLoginMethodRow::tapped, this,
            [this] { runTask(this, _openEmailBind(), "e-mail binding page", snackBarOnFailure(this)); });
    column->addSpacing(8);
    m_passwordButton =
        _button(QStringLiteral("profilePasswordButton"), QStringLiteral("outlined"), m_content);
    m_passwordButton->setIcon(appIcon(AppIconGlyph::lock, QColor::fromRgba(primary)));
    connect(m_passwordButton, &QPushButton::clicked, this,
            [this] { runTask(this, _openPasswordPage(), "password page", snackBarOnFailure(this)); });
    column->addWidget(m_passwordButton);
    column->addSpacing(16);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_cancel = _button(QStringLiteral("profileCancelButton"), QStringLiteral("outlined"), m_content);
    // Leaves without saving. The edited names live in the fields alone until _save reads them, so
    // closing drops them.
    connect(m_cancel, &QPushButton::clicked, this, [this] { closeSheet(); });
    m_save = new AuthButton(m_content);
    m_save->setObjectName(QStringLiteral("profileSaveButton"));
    m_save->setMinimumHeight(44);
    connect(m_save, &QPushButton::clicked, this, [this] { runTask(this, _save(), "profile save"); });
    actions->addWidget(m_cancel, 1);
    actions->addWidget(m_save, 1);
    column->addLayout(actions);
    column->addSpacing(16);
    column->addWidget(_divider(m_content));
    column->addSpacing(12);

    m_legalHeading = _label(QStringLiteral("profileLegalHeading"), theme.text.titleSmall, m_content);
    column->addWidget(m_legalHeading);
    column->addSpacing(8);
    // One row of two equal buttons at every width: a label wider than half
    // the row is cut with an ellipsis.
    auto *legal = new QHBoxLayout;
    legal->setSpacing(12);
    const auto legalButton = [this](const QString &objectName, AppIconGlyph glyph) {
        auto *button = new AppElidedButton(m_content);
        button->setObjectName(objectName);
        button->setProperty("variant", QStringLiteral("outlined"));
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(44);
        button->setIconSize(QSize(18, 18));
        button->setIcon(appIcon(glyph, QColor::fromRgba(primary)));
        // Takes the label's length out of the width calculation, so the equal stretch factors give
        // two real halves. With an ordinary policy the longer label would claim more than its
        // share.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        return button;
    };
    m_terms = legalButton(QStringLiteral("profileTermsButton"), AppIconGlyph::article);
    m_privacy = legalButton(QStringLiteral("profilePrivacyButton"), AppIconGlyph::lock);
    // The legal pages open from the sheet without closing it, so names typed so far are kept.
    connect(m_terms, &QPushButton::clicked, this,
            [this] { openLegalDocument(this, LegalDocumentKind::terms); });
    connect(m_privacy, &QPushButton::clicked, this,
            [this] { openLegalDocument(this, LegalDocumentKind::privacy); });
    legal->addWidget(m_terms, 1);
    legal->addWidget(m_privacy, 1);
    column->addLayout(legal);
    column->addSpacing(16);
    column->addWidget(_divider(m_content));
    column->addSpacing(12);

    m_deleteHeading = _label(QStringLiteral("profileDeleteHeading"), theme.text.titleSmall, m_content);
    column->addWidget(m_deleteHeading);
    column->addSpacing(6);
    m_deleteNote =
        _label(QStringLiteral("profileDeleteNote"),
               theme.text.bodySmall.withColor(QColor::fromRgba(onSurfaceVariant)), m_content, true);
    column->addWidget(m_deleteNote);
    column->addSpacing(10);
    m_delete = new AuthButton(m_content);
    m_delete->setObjectName(QStringLiteral("profileDeleteButton"));
    m_delete->setMinimumHeight(44);
    m_delete->setProperty("variant", QStringLiteral("tonal"));
    m_delete->setRingColor(QColor::fromRgba(error));
    m_delete->setIdleIcon(appIcon(AppIconGlyph::deleteOutline, QColor::fromRgba(error)));
    connect(m_delete, &QPushButton::clicked, this,
            [this] { runTask(this, _deleteAccount(), "account deletion"); });
    column->addWidget(m_delete);
    // Collects spare height below the last button instead of spreading it between the rows.
    column->addStretch(1);

    // The scroll area takes ownership of the content here. QScrollArea expects the widget's layout
    // to be in place by then, hence the position at the end.
    m_scroll->setWidget(m_content);
    panel->setChild(m_scroll);
}

void ProfileSettingsSheet::prepareFields() {
    // Filled once, from the user as it is now; later changes leave them.
    if (m_prepared)
        return;
    m_prepared = true;
    if (const std::optional<AppUser> &user = m_controller.user()) {
        m_displayName->setText(prefilledDisplayName(*user));
        m_firstName->setText(user->firstName());
        m_lastName->setText(user->lastName());
    }
}

// Asks for the full width and the height the content needs at that width, so both hints come from
// the same calculation.
QSize ProfileSettingsSheet::sizeHint() const {
    return {kMaxWidth, heightForWidth(kMaxWidth)};
}

// Without a user the panel is hidden and 1 is returned. Otherwise the padding comes off the width
// and goes back onto the height: at width 400 the content is measured at 360 and 40 is added to
// the result. The scroll bar's room is not subtracted, because it is a margin of the measured
// layout.
int ProfileSettingsSheet::heightForWidth(int width) const {
    if (!m_controller.user())
        return 1;
    QLayout *layout = m_content->layout();
    const int inner = width - 2 * kPanelPadding;
    // The wrapping notes make the height depend on the width, so the plain size hint is just the
    // fallback for a layout without that dependency.
    const int content =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(inner) : layout->totalSizeHint().height();
    return content + 2 * kPanelPadding;
}

void ProfileSettingsSheet::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // This is the width the names row really gets, so the scroll bar's room comes off as well: a
    // sheet 500 wide leaves 500 - 40 - 16 = 444.
    updateNamesLayout(width() - 2 * kPanelPadding - kScrollBarRoom);
}

// Puts first and last name side by side from kSideBySideWidth upwards and stacks them below it.
// Returning when nothing changed matters, since updateGeometry can lead to another resize and so
// back here.
void ProfileSettingsSheet::updateNamesLayout(int contentWidth) {
    const bool sideBySide = contentWidth >= kSideBySideWidth;
    if (sideBySide == m_sideBySide)
        return;
    m_sideBySide = sideBySide;
    m_namesRow->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Stacked fields are taller than a row of two, so the parent has to ask for the height again.
    updateGeometry();
}

// Brings labels and states in line with the user and the flags. It can be called any number of
// times, and must be called after a change to m_saving, m_deleting or m_binding, as nothing
// watches these. The text in the name fields is left alone.
void ProfileSettingsSheet::refresh() {
    const std::optional<AppUser> &user = m_controller.user();
    m_empty->setVisible(!user);
    m_panel->setVisible(user.has_value());
    const auto t = [this](const char *source) { return l10n(this, QString::fromUtf8(source)); };
    m_title->setText(t("个人资料"));
    m_note->setText(t("设置展示昵称与姓名；Apple 登录邮箱不会用于展示或邮箱登录。"));
    // The caption is a separate label with no link to the field, so the field gets the same text
    // as its accessible name.
    const auto placeField = [](QLineEdit *field, QLabel *caption, const QString &label) {
        caption->setText(label);
        field->setAccessibleName(label);
    };
    placeField(m_displayName, m_displayNameCaption, t("昵称"));
    placeField(m_firstName, m_firstNameCaption, t("名"));
    placeField(m_lastName, m_lastNameCaption, t("姓"));
    m_sourceLabel->setText(t("登录方式"));
    m_loginEmailLabel->setText(t("登录邮箱"));
    m_bindingsHeading->setText(t("登录方式绑定"));
    m_legalHeading->setText(t("协议与隐私"));
    m_deleteHeading->setText(t("账号删除"));
    m_deleteNote->setText(t("删除后会清除当前账号的订阅、会话和个人资料，且不可恢复。"));
    // Saving and deleting lock each other out, along with cancel and the legal buttons. A running
    // binding is not part of this; it disables the sign-in rows and the password button further
    // down.
    const bool blocked = m_saving || m_deleting;
    m_cancel->setText(t("取消"));
    m_cancel->setAccessibleName(m_cancel->text());
    m_cancel->setEnabled(!blocked);
    m_save->setLabel(m_saving ? t("保存中…") : t("保存"));
    m_save->setBusy(m_saving);
    m_save->setEnabled(!blocked);
    m_terms->setText(t("用户协议"));
    m_terms->setAccessibleName(m_terms->text());
    m_terms->setEnabled(!blocked);
    m_privacy->setText(t("隐私政策"));
    m_privacy->setAccessibleName(m_privacy->text());
    m_privacy->setEnabled(!blocked);
    m_delete->setLabel(m_deleting ? t("注销中…") : t("注销账号"));
    m_delete->setBusy(m_deleting);
    m_delete->setEnabled(!blocked);
    // The lines below read the user. The texts above need none and are already set when a user
    // appears.
    if (!user)
        return;

    m_sourceValue->setText(user->authSourceLabel());
    // Trimmed first, so an address made of blanks counts as none and hides the line.
    const QString loginEmail = user->loginEmail().trimmed();
    m_loginEmailLine->setVisible(!loginEmail.isEmpty());
    m_loginEmailValue->setText(loginEmail);

    const QString linked = t("已绑定");
    const QString unlinked = t("未绑定");
    const QString bind = t("去绑定");
    const QColor iconColor = QColor::fromRgba(AppColors::onSurface);
    const bool google = user->hasGoogleLogin();
    // Whether the row has an action depends on the caller having set the callback. The cast is
    // needed because std::function converts to bool only explicitly.
    m_googleRow->setContent(letterIcon(u'G', iconColor), t("Google 登录"), google ? linked : unlinked, google,
                            m_binding, static_cast<bool>(m_callbacks.onBindGoogle), linked, bind);
    const bool apple = user->hasAppleLogin();
    // A linked account comes first, then the platform: linked shows 已绑定 even where appleAvailable
    // is false; unlinked shows 未绑定 or, without Apple sign-in, 当前平台不可用.
    const QString appleStatus = apple ? linked : m_callbacks.appleAvailable ? unlinked : t("当前平台不可用");
    m_appleRow->setContent(letterIcon(u'A', iconColor), t("Apple 登录"), appleStatus, apple, m_binding,
                           m_callbacks.appleAvailable && m_callbacks.onBindApple, linked, bind);
    const bool email = user->hasLoginEmail();
    // Once linked, the address itself is the status. The action is passed as true because the
    // sheet opens the binding page itself and needs no callback.
    m_emailRow->setContent(appIcon(AppIconGlyph::mailOutline, iconColor), t("邮箱登录"),
                           email ? loginEmail : unlinked, email, m_binding, true, linked, bind);
    // Two separate questions: hasLoginEmail decides whether the button is there, hasEmailLogin
    // what it offers. A user with an address but no e-mail login sees 设置邮箱密码; with both it reads
    // 修改邮箱密码.
    m_passwordButton->setVisible(email);
    m_passwordButton->setText(user->hasEmailLogin() ? t("修改邮箱密码") : t("设置邮箱密码"));
    m_passwordButton->setAccessibleName(m_passwordButton->text());
    m_passwordButton->setEnabled(!m_binding);
}

// A new locale needs new texts, a new direction needs the margin moved. The two arrive as separate
// events, so each is handled by itself.
void ProfileSettingsSheet::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        refresh();
    if (event->type() == QEvent::LayoutDirectionChange)
        placeScrollBarRoom();
    QWidget::changeEvent(event);
}

void ProfileSettingsSheet::placeScrollBarRoom() {
    // Layout margins are not mirrored, the scroll bar is: right to left it
    // stands at the left.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    // All four margins are set together, which clears the side used before: left to right gives 0,
    // 0, 16, 0 and right to left 16, 0, 0, 0.
    m_content->layout()->setContentsMargins(rightToLeft ? kScrollBarRoom : 0, 0,
                                            rightToLeft ? 0 : kScrollBarRoom, 0);
}

void ProfileSettingsSheet::closeSheet() {
    popAppRoute(this);
}

void ProfileSettingsSheet::reportFailure(const std::exception_ptr &error) {
    showAppSnackBarAsText(this, error);
}

QCoro::Task<> ProfileSettingsSheet::_save() {
    // Checked here as well as through the disabled button, so a second call during a save or
    // deletion ends at once. Without an onSave callback saving does nothing.
    if (m_saving || m_deleting || !m_callbacks.onSave)
        co_return;
    m_saving = true;
    refresh();
    // The names are read before the first wait, so what is typed while the save runs is not part
    // of it. Outer blanks go: " Ann " is sent as "Ann".
    ProfileNames names{m_displayName->text().trimmed(), m_firstName->text().trimmed(),
                       m_lastName->text().trimmed()};
    // The failure comes back as a value instead of an exception. Thrown from the wait, it would
    // skip the lines that clear m_saving, and the sheet would stay locked.
    QCoro::Task<Outcome<void>> saving = captureFailure(m_callbacks.onSave(std::move(names)));
    const Outcome<void> outcome = co_await TaskContext(this).guard(std::move(saving));
    m_saving = false;
    refresh();
    // On failure the sheet stays open with the typed names, unlocked again for another try.
    if (outcome.failed()) {
        reportFailure(outcome.error());
        co_return;
    }
    closeSheet();
}

// Shared by Google and Apple, so one binding runs at a time. The callback's bool tells a finished
// link from a cancelled one, and a failure comes as an exception. The sheet stays open in each
// case.
QCoro::Task<> ProfileSettingsSheet::_bind(std::function<QCoro::Task<bool>()> callback, QString successText) {
    if (m_binding || !callback)
        co_return;
    m_binding = true;
    refresh();
    QCoro::Task<Outcome<bool>> binding = captureFailure(callback());
    Outcome<bool> outcome = co_await TaskContext(this).guard(std::move(binding));
    m_binding = false;
    refresh();
    // The failure is handled first, so take() is reached only when there is a result to take.
    if (outcome.failed()) {
        reportFailure(outcome.error());
        co_return;
    }
    // A cancelled sign-in bound nothing and says nothing.
    if (outcome.take())
        showAppSnackBar(this, successText);
}

QCoro::Task<> ProfileSettingsSheet::_openEmailBind() {
    // Copied out before the sheet closes, because m_controller is a member of the sheet. After
    // closeSheet this coroutine uses locals only.
    OstrelController *controller = &m_controller;
    closeSheet();
    // The new page is pushed from the app's navigator, since the sheet can no longer serve as its
    // context. Without a navigator the sheet closes and nothing opens.
    AppNavigator *navigator = appNavigatorKey().current();
    if (!navigator)
        co_return;
    // The sheet is gone by now; the page stands on its own.
    co_await pushMobilePageRouteValue(new EmailBindPage(*controller), navigator);
}

QCoro::Task<> ProfileSettingsSheet::_openPasswordPage() {
    // Read before closeSheet, while the member is still there. It uses the same test as the
    // button's text, so the page is told what the button offered; no user counts as no password.
    const bool hasPassword = m_controller.user() && m_controller.user()->hasEmailLogin();
    OstrelController *controller = &m_controller;
    closeSheet();
    AppNavigator *navigator = appNavigatorKey().current();
    if (!navigator)
        co_return;
    co_await pushMobilePageRouteValue(new EmailPasswordChangePage(*controller, hasPassword), navigator);
}

QCoro::Task<> ProfileSettingsSheet::_deleteAccount() {
    if (m_saving || m_deleting || !m_callbacks.onDeleteAccount)
        co_return;
    // One context serves both waits, the dialog and the deletion.
    const TaskContext context(this);
    const auto t = [this](const char *source) { return l10n(this, QString::fromUtf8(source)); };
    QCoro::Task<bool> asking = showAppConfirmDialog(
        this, t("确认注销账号"), t("这个操作不可恢复，当前账号的资料和订阅都会被删除。"), t("取消"),
        t("确认注销"), appIcon(AppIconGlyph::deleteOutline, QColor::fromRgba(AppColors::onPrimary)));
    const bool confirmed = co_await context.guard(std::move(asking));
    // m_deleting is raised only after the confirmation, so two dialogs could both get past the
    // check at the top. Testing it again lets just one of them start the deletion.
    if (!confirmed || m_deleting)
        co_return;
    m_deleting = true;
    refresh();
    // Captured for the same reason as in _save: m_deleting has to be cleared on failure too, or
    // the buttons would stay disabled.
    QCoro::Task<Outcome<void>> deleting = captureFailure(m_callbacks.onDeleteAccount());
    const Outcome<void> outcome = co_await context.guard(std::move(deleting));
    m_deleting = false;
    refresh();
    if (outcome.failed()) {
        reportFailure(outcome.error());
        co_return;
    }
    // Reached after a successful deletion only; a refusal in the dialog or a failure leaves the
    // sheet open.
    closeSheet();
}
