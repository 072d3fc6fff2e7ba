/*
 * Runs the form behind creating and editing a subscription. The constructor fills the state from
 * an optional record and builds the widgets; the first show starts loading the chats, which are
 * merged into the rows already present. Ticks are kept as string values in m_selectedSourceValues,
 * where an empty list means all sources, and selectedSources() turns them into what the submit
 * callback receives. State changes go through refreshState() to the widgets and out through
 * stateChanged(). applyForm() switches between a tall form, whose list scrolls, and a short one,
 * whose whole body scrolls.
 */
#include "screens/subscription_editor_sheet.h"

#include "base/utils/keyword_validation.h"
#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "network/ostrel_api_exception.h"
#include "screens/subscription_source_picker_delegate.h"
#include "screens/subscription_source_picker_model.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/app_switch.h"
#include "widgets/common/elided_text.h"
#include "widgets/common/glass_panel.h"
#include "widgets/common/page_scroll.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/snack_bar.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Plain text format keeps Qt from reading any markup in a label's text.
QLabel *_label(const AppTextStyle &style, const QString &objectName, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    style.applyTo(label);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// The widgets are built first, then filled: refreshTexts(), refreshState() and applyForm() touch
// nearly all of them and so run only at the end. Without a record the defaults stand: no keywords,
// all sources, enabled.
SubscriptionEditorSheet::SubscriptionEditorSheet(std::optional<SubscriptionRecord> existing,
                                                 SourceLoader loadSources, SubmitCallback onSubmit,
                                                 QWidget *parent)
    : QWidget(parent), m_existing(std::move(existing)), m_loadSources(std::move(loadSources)),
      m_onSubmit(std::move(onSubmit)) {
    using namespace AppColors;
    setObjectName(QStringLiteral("subscriptionEditorSheet"));
    const AppTheme &theme = buildAppTheme();

    // Start from the record.
    QString keywordsText;
    if (m_existing) {
        keywordsText = m_existing->keywords().join(QStringLiteral(", "));
        // A chat id wins over a source code. A record with chat id 42 starts with "chat:42"
        // ticked, one with only a source code starts with kLegacySourceValue, and one with neither
        // leaves the selection empty, which means all sources.
        if (!m_existing->sourceChatId().isEmpty()) {
            m_selectedSourceValues = {chatSourceValue(m_existing->sourceChatId())};
            const QString title = m_existing->sourceChatTitle().isEmpty() ? m_existing->sourceName()
                                                                          : m_existing->sourceChatTitle();
            // The record does not give the chat's kind here, so a general label stands in until a
            // load finds the chat and replaces the entry.
            m_sources = {
                SubscriptionSourceChoice{m_existing->sourceChatId(), title, QStringLiteral("群/频道")}};
        } else if (!m_existing->sourceCode().isEmpty()) {
            m_selectedSourceValues = {kLegacySourceValue};
        }
        m_enabled = m_existing->isEnabled();
    }

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = makePageScrollArea(QStringLiteral("subscriptionEditorScroll"), nullptr);
    auto *panel = new GlassPanel(m_scroll, QMargins(0, 0, 0, 0));
    outer->addWidget(panel);

    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("subscriptionEditorBody"));
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(24, 22, 24, 20);
    m_column->setSpacing(0);

    m_title = _label(theme.text.titleLarge, QStringLiteral("subscriptionEditorTitle"), m_body);
    m_column->addWidget(m_title);
    m_column->addSpacing(14);

    // The creation guide, or the editing hint.
    m_guideBox = new QWidget(m_body);
    m_guideBox->setObjectName(QStringLiteral("subscriptionEditorGuide"));
    m_guideBox->setAttribute(Qt::WA_StyledBackground);
    auto *guideRow = new QHBoxLayout(m_guideBox);
    guideRow->setContentsMargins(12, 10, 12, 10);
    guideRow->setSpacing(10);
    auto *guideIcon = new QLabel(m_guideBox);
    guideIcon->setFixedSize(20, 20);
    guideIcon->setPixmap(
        appIconPixmap(AppIconGlyph::info, 20, QColor::fromRgba(primary), devicePixelRatioF()));
    guideRow->addWidget(guideIcon, 0, Qt::AlignTop);
    auto *guideColumn = new QVBoxLayout;
    guideColumn->setSpacing(3);
    m_guideHeading = _label(theme.text.titleSmall.withWeight(600).withColor(QColor::fromRgba(primary)),
                            QStringLiteral("subscriptionEditorGuideHeading"), m_guideBox);
    m_guideLine = _label(theme.text.bodySmall, QStringLiteral("subscriptionEditorGuideLine"), m_guideBox);
    guideColumn->addWidget(m_guideHeading);
    guideColumn->addWidget(m_guideLine);
    guideRow->addLayout(guideColumn, 1);
    m_column->addWidget(m_guideBox);
    m_editHint = _label(theme.text.bodySmall, QStringLiteral("subscriptionEditorHint"), m_body);
    m_column->addWidget(m_editHint);
    // Exactly one of the two is shown: the guide when creating, the hint when editing.
    m_guideBox->setVisible(!m_existing);
    m_editHint->setVisible(m_existing.has_value());
    m_column->addSpacing(16);

    // Keywords.
    m_keywordsLabel = _label(theme.text.labelLarge, QStringLiteral("subscriptionKeywordsLabel"), m_body);
    m_column->addWidget(m_keywordsLabel);
    m_column->addSpacing(6);
    m_keywords = new QPlainTextEdit(m_body);
    m_keywords->setObjectName(QStringLiteral("subscriptionKeywordsField"));
    m_keywords->setTabChangesFocus(true);
    m_keywords->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_keywords->setPlainText(keywordsText);
    m_keywordsLabel->setBuddy(m_keywords);
    // Connected after the first text is set; applyForm() at the end of the constructor does the
    // first measuring.
    connect(m_keywords, &QPlainTextEdit::textChanged, this, &SubscriptionEditorSheet::fitKeywordsField);
    m_column->addWidget(m_keywords);
    m_column->addSpacing(16);

    // The source picker: a header (icon, label, spinner) and the list.
    auto *pickerHeader = new QWidget(m_body);
    pickerHeader->setObjectName(QStringLiteral("subscriptionSourcesHeader"));
    auto *headerRow = new QHBoxLayout(pickerHeader);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    auto *pickerIcon = new QLabel(pickerHeader);
    pickerIcon->setFixedSize(18, 18);
    pickerIcon->setPixmap(
        appIconPixmap(AppIconGlyph::source, 18, QColor::fromRgba(primary), devicePixelRatioF()));
    headerRow->addWidget(pickerIcon);
    m_pickerLabel = _label(theme.text.labelLarge, QStringLiteral("subscriptionSourcesLabel"), pickerHeader);
    m_pickerLabel->setWordWrap(false);
    headerRow->addWidget(m_pickerLabel, 1);
    m_spinner = new AppProgressRing(16, 2, pickerHeader);
    m_spinner->setObjectName(QStringLiteral("subscriptionSourcesSpinner"));
    headerRow->addWidget(m_spinner);

    m_pickerBox = new QWidget(m_body);
    m_pickerBox->setObjectName(QStringLiteral("subscriptionSourcesBox"));
    m_pickerBox->setAttribute(Qt::WA_StyledBackground);
    auto *boxColumn = new QVBoxLayout(m_pickerBox);
    boxColumn->setContentsMargins(1, 1, 1, 1);
    boxColumn->setSpacing(0);
    boxColumn->addWidget(pickerHeader); // moved out in the tall form
    m_model = new SourcePickerModel(this);
    m_picker = new QListView(m_pickerBox);
    m_picker->setObjectName(QStringLiteral("subscriptionSourcesList"));
    m_picker->setFrameShape(QFrame::NoFrame);
    m_picker->setModel(m_model);
    m_picker->setItemDelegate(new SourcePickerDelegate(m_picker));
    m_picker->setUniformItemSizes(false);
    m_picker->setMouseTracking(true);
    // Chosen sources are kept in m_selectedSourceValues, so the view's own selection is off.
    m_picker->setSelectionMode(QAbstractItemView::NoSelection);
    m_picker->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_picker->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_picker->viewport()->setAutoFillBackground(false);
    boxColumn->addWidget(m_picker, 1);
    m_column->addWidget(m_pickerBox, 1);

    // Why loading failed, with a reload button.
    m_errorRow = new QWidget(m_body);
    m_errorRow->setObjectName(QStringLiteral("subscriptionSourcesErrorRow"));
    auto *errorLine = new QHBoxLayout(m_errorRow);
    errorLine->setContentsMargins(0, 8, 0, 0);
    errorLine->setSpacing(8);
    m_errorText = new ElidedText(theme.text.bodySmall.withColor(QColor::fromRgba(error)), 2, m_errorRow);
    m_errorText->setObjectName(QStringLiteral("subscriptionSourcesError"));
    errorLine->addWidget(m_errorText, 1);
    m_reload = new QToolButton(m_errorRow);
    m_reload->setObjectName(QStringLiteral("subscriptionSourcesReloadButton"));
    m_reload->setAutoRaise(true);
    m_reload->setFixedSize(32, 32);
    m_reload->setIconSize(QSize(18, 18));
    m_reload->setIcon(appIcon(AppIconGlyph::refresh, QColor::fromRgba(primary)));
    m_reload->setCursor(Qt::PointingHandCursor);
    connect(m_reload, &QToolButton::clicked, this, &SubscriptionEditorSheet::startLoad);
    errorLine->addWidget(m_reload, 0, Qt::AlignTop);
    m_column->addWidget(m_errorRow);

    // Enabled switch.
    auto *enabledRow = new QHBoxLayout;
    enabledRow->setContentsMargins(0, 14, 0, 0);
    m_enabledLabel = _label(theme.text.bodyLarge.withSize(14).withColor(QColor::fromRgba(onSurface)),
                            QStringLiteral("subscriptionEnabledLabel"), m_body);
    enabledRow->addWidget(m_enabledLabel, 1);
    m_enabledSwitch = new AppSwitch(m_body);
    m_enabledSwitch->setObjectName(QStringLiteral("subscriptionEnabledSwitch"));
    m_enabledSwitch->setCheckedImmediately(m_enabled);
    connect(m_enabledSwitch, &AppSwitch::toggleRequested, this, [this](bool on) {
        m_enabled = on;
        Q_EMIT stateChanged();
    });
    enabledRow->addWidget(m_enabledSwitch);
    m_column->addLayout(enabledRow);

    // Buttons.
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 16, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new QPushButton(m_body);
    m_cancel->setObjectName(QStringLiteral("subscriptionEditorCancelButton"));
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    connect(m_cancel, &QPushButton::clicked, this, [this] { popAppRoute(this); });
    buttons->addWidget(m_cancel);
    m_save = new QPushButton(m_body);
    m_save->setObjectName(QStringLiteral("subscriptionEditorSaveButton"));
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setMinimumWidth(96);
    connect(m_save, &QPushButton::clicked, this, &SubscriptionEditorSheet::startSubmit);
    buttons->addWidget(m_save);
    m_column->addLayout(buttons);

    // The scroll area takes ownership of the body, which had no parent until now.
    m_scroll->setWidget(m_body);

    refreshTexts();
    // The old record's source is shown from the start: while the chats load
    // and after a failed load too, since a save keeps it.
    m_model->setRows(legacySourceLabel(), m_sources);
    refreshState();
    // Comes after setRows(), because the short form sizes the list by its number of rows.
    applyForm();
}

