#pragma once

#include <QString>

class QLabel;
class QToolButton;
class QWidget;

// The 56-pixel top bar of a pushed page: a back arrow that closes the route
// showing `page`, and the page's title. Object names are `namePrefix` with
// "TopBar", "BackButton" and "Title".
struct AppPageTopBar {
    QWidget *bar = nullptr;
    QToolButton *back = nullptr;
    QLabel *title = nullptr;
};
AppPageTopBar makeAppPageTopBar(QWidget *page, const QString &namePrefix, QWidget *parent);
