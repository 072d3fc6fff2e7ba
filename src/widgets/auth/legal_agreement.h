#pragma once

#include "widgets/auth/legal_document_kind.h"

#include <QCheckBox>
#include <QPushButton>
#include <QWidget>

#include <functional>

// The square consent box, 36 by 36, with its mark drawn in the theme colours.
class ConsentCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit ConsentCheckBox(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

// One document link of the consent row.
class LegalLink : public QPushButton {
    Q_OBJECT
public:
    LegalLink(const QString &label, LegalDocumentKind kind, QWidget *parent = nullptr);
    void setLabel(const QString &label);
    LegalDocumentKind kind() const { return m_kind; }

private:
    LegalDocumentKind m_kind;
};

// The consent gate of every sign-in action: true when given, otherwise false
// after telling the user to agree first.
bool ensureLegalAccepted(const QWidget *context, bool accepted);

// The consent row of the sign-in screens: the box and the line with links to
// the terms and the privacy policy. It keeps no state: the screen holds the
// flag and passes it in, and opens a document when a link asks for it.
class LegalAgreement : public QWidget {
    Q_OBJECT
public:
    LegalAgreement(bool accepted, std::function<void(bool)> onChanged,
                   std::function<void(LegalDocumentKind)> onOpenDocument, QWidget *parent = nullptr);

    void setAccepted(bool accepted);
    bool accepted() const;

    ConsentCheckBox *checkBox() const { return m_box; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshTexts();

    ConsentCheckBox *m_box;
    QWidget *m_line = nullptr;
    class AppFlowLayout *m_flow = nullptr;
    QList<class QLabel *> m_words;
    LegalLink *m_terms;
    LegalLink *m_privacy;
    std::function<void(bool)> m_onChanged;
    std::function<void(LegalDocumentKind)> m_onOpenDocument;
};