SubscriptionEditorSheet::~SubscriptionEditorSheet() = default;

QCoro::Task<> SubscriptionEditorSheet::showModal(const QWidget *context,
                                                 std::optional<SubscriptionRecord> existing,
                                                 SourceLoader loadSources, SubmitCallback onSubmit) {
    auto *sheet =
        new SubscriptionEditorSheet(std::move(existing), std::move(loadSources), std::move(onSubmit));
    co_await showResponsiveModalValue(sheet, context, kMaxWidth);
}

// ---- state -------------------------------------------------------------------

QList<SubscriptionSourceChoice>
SubscriptionEditorSheet::mergeSourceChoices(const QList<SubscriptionSourceChoice> &present,
                                            const QList<TelegramDialogItem> &loaded) {
    // Starting from the present choices means a chat that the load did not return, such as the
    // edited record's own, stays in the list and can still be saved.
    QList<SubscriptionSourceChoice> merged = present;
    for (const TelegramDialogItem &chat : loaded) {
        const QString id = QString::number(chat.chatId());
        const QString trimmed = chat.title().trimmed();
        // A title of only spaces falls back to the id, so no row is blank: chat 42 titled "  " is
        // listed as "42".
        SubscriptionSourceChoice choice{id, trimmed.isEmpty() ? id : trimmed, chat.kindLabel()};
        auto it = std::find_if(merged.begin(), merged.end(),
                               [&](const SubscriptionSourceChoice &c) { return c.chatId == id; });
        // Replacing in place updates title and kind and keeps ids unique, also when the loaded
        // list names a chat twice; the later entry wins.
        if (it != merged.end())
            *it = choice;
        else
            merged.append(choice);
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const SubscriptionSourceChoice &a, const SubscriptionSourceChoice &b) {
                         // Compares the untranslated labels, so the order is the same in every
                         // interface language. The sort is stable: entries equal in kind and
                         // lower-case title keep their earlier order.
                         const int byKind = QString::compare(a.kindLabel, b.kindLabel, Qt::CaseSensitive);
                         if (byKind != 0)
                             return byKind < 0;
                         return QString::compare(a.title.toLower(), b.title.toLower(), Qt::CaseSensitive) < 0;
                     });
    return merged;
}

