#pragma once

class QWidget;

// Lets the application style sheet read a changed dynamic property of
// `widget`. A widget not polished yet reads its properties when it is, so it
// is left alone.
void repolish(QWidget *widget);
