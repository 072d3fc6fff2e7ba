#pragma once

#include "base/platform/device_profile.h"
#include "widgets/auth/legal_document_kind.h"

#include <QUrl>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

class QLabel;
class QToolButton;
class QAbstractButton;

// The product's logo, brand and running version, the maker's website and
// Telegram channel, and the two legal documents. Needs no session.
class AboutPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The running version; the build's values when empty.
        std::function<DeviceAppVersion()> appVersion;
        // Opens an address with the system's handler; false when it could not.
        std::function<bool(const QUrl &)> openUrl;
        // The maker's addresses; the build's values when empty.
        QUrl websiteUrl;
        QUrl channelUrl;
    };

    static constexpr int kMaxWidth = 520;

    explicit AboutPage(Options options = {}, QWidget *parent = nullptr);

    // "v1.2.3 (45)", or "v1.2.3" without a build number.
    static QString formatVersion(const DeviceAppVersion &version);
    // The channel's handle: the first path segment of a t.me address.
    static QString channelHandle(const QUrl &channelUrl);

    QString versionText() const { return m_versionText; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void _openLegal(LegalDocumentKind kind);
    void _close();
    void _loadAppVersion();
    void _openWebsite();
    void _openTelegram();
    bool openExternal(const QUrl &url);
    void retranslate();

    Options m_options;
    QString m_versionText;
    QToolButton *m_close = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_versionUnderBrand = nullptr;
    QLabel *m_versionSection = nullptr;
    QLabel *m_contactSection = nullptr;
    QLabel *m_legalSection = nullptr;
    QAbstractButton *m_versionRow = nullptr;
    QAbstractButton *m_websiteRow = nullptr;
    QAbstractButton *m_channelRow = nullptr;
    QAbstractButton *m_termsRow = nullptr;
    QAbstractButton *m_privacyRow = nullptr;
};

// Opens the about page over `context` (520 wide, 0.9 of the window high);
// ends when it closes.
QCoro::Task<> showAboutModal(QWidget *context);
