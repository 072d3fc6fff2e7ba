/*
 * Builds the card with the linking steps, the /start command and the copy buttons, and returns it
 * without showing it. The bot name given is first turned into an optional user name and an
 * optional link, and these decide the wording and whether the link label and its copy button
 * exist. Texts on screen may carry direction marks around the command, but the clipboard gets the
 * bare command. The context widget is used only while building; the click handlers work with the
 * card alone.
 */
#include "widgets/bots/bind_help_dialog.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "widgets/bots/recipient_dialog_card.h"
#include "widgets/bots/recipient_input.h"
#include "widgets/bots/section_glyphs.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/snack_bar.h"
#include "widgets/i18n/widget_l10n.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kStart = QStringLiteral("/start");

// A right-to-left text holds the command as one left-to-right run, so that
// it reads "/start", not "start/".
QString withCommand(const QString &text) {
    // Text read left to right comes back unchanged. Otherwise each "/start" in a copy is wrapped
    // in U+202A and U+202C, as replace changes the string it is called on.
    if (!text.isRightToLeft())
        return text;
    QString shown = text;
    return shown.replace(kStart, QChar(0x202A) + kStart + QChar(0x202C)); // embedding, pop
}

} // namespace

QWidget *makeBindHelpDialog(const QWidget *context, const QString &who, const QString &botUsername) {
    const AppTheme &theme = buildAppTheme();
    const std::optional<QString> name = RecipientInput::telegramUserName(botUsername);
    const std::optional<QString> link = RecipientInput::botLink(botUsername);
    // A name of "my_bot" gives "@my_bot" in both languages. Without a name each language needs its
    // own general wording.
    const QString zhBot = name ? QStringLiteral("@") + *name : QStringLiteral("该机器人");
    const QString enBot = name ? QStringLiteral("@") + *name : QStringLiteral("the bot");

    RecipientDialogCard d = makeRecipientDialogCard(
        QStringLiteral("bindHelpDialog"),
        appText(context, QStringLiteral("如何绑定接收账号"), QStringLiteral("How to link recipient")),
        kBindHelpDialogWidth);
    // Each language builds its whole sentence, because the order differs: the Chinese one names
    // the recipient first, the English one reads "1. Open @my_bot with Ann".
    d.content->addWidget(recipientDialogLine(
        appText(context, QStringLiteral("1. 用 ") + who + QStringLiteral(" 打开 ") + zhBot,
                QStringLiteral("1. Open ") + enBot + QStringLiteral(" with ") + who),
        QStringLiteral("bindHelpStep1"), d.card));
    d.content->addWidget(
        recipientDialogLine(appText(context, QStringLiteral("2. 发送下面的命令完成绑定"),
                                    QStringLiteral("2. Send the command below to finish linking")),
                            QStringLiteral("bindHelpStep2"), d.card));
    d.content->addWidget(
        recipientDialogLine(appText(context, QStringLiteral("3. 回到本页点击刷新，状态会变成「已绑定」"),
                                    QStringLiteral("3. Come back and refresh; status becomes Linked")),
                            QStringLiteral("bindHelpStep3"), d.card));
    // The link label and, further down, its copy button depend on the same optional, so they
    // appear together or not at all.
    if (link) {
        auto *linkLabel = new QLabel(*link, d.card);
        linkLabel->setObjectName(QStringLiteral("bindHelpLink"));
        linkLabel->setTextFormat(Qt::PlainText);
        // The text can also be selected and copied by hand, with the mouse or the keyboard.
        linkLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        theme.text.bodySmall.withColor(QColor::fromRgba(AppColors::primary)).applyTo(linkLabel);
        alignToInterfaceStart(linkLabel);
        d.content->addWidget(linkLabel);
    }
    auto *command = new QLabel(kStart, d.card);
    command->setObjectName(QStringLiteral("bindHelpCommand"));
    command->setTextFormat(Qt::PlainText);
    command->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Works on a copy of the theme's font, so the size and weight of the body text stay and only
    // the family changes.
    QFont mono = theme.text.bodyLarge.font;
    mono.setFamily(theme.monospaceFamily());
    command->setFont(mono);
    alignToInterfaceStart(command);
    d.content->addSpacing(4);
    d.content->addWidget(command);

    // The handlers below capture this pointer by value; d is a local and ends with the function.
    QWidget *card = d.card;
    // As wide as a small dialog may be, so the steps read on few lines.
    card->setMinimumWidth(kBindHelpDialogWidth);
    auto *close = makeAppDialogButton(l10n(context, QStringLiteral("关闭")),
                                      QStringLiteral("bindHelpCloseButton"), QStringLiteral("text"), card);
    // The card is the context object, so Qt removes the connection when the card is destroyed.
    QObject::connect(close, &QPushButton::clicked, card, [card] { popAppRoute(card); });
    d.actions->addWidget(close);
    if (link) {
        auto *copyLink =
            makeAppDialogButton(appText(context, QStringLiteral("复制链接"), QStringLiteral("Copy link")),
                                QStringLiteral("bindHelpCopyLinkButton"), QStringLiteral("text"), card);
        // Connected to the card: nothing is toasted once the dialog is gone.
        QObject::connect(copyLink, &QPushButton::clicked, card, [card, url = *link] {
            // url is a copy held by the handler, since link is gone by the time of a click. The
            // toast's language is taken from the card at the click, not from the time the dialog
            // was built.
            QGuiApplication::clipboard()->setText(url);
            showAppSnackBar(
                card, appText(card, QStringLiteral("机器人链接已复制"), QStringLiteral("Bot link copied")));
        });
        d.actions->addWidget(copyLink);
    }
    auto *copyStart = makeAppDialogButton(
        withCommand(appText(context, QStringLiteral("复制 /start"), QStringLiteral("Copy /start"))),
        QStringLiteral("bindHelpCopyStartButton"), QStringLiteral("filled"), card);
    copyStart->setIcon(sectionIcon(SectionGlyph::contentCopy, QColor::fromRgba(AppColors::onPrimary), 18));
    copyStart->setIconSize(QSize(18, 18));
    QObject::connect(copyStart, &QPushButton::clicked, card, [card] {
        // The constant is copied without withCommand: direction marks would be pasted along with
        // it, and the message would no longer be exactly "/start".
        QGuiApplication::clipboard()->setText(kStart);
        showAppSnackBar(card, withCommand(appText(card, QStringLiteral("已复制 /start，请粘贴发送给机器人"),
                                                  QStringLiteral("/start copied"))));
    });
    d.actions->addWidget(copyStart);
    return card;
}