// Gives one entry per ticked value, in the order they were ticked. The legacy value carries only
// the record's source code, a chat value only its id and title.
QList<SubscriptionSourceSelection> SubscriptionEditorSheet::selectedSources() const {
    QList<SubscriptionSourceSelection> selections;
    for (const QString &value : m_selectedSourceValues) {
        if (value == kLegacySourceValue) {
            selections.append({m_existing ? m_existing->sourceCode() : QString(), QString(), QString()});
        } else if (value.startsWith(QLatin1String("chat:"))) {
            // "chat:" has five characters, so "chat:42" gives the id "42". A chat no longer in
            // m_sources is still handed over, with an empty title.
            const QString id = value.mid(5);
            const auto it = std::find_if(m_sources.begin(), m_sources.end(),
                                         [&](const SubscriptionSourceChoice &c) { return c.chatId == id; });
            selections.append({QString(), id, it != m_sources.end() ? it->title : QString()});
        }
    }
    // The result is never empty: a single blank entry stands for all sources.
    if (selections.isEmpty())
        selections.append(SubscriptionSourceSelection{});
    return selections;
}

// Every change of the ticks after construction passes through here. An equal list returns early,
// so pressing "all sources" twice sends one signal at most. The state is set before the model and
// the listeners are told, so they read the new values.
void SubscriptionEditorSheet::setSelection(QStringList values) {
    if (values == m_selectedSourceValues)
        return;
    m_selectedSourceValues = std::move(values);
    m_model->refreshAll();
    rebuildPickerIfChanged();
    Q_EMIT stateChanged();
}

