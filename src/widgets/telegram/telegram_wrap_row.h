#pragma once

#include <QWidget>

#include <functional>

class QGridLayout;

// A row of a leading part and a trailing one beside it. When the leading
// part's `leadNeeds` and the trailing part do not fit side by side (a
// narrow panel, a long German word), the trailing part takes the next line
// at the start, so that neither is cut.
class TelegramWrapRow : public QWidget {
    Q_OBJECT
public:
    // Both parts become children of the row; `gap` is the space between
    // them, across and down; `sideAlignment` places the trailing part beside
    // the leading one.
    TelegramWrapRow(QWidget *lead, QWidget *trailing, std::function<int()> leadNeeds, int gap,
                    Qt::Alignment sideAlignment, QWidget *parent = nullptr);

    bool stacked() const { return m_stacked; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(bool stacked);

    QGridLayout *m_grid;
    QWidget *m_trailing;
    std::function<int()> m_leadNeeds;
    int m_gap;
    Qt::Alignment m_sideAlignment;
    bool m_stacked = false;
};
