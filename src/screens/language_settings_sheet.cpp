/*
 * Shows the app languages as radio rows and saves the chosen one through a callback. A click on a
 * row merely records its code in m_languageCode; the save button starts _submit, which locks the
 * sheet, awaits the callback, and then closes the sheet or shows a message and unlocks it.
 * applyState turns m_saving and m_languageCode into widget state, so it has to follow each change
 * of m_saving. openLanguageSettings supplies the current preference and a callback that stores the
 * new one in the controller and reports on the opener's screen.
 */
#include "screens/language_settings_sheet.h"

#include "base/utils/task_runner.h"
#include "core/i18n/app_language.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "network/ostrel_api_exception.h"
#include "state/ostrel_controller.h"
#include "widgets/auth/auth_button.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/bare_layout.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/glass_panel.h"
#include "widgets/common/page_scroll.h"
#include "widgets/common/settings_card.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/styled_label.h"
#include "widgets/i18n/widget_l10n.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcLanguageSheet, "ostrel.screens.language")

namespace {
const QString kSystem = QStringLiteral("system");
}

LanguageOptionRow::LanguageOptionRow(QString code, QWidget *parent)
    : QAbstractButton(parent), m_code(std::move(code)) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Set on the widget itself because paintEvent takes both its font and the metrics for eliding
    // from there.
    setFont(buildAppTheme().text.bodyLarge.font);
}

QSize LanguageOptionRow::sizeHint() const {
    return {240, 48};
}

// Draws the row in layers: highlight, text, ring, dot. The highlight comes before setOpacity, so
// the fading of a disabled row applies to the text and the mark alone.
void LanguageOptionRow::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal opacity = isEnabled() ? 1.0 : 0.5;
    if (underMouse() || hasFocus()) {
        p.setPen(Qt::NoPen);
        // Focus wins over hover: a row that has both gets the stronger tint.
        p.setBrush(AppColors::withOpacity(AppColors::primary, hasFocus() ? 0.08 : 0.05));
        p.drawRect(rect());
    }
    p.setOpacity(opacity);
    p.setPen(QColor::fromRgba(AppColors::onSurface));
    p.setFont(font());
    // Text at the start, the radio mark at the end: mirrored right to left.
    const QRect textRect = QStyle::visualRect(layoutDirection(), rect(), rect().adjusted(16, 0, -52, 0));
    drawTextAtStart(p, textRect, Qt::AlignVCenter | Qt::TextSingleLine,
                    fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()), layoutDirection());
    // The centre lies 28 px from the end. With radius 9 and half the 2 px pen, the ring covers 18
    // to 38 px from that edge, which leaves 14 px to the text area ending at 52.
    const QPointF centre(isRightToLeft() ? 28 : width() - 28, height() / 2.0);
    const QColor mark = QColor::fromRgba(isChecked() ? AppColors::primary : AppColors::onSurfaceVariant);
    p.setPen(QPen(mark, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 9, 9);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(mark);
        p.drawEllipse(centre, 4.5, 4.5);
    }
}

// Looks for the normalized code among the offered options. One that is not offered falls back to
// "system", so the sheet never starts with a code it does not know.
QString LanguageSettingsSheet::initialChoice(const QString &initialLanguageCode) {
    const QString code = normalizeLanguageCode(initialLanguageCode);
    for (const AppLanguageOption &option : appLanguageOptions())
        if (option.code == code)
            return code;
    return kSystem;
}

