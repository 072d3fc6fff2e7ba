#pragma once

#include "core/theme/app_icons.h"

#include <QAbstractButton>
#include <QList>
#include <QString>

#include <optional>

class QFrame;
class QLabel;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The white rounded card of the settings pages, holding rows in a column
// (reach it through layout()).
QFrame *makeSettingsCard(const QString &objectName, QWidget *parent);
// A hairline between two rows of such a card, starting `indent` pixels in.
QFrame *makeSettingsDivider(int indent, QWidget *parent);
// Adds `rows` to such a card, a divider `dividerIndent` pixels in between
// each two.
void addSettingsRows(QFrame *card, const QList<QWidget *> &rows, int dividerIndent);

// A section of a settings page, added to `column`: its title over a new,
// empty card.
struct SettingsSection {
    QLabel *title;
    QFrame *card;
};
SettingsSection addSettingsSection(QVBoxLayout *column, const QString &titleName, const QString &cardName,
                                   QWidget *parent);

// One row of such a card: an optional leading icon, the title over the
// subtitle, and an optional trailing icon. A row that is not tappable takes
// no clicks, focus or hover.
class SettingsRow : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        std::optional<AppIconGlyph> leading;
        std::optional<AppIconGlyph> trailing;
        bool tappable = true;
        int minHeight = 60;
    };
    SettingsRow(const QString &objectName, const Look &look, QWidget *parent = nullptr);
    void setTexts(const QString &title, const QString &subtitle);
    QString subtitle() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_tappable;
    int m_minHeight;
    QLabel *m_title;
    QLabel *m_subtitle;
};

// The head of a settings page: a tinted icon tile, the title and a close
// button that pops the page's route.
struct SettingsPageHeader {
    QWidget *widget;
    QLabel *title;
    QToolButton *close;
};
SettingsPageHeader makeSettingsPageHeader(AppIconGlyph glyph, const QString &name, QWidget *page);
