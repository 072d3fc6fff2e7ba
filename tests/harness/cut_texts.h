/*
 * Measures, in a widget tree that is already shown and laid out, how many pixels a text needs and
 * how many it gets. findCutTexts sends each visible widget to checkLabel or checkButton, which
 * take the width from the widget's own font metrics and the room from its margins or from the
 * button's style. A CutText comes back only when the need is greater than the room. Texts that end
 * in an ellipsis are taken as shortened on purpose and pass.
 */
#pragma once
// Finds single-line texts that Qt cuts off: labels without word wrap and
// buttons whose text is wider than the room their widget gives it.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QTextDocument>
#include <QToolButton>

#include <optional>

// One finding. Both widths are in pixels, and a record is made only when needed is greater than
// available.
struct CutText {
    QString objectName;
    QString className;
    QString text;
    int needed = 0;
    int available = 0;

    QString describe() const {
        return QStringLiteral("%1 [%2] \"%3\" needs %4 px, has %5")
            .arg(objectName.isEmpty() ? QStringLiteral("(unnamed)") : objectName, className, text)
            .arg(needed)
            .arg(available);
    }
};

namespace cut_texts_detail {

// Gives the characters that reach the screen, so that markup adds no width: "<b>Hi</b>" is
// measured as "Hi". A br tag comes back as a line break, which advance then splits on.
inline QString shownText(const QString &text, bool rich) {
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// The widest line: an explicit line break is no cut.
inline int advance(const QFontMetrics &metrics, const QString &text) {
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Only the single ellipsis character counts, with spaces around the text ignored. A text that ends
// in three plain dots is still measured.
inline bool elidesOnPurpose(const QString &text) {
    return text.trimmed().endsWith(QChar(0x2026));
}

inline std::optional<CutText> checkLabel(const QLabel *label) {
    if (label->wordWrap() || label->text().isEmpty() || elidesOnPurpose(label->text()))
        return std::nullopt;
    // Follows QLabel's own choice: with AutoText the label guesses from the text whether it is
    // markup, so the same guess is made here.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    const QString text = shownText(label->text(), rich);
    // The margin lies on both sides and the indent on one: a contents width of 100 with margin 4
    // and indent 6 leaves 100 - 8 - 6 = 86. Qt's default indent of -1 takes nothing off.
    int available = label->contentsRect().width() - 2 * label->margin();
    if (label->indent() > 0)
        available -= label->indent();
    const int needed = advance(label->fontMetrics(), text);
    if (needed <= available)
        return std::nullopt;
    return CutText{label->objectName(), QString::fromLatin1(label->metaObject()->className()), text, needed,
                   available};
}

// A 16 px icon takes 20 px and a missing icon takes none.
inline int iconRoom(const QAbstractButton *button) {
    return button->icon().isNull() ? 0 : button->iconSize().width() + 4; // Qt's icon-to-text gap
}

inline std::optional<CutText> checkButton(const QAbstractButton *button) {
    const QString text = button->text();
    // AppElidedButton cuts its text with an ellipsis itself; other custom
    // buttons paint their own text and are checked through their labels.
    if (text.isEmpty() || elidesOnPurpose(text) || button->inherits("AppElidedButton") ||
        button->property("elidesByDesign").toBool()) // as the layout check has it
        return std::nullopt;
    QStyle *style = button->style();
    // The ampersand marks the shortcut letter and is not drawn, so "&Save" is measured as "Save".
    const int textWidth = advance(button->fontMetrics(), QString(text).remove(QLatin1Char('&')));
    int needed = textWidth + iconRoom(button);
    int available = 0;
    if (const auto *push = qobject_cast<const QPushButton *>(button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = text;
        option.icon = push->icon();
        option.iconSize = push->iconSize();
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->menu())
            option.features |= QStyleOptionButton::HasMenu;
        // The style reports the room inside its frame and any style sheet padding; the arrow of a
        // button with a menu is taken off after that.
        available = style->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
        if (push->menu())
            available -= style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, push);
    } else if (const auto *tool = qobject_cast<const QToolButton *>(button)) {
        // Such a button draws no text, so nothing can be cut.
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return std::nullopt;
        QStyleOptionToolButton option;
        option.initFrom(tool);
        option.subControls = QStyle::SC_ToolButton;
        option.text = text;
        option.icon = tool->icon();
        option.iconSize = tool->iconSize();
        option.toolButtonStyle = tool->toolButtonStyle();
        if (tool->popupMode() == QToolButton::MenuButtonPopup) {
            option.subControls |= QStyle::SC_ToolButtonMenu;
            option.features |= QStyleOptionToolButton::MenuButtonPopup;
        }
        const Qt::ToolButtonStyle shape = tool->toolButtonStyle();
        // With a 50 px text and a 32 px icon, beside gives 50 + 36 = 86, while under gives the
        // wider of the two, 50.
        QSize contents(textWidth, tool->fontMetrics().height());
        if (!option.icon.isNull() && shape == Qt::ToolButtonTextBesideIcon)
            contents.rwidth() += iconRoom(tool);
        else if (!option.icon.isNull() && shape == Qt::ToolButtonTextUnderIcon)
            contents.setWidth(std::max(textWidth, option.iconSize.width()));
        // The style adds the frame and any style sheet padding, as the
        // button's size hint does.
        needed = style->sizeFromContents(QStyle::CT_ToolButton, &option, contents, tool).width();
        // The full width is right here, because the needed width already includes the frame and
        // padding.
        available = tool->width();
    } else if (qobject_cast<const QCheckBox *>(button) || qobject_cast<const QRadioButton *>(button)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const bool check = qobject_cast<const QCheckBox *>(button);
        // This rectangle leaves out the check box or radio mark, which the text cannot use.
        available = style
                        ->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                                         &option, button)
                        .width();
    } else {
        // Other button classes have no known text area, so they are not judged.
        return std::nullopt;
    }
    if (needed <= available)
        return std::nullopt;
    return CutText{button->objectName(), QString::fromLatin1(button->metaObject()->className()), text, needed,
                   available};
}

} // namespace cut_texts_detail

// The cut texts among the visible labels and buttons in `root`.
inline QList<CutText> findCutTexts(const QWidget *root) {
    QList<CutText> found;
    // findChildren returns descendants only, so the root is put in by hand.
    QList<const QWidget *> widgets{root};
    for (const QWidget *w : root->findChildren<QWidget *>())
        widgets.append(w);
    for (const QWidget *w : std::as_const(widgets)) {
        // A widget with a hidden ancestor also counts as not visible; its size may not be settled
        // yet.
        if (!w->isVisible() || w->width() <= 0)
            continue;
        std::optional<CutText> cut;
        if (const auto *label = qobject_cast<const QLabel *>(w))
            cut = cut_texts_detail::checkLabel(label);
        else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
            cut = cut_texts_detail::checkButton(button);
        if (cut)
            found.append(*cut);
    }
    return found;
}
