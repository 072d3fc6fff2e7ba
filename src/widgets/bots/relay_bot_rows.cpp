/*
 * Builds small blocks of two stacked labels for the relay bot page. Both public functions describe
 * their lines as data and leave the widgets to one shared helper, so they differ only in names,
 * spacing and text styles.
 */
#include "widgets/bots/relay_bot_rows.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// One label of a block: its object name, its words, its style and whether it may wrap.
struct Line {
    QString name;
    QString text;
    AppTextStyle style;
    bool wrap;
};

QWidget *twoLines(const QString &name, int margin, int spacing, const Line &first, const Line &second,
                  QWidget *parent) {
    auto *box = new QWidget(parent);
    box->setObjectName(name);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, margin, 0, margin);
    column->setSpacing(spacing);
    // The order here is the order on screen, with the first line on top. Going through pointers
    // avoids copying the lines.
    for (const Line *line : {&first, &second}) {
        auto *label = new QLabel(line->text, box);
        label->setObjectName(line->name);
        // Keeps markup in a value from being interpreted: "<b>" appears as typed.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(line->wrap);
        line->style.applyTo(label);
        column->addWidget(label);
    }
    return box;
}

AppTextStyle muted(const AppTextStyle &style) {
    return style.withColor(QColor::fromRgba(AppColors::onSurfaceVariant));
}

} // namespace

QWidget *makeRelayIdentityHeading(const QString &title, const QString &subtitle, QWidget *parent) {
    const AppTextTheme &text = buildAppTheme().text;
    return twoLines(QStringLiteral("relayBotIdentityHeading"), 0, 3,
                    {QStringLiteral("relayBotIdentityTitle"), title, text.titleMedium, false},
                    {QStringLiteral("relayBotIdentitySubtitle"), subtitle, muted(text.bodySmall), true},
                    parent);
}

QWidget *makeRelayReviewRow(const QString &name, const QString &label, const QString &value,
                            QWidget *parent) {
    const AppTextTheme &text = buildAppTheme().text;
    // A row named "x" gets labels named "xLabel" and "xValue". Only the value wraps, since it can
    // be of any length.
    return twoLines(name, 10, 4, {name + QStringLiteral("Label"), label, muted(text.bodySmall), false},
                    {name + QStringLiteral("Value"), value, text.titleMedium.withWeight(700), true}, parent);
}
