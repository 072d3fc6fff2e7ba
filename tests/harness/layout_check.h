#pragma once
// Checks a shown widget tree for what a reader would see as broken: a text
// cut off where the screen did not choose to elide it, a child outside its
// parent, laid-out siblings on top of each other, a text widget lower or
// narrower than its text needs, a scroll area that clips what it holds
// where the reader cannot scroll to it, a multi-line field that shows part
// of a line. Each finding names the object. checkIconButtons() looks at
// the painted picture: a push button's icon apart from its words.
//
// Opt-outs, as dynamic properties on the widget:
//   "elidesByDesign" (bool): its text may be cut with an ellipsis, so its
//       text is not measured (its place still is);
//   "layoutCheckSkip" (bool): neither it nor anything inside is checked
//       (a painted preview, a picture of another screen).
#include "cut_texts.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

struct LayoutProblem {
    QString kind; // "cut text", "outside parent", "overlap", "too small", "clipped"
    QString object;
    QString detail;
    QString describe() const { return QStringLiteral("%1: %2 %3").arg(kind, object, detail); }
};

namespace layout_check_detail {

inline QString nameOf(const QWidget *w) {
    // The nearest named ancestor makes an unnamed child findable.
    QString path = w->objectName().isEmpty() ? QStringLiteral("(unnamed)") : w->objectName();
    for (const QWidget *up = w->parentWidget(); w->objectName().isEmpty() && up; up = up->parentWidget())
        if (!up->objectName().isEmpty()) {
            path = up->objectName() + QStringLiteral("/") + path;
            break;
        }
    return QStringLiteral("%1 [%2]").arg(path, QString::fromLatin1(w->metaObject()->className()));
}

inline bool flagged(const QWidget *w, const char *property) {
    return w->property(property).toBool();
}

inline bool skipped(const QWidget *w, const QWidget *root) {
    for (const QWidget *up = w; up; up = up->parentWidget()) {
        if (flagged(up, "layoutCheckSkip"))
            return true;
        if (up == root)
            break;
    }
    return false;
}

// Children a scroll area scrolls, and the area's own parts, may lie outside.
inline bool placedFreely(const QWidget *w) {
    const QWidget *parent = w->parentWidget();
    if (!parent)
        return true;
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()))
        if (area->viewport() == parent)
            return true;
    return w->isWindow();
}

inline bool inLayout(const QLayout *layout, const QWidget *w) {
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w)
            return true;
        if (item->layout() && inLayout(item->layout(), w))
            return true;
    }
    return false;
}

// The view around `w` that scrolls the given way (down, or across), if one
// does.
inline const QScrollArea *scrolledViewAround(const QWidget *w, bool down) {
    for (const QWidget *up = w->parentWidget(); up; up = up->parentWidget())
        if (const auto *area = qobject_cast<const QScrollArea *>(up->parentWidget()))
            if (area->viewport() == up && area->widget() &&
                (down ? area->widget()->height() > up->height() + 1
                      : area->widget()->width() > up->width() + 1))
                return area;
    return nullptr;
}

inline bool showsText(const QWidget *w) {
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return !label->text().isEmpty();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        return !button->text().isEmpty();
    return false;
}

// A scroll area clips on purpose only where the reader can scroll: one
// that scrolls inside a view that scrolls the same way already, scrolls a way it has
// no bar for, or is too low to read in (less than three lines, or not one
// of its texts whole) has cut its content.
inline void checkScrollArea(const QScrollArea *area, QList<LayoutProblem> &found) {
    const QWidget *content = area->widget();
    const QWidget *viewport = area->viewport();
    if (!content || !content->isVisible())
        return;
    const bool tooHigh = content->height() > viewport->height() + 1;
    const bool tooWide = content->width() > viewport->width() + 1;
    if (!tooHigh && !tooWide)
        return;
    const QString size = QStringLiteral("shows %1x%2 of %3x%4")
                             .arg(viewport->width())
                             .arg(viewport->height())
                             .arg(content->width())
                             .arg(content->height());
    auto report = [&](const QString &why) {
        found.append({QStringLiteral("clipped"), nameOf(area), QStringLiteral("%1: %2").arg(size, why)});
    };
    if ((tooHigh && area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) ||
        (tooWide && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff))
        return report(QStringLiteral("no scroll bar that way"));
    // Scrolling inside a view that scrolls the same way traps the wheel; a
    // list that scrolls down inside a row that scrolls across does not.
    if (const QScrollArea *outer = tooHigh ? scrolledViewAround(area, true) : nullptr)
        return report(QStringLiteral("it scrolls down inside %1, which scrolls down").arg(nameOf(outer)));
    if (const QScrollArea *outer = tooWide ? scrolledViewAround(area, false) : nullptr)
        return report(QStringLiteral("it scrolls across inside %1, which scrolls across").arg(nameOf(outer)));
    if (tooHigh && viewport->height() < 3 * area->fontMetrics().height())
        return report(QStringLiteral("less than three lines high"));
    const QRect shown(-content->pos(), viewport->size());
    bool anyText = false;
    for (const QWidget *w : content->findChildren<QWidget *>()) {
        if (!w->isVisible() || !showsText(w))
            continue;
        anyText = true;
        if (shown.contains(QRect(w->mapTo(content, QPoint(0, 0)), w->size())))
            return;
    }
    if (anyText)
        report(QStringLiteral("not one of its texts is whole"));
}

