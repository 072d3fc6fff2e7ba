/*
 * Builds the widgets of the Telegram API editor piece by piece: a card, captioned fields, the
 * verified row, the header and the progress slot. Each function returns the outermost widget it
 * made and hands the inner ones back through reference parameters, which are overwritten.
 * Captions, the title and the verified text start empty and no signal is connected here, so both
 * are left to the caller. Ownership follows the Qt parent chain: the pointers handed back are
 * valid only as long as the returned widget lives.
 */
#include "widgets/telegram/telegram_editor_parts.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/thin_progress_bar.h"
#include "widgets/telegram/telegram_key_tile.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

// The card comes without a layout; the caller installs one, as makeTelegramApiFieldsCard does.
// With a null `parent` the frame belongs to the caller.
QFrame *makeTelegramEditorCard(const QString &objectName, QWidget *parent) {
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    card->setProperty("variant", QStringLiteral("card"));
    return card;
}

// For the name "telegramApiIdField" the caption is called "telegramApiIdFieldLabel". Both widgets
// are children of the returned box, so adding the box to a layout places them together.
QWidget *makeTelegramEditorField(const QString &name, QLineEdit *&edit, QLabel *&caption, QWidget *parent) {
    const AppTheme &theme = buildAppTheme();
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    caption = new QLabel(box);
    caption->setObjectName(name + QStringLiteral("Label"));
    caption->setFont(theme.text.labelLarge.font);
    caption->setProperty("variant", QStringLiteral("caption"));
    caption->setWordWrap(true);
    layout->addWidget(caption);
    edit = new QLineEdit(box);
    edit->setObjectName(name);
    // Ties the caption to its field, so that a shortcut letter marked in the caption's text moves
    // the focus to the field.
    caption->setBuddy(edit);
    layout->addWidget(edit);
    return box;
}

// Sets every pointer in `out`; all of them die with the card. The fields are created in the order
// in which they are shown, which is also the default tab order, so moving a block changes both.
QFrame *makeTelegramApiFieldsCard(TelegramApiFields &out, QWidget *parent) {
    auto *apiCard = makeTelegramEditorCard(QStringLiteral("telegramApiFieldsCard"), parent);
    auto *fields = new QVBoxLayout(apiCard);
    fields->setContentsMargins(16, 14, 16, 16);
    fields->setSpacing(12);
    fields->addWidget(
        makeTelegramEditorField(QStringLiteral("telegramApiNameField"), out.name, out.nameCaption, apiCard));
    {
        // This call must come first: it sets out.username, the parent of the "@" label below.
        QWidget *box = makeTelegramEditorField(QStringLiteral("telegramApiUsernameField"), out.username,
                                               out.usernameCaption, apiCard);
        // The fixed "@" before the text.
        auto *at = new QLabel(QStringLiteral("@"), out.username);
        at->setObjectName(QStringLiteral("telegramApiUsernamePrefix"));
        at->setProperty("variant", QStringLiteral("fieldPrefix"));
        // A click on the "@" reaches the line edit beneath, so it gives the field the focus like a
        // click anywhere else in it.
        at->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont atFont = at->font();
        atFont.setPixelSize(14);
        at->setFont(atFont);
        // The label is in no layout; it is placed by hand inside the field.
        at->move(15, 0);
        // A label centres its text vertically, so giving it the height of the field's hint lines
        // the "@" up with the typed text.
        at->setFixedHeight(out.username->sizeHint().height());
        // Keeps the typed text clear of the prefix: an "@" 14 pixels wide gives a margin of 14 + 3
        // = 17. The "@" is only drawn over the field and is not part of the text that out.username
        // returns.
        out.username->setTextMargins(at->fontMetrics().horizontalAdvance(QLatin1Char('@')) + 3, 0, 0, 0);
        fields->addWidget(box);
    }
    {
        QWidget *box = makeTelegramEditorField(QStringLiteral("telegramApiIdField"), out.apiId,
                                               out.apiIdCaption, apiCard);
        // Digits only; anything else is refused as it is typed or pasted.
        out.apiId->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), out.apiId));
        // This only suggests an on-screen keyboard; the validator above does the refusing. Its
        // pattern also matches empty text and sets no length limit, so code that converts the text
        // to a number has to expect both.
        out.apiId->setInputMethodHints(Qt::ImhDigitsOnly);
        fields->addWidget(box);
    }
    {
        QWidget *box = makeTelegramEditorField(QStringLiteral("telegramApiHashField"), out.apiHash,
                                               out.apiHashCaption, apiCard);
        // Asks the input method not to guess words or remember what is typed. The echo mode is
        // unchanged, so the hash stays readable in the field.
        out.apiHash->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
        fields->addWidget(box);
    }
    {
        QWidget *box = makeTelegramEditorField(QStringLiteral("telegramApiPhoneField"), out.phone,
                                               out.phoneCaption, apiCard);
        // Only a keyboard hint: there is no validator here, so the text can hold spaces, a "+" or
        // other characters.
        out.phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        fields->addWidget(box);
    }
    return apiCard;
}

