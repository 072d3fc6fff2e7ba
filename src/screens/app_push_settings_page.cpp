/*
 * Edits a copy of the push settings and hands the result to a save callback. Changes from the
 * switch and the window editor land in member fields, and refresh() pushes those fields back into
 * the widgets, so the display is drawn from the fields. Saving runs as a coroutine: m_saving locks
 * the controls while the callback works, a failure keeps the page open and a success closes it.
 * The fields must be filled before the editor is built, and the widgets must exist before the
 * first refresh().
 */
#include "screens/app_push_settings_page.h"

#include "base/utils/notify_window.h"
#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "state/ostrel_controller.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_push_card.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/elided_button.h"
#include "widgets/common/notify_window_editor.h"
#include "widgets/common/page_scroll.h"
#include "widgets/common/page_top_bar.h"
#include "widgets/common/section_title.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/switch_row.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// heightForWidth() adds this instead of measuring the bar, so it has to match the height the bar
// really takes.
constexpr int kTopBarHeight = 56;

// The page has no do-not-disturb controls: every save sends these.
constexpr bool kDndEnabled = false;
const QString kDndStart = QStringLiteral("22:00");
const QString kDndEnd = QStringLiteral("08:00");

// Takes both arguments by value so that this coroutine's frame owns them: the callback may be a
// coroutine lambda, whose captures live in the function object and must last until it finishes. An
// unset callback completes at once and counts as a success.
QCoro::Task<> callSave(AppPushSettingsPage::SaveCallback save, AppPushSettingsInput values) {
    if (save)
        co_await save(std::move(values));
}

} // namespace

AppPushSettingsPage::AppPushSettingsPage(const AppPushSettings &settings, SaveCallback onSave,
                                         QWidget *parent)
    : QWidget(parent), m_onSave(std::move(onSave)) {
    using namespace AppColors;
    setObjectName(QStringLiteral("appPushSettingsPage"));

    // A window whose start equals its end is the whole day.
    m_isEnabled = settings.isEnabled();
    const NotifyWindow stored = readNotifyWindow(settings.notifyStart(), settings.notifyEnd());
    m_notifyStart = stored.start;
    m_notifyEnd = stored.end;
    m_notifyAllDay = stored.allDay;

    const AppPageTopBar bar = makeAppPageTopBar(this, QStringLiteral("appPushSettings"), this);
    m_title = bar.title;
    m_back = bar.back;
    // Ignored drops the title's own width from the layout, so a long translation cannot force the
    // bar wider.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_saveButton = new AppElidedButton(bar.bar);
    m_saveButton->setObjectName(QStringLiteral("appPushSettingsSaveButton"));
    m_saveButton->setProperty("variant", QStringLiteral("text"));
    m_saveButton->setCursor(Qt::PointingHandCursor);
    connect(m_saveButton, &QPushButton::clicked, this, &AppPushSettingsPage::startSave);
    bar.bar->layout()->addWidget(m_saveButton);

    const ScrollingPage page = makeScrollingPage(this, bar.bar, QStringLiteral("appPushSettingsScroll"));
    m_scroll = page.scroll;
    m_body = page.body;
    m_body->setObjectName(QStringLiteral("appPushSettingsBody"));
    QVBoxLayout *column = page.column;
    m_sectionTitle = makeAppSectionTitle(QStringLiteral("appPushSettingsSectionTitle"), m_body);
    column->addWidget(m_sectionTitle);

    // windowParams() reads the fields set above, so the editor starts with the stored window.
    const AppPushCard push = makeAppPushCard(QStringLiteral("appPushSettingsCard"),
                                             QStringLiteral("appPushEnabled"), windowParams(), m_body);
    m_enabledRow = push.enabled;
    m_windowEditor = push.window;
    connect(m_enabledRow, &AppSwitchRow::toggleRequested, this, [this](bool on) {
        // refresh() disables the row during a save; a toggle that still arrives is dropped, so the
        // page keeps showing what was sent.
        if (m_saving)
            return;
        m_isEnabled = on;
        refresh();
    });
    column->addWidget(push.card);
    column->addStretch(1);
    m_scroll->setWidget(m_body);

    // Ends in refresh(), which touches the button, the row, the editor and the scroll area, so it
    // comes after all of them.
    retranslate();
}

QSize AppPushSettingsPage::sizeHint() const {
    return QSize(kMaxWidth, heightForWidth(kMaxWidth));
}

// A body whose height depends on its width is asked for this width; otherwise its size hint
// serves. A body 300 high gives 356.
int AppPushSettingsPage::heightForWidth(int width) const {
    const int body =
        m_body->hasHeightForWidth() ? m_body->heightForWidth(width) : m_body->sizeHint().height();
    return kTopBarHeight + body;
}

void AppPushSettingsPage::startSave() {
    runTask(this, _save(), "app push settings save");
}

