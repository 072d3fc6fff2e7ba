#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The feed list's last row: "加载更多" while there is more, else the end note.
class FeedListFooter : public QWidget {
    Q_OBJECT
public:
    explicit FeedListFooter(QWidget *parent = nullptr);

    static constexpr int kHeight = 12 + 40 + 12;

    void showState(bool loadingMore, bool canLoadMore, bool hasItems);

Q_SIGNALS:
    void loadMoreRequested();

private:
    QPushButton *m_button;
    QLabel *m_end;
};