// Clearing the ticks is how "all sources" is chosen; there is no value for it in the list.
void SubscriptionEditorSheet::selectAllSources() {
    if (m_saving)
        return;
    setSelection({});
}

// Works on a copy, so that setSelection() can compare old and new. Unticking the last value leaves
// an empty list and so returns to all sources. Calls are ignored while a save runs, which keeps
// the shown choice equal to the one being saved.
void SubscriptionEditorSheet::toggleSource(const QString &value) {
    if (m_saving || value.isEmpty())
        return;
    QStringList next = m_selectedSourceValues;
    if (next.contains(value))
        next.removeAll(value);
    else
        next.append(value);
    setSelection(next);
}

// The widgets are updated before the signal goes out, so a listener sees the form already locked
// or unlocked.
void SubscriptionEditorSheet::setSaving(bool saving) {
    m_saving = saving;
    refreshState();
    Q_EMIT stateChanged();
}

// Derives the widgets' state from the loading, error and saving flags alone, so it can be called
// at any time and as often as needed. Whoever changes one of these flags must call it afterwards.
// Saving is not blocked by loading: a save may go out before the chats have arrived.
void SubscriptionEditorSheet::refreshState() {
    m_spinner->setVisible(m_loadingSources);
    m_errorRow->setVisible(m_sourcesError.has_value());
    m_errorText->setText(m_sourcesError.value_or(QString())); // the loader's text as it came
    // Keeps the button from starting a second load beside the running one.
    m_reload->setEnabled(!m_loadingSources);
    m_model->setRowsEnabled(!m_saving);
    m_enabledSwitch->setEnabled(!m_saving);
    m_cancel->setEnabled(!m_saving);
    m_save->setEnabled(!m_saving);
    m_save->setText(l10n(this, m_saving ? QStringLiteral("保存中…") : QStringLiteral("保存")));
    m_save->setAccessibleName(m_save->text());
}

