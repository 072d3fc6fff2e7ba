/*
 * Shows a daily notification window for editing and reports each edit to its owner without storing
 * it. The constructor builds the row form and the button form once; apply() shows the one m_params
 * calls for, and retranslate() writes the texts and times. A click goes through _pick() to the
 * pickTask() coroutine, which waits for the time picker and hands the result to the owner's
 * callback. The times on display change only when the owner answers with setParams().
 */
#include "widgets/common/notify_window_editor.h"

#include "base/utils/notify_window.h"
#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/elided_button.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/settings_card.h"
#include "widgets/common/switch_row.h"
#include "widgets/common/time_picker_dialog.h"
#include "widgets/i18n/widget_l10n.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The side margin shared by the tiles, the divider indent and the note in the list form; the
// compact form sets the note's side margins to 0.
constexpr int kSide = 16;

// One row of the list form: a label (up to two lines) and, at the end, the
// time and a chevron. Dimmed and inert while disabled.
class TimeTile : public QAbstractButton {
public:
    TimeTile(const QString &objectName, QWidget *parent)
        : QAbstractButton(parent), m_label(new ElidedText(buildAppTheme().text.bodyLarge, 2, this)),
          m_value(new QLabel(this)), m_chevron(new QLabel(this)) {
        setObjectName(objectName);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(kSide, 12, kSide, 12);
        row->setSpacing(12);
        m_label->setObjectName(objectName + QStringLiteral("Label"));
        row->addWidget(m_label, 1, Qt::AlignVCenter);
        m_value->setObjectName(objectName + QStringLiteral("Value"));
        m_value->setTextFormat(Qt::PlainText);
        // Its colour, dimmed when disabled, is the application style
        // sheet's: a palette colour set here was lost at the label's polish
        // and the time stayed dark.
        m_value->setProperty("variant", QStringLiteral("windowTime"));
        // Mouse events over the time fall through to the tile, which is the actual button.
        m_value->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_value, 0, Qt::AlignVCenter);
        // The row's spacing is 12, so this adds -4 and leaves 8 between the time and the chevron.
        row->addSpacing(8 - row->spacing());
        m_chevron->setFixedSize(20, 20);
        m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(m_chevron, 0, Qt::AlignVCenter);
        setMinimumHeight(56);
        // Comes last because it writes to all three labels.
        applyColors();
    }

    void setTexts(const QString &label, const QString &value) {
        m_label->setText(label);
        m_value->setText(value);
        // The texts sit in child labels, so the button itself needs a name that carries both the
        // label and the time.
        setAccessibleName(label + QStringLiteral(" ") + value);
    }

    bool hasHeightForWidth() const override { return true; }
    // The label may wrap to a second line at a narrow width, so the height comes from the layout,
    // with 56 as the floor.
    int heightForWidth(int width) const override { return qMax(56, layout()->heightForWidth(width)); }
    QSize sizeHint() const override { return QSize(240, heightForWidth(width() > 0 ? width() : 240)); }

protected:
    void paintEvent(QPaintEvent *) override {
        // The child labels draw the content; only the tint behind them is painted here. With both
        // focus and hover, the stronger focus tint of 0.08 wins.
        if (!isEnabled() || !(underMouse() || hasFocus()))
            return;
        QPainter p(this);
        p.fillRect(rect(), AppColors::withOpacity(AppColors::onSurface, hasFocus() ? 0.08 : 0.04));
    }
    void changeEvent(QEvent *event) override {
        // Both the enabled state and the layout direction feed into the chevron's pixmap, so a
        // change of either has to render it again.
        if (event->type() == QEvent::EnabledChange || event->type() == QEvent::LayoutDirectionChange)
            applyColors();
        QAbstractButton::changeEvent(event);
    }
    void enterEvent(QEnterEvent *event) override {
        // The tint depends on underMouse(), so entering and leaving each need a repaint.
        update();
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent *event) override {
        update();
        QAbstractButton::leaveEvent(event);
    }

private:
    void applyColors() {
        using namespace AppColors;
        // The disabled look is set by hand for the label and the chevron, which do not take it
        // from the style sheet as the time does.
        const QColor color = isEnabled() ? QColor::fromRgba(onSurface) : withOpacity(onSurfaceVariant, 0.56);
        m_label->setColor(color);
        m_value->setFont(buildAppTheme().text.bodyMedium.font);
        // The chevron points to the end of the line.
        m_chevron->setPixmap(
            appIconPixmap(AppIconGlyph::chevronRight, 20, color, devicePixelRatioF(), layoutDirection()));
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    ElidedText *m_label;
    QLabel *m_value;
    QLabel *m_chevron;
};

