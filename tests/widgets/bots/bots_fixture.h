#pragma once
// The recipients section on a window with the root navigator, against a
// controller on the dev service, and ways to reach what it shows.
#include "navigator_window.h"
#include "network_idle.h"
#include "state_fixture.h"

#include "widgets/bots/notify_bot_relay_config_section.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using Section = NotifyBotRelayConfigSection;
using Part = NotifyBotRelayConfigSection::CardPart;

// What the host heard.
struct HostLog {
    QList<QList<NotifyBotRecipient>> drafts;
    int changed = 0;

    NotifyBotRelayConfigParams params(qint64 botId = 0) {
        NotifyBotRelayConfigParams p;
        p.botId = botId;
        p.onDraftChanged = [this](const QList<NotifyBotRecipient> &list) { drafts.append(list); };
        p.onChanged = [this] { ++changed; };
        return p;
    }
};

inline NotifyBotRecipient draftRecipient(qint64 id, const QString &username, bool enabled = true,
                                         qint64 sortOrder = 0) {
    return NotifyBotRecipient(id, 0, QString(), username, QString(), enabled, sortOrder, QString(), false);
}

inline QStringList usernamesOf(const QList<NotifyBotRecipient> &list) {
    QStringList out;
    for (const NotifyBotRecipient &r : list)
        out.append(r.recipientUsername());
    return out;
}

inline QList<qint64> idsOf(const QList<NotifyBotRecipient> &list) {
    QList<qint64> out;
    for (const NotifyBotRecipient &r : list)
        out.append(r.id());
    return out;
}

// A window whose home page holds the section at `width`, as a host gives it.
struct SectionWindow : TestWindow {
    Section *section = nullptr;
    QWidget *home = nullptr;
    SectionWindow(OstrelController &controller, NotifyBotRelayConfigParams params, int width = 592,
                  const QString &locale = QStringLiteral("zh_CN"))
        : TestWindow(QSize(width + 48, 900), locale) {
        home = new QWidget;
        auto *column = new QVBoxLayout(home);
        column->setContentsMargins(24, 24, 24, 24);
        section = new Section(controller, std::move(params), home);
        column->addWidget(section);
        column->addStretch(1);
        setHome(home);
    }

    template <typename T = QWidget> T *find(const char *name) const {
        return section->findChild<T *>(QString::fromLatin1(name));
    }
    // A widget of the dialog on top.
    template <typename T = QWidget> T *inDialog(const char *name) const {
        AppModalEntry *modal = topModal(navigator);
        return modal ? modal->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    bool dialogOpen() const { return topModal(navigator) != nullptr; }

    void clickPart(int row, Part part) {
        const QRect rect = section->cardPartRect(row, part);
        QVERIFY2(!rect.isEmpty(), "the card shows no such part");
        QTest::mouseClick(section->recipientList()->viewport(), Qt::LeftButton, {}, rect.center());
        QCoreApplication::processEvents();
    }

    // Opens the add dialog, types `text` and presses "添加".
    void add(const QString &text) {
        find<QToolButton>("relayAddRecipientButton")->click();
        QTRY_VERIFY(inDialog<QLineEdit>("addRecipientField"));
        auto *field = inDialog<QLineEdit>("addRecipientField");
        field->clear();
        if (!text.isEmpty())
            QTest::keyClicks(field, text);
        const QPointer<AppToast> before = currentAppToast();
        inDialog<QPushButton>("addRecipientConfirmButton")->click();
        QTRY_VERIFY(!dialogOpen());
        // The section resumes from the event loop once the dialog has closed,
        // and every answer it gives ends in a toast: wait for that one, not
        // for a time that a loaded machine may overrun.
        QTRY_VERIFY(currentAppToast() && currentAppToast() != before);
    }
};
