#pragma once
// What a picture test checks on the screen it saves: the layout check
// (layout_check.h) and, in a language that is not written in Han
// characters, interface texts left in their Chinese source form. The texts
// are read from what the widgets paint, so that delegates and hand-painted
// views are read too.
#include "layout_check.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QWidget;

struct PaintedText {
    QString text;
    // Where it was painted, in the root widget's coordinates.
    QPointF at;
    // The widget that painted it.
    const QWidget *widget = nullptr;
};

// The texts the tree of `root` paints now, a line each: runs painted on one
// baseline, one after the other, are joined.
QList<PaintedText> paintedTexts(QWidget *root);

// Interface texts shown in Chinese in `languageCode` ("en", "de", "ar"):
// a painted line that is a source text of the translation tables, fills a
// source text's placeholders, or cuts one with an ellipsis. Languages that
// show Han characters themselves (zh-cn, zh-tw, ja) have none. The texts
// that are shown as they are in every language, where they are, are not
// findings (kShownAsIs in screen_check.cpp).
QList<LayoutProblem> checkLeftoverChinese(QWidget *root, const QString &languageCode);

// Every finding on `root` as shown, `picture` being its grab: the layout
// check, the icon buttons, and leftover Chinese in `languageCode`, by
// default the language the root view set on the tree.
QList<LayoutProblem> checkShownScreen(QWidget *root, const QImage &picture, const QString &languageCode = {});
