#pragma once

#include "models/subscription_record.h"
#include "models/telegram_dialog_item.h"
#include "widgets/subscriptions/subscription_editor_types.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppSwitch;
class ElidedText;
class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// A chat the picker offers.
struct SubscriptionSourceChoice {
    QString chatId; // decimal
    QString title;
    QString kindLabel; // source text, looked up when shown
};

// Creates or edits a subscription: keywords, source chats (several, or all)
// and the enabled flag. Saving happens in `onSubmit`, before the sheet closes.
class SubscriptionEditorSheet : public QWidget {
    Q_OBJECT
public:
    using SourceLoader = SubscriptionSourceLoader;
    using SubmitCallback = SubscriptionSubmit;

    static inline const QString kLegacySourceValue = QStringLiteral("__legacy_source__");
    static constexpr int kMaxWidth = 520;
    static constexpr int kTallFormMinHeight = 420;
    static constexpr int kShortPickerMinHeight = 220;
    static constexpr double kShortPickerScreenFraction = 0.42;

    SubscriptionEditorSheet(std::optional<SubscriptionRecord> existing, SourceLoader loadSources,
                            SubmitCallback onSubmit, QWidget *parent = nullptr);
    ~SubscriptionEditorSheet() override;

    // Shows a sheet over the window of `context` and completes when it closes.
    static QCoro::Task<> showModal(const QWidget *context, std::optional<SubscriptionRecord> existing,
                                   SourceLoader loadSources, SubmitCallback onSubmit);

    static QString chatSourceValue(const QString &chatId) { return QStringLiteral("chat:") + chatId; }
    // The choices after a load: present ones first, loaded ones replacing
    // them by chat id, sorted by kind label then by title in lower case.
    static QList<SubscriptionSourceChoice> mergeSourceChoices(const QList<SubscriptionSourceChoice> &present,
                                                              const QList<TelegramDialogItem> &loaded);

    // State, for the panel and for tests.
    QStringList selectedSourceValues() const { return m_selectedSourceValues; }
    const QList<SubscriptionSourceChoice> &sources() const { return m_sources; }
    bool loadingSources() const { return m_loadingSources; }
    std::optional<QString> sourcesError() const { return m_sourcesError; }
    bool enabledValue() const { return m_enabled; }
    bool saving() const { return m_saving; }
    bool tallForm() const { return m_tall; }
    // What a save would hand over now.
    QList<SubscriptionSourceSelection> selectedSources() const;

    // Picker actions (row 0 is "all sources").
    void selectAllSources();
    void toggleSource(const QString &value);

    QSize sizeHint() const override;

Q_SIGNALS:
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::optional<QString> legacySourceLabel() const;
    QCoro::Task<> _loadSources();
    QCoro::Task<> _submit();
    void startLoad();
    void startSubmit();
    void rebuildPickerIfChanged();
    void setSelection(QStringList values);
    void setSaving(bool saving);
    void applyForm();
    void refreshTexts();
    void refreshState();
    void fitKeywordsField();
    std::optional<int> roomHeight() const;
    int pickerRowsHeight() const;

    std::optional<SubscriptionRecord> m_existing;
    SourceLoader m_loadSources;
    SubmitCallback m_onSubmit;

    QStringList m_selectedSourceValues;
    QList<SubscriptionSourceChoice> m_sources;
    bool m_loadingSources = true;
    std::optional<QString> m_sourcesError;
    bool m_enabled = true;
    bool m_saving = false;
    bool m_tall = false;
    bool m_formApplied = false;
    bool m_loadStarted = false;
    QString m_pickerIdentity;

    class SourcePickerModel *m_model;
    QScrollArea *m_scroll;
    QWidget *m_body;
    QVBoxLayout *m_column;
    QLabel *m_title;
    QWidget *m_guideBox;
    QLabel *m_guideHeading;
    QLabel *m_guideLine;
    QLabel *m_editHint;
    QLabel *m_keywordsLabel;
    QPlainTextEdit *m_keywords;
    QWidget *m_pickerBox;
    QLabel *m_pickerLabel;
    QWidget *m_spinner;
    QListView *m_picker;
    QWidget *m_errorRow;
    ElidedText *m_errorText;
    QToolButton *m_reload;
    QLabel *m_enabledLabel;
    AppSwitch *m_enabledSwitch;
    QPushButton *m_cancel;
    QPushButton *m_save;
};
