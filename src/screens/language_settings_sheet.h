#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class AuthButton;
class OstrelController;
class QButtonGroup;
class QLabel;
class QPushButton;

// One option row: the language's name and a radio mark at the end.
class LanguageOptionRow : public QAbstractButton {
    Q_OBJECT
public:
    LanguageOptionRow(QString code, QWidget *parent = nullptr);
    const QString &code() const { return m_code; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_code;
};

// The app language sheet: one row per option, "取消" and "保存". The opener's
// callback stores the choice; the sheet closes once it has completed.
class LanguageSettingsSheet : public QWidget {
    Q_OBJECT
public:
    using SaveCallback = std::function<QCoro::Task<>(QString code)>;

    LanguageSettingsSheet(const QString &initialLanguageCode, SaveCallback onSave, QWidget *parent = nullptr);

    // The initial row for a code: the option with exactly the normalised
    // code, else "system".
    static QString initialChoice(const QString &initialLanguageCode);

    QString languageCode() const { return m_languageCode; }
    // As tall as all the rows; the modal caps it at the window.
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    bool saving() const { return m_saving; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> _submit();
    void refreshTexts();
    void applyState();

    SaveCallback m_onSave;
    QString m_languageCode;
    bool m_saving = false;
    QWidget *m_holder = nullptr;
    class QScrollArea *m_scroll = nullptr;
    QLabel *m_title;
    QLabel *m_note;
    QList<LanguageOptionRow *> m_rows;
    QButtonGroup *m_group;
    QPushButton *m_cancel;
    AuthButton *m_save;
};

// Opens the sheet over `context` (480 wide) on the controller's language,
// "system" when none is stored, and saves a choice through the controller
// with the "语言已更新" toast over `context` while it is shown. Ends when the
// sheet closes.
QCoro::Task<> openLanguageSettings(QWidget *context, OstrelController &controller);
