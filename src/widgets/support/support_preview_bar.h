#pragma once

class QString;
class QWidget;

// The black bar of both pages: back button and white title.
QWidget *makeSupportPreviewBar(const QString &title, QWidget *page);