QWidget *makeTelegramVerifiedRow(QLabel *&text, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("telegramApiBotVerified"));
    {
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto *icon = new QLabel(row);
        // Drawn for the row's pixel ratio at this moment, so that the icon is sharp on a scaled
        // screen.
        icon->setPixmap(appIconPixmap(AppIconGlyph::verified, 18, QColor::fromRgba(AppColors::primary),
                                      row->devicePixelRatioF()));
        line->addWidget(icon);
        text = new QLabel(row);
        text->setObjectName(QStringLiteral("telegramApiBotVerifiedText"));
        // Ignored drops the text's own width from the row's size, so a long bot name can't widen
        // the editor. The stretch of 1 below then gives the label all the width the icon leaves.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(text, 1);
    }
    return row;
}

// Starts from the common captioned field, which sets `field` and `caption`, and then adds what a
// token needs. `toggle` is a child of the field and dies with it.
QWidget *makeTelegramBotTokenField(QLineEdit *&field, QLabel *&caption, QToolButton *&toggle,
                                   QWidget *parent) {
    QWidget *box =
        makeTelegramEditorField(QStringLiteral("telegramApiBotTokenField"), field, caption, parent);
    // A bot token is a secret: hidden unless the user asks to see it.
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                               Qt::ImhSensitiveData);
    field->setPlaceholderText(QStringLiteral("123456789:AAExampleToken..."));
    // The button is made and sized here, but its icon, its position in the field and its click
    // handling are left to the caller.
    toggle = new QToolButton(field);
    toggle->setObjectName(QStringLiteral("telegramApiBotTokenToggle"));
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setAutoRaise(true);
    toggle->setIconSize(QSize(20, 20));
    toggle->setFixedSize(28, 28);
    toggle->setProperty("variant", QStringLiteral("bare"));
    // The button is 28 wide; 30 keeps the end of a long token from running under it, with 2 pixels
    // to spare.
    field->setTextMargins(0, 0, 30, 0);
    return box;
}

QWidget *makeTelegramEditorHeader(QLabel *&title, QToolButton *&close, QWidget *parent) {
    const AppTheme &theme = buildAppTheme();
    auto *header = new QWidget(parent);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 18, 12, 12);
    headerRow->setSpacing(12);
    headerRow->addWidget(makeTelegramKeyTile(40, header));
    title = new QLabel(header);
    title->setObjectName(QStringLiteral("telegramApiEditorTitle"));
    QFont titleFont = theme.text.titleLarge.font;
    titleFont.setBold(true);
    title->setFont(titleFont);
    // As in the verified row, a long title must not widen the header; it takes what the tile and
    // the close button leave.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerRow->addWidget(title, 1);
    close = makeAppIconButton(QStringLiteral("telegramApiEditorCloseButton"), AppIconGlyph::close,
                              AppColors::onSurfaceVariant, 22, 40, header);
    headerRow->addWidget(close);
    return header;
}

// `bar` is handed back so that the caller can show and hide it; the returned slot is what goes
// into the editor's layout.
QWidget *makeTelegramEditorProgress(QProgressBar *&bar, QWidget *parent) {
    bar = new AppThinProgressBar(QStringLiteral("telegramApiEditorProgress"), parent);
    auto *progressSlot = new QWidget(parent);
    progressSlot->setFixedHeight(2);
    auto *progressLayout = new QVBoxLayout(progressSlot);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    // This also moves the bar from `parent` into the slot, which owns it from here on.
    progressLayout->addWidget(bar);
    return progressSlot;
}
