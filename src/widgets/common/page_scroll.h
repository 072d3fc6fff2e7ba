#pragma once

class QScrollArea;
class QString;
class QVBoxLayout;
class QWidget;

// The vertical scroller of a page: no frame, its widget as wide as the view
// and never scrolled sideways.
QScrollArea *makePageScrollArea(const QString &objectName, QWidget *parent);

// A settings page: `top` above a scroller whose body lays its column out with
// the pages' margins. The caller fills the column, then hands `body` to
// `scroll` so that the filled body is measured once.
struct ScrollingPage {
    QScrollArea *scroll;
    QWidget *body;
    QVBoxLayout *column;
};
ScrollingPage makeScrollingPage(QWidget *page, QWidget *top, const QString &scrollName);