QCoro::Task<> AppPushSettingsPage::_save() {
    if (m_saving)
        co_return;
    // Set before the first suspension, so a second click ends at the check above instead of
    // sending twice.
    m_saving = true;
    refresh();
    AppPushSettingsInput values;
    values.isEnabled = m_isEnabled;
    // The whole day goes out as midnight twice, whatever the fields hold, and equal times read
    // back as the whole day.
    values.notifyStart = formatNotifyClock(m_notifyAllDay ? QTime(0, 0) : m_notifyStart);
    values.notifyEnd = formatNotifyClock(m_notifyAllDay ? QTime(0, 0) : m_notifyEnd);
    values.dndEnabled = kDndEnabled;
    values.dndStart = kDndStart;
    values.dndEnd = kDndEnd;
    const TaskContext context(this);
    // captureFailure() turns a raised error into a value, so the lines that unlock the page run
    // after a failure too. The guard ties the wait to this page: once it is gone, the code below
    // does not resume.
    const Outcome<void> outcome = co_await context.guard(captureFailure(callSave(m_onSave, values)));
    m_saving = false;
    refresh();
    if (outcome.failed()) {
        // The user's values stay for another try.
        showAppSnackBar(this, outcome.error());
        co_return;
    }
    showAppSnackBar(this, appText(this, QStringLiteral("App 推送设置已保存"),
                                  QStringLiteral("App Push settings saved.")));
    // Comes last because the page may not survive it; no member is used afterwards.
    popAppRoute(this);
}

// Both directions overwrite the two times. Turning the whole day off gives 09:00 to 22:00, not the
// earlier window; the two must differ, since equal times mean the whole day.
void AppPushSettingsPage::_setNotifyAllDay(bool value) {
    m_notifyAllDay = value;
    m_notifyStart = value ? QTime(0, 0) : QTime(9, 0);
    m_notifyEnd = value ? QTime(0, 0) : QTime(22, 0);
    refresh();
}

// Builds a snapshot for the editor. Changes come back through the callbacks, which store the value
// and call refresh(), and that hands the editor a new snapshot. The callbacks capture the page, so
// it must outlive their use.
NotifyWindowEditorParams AppPushSettingsPage::windowParams() {
    NotifyWindowEditorParams params;
    params.allDay = m_notifyAllDay;
    params.start = m_notifyStart;
    params.end = m_notifyEnd;
    params.enabled = m_isEnabled && !m_saving;
    params.onAllDayChanged = [this](bool value) { _setNotifyAllDay(value); };
    params.onStartChanged = [this](QTime time) {
        m_notifyStart = time;
        refresh();
    };
    params.onEndChanged = [this](QTime time) {
        m_notifyEnd = time;
        refresh();
    };
    params.compact = false;
    return params;
}

void AppPushSettingsPage::refresh() {
    m_saveButton->setEnabled(!m_saving);
    m_saveButton->setText(m_saving ? appText(this, QStringLiteral("保存中…"), QStringLiteral("Saving…"))
                                   : appText(this, QStringLiteral("保存"), QStringLiteral("Save")));
    m_saveButton->setAccessibleName(m_saveButton->text());
    m_enabledRow->setValue(m_isEnabled);
    m_enabledRow->setEnabled(!m_saving);
    m_windowEditor->setParams(windowParams());
    // The modal fits its card to the new height.
    m_scroll->updateGeometry();
}

void AppPushSettingsPage::retranslate() {
    m_title->setText(appText(this, QStringLiteral("App 推送设置"), QStringLiteral("App Push Settings")));
    m_back->setToolTip(l10n(this, QStringLiteral("返回")));
    m_back->setAccessibleName(m_back->toolTip());
    m_sectionTitle->setText(appText(this, QStringLiteral("App 推送"), QStringLiteral("App Push")));
    m_enabledRow->setTitle(appText(this, QStringLiteral("启用 App 推送"), QStringLiteral("Enable App Push")));
    m_enabledRow->setSubtitle(
        appText(this, QStringLiteral("没有可用 Bot 通知时，通过 App 接收命中提醒"),
                QStringLiteral("Receive matched alerts in the app when no Bot notification is available")));
    // The save button's text depends on m_saving, so it is translated there.
    refresh();
}

void AppPushSettingsPage::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        retranslate();
    QWidget::changeEvent(event);
}

QCoro::Task<> openAppPushSettings(QWidget *context, OstrelController &controller) {
    // The lambda keeps a pointer to the controller, which therefore has to outlive the modal and
    // any running save.
    auto *page =
        new AppPushSettingsPage(controller.appPushSettings(),
                                [controller = &controller](AppPushSettingsInput values) -> QCoro::Task<> {
                                    co_await controller->saveAppPushSettings(std::move(values));
                                });
    co_await TaskContext(context).guard(
        showResponsiveModalValue(page, context, AppPushSettingsPage::kMaxWidth, false));
}
