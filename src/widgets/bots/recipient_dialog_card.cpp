#include "widgets/bots/recipient_dialog_card.h"

#include "core/theme/app_theme.h"
#include "widgets/common/bidi_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A card that asks for `width` (the modal gives it at most that), or for
// the least width its content needs when that is more (a row of long
// actions), at the height its content needs there.
class DialogFrame : public QWidget {
public:
    explicit DialogFrame(int width) : m_width(width) {}
    QSize sizeHint() const override {
        const int width = std::max(m_width, minimumSizeHint().width());
        const int height = hasHeightForWidth() ? heightForWidth(width) : -1;
        return QSize(width, height > 0 ? height : QWidget::sizeHint().height());
    }

private:
    int m_width;
};

} // namespace

RecipientDialogCard makeRecipientDialogCard(const QString &objectName, const QString &title, int width) {
    const AppTheme &theme = buildAppTheme();
    auto *card = new DialogFrame(width);
    card->setObjectName(objectName);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(0);
    auto *heading = new QLabel(title, card);
    heading->setObjectName(objectName + QStringLiteral("Title"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    theme.text.titleLarge.applyTo(heading);
    column->addWidget(heading);
    column->addSpacing(16);
    auto *content = new QVBoxLayout;
    content->setSpacing(8);
    column->addLayout(content);
    column->addSpacing(20);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    column->addLayout(actions);
    return {card, content, actions};
}

QLabel *recipientDialogLine(const QString &text, const QString &objectName, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    buildAppTheme().text.bodyMedium.applyTo(label);
    // A line with Latin words only still starts where the dialog reads from.
    alignToInterfaceStart(label);
    return label;
}
