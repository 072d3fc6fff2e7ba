#pragma once

#include "widgets/auth/legal_document_kind.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// One numbered section of a legal document, already looked up.
struct LegalSection {
    QString title;
    QString body;
};

// The terms of use or the privacy policy, as fixed texts of the program,
// shown as a page with a back arrow.
class LegalDocumentScreen : public QWidget {
    Q_OBJECT
public:
    explicit LegalDocumentScreen(LegalDocumentKind kind, QWidget *parent = nullptr);

    LegalDocumentKind kind() const { return m_kind; }
    // The sections of each document in order, for the language `context`
    // is shown in.
    static QList<LegalSection> _termsSections(const QWidget *context);
    static QList<LegalSection> _privacySections(const QWidget *context);
    QList<LegalSection> shownSections() const { return m_shown; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    LegalDocumentKind m_kind;
    QLabel *m_title;
    QLabel *m_dateLine;
    QVBoxLayout *m_items;
    QList<QWidget *> m_sectionViews;
    QList<LegalSection> m_shown;
};

// Pushes the document's page over `context`'s navigator; nothing waits for it
// to close.
void openLegalDocument(const QWidget *context, LegalDocumentKind kind);