// The lines a multi-line field shows end at its bottom edge: a line cut in
// half reads as a field that lost its text.
inline void checkTextLines(const QPlainTextEdit *edit, QList<LayoutProblem> &found) {
    const int bottom = edit->viewport()->height();
    // What peeks into the bottom margin of the document is no cut line.
    const int margin = qRound(edit->document()->documentMargin()) + 1;
    for (QTextBlock block = edit->document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            QTextCursor cursor(block);
            cursor.setPosition(block.position() + layout->lineAt(i).textStart());
            const QRect line = edit->cursorRect(cursor);
            const int top = line.top();
            const int height = qRound(layout->lineAt(i).height());
            if (top < bottom && top + height > bottom && bottom - top > margin &&
                top + height - bottom >= 3) {
                found.append({QStringLiteral("cut text"), nameOf(edit),
                              QStringLiteral("line %1 is cut at %2 of its %3 px")
                                  .arg(block.firstLineNumber() + i + 1)
                                  .arg(bottom - top)
                                  .arg(height)});
                return;
            }
            if (top >= bottom)
                return;
        }
    }
}

inline void checkText(const QWidget *w, QList<LayoutProblem> &found) {
    if (const auto *area = qobject_cast<const QScrollArea *>(w))
        return checkScrollArea(area, found);
    if (flagged(w, "elidesByDesign"))
        return;
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(w))
        return checkTextLines(edit, found);
    if (const auto *label = qobject_cast<const QLabel *>(w)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return;
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height() + 1)
                found.append({QStringLiteral("cut text"), nameOf(w),
                              QStringLiteral("\"%1\" needs %2 px high, has %3")
                                  .arg(label->text().left(40))
                                  .arg(needed)
                                  .arg(label->height())});
            return;
        }
        if (auto cut = cut_texts_detail::checkLabel(label)) {
            found.append({QStringLiteral("cut text"), nameOf(w), cut->describe()});
            return;
        }
        const int lineHeight = label->fontMetrics().height();
        if (label->contentsRect().height() + 1 < lineHeight)
            found.append({QStringLiteral("too small"), nameOf(w),
                          QStringLiteral("\"%1\" is %2 px high for a %3 px line")
                              .arg(label->text().left(40))
                              .arg(label->contentsRect().height())
                              .arg(lineHeight)});
        return;
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
        if (auto cut = cut_texts_detail::checkButton(button)) {
            found.append({QStringLiteral("cut text"), nameOf(w), cut->describe()});
            return;
        }
        if (!button->text().isEmpty() &&
            (qobject_cast<const QPushButton *>(w) || qobject_cast<const QToolButton *>(w)) &&
            button->height() + 1 < button->fontMetrics().height())
            found.append({QStringLiteral("too small"), nameOf(w),
                          QStringLiteral("\"%1\" is %2 px high").arg(button->text()).arg(button->height())});
        return;
    }
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)) {
        // Lower than its hint, a field cuts its text or its hint at the bottom.
        const int needed = w->minimumSizeHint().height();
        if (w->height() + 1 < needed)
            found.append({QStringLiteral("too small"), nameOf(w),
                          QStringLiteral("%1 px high, its text needs %2").arg(w->height()).arg(needed)});
        return;
    }
    if (w->inherits("ElidedText")) {
        const int needed = w->heightForWidth(w->width());
        if (needed > w->height() + 1)
            found.append({QStringLiteral("too small"), nameOf(w),
                          QStringLiteral("%1 px high, its lines need %2").arg(w->height()).arg(needed)});
    }
}

} // namespace layout_check_detail