// Wraps a divider so that the holder's left margin indents it. Adding the line to the layout also
// makes the holder its parent.
QWidget *indented(QFrame *line, QWidget *parent) {
    auto *holder = new QWidget(parent);
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(kSide, 0, 0, 0);
    row->addWidget(line);
    return holder;
}

} // namespace

NotifyWindowEditor::NotifyWindowEditor(NotifyWindowEditorParams params, QWidget *parent)
    : QWidget(parent), m_params(std::move(params)) {
    setObjectName(QStringLiteral("notifyWindowEditor"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_allDayRow = new AppSwitchRow(QStringLiteral("notifyWindowAllDay"), this);
    // Only passes the request on: m_params keeps its old value until the owner calls setParams().
    connect(m_allDayRow, &AppSwitchRow::toggleRequested, this, [this](bool on) {
        if (m_params.enabled && m_params.onAllDayChanged)
            m_params.onAllDayChanged(on);
    });
    column->addWidget(m_allDayRow);

    m_allDayNote = new QLabel(this);
    m_allDayNote->setObjectName(QStringLiteral("notifyWindowAllDayNote"));
    m_allDayNote->setTextFormat(Qt::PlainText);
    m_allDayNote->setWordWrap(true);
    buildAppTheme().text.bodySmall.applyTo(m_allDayNote);
    column->addWidget(m_allDayNote);

    // The list form: two rows under dividers.
    m_listTimes = new QWidget(this);
    m_listTimes->setObjectName(QStringLiteral("notifyWindowTimeRows"));
    auto *rows = new QVBoxLayout(m_listTimes);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto *startTile = new TimeTile(QStringLiteral("notifyWindowStartTile"), m_listTimes);
    auto *endTile = new TimeTile(QStringLiteral("notifyWindowEndTile"), m_listTimes);
    rows->addWidget(indented(makeSettingsDivider(0, m_listTimes), m_listTimes));
    rows->addWidget(startTile);
    rows->addWidget(indented(makeSettingsDivider(0, m_listTimes), m_listTimes));
    rows->addWidget(endTile);
    // Kept under the base type because TimeTile is local to this file and the header cannot name
    // it; retranslate() casts them back.
    m_startTile = startTile;
    m_endTile = endTile;
    column->addWidget(m_listTimes);

    // The compact form: two outlined buttons of equal width.
    m_compactTimes = new QWidget(this);
    m_compactTimes->setObjectName(QStringLiteral("notifyWindowTimeButtons"));
    auto *buttons = new QHBoxLayout(m_compactTimes);
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->setSpacing(10);
    const auto makeButton = [this](const QString &name) {
        auto *button = new AppElidedButton(m_compactTimes);
        button->setObjectName(name);
        button->setProperty("variant", QStringLiteral("outlined"));
        button->setCursor(Qt::PointingHandCursor);
        button->setIconSize(QSize(18, 18));
        return button;
    };
    m_startButton = makeButton(QStringLiteral("notifyWindowStartButton"));
    m_endButton = makeButton(QStringLiteral("notifyWindowEndButton"));
    buttons->addWidget(m_startButton, 1);
    buttons->addWidget(m_endButton, 1);
    column->addWidget(m_compactTimes);

    // These read m_params at the moment of the click, so they use the latest times and callbacks
    // even after setParams().
    const auto pickStart = [this](QString title) {
        _pick(m_params.start, m_params.onStartChanged, std::move(title));
    };
    const auto pickEnd = [this](QString title) {
        _pick(m_params.end, m_params.onEndChanged, std::move(title));
    };
    // The picker is titled with the control's own label.
    connect(startTile, &QAbstractButton::clicked, this,
            [this, pickStart] { pickStart(l10n(this, QStringLiteral("通知开始"))); });
    connect(endTile, &QAbstractButton::clicked, this,
            [this, pickEnd] { pickEnd(l10n(this, QStringLiteral("通知结束"))); });
    connect(m_startButton, &QPushButton::clicked, this,
            [this, pickStart] { pickStart(l10n(this, QStringLiteral("开始"))); });
    connect(m_endButton, &QPushButton::clicked, this,
            [this, pickEnd] { pickEnd(l10n(this, QStringLiteral("结束"))); });

    // Needs every widget above to exist, as it touches both forms whichever is shown.
    apply();
}

void NotifyWindowEditor::setParams(NotifyWindowEditorParams params) {
    m_params = std::move(params);
    apply();
}

void NotifyWindowEditor::apply() {
    const bool compact = m_params.compact;
    const bool allDay = m_params.allDay;
    const bool enabled = m_params.enabled;
    m_allDayRow->setFlush(compact);
    m_allDayRow->setValue(allDay);
    m_allDayRow->setEnabled(enabled);
    m_allDayNote->setContentsMargins(compact ? 0 : kSide, 0, compact ? 0 : kSide, 12);
    // Exactly one of these three parts is visible: the note when all day, otherwise the buttons
    // when compact or the rows when not.
    m_allDayNote->setVisible(allDay);
    m_listTimes->setVisible(!allDay && !compact);
    m_compactTimes->setVisible(!allDay && compact);
    m_startTile->setEnabled(enabled);
    m_endTile->setEnabled(enabled);
    m_startButton->setEnabled(enabled);
    m_endButton->setEnabled(enabled);
    // Needed on every change of the params, not just of the language, because the times are part
    // of the texts.
    retranslate();
}

void NotifyWindowEditor::retranslate() {
    m_allDayRow->setTitle(appText(this, QStringLiteral("全天接收"), QStringLiteral("All day")));
    m_allDayRow->setSubtitle(
        appText(this, QStringLiteral("默认全天；关闭后可选择通知时段"),
                QStringLiteral("All day by default. Turn off to pick a custom window.")));
    m_allDayNote->setText(appText(this, QStringLiteral("当前为全天通知，命中后随时推送"),
                                  QStringLiteral("All-day notifications: alerts are delivered anytime.")));
    const QString start = formatNotifyClock(m_params.start);
    const QString end = formatNotifyClock(m_params.end);
    // The cast holds because the constructor assigns nothing but TimeTile objects to the two tile
    // members.
    static_cast<TimeTile *>(m_startTile)
        ->setTexts(appText(this, QStringLiteral("通知开始"), QStringLiteral("Notify from")), start);
    static_cast<TimeTile *>(m_endTile)->setTexts(
        appText(this, QStringLiteral("通知结束"), QStringLiteral("Notify until")), end);
    m_startButton->setText(l10n(this, QStringLiteral("开始")) + QStringLiteral(" ") + start);
    // Set after the text, so that the accessible name includes the new time.
    m_startButton->setAccessibleName(m_startButton->text());
    m_endButton->setText(l10n(this, QStringLiteral("结束")) + QStringLiteral(" ") + end);
    m_endButton->setAccessibleName(m_endButton->text());
    const QColor iconColor = QColor::fromRgba(AppColors::primary);
    m_startButton->setIcon(appIcon(AppIconGlyph::clock, iconColor));
    m_endButton->setIcon(appIcon(AppIconGlyph::clock, iconColor));
}

// Takes a copy of the callback, so a setParams() while the picker is open does not change who
// receives the time.
void NotifyWindowEditor::_pick(QTime from, std::function<void(QTime)> callback, QString title) {
    if (!m_params.enabled)
        return;
    runTask(this, pickTask(from, std::move(callback), std::move(title)), "notify window time pick");
}

// The parameters are taken by value because they must stay alive in the coroutine's frame while
// the picker is open.
QCoro::Task<> NotifyWindowEditor::pickTask(QTime from, std::function<void(QTime)> callback, QString title) {
    const TaskContext context(this);
    const std::optional<QTime> picked = co_await context.guard(showAppTimePicker(this, from, title));
    // Cancelled, or the owner disabled the editor meanwhile.
    if (!picked || !m_params.enabled || !callback)
        co_return;
    // Nothing follows this call, so the owner is free to replace m_params through setParams() from
    // inside it.
    callback(*picked);
}

void NotifyWindowEditor::changeEvent(QEvent *event) {
    // A new locale changes only texts; visibility and enabled state stay as apply() left them.
    if (event->type() == QEvent::LocaleChange)
        retranslate();
    QWidget::changeEvent(event);
}

// The values are copied into the params once, while edits go to the fields by reference. After an
// edit the params are therefore out of date, and the owner has to build new ones for setParams().
// `changed` must not be empty, as each handler calls it without a check.
NotifyWindowEditorParams notifyWindowParamsOn(bool &allDay, QTime &start, QTime &end,
                                              std::function<void()> changed) {
    NotifyWindowEditorParams params;
    params.allDay = allDay;
    params.start = start;
    params.end = end;
    params.onAllDayChanged = [&allDay, &start, &end, changed](bool on) {
        allDay = on;
        // All day is stored as 00:00 to 00:00, so the earlier times are lost: 08:00 to 20:00,
        // switched to all day and back, returns as 09:00 to 22:00.
        start = on ? QTime(0, 0) : QTime(9, 0);
        end = on ? QTime(0, 0) : QTime(22, 0);
        changed();
    };
    // Start and end are written independently with no check of their order, so 22:00 to 07:00 is
    // stored as picked.
    params.onStartChanged = [&start, changed](QTime time) {
        start = time;
        changed();
    };
    params.onEndChanged = [&end, changed](QTime time) {
        end = time;
        changed();
    };
    return params;
}