// Holds the texts that depend on the language, apart from the save button's, which also depends on
// m_saving and is set in refreshState(). Accessible names are copied from the visible texts, so
// each must be set after its source.
void SubscriptionEditorSheet::refreshTexts() {
    m_title->setText(l10n(this, m_existing ? QStringLiteral("编辑订阅") : QStringLiteral("新增订阅")));
    m_guideHeading->setText(l10n(this, QStringLiteral("操作引导")));
    m_guideLine->setText(l10n(this, QStringLiteral("1 填写关键词  ·  2 选择群或频道  ·  3 保存后立即生效")));
    m_editHint->setText(
        l10n(this, QStringLiteral("关键词支持逗号、分号或换行分隔；来源可选择一个或多个群/频道。")));
    m_keywordsLabel->setText(l10n(this, QStringLiteral("关键词")));
    m_keywords->setAccessibleName(m_keywordsLabel->text());
    m_keywords->setPlaceholderText(l10n(this, QStringLiteral("例如：MacBook，显卡，求购 iPhone")));
    m_pickerLabel->setText(l10n(this, QStringLiteral("来源群 / 频道（可多选）")));
    m_picker->setAccessibleName(m_pickerLabel->text());
    m_reload->setToolTip(l10n(this, QStringLiteral("重新加载来源")));
    m_reload->setAccessibleName(m_reload->toolTip());
    m_enabledLabel->setText(l10n(this, QStringLiteral("启用该订阅")));
    m_enabledSwitch->setAccessibleName(m_enabledLabel->text());
    m_cancel->setText(l10n(this, QStringLiteral("取消")));
    m_cancel->setAccessibleName(m_cancel->text());
    refreshState();
    // The rows' kind labels are looked up when shown, so the rows must be redrawn after a language
    // change.
    m_model->refreshAll();
}

// ---- form --------------------------------------------------------------------

std::optional<int> SubscriptionEditorSheet::roomHeight() const {
    const AppNavigator *navigator = navigatorOf(this);
    if (!navigator || navigator->height() <= 0)
        return std::nullopt;
    const int h = navigator->height();
    // Takes 90% of the navigator's height but leaves at least 48 pixels free. At 800 the limits
    // are 720 and 752, giving 720; at 400 they are 360 and 352, giving 352. Below 480 the second
    // limit is the smaller.
    return std::min(int(h * 0.9), h - 48);
}

// Uses the same test as applyForm(), so the size asked for fits the form shown; change both
// together. The tall form starts at a navigator height of 469, where the room is 421. The short
// form asks for its content's height, cut to the room if that is known.
QSize SubscriptionEditorSheet::sizeHint() const {
    const std::optional<int> room = roomHeight();
    if (room && *room > kTallFormMinHeight)
        return QSize(kMaxWidth, *room); // the tall form fills the height it is given
    const int content = m_body->sizeHint().height() + 2;
    return QSize(kMaxWidth, room ? std::min(*room, content) : content);
}

// Row 0, "all sources", has its own height; the other rowCount() - 1 rows share kRowHeight.
int SubscriptionEditorSheet::pickerRowsHeight() const {
    return SourcePickerModel::kFirstRowHeight + (m_model->rowCount() - 1) * SourcePickerModel::kRowHeight + 2;
}

