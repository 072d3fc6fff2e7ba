#pragma once

#include "widgets/support/support_side_list_model.h"
#include "widgets/support/support_side_row_delegate.h"

#include <QListView>

// A list of side rows; a tap on a row or on its customer avatar is reported.
// The rows follow the view's layout direction, mirrored in right to left.
class SupportSideListView : public QListView {
    Q_OBJECT
public:
    SupportSideListView(SupportSideRowDelegate::Form form, const QString &objectName,
                        QWidget *parent = nullptr);
    SupportSideListModel *rowModel() const { return m_model; }
    SupportSideRowDelegate *rowDelegate() const { return m_delegate; }
    // The rows in the other form, the same rows staying at the top.
    void setForm(SupportSideRowDelegate::Form form);
    // The centre of a row's avatar, in viewport coordinates (tests tap it).
    QPoint avatarCentre(int row) const;

Q_SIGNALS:
    void rowActivated(qint64 id);
    void avatarActivated(qint64 id);
    void manageActivated(qint64 id);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    SupportSideListModel *m_model;
    SupportSideRowDelegate *m_delegate;
};