// Every finding in the visible part of `root`'s tree.
inline QList<LayoutProblem> checkLayout(const QWidget *root) {
    using namespace layout_check_detail;
    QList<LayoutProblem> found;
    QList<const QWidget *> widgets{root};
    for (const QWidget *w : root->findChildren<QWidget *>())
        widgets.append(w);
    for (const QWidget *w : std::as_const(widgets)) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0 || skipped(w, root))
            continue;
        if (w->isWindow() && w != root)
            continue;
        checkText(w, found);
        if (w == root || placedFreely(w))
            continue;
        const QWidget *parent = w->parentWidget();
        const QRect inside = parent->rect().adjusted(-1, -1, 1, 1);
        if (!inside.contains(w->geometry()))
            found.append({QStringLiteral("outside parent"), nameOf(w),
                          QStringLiteral("at %1,%2 %3x%4 in %5 of %6x%7")
                              .arg(w->x())
                              .arg(w->y())
                              .arg(w->width())
                              .arg(w->height())
                              .arg(nameOf(parent))
                              .arg(parent->width())
                              .arg(parent->height())});
    }
    // Siblings that one layout places side by side must not cover each
    // other; what a widget places by hand over another is on purpose.
    for (const QWidget *parent : std::as_const(widgets)) {
        if (!parent->isVisible() || !parent->layout() || skipped(parent, root) ||
            qobject_cast<const QStackedWidget *>(parent))
            continue;
        QList<const QWidget *> placed;
        for (QObject *child : parent->children()) {
            const auto *w = qobject_cast<const QWidget *>(child);
            if (w && w->isVisible() && !w->isWindow() && w->width() > 0 && w->height() > 0 &&
                !flagged(w, "layoutCheckSkip") && inLayout(parent->layout(), w))
                placed.append(w);
        }
        for (int i = 0; i < placed.size(); ++i)
            for (int j = i + 1; j < placed.size(); ++j) {
                const QRect a = placed[i]->geometry();
                const QRect b = placed[j]->geometry();
                const QRect overlap = a & b;
                // A shared pixel of two borders is no overlap; a button
                // stacked wholly inside a field (an eye, a clear button)
                // is laid there on purpose.
                if (overlap.width() > 1 && overlap.height() > 1 && !a.contains(b) && !b.contains(a))
                    found.append({QStringLiteral("overlap"), nameOf(placed[i]),
                                  QStringLiteral("covers %1 by %2x%3")
                                      .arg(nameOf(placed[j]))
                                      .arg(overlap.width())
                                      .arg(overlap.height())});
            }
    }
    return found;
}

inline QString describeLayoutProblems(const QList<LayoutProblem> &problems) {
    QStringList lines;
    for (const LayoutProblem &p : problems)
        lines << p.describe();
    return lines.join(QLatin1Char('\n'));
}

namespace layout_check_detail {

// The widest stretch without ink between the first and the last inked
// column of `button` in `picture` (the root's picture, `at` its place
// there), in the band its icon stands in; -1 where nothing is inked.
inline int widestInkGap(const QPushButton *button, const QImage &picture, QPoint at) {
    const int iconHeight = qMax(button->iconSize().height(), 4);
    const int top = qMax(at.y() + (button->height() - iconHeight) / 2, 0);
    const int bottom = qMin(top + iconHeight, picture.height());
    // Borders and rounded corners stay out; the fill inside is the ground.
    const int edge = qMin(12, button->width() / 8);
    const int left = at.x() + edge;
    const int right = qMin(at.x() + button->width() - edge, picture.width());
    auto differs = [](QRgb a, QRgb b) {
        return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) > 96;
    };
    // Each row's ground: its commonest colour.
    QList<QRgb> ground;
    for (int y = top; y < bottom; ++y) {
        QHash<QRgb, int> counts;
        QRgb common = 0;
        for (int x = left; x < right; ++x)
            if (++counts[picture.pixel(x, y)] > counts.value(common))
                common = picture.pixel(x, y);
        ground.append(common);
    }
    int first = -1;
    int last = -1;
    int widest = 0;
    for (int x = left; x < right; ++x) {
        bool ink = false;
        for (int y = top; y < bottom && !ink; ++y)
            ink = differs(picture.pixel(x, y), ground.at(y - top));
        if (!ink)
            continue;
        if (last >= 0)
            widest = qMax(widest, x - last - 1);
        if (first < 0)
            first = x;
        last = x;
    }
    return first < 0 ? -1 : widest;
}

} // namespace layout_check_detail

// Push buttons that show an icon and words keep the two together: no
// stretch inside what they paint is wider than the icon (the gap beside
// it and a word's space are a few pixels). (Right to left, a style that places the label against the
// icon and a painter that mirrors it once more draw the words at the far
// edge.) `picture` is `root` as grabbed; a button that something else
// covers, that its view cuts, or that shows a menu's arrow, is not looked at.
inline QList<LayoutProblem> checkIconButtons(const QWidget *root, const QImage &picture) {
    using namespace layout_check_detail;
    QList<LayoutProblem> found;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (const QPushButton *button : root->findChildren<QPushButton *>()) {
        if (!button->isVisible() || button->icon().isNull() || button->text().isEmpty() || button->menu() ||
            skipped(button, root))
            continue;
        // Half scrolled out of its view, its band is not all in the picture.
        QRect shown = button->rect();
        for (const QWidget *up = button->parentWidget(); up && shown == button->rect();
             up = up->parentWidget()) {
            shown &= QRect(button->mapFrom(up, QPoint(0, 0)), up->size());
            if (up == root || up->isWindow())
                break;
        }
        if (shown != button->rect())
            continue;
        const QPoint at = button->mapTo(root, QPoint(0, 0));
        const QPoint middle = at + QPoint(button->width() / 2, button->height() / 2);
        const QWidget *onTop = root->childAt(middle);
        if (!onTop || (onTop != button && !button->isAncestorOf(onTop)))
            continue;
        const int allowed = button->iconSize().width();
        const int gap = widestInkGap(button, image, at);
        if (gap > allowed)
            found.append({QStringLiteral("icon apart"), nameOf(button),
                          QStringLiteral("\"%1\" paints a %2 px gap inside, more than %3")
                              .arg(button->text().left(40))
                              .arg(gap)
                              .arg(allowed)});
    }
    return found;
}
