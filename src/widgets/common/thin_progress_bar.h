#pragma once

#include <QProgressBar>

// The thin running bar under a page's top bar while it loads: indeterminate,
// 2 px high, no text. Its colours come from the application style sheet, by
// `tone`.
class AppThinProgressBar : public QProgressBar {
    Q_OBJECT
public:
    enum class Tone {
        primary, // on the primary container
        support, // the support area's blue
        neutral, // on the grey track, rounded (the start screen)
    };

    explicit AppThinProgressBar(const QString &objectName, QWidget *parent = nullptr,
                                Tone tone = Tone::primary);
};
