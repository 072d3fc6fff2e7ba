#pragma once

#include <QWidget>

class QLineEdit;

// The add dialog of the recipients section: one field that drops the
// characters it does not accept. Closes with the field's text for "添加" or
// Enter, with nothing otherwise.
class AddRecipientDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;

    // `context` gives the language of its texts.
    explicit AddRecipientDialog(const QWidget *context);

    QSize sizeHint() const override;

private:
    void filter(const QString &text);
    void accept();

    QLineEdit *m_field;
};
