#pragma once

#include <QString>
#include <QWidget>

class AppSwitch;
class QLabel;

// A list row with a title, an optional second line and a switch at the end.
// It shows the value its owner sets; a click on the switch or anywhere on the
// row only asks for the other value (toggleRequested).
class AppSwitchRow : public QWidget {
    Q_OBJECT
public:
    // `objectName` names the row; its switch is `objectName` + "Switch".
    explicit AppSwitchRow(const QString &objectName, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // An empty subtitle hides the second line.
    void setSubtitle(const QString &subtitle);
    // Slides to the value when the row is shown, else jumps.
    void setValue(bool on);
    bool value() const;
    AppSwitch *switchButton() const { return m_switch; }

    // The usual list-row padding (16 at the sides), or none for a row that
    // lines up with its card's own content.
    static constexpr int kListPadding = 16;
    void setFlush(bool flush);

Q_SIGNALS:
    void toggleRequested(bool on);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    QLabel *m_title;
    QLabel *m_subtitle;
    AppSwitch *m_switch;
};