// Called on construction, resize, show and after each load. Widgets are moved only when the form
// changes, or on the first call, where m_tall's initial value says nothing yet; the list and
// keyword heights are worked out every time.
void SubscriptionEditorSheet::applyForm() {
    const std::optional<int> room = roomHeight();
    const bool tall = room && *room > kTallFormMinHeight;
    auto *header = m_pickerLabel->parentWidget();
    auto *boxColumn = static_cast<QVBoxLayout *>(m_pickerBox->layout());
    if (tall != m_tall || !m_formApplied) {
        m_tall = tall;
        m_formApplied = true;
        // The header sits above the box in the tall form and inside it in the short one.
        if (tall) {
            boxColumn->removeWidget(header);
            header->setParent(m_body);
            header->setContentsMargins(2, 0, 2, 0);
            m_column->insertWidget(m_column->indexOf(m_pickerBox), header);
            // The box has moved one place down, so its index is asked for again. With the box at
            // 9, the header goes to 9, the gap to 10 and the box ends at 11.
            m_column->insertSpacing(m_column->indexOf(m_pickerBox), 8);
            m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        } else {
            // The index is -1 when the header is not in the column, as on the first call, and then
            // there is no gap to take out.
            const int at = m_column->indexOf(header);
            if (at >= 0) {
                m_column->removeWidget(header);
                // Removing the header moved the gap up into its place, so the same index now finds
                // it. takeAt() hands over ownership, hence the delete.
                QLayoutItem *gap = m_column->takeAt(at); // the spacing after it
                delete gap;
            }
            header->setParent(m_pickerBox);
            header->setContentsMargins(12, 10, 12, 4);
            boxColumn->insertWidget(0, header);
            m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        }
        // setParent() hides a widget that it moves to another parent, so the header must be shown
        // again.
        header->show();
        // In the tall form the box takes the spare height; in the short one it keeps the fixed
        // height set below.
        m_column->setStretchFactor(m_pickerBox, tall ? 1 : 0);
    }
    if (m_tall) {
        m_picker->setMinimumHeight(96);
        m_picker->setMaximumHeight(QWIDGETSIZE_MAX);
        m_picker->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    } else {
        const int screen = window() ? window()->height() : 0;
        // The upper bound may not fall below the lower one, as std::clamp() requires. A window
        // 1000 high allows 420; one 500 high would give 210 and is raised to 220.
        const int upper = std::max(kShortPickerMinHeight, int(screen * kShortPickerScreenFraction));
        m_picker->setFixedHeight(std::clamp(pickerRowsHeight(), kShortPickerMinHeight, upper));
    }
    // The line limit depends on m_tall, so the field is measured after the form is settled.
    fitKeywordsField();
}

void SubscriptionEditorSheet::fitKeywordsField() {
    // Measured on the field's own layout of its text: wrapped lines count,
    // each at its real height (Chinese glyphs come from a taller fallback
    // font), and the frame and padding come from the field as styled.
    QTextDocument *document = m_keywords->document();
    // Text beyond this many lines scrolls inside the field.
    const int maxLines = m_tall ? 3 : 5;
    const qreal fallback = QFontMetricsF(m_keywords->font()).lineSpacing();
    qreal content = 0;
    qreal first = fallback;
    int lines = 0;
    for (QTextBlock block = document->begin(); block.isValid() && lines < maxLines; block = block.next()) {
        const QTextLayout *layout = block.layout();
        const int count = layout ? layout->lineCount() : 0;
        // A block without laid-out lines, for example before the first layout, counts as one line
        // of the font's own spacing.
        for (int i = 0; i < std::max(count, 1) && lines < maxLines; ++i, ++lines) {
            const qreal height = count > 0 ? layout->lineAt(i).height() : fallback;
            if (lines == 0)
                first = height;
            content += height;
        }
    }
    // At least two lines, the second as tall as the first.
    for (; lines < 2; ++lines)
        content += first;
    // The part of the field around its viewport, which is the frame and the padding.
    const int chrome = m_keywords->height() - m_keywords->viewport()->height();
    // One pixel more: at an exact fit the field takes its last line as cut
    // and scrolls.
    const int height = int(std::ceil(content + 2 * document->documentMargin())) + chrome + 1;
    // A new height can resize the sheet and lead back here through resizeEvent(); an unchanged one
    // stops that round.
    if (m_keywords->height() != height)
        m_keywords->setFixedHeight(height);
}

// A new width wraps the keywords differently, and a new height may call for the other form.
void SubscriptionEditorSheet::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyForm();
}

// The sheet may have been built without a parent, so the navigator's height may first be known
// here and the form is chosen again. Loading starts on the first show only; showing the sheet
// again keeps the rows it has.
void SubscriptionEditorSheet::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    applyForm();
    if (!m_loadStarted) {
        m_loadStarted = true;
        startLoad();
    }
}

void SubscriptionEditorSheet::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        refreshTexts();
    QWidget::changeEvent(event);
}

// ---- loading -----------------------------------------------------------------

std::optional<QString> SubscriptionEditorSheet::legacySourceLabel() const {
    // Without a label the list has no row for an old source. A record with a code but no name
    // shows the code instead.
    if (!m_existing || m_existing->sourceCode().isEmpty())
        return std::nullopt;
    return QStringLiteral("原来源 · ") +
           (m_existing->sourceName().isEmpty() ? m_existing->sourceCode() : m_existing->sourceName());
}

