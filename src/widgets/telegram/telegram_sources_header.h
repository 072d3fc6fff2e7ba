#pragma once

#include <QWidget>

class QGridLayout;
class QLabel;

// The title of the chat list with its subtitle, and the button beside it.
// When the title's longest word and the button do not fit side by side (a
// narrow panel, a long German word), the button takes the next line, so
// neither is cut.
class TelegramSourcesHeader : public QWidget {
    Q_OBJECT
public:
    // `titleBox` holds `title` and its subtitle; both it and `button` become
    // children of the header.
    TelegramSourcesHeader(QWidget *titleBox, QLabel *title, QWidget *button, QWidget *parent = nullptr);

    bool stacked() const { return m_stacked; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(bool stacked);

    QGridLayout *m_grid;
    QWidget *m_titleBox;
    QLabel *m_title;
    QWidget *m_button;
    bool m_stacked = false;
};
