/*
 * Sets up a bar that runs without an end: a minimum and maximum of 0 put QProgressBar in its busy
 * state, and the primary tone sets no property.
 */
#include "widgets/common/thin_progress_bar.h"

AppThinProgressBar::AppThinProgressBar(const QString &objectName, QWidget *parent, Tone tone)
    : QProgressBar(parent) {
    setObjectName(objectName);
    setRange(0, 0);
    setTextVisible(false);
    setFixedHeight(2);
    // Read by the application style sheet.
    switch (tone) {
    case Tone::primary:
        break;
    case Tone::support:
        setProperty("tone", QStringLiteral("support"));
        break;
    case Tone::neutral:
        setProperty("tone", QStringLiteral("neutral"));
        break;
    }
}