LanguageSettingsSheet::LanguageSettingsSheet(const QString &initialLanguageCode, SaveCallback onSave,
                                             QWidget *parent)
    : QWidget(parent), m_onSave(std::move(onSave)), m_languageCode(initialChoice(initialLanguageCode)),
      m_group(new QButtonGroup(this)) {
    setObjectName(QStringLiteral("languageSettingsSheet"));
    const AppTheme &theme = buildAppTheme();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = makePageScrollArea(QStringLiteral("languageSheetScroll"), this);
    m_scroll = scroll;
    outer->addWidget(scroll);

    auto *content = new QWidget;
    QVBoxLayout *column = makeBareColumn(content);
    m_title = makeStyledLabel(QStringLiteral("languageSheetTitle"), theme.text.titleLarge, content);
    column->addWidget(m_title);
    column->addSpacing(6);
    m_note = makeWrappedLabel(QStringLiteral("languageSheetNote"), theme.text.bodyMedium, content);
    column->addWidget(m_note);
    column->addSpacing(16);

    QFrame *card = makeSettingsCard(QStringLiteral("languageOptionsCard"), content);
    // The cast is unchecked and relies on makeSettingsCard giving the card a QVBoxLayout; with
    // another layout type this would be undefined behaviour.
    auto *rows = static_cast<QVBoxLayout *>(card->layout());
    // Checking one row unchecks the others, and a click cannot uncheck the current one. applyState
    // depends on this, as it only ever sets a check mark.
    m_group->setExclusive(true);
    const auto &options = appLanguageOptions();
    for (size_t i = 0; i < options.size(); ++i) {
        auto *row = new LanguageOptionRow(options[i].code, card);
        row->setObjectName(QStringLiteral("languageOption_") + options[i].code);
        row->setText(options[i].nativeName);
        row->setAccessibleName(options[i].nativeName);
        row->setChecked(options[i].code == m_languageCode);
        m_group->addButton(row);
        m_rows.append(row);
        rows->addWidget(row);
        // Dividers go between rows, not after the last: three options get two.
        if (i + 1 < options.size()) {
            auto *divider = new QFrame(card);
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(1);
            divider->setProperty("variant", QStringLiteral("insetDivider"));
            rows->addWidget(divider);
        }
        // Uses clicked rather than toggled, so the setChecked calls here and in applyState do not
        // come back as a choice.
        connect(row, &QAbstractButton::clicked, this, [this, row] {
            if (m_saving)
                return;
            m_languageCode = row->code();
        });
    }
    column->addWidget(card);
    column->addSpacing(18);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_cancel = new QPushButton(content);
    m_cancel->setObjectName(QStringLiteral("languageSheetCancelButton"));
    m_cancel->setProperty("variant", QStringLiteral("outlined"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    connect(m_cancel, &QPushButton::clicked, this, [this] { popAppRoute(this); });
    m_save = new AuthButton(content);
    m_save->setObjectName(QStringLiteral("languageSheetSaveButton"));
    m_save->setRingColor(QColor::fromRgba(AppColors::onPrimary));
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle.
    // Nobody up here would see an exception, so _submit has to deal with failures itself.
    connect(m_save, &QPushButton::clicked, this, [this] { _submit(); });
    buttons->addWidget(m_cancel, 1);
    buttons->addWidget(m_save, 1);
    column->addLayout(buttons);

    auto *panel = new GlassPanel(content, QMargins(20, 20, 20, 20));
    // Created without a parent; scroll->setWidget below takes ownership. m_holder is kept for
    // measuring the sheet's height.
    auto *holder = new QWidget;
    m_holder = holder;
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(panel);
    scroll->setWidget(holder);
    refreshTexts();
    applyState();
}

// Uses the same width of 480 that openLanguageSettings passes to the modal.
QSize LanguageSettingsSheet::sizeHint() const {
    return {480, heightForWidth(480)};
}

// Measures the content instead of the scroll area around it, whose own hint does not reflect the
// full content height. When the content gives no positive height for the width, such as -1, its
// size hint is used.
int LanguageSettingsSheet::heightForWidth(int width) const {
    const int height = m_holder->hasHeightForWidth() ? m_holder->heightForWidth(width) : -1;
    return height > 0 ? height : m_holder->sizeHint().height();
}

QCoro::Task<> LanguageSettingsSheet::_submit() {
    if (m_saving)
        co_return;
    const TaskContext context(this);
    // Locked before the await: the rows are disabled and a further call returns at once, so
    // neither the choice nor the running save can be doubled or changed.
    m_saving = true;
    applyState();
    const QString code = m_languageCode;
    // A copy: a coroutine callback keeps its captures in the callable, which
    // must last as long as the save, even past a closed sheet.
    const SaveCallback save = m_onSave;
    try {
        // Without a callback there is nothing to wait for, and the sheet just closes.
        if (save)
            co_await context.guard(save(code));
        // Control still goes on to the unlocking at the end, so this relies on the sheet not being
        // deleted within the call.
        popAppRoute(this);
    } catch (const OstrelApiException &error) {
        // The error's text form reads as a diagnostic: the generic failure text.
        qCDebug(lcLanguageSheet) << "language save failed:" << error.message();
        showAppSnackBar(this, QStringLiteral("操作失败，请稍后重试。"));
    } catch (const std::exception &error) {
        // Other standard exceptions show their own text to the user, unlike service errors.
        qCDebug(lcLanguageSheet) << "language save failed:" << error.what();
        showAppSnackBar(this, QString::fromUtf8(error.what()));
    } catch (...) {
        showAppSnackBar(this, QStringLiteral("操作失败，请稍后重试。"));
    }
    // After a failure the sheet is still open with the choice kept, so the user can press save
    // again.
    m_saving = false;
    applyState();
}

void LanguageSettingsSheet::applyState() {
    for (LanguageOptionRow *row : m_rows) {
        row->setEnabled(!m_saving);
        // Checking the matching row is enough, since the exclusive group clears the previous one.
        if (row->code() == m_languageCode && !row->isChecked())
            row->setChecked(true);
    }
    m_cancel->setEnabled(!m_saving);
    m_save->setEnabled(!m_saving);
    m_save->setBusy(m_saving);
    m_save->setLabel(m_saving ? appText(this, QStringLiteral("保存中…"), QStringLiteral("Saving…"))
                              : appText(this, QStringLiteral("保存"), QStringLiteral("Save")));
}

void LanguageSettingsSheet::refreshTexts() {
    m_title->setText(appText(this, QStringLiteral("应用语言"), QStringLiteral("App language")));
    m_note->setText(
        appText(this, QStringLiteral("选择 App 界面语言；跟随系统会按设备语言显示。"),
                QStringLiteral("Choose the app language. Follow system uses the device language.")));
    // The first row is taken to be the follow-system choice, so the order of appLanguageOptions()
    // matters. The other rows keep their native names in each app language.
    if (!m_rows.isEmpty()) {
        const QString follow = appText(this, QStringLiteral("跟随系统"), QStringLiteral("Follow system"));
        m_rows.first()->setText(follow);
        m_rows.first()->setAccessibleName(follow);
    }
    const QString cancel = appText(this, QStringLiteral("取消"), QStringLiteral("Cancel"));
    m_cancel->setText(cancel);
    m_cancel->setAccessibleName(cancel);
    // The save label depends on both the language and m_saving, so it is set there.
    applyState();
}

void LanguageSettingsSheet::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        refreshTexts();
    QWidget::changeEvent(event);
}

namespace {

// A plain coroutine: its arguments live in its own frame, not in the sheet's
// callback, and the toast goes out only while the opener is still shown.
QCoro::Task<> saveLanguage(OstrelController *controller, QPointer<QWidget> context, QString code) {
    // If this throws, the exception passes through the await in _submit, which shows the failure;
    // the success message below is skipped.
    co_await controller->setPreferredLanguage(code);
    if (context)
        showAppSnackBar(context,
                        appText(context, QStringLiteral("语言已更新"), QStringLiteral("Language updated.")));
}

} // namespace

QCoro::Task<> openLanguageSettings(QWidget *context, OstrelController &controller) {
    const QString preferred = controller.preferredLanguage();
    // An empty preference stands for following the system.
    const QString initial = preferred.isEmpty() ? QStringLiteral("system") : preferred;
    auto *sheet = new LanguageSettingsSheet(
        initial, [controller = &controller, screen = QPointer<QWidget>(context)](QString code) {
            return saveLanguage(controller, screen, std::move(code));
        });
    co_await showResponsiveModalValue(sheet, context, 480, false);
}