void SubscriptionEditorSheet::startLoad() {
    runTask(this, _loadSources(), "loading subscription sources");
}

QCoro::Task<> SubscriptionEditorSheet::_loadSources() {
    const TaskContext context(this);
    // On the first load m_loadingSources is already true and there is no error, so this is
    // skipped; a reload comes through here to clear the old error and show the spinner again.
    if (!m_loadingSources || m_sourcesError) {
        m_loadingSources = true;
        m_sourcesError.reset();
        refreshState();
        rebuildPickerIfChanged();
        Q_EMIT stateChanged();
    }
    // The copy lives in the coroutine's frame, so the callable stays alive while its task is
    // awaited.
    const SourceLoader loader = m_loadSources;
    std::optional<QList<TelegramDialogItem>> loaded;
    std::optional<QString> failure;
    std::exception_ptr other;
    try {
        if (loader) {
            loaded = co_await context.guard(loader());
        } else {
            // No loader counts as a load that found no chats, not as a failure.
            loaded = QList<TelegramDialogItem>();
        }
    } catch (const OstrelApiException &e) {
        failure = e.message();
    } catch (...) {
        // Held back until the form has left its loading state, then thrown again at the end.
        // Thrown from here, it would leave the spinner running and the reload button disabled.
        other = std::current_exception();
    }
    if (loaded) {
        // Only a successful load touches the choices; after a failed one the earlier rows and
        // ticks remain and can still be saved.
        m_sources = mergeSourceChoices(m_sources, *loaded);
        m_sourcesError.reset();
        m_model->setRows(legacySourceLabel(), m_sources);
    } else if (failure) {
        m_sourcesError = failure;
    }
    m_loadingSources = false;
    refreshState();
    rebuildPickerIfChanged();
    // The number of rows may have changed, and with it the height of the short form's list.
    applyForm();
    Q_EMIT stateChanged();
    if (other)
        std::rethrow_exception(other);
}

// The list starts again from its top when the number of rows, the ticked
// values or the loading state change.
void SubscriptionEditorSheet::rebuildPickerIfChanged() {
    // Four rows with chats 1 and 2 ticked, after loading, give "3:chat:1,chat:2:0". Row count and
    // ticks must be up to date before the call, or the change is noticed only on the next one.
    const QString identity = QStringLiteral("%1:%2:%3")
                                 .arg(m_model->rowCount() - 1)
                                 .arg(m_selectedSourceValues.join(QLatin1Char(',')))
                                 .arg(m_loadingSources ? 1 : 0);
    if (identity == m_pickerIdentity)
        return;
    m_pickerIdentity = identity;
    m_picker->scrollToTop();
}

// ---- saving ------------------------------------------------------------------

void SubscriptionEditorSheet::startSubmit() {
    // Keeps a second save from starting while the first is waiting for its callback.
    if (m_saving)
        return;
    runTask(this, _submit(), "saving subscriptions");
}

QCoro::Task<> SubscriptionEditorSheet::_submit() {
    const TaskContext context(this);
    const QString text = m_keywords->toPlainText();
    // Checked before the form is locked, so rejected keywords only bring up a message and the user
    // can go on typing.
    if (const std::optional<QString> problem = validateSubscriptionKeywords(text)) {
        showAppSnackBar(this, *problem);
        co_return;
    }
    setSaving(true);
    // Copied for the same reason as the loader in _loadSources().
    const SubmitCallback submit = m_onSubmit;
    std::exception_ptr failure;
    try {
        // Without a callback nothing is saved, yet the sheet closes as after a success.
        if (submit)
            co_await context.guard(submit(text, selectedSources(), m_enabled));
    } catch (...) {
        // Only stored here, so that the form is unlocked in one place for success and failure
        // alike.
        failure = std::current_exception();
    }
    setSaving(false);
    if (!failure) {
        // Only a successful save closes the sheet; after a failure it stays open with everything
        // the user entered.
        popAppRoute(this);
        co_return;
    }
    try {
        // Thrown again to sort it by type: an API error is shown to the user.
        std::rethrow_exception(failure);
    } catch (const OstrelApiException &e) {
        showAppSnackBar(this, e);
    }
    // Any other failure passes on to runTask(), which logs it.
}
