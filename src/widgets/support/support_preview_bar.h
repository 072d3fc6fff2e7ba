#pragma once

class QString;
class QWidget;

// The black bar of both pages: back button and white title.
QWidget *makeSupportPreviewBar(const QString &title, QWidget *page);
// Puts the bar's texts in the page's language: a page is made before it
// joins the window whose language it shows.
void setSupportPreviewBarTexts(QWidget *page, const QString &title);
