#pragma once

#include "models/telegram_api_credential.h"

#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppElidedButton;
class AppProgressRing;
class OstrelController;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ApiCard;

// The user's Telegram API credentials as cards with the login state of
// their accounts: add, edit, open, delete and refresh. It keeps no copy of
// the lists: it shows the controller's at every change.
class TelegramApisPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kModalWidth = 880;
    static constexpr double kModalHeightFraction = 0.9;
    // Two cards a row from this width available to them.
    static constexpr int kTwoColumnWidth = 700;
    static constexpr int kCardGap = 14;

    // Opens the detail panel of a credential by its record id; the default
    // is the panel's modal.
    using DetailOpener = std::function<QCoro::Task<>(QWidget *context, qint64 credentialId)>;

    explicit TelegramApisPanel(OstrelController &controller, DetailOpener openDetail = {},
                               QWidget *parent = nullptr);
    ~TelegramApisPanel() override;

    bool busy() const { return m_busy; }
    bool refreshing() const { return m_refreshing; }
    QList<ApiCard *> cards() const { return m_cards; }
    // Cards a row for the width available to them.
    static int columnsFor(int availableWidth);
    int columns() const { return m_columns; }

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _showEditor(std::optional<TelegramApiCredential> credential);
    QCoro::Task<> _openDetail(TelegramApiCredential credential);
    QCoro::Task<> _delete(qint64 id, QString label);
    QCoro::Task<> _refresh();
    void _close();

    void rebuild();
    void layoutCards();
    void retranslate();
    int availableWidth() const;

    OstrelController &m_controller;
    DetailOpener m_openDetail;
    bool m_busy = false;
    bool m_refreshing = false;
    int m_wheelPull = 0;
    int m_columns = 0;

    QLabel *m_title;
    QLabel *m_subtitle;
    AppElidedButton *m_addButton;
    QToolButton *m_closeButton;
    QScrollArea *m_scroll;
    QWidget *m_body;
    QLabel *m_hint;
    AppProgressRing *m_refreshRing;
    QWidget *m_empty = nullptr;
    QWidget *m_grid;
    QList<ApiCard *> m_cards;
};

// Opens the credentials list as a modal over `context` and completes when it
// is closed. The caller makes sure that a user is signed in.
QCoro::Task<> showTelegramApisModal(QWidget *context, OstrelController &controller);
