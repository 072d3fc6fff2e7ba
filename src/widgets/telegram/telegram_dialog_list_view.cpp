/*
 * Shows chats as painted rows, each with a switch and, where the model asks for it, a labelled
 * chooser field. The rows hold no child widgets: the delegate's rectangle functions serve painting
 * and hit testing alike, so a change of geometry has to be made there and in the height helpers
 * together. Data comes in through setRows(), whose model signals make the view lay out and size
 * itself again. Clicks and keys go out as toggleRequested() and routeChooserRequested(), and the
 * switch moves only when new rows arrive.
 */
#include "widgets/telegram/telegram_dialog_list_view.h"

#include "base/utils/bidi_isolate.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/switch_painter.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPadX = 16;
constexpr int kPadY = 12;
constexpr int kSwitchWidth = 52;
constexpr int kSwitchHeight = 32;
constexpr int kChooserGap = 10;
constexpr int kChooserLabelGap = 4;
constexpr int kChooserHeight = 40;

// This font and the two below are copied from the theme on first use and then kept, so measured
// heights and painted text agree.
const QFont &titleFont() {
    static const QFont font = buildAppTheme().text.bodyLarge.font;
    return font;
}
const QFont &subtitleFont() {
    static const QFont font = buildAppTheme().text.bodySmall.font;
    return font;
}
const QFont &labelFont() {
    static const QFont font = buildAppTheme().text.labelSmall.font;
    return font;
}

// Each line gets a little room below its descent, so that "_" is not cut.
constexpr int kLineRoom = 2;

// Title line, a gap of 2 and subtitle line, each line with its extra room. Font heights of 20 and
// 16 give 20 + 2 + 2 + 16 + 2 = 42.
int textBlockHeight() {
    return QFontMetrics(titleFont()).height() + kLineRoom + 2 + QFontMetrics(subtitleFont()).height() +
           kLineRoom;
}

// The taller of switch and texts sets the height, and the other is centred in it. With texts of 42
// the switch of 32 starts 5 lower.
int topBlockHeight() {
    return qMax(kSwitchHeight, textBlockHeight());
}

// The part a chooser adds below the top block. A label font height of 14 gives 10 + 14 + 4 + 40 =
// 68.
int chooserBlockHeight() {
    return kChooserGap + QFontMetrics(labelFont()).height() + kChooserLabelGap + kChooserHeight;
}

} // namespace

// Replaces the rows, with a model reset only if the chats or their order differ. A reset drops the
// view's current row, so a mere change of state, such as one switch turned on, goes out as
// dataChanged for that row instead. Chats 1, 2, 3 becoming 1, 3, 2 count as different. Identical
// rows emit nothing.
void TelegramDialogListModel::setRows(QList<TelegramDialogRow> rows) {
    bool sameChats = rows.size() == m_rows.size();
    // Equal sizes were checked first, which keeps the index valid in both lists.
    for (qsizetype i = 0; sameChats && i < rows.size(); ++i)
        sameChats = rows.at(i).chatId == m_rows.at(i).chatId;
    if (!sameChats) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i) == m_rows.at(i))
            continue;
        // Store the row before emitting, since listeners read the new values from the model during
        // the signal.
        m_rows[i] = rows.at(i);
        const QModelIndex changed = index(int(i));
        Q_EMIT dataChanged(changed, changed);
    }
}

// Searches from the start and gives -1 for an unknown chat, which callers have to test before
// using the row.
int TelegramDialogListModel::rowOf(qint64 chatId) const {
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).chatId == chatId)
            return int(i);
    return -1;
}

// The list is flat, so a valid parent, being a row itself, has no children.
int TelegramDialogListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TelegramDialogListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TelegramDialogRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.title;
    case Qt::AccessibleTextRole:
        return row.title + QStringLiteral(", ") + row.subtitle;
    // The same fact as SelectedRole in Qt's standard form, for code that knows only the standard
    // roles.
    case Qt::CheckStateRole:
        return row.selected ? Qt::Checked : Qt::Unchecked;
    case ChatIdRole:
        return row.chatId;
    case SubtitleRole:
        return row.subtitle;
    case SelectedRole:
        return row.selected;
    case ChooserShownRole:
        return row.chooserShown;
    case ChooserTextRole:
        return row.chooserText;
    default:
        return {};
    }
}

// QRect::right() is the last pixel inside, hence the + 1. In a row from x = 0 with width 400 the
// switch starts at 399 - 16 - 52 + 1 = 332 and leaves 16 px at the end. Right to left it starts at
// 16.
QRect TelegramDialogDelegate::switchRect(const QRect &row, Qt::LayoutDirection direction) {
    const int top = row.top() + kPadY + (topBlockHeight() - kSwitchHeight) / 2;
    const int left =
        direction == Qt::RightToLeft ? row.left() + kPadX : row.right() - kPadX - kSwitchWidth + 1;
    return {left, top, kSwitchWidth, kSwitchHeight};
}

// A hidden chooser gives a null rectangle, which contains no point, so hit tests on it fail. With
// font heights of 20, 16 and 14 the field starts at 12 + 42 + 10 + 14 + 4 = 82 and ends at 122,
// leaving the bottom padding of 12.
QRect TelegramDialogDelegate::chooserRect(const QRect &row, bool shown) {
    if (!shown)
        return {};
    const int top = row.top() + kPadY + topBlockHeight() + kChooserGap + QFontMetrics(labelFont()).height() +
                    kChooserLabelGap;
    return {row.left() + kPadX, top, row.width() - 2 * kPadX, kChooserHeight};
}

// Texts are elided and not wrapped, so the height depends on the chooser alone and not on the
// width. The font heights used above give 24 + 42 = 66 without a chooser and 66 + 68 = 134 with
// one.
QSize TelegramDialogDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const bool chooser = index.data(TelegramDialogListModel::ChooserShownRole).toBool();
    const int height = 2 * kPadY + topBlockHeight() + (chooser ? chooserBlockHeight() : 0);
    return {qMax(option.rect.width(), 200), height};
}

void TelegramDialogDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const {
    using namespace AppColors;
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    const bool enabled = option.state.testFlag(QStyle::State_Enabled);
    const bool selected = index.data(TelegramDialogListModel::SelectedRole).toBool();
    const bool chooser = index.data(TelegramDialogListModel::ChooserShownRole).toBool();
    // The divider belongs to the top of each row but the first. The half pixel centres the 1 px
    // line on a pixel row, so it stays sharp with antialiasing.
    if (index.row() > 0) {
        p.setPen(QPen(QColor::fromRgba(outlineVariant), 1));
        p.drawLine(QPointF(row.left() + kPadX, row.top() + 0.5), QPointF(row.right(), row.top() + 0.5));
    }
    // The tint marks the row that has keyboard focus and starts one pixel lower to leave the
    // divider uncovered.
    if (option.state.testFlag(QStyle::State_HasFocus) && enabled) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(primary, 0.06));
        p.drawRect(row.adjusted(0, 1, 0, 0));
    }
    const Qt::LayoutDirection direction = option.direction;
    const bool rightToLeft = direction == Qt::RightToLeft;
    const QRect sw = switchRect(row, direction);
    // The texts take the row's start, the switch its end.
    const int textLeft = rightToLeft ? sw.right() + 1 + 12 : row.left() + kPadX;
    // The texts stop 12 px short of the switch. In a row 400 wide this gives 320 - 16 = 304 left
    // to right and 384 - 80 = 304 right to left. A very narrow row gives 0 rather than a negative
    // width.
    const int textWidth = qMax(0, (rightToLeft ? row.right() + 1 - kPadX : sw.left() - 12) - textLeft);
    const int textTop = row.top() + kPadY + (topBlockHeight() - textBlockHeight()) / 2;
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics subtitleMetrics(subtitleFont());
    const QColor onSurfaceColor = enabled ? QColor::fromRgba(onSurface) : withOpacity(onSurface, 0.38);
    const QColor mutedColor = enabled ? QColor::fromRgba(onSurfaceVariant) : withOpacity(onSurface, 0.38);
    p.setFont(titleFont());
    p.setPen(onSurfaceColor);
    drawTextAtStart(p, QRect(textLeft, textTop, textWidth, titleMetrics.height() + kLineRoom), Qt::AlignTop,
                    titleMetrics.elidedText(isolatedName(index.data(Qt::DisplayRole).toString()),
                                            Qt::ElideRight, textWidth),
                    direction);
    p.setFont(subtitleFont());
    p.setPen(mutedColor);
    drawTextAtStart(p,
                    QRect(textLeft, textTop + titleMetrics.height() + kLineRoom + 2, textWidth,
                          subtitleMetrics.height() + kLineRoom),
                    Qt::AlignTop,
                    subtitleMetrics.elidedText(index.data(TelegramDialogListModel::SubtitleRole).toString(),
                                               Qt::ElideRight, textWidth),
                    direction);
    AppSwitchLook look;
    look.position = selected ? 1 : 0;
    look.enabled = enabled;
    paintAppSwitch(p, QRectF(sw).adjusted(0.5, 0.5, -0.5, -0.5), look);

    if (chooser) {
        const QRect field = chooserRect(row, true);
        const QFontMetrics labelMetrics(labelFont());
        p.setFont(labelFont());
        p.setPen(mutedColor);
        // The label's place is counted upwards from the field with the same gap that chooserRect()
        // added, so the two must change together.
        drawTextAtStart(p,
                        QRect(field.left(), field.top() - kChooserLabelGap - labelMetrics.height(),
                              field.width(), labelMetrics.height()),
                        Qt::AlignVCenter,
                        labelMetrics.elidedText(m_chooserLabel, Qt::ElideRight, field.width()), direction);
        p.setPen(QPen(QColor::fromRgba(enabled ? outline : outlineVariant), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(field).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        // The arrow at the field's end, the chosen entry at its start.
        const QRect arrow(rightToLeft ? field.left() + 12 : field.right() - 12 - 20,
                          field.top() + (field.height() - 20) / 2, 20, 20);
        paintAppIcon(p, arrow, AppIconGlyph::chevronDown, mutedColor);
        // Leaves 14 px at the text's start and 14 + 20 + 8 = 42 px on the arrow's side, so a field
        // of 368 px has 312 px for the text.
        const QRect text =
            rightToLeft ? field.adjusted(14 + 20 + 8, 0, -14, 0) : field.adjusted(14, 0, -(14 + 20 + 8), 0);
        const QFont &font = buildAppTheme().text.bodyMedium.font;
        p.setFont(font);
        p.setPen(onSurfaceColor);
        drawTextAtStart(
            p, text, Qt::AlignVCenter,
            QFontMetrics(font).elidedText(index.data(TelegramDialogListModel::ChooserTextRole).toString(),
                                          Qt::ElideRight, text.width()),
            direction);
    }
    p.restore();
}

TelegramDialogListView::TelegramDialogListView(TelegramDialogListModel *model, QWidget *parent)
    : QListView(parent), m_model(model), m_delegate(new TelegramDialogDelegate(this)) {
    setObjectName(QStringLiteral("telegramDialogList"));
    setModel(model);
    setItemDelegate(m_delegate);
    // The switch state lives in the model, not in a view selection. The current row still moves
    // with the keyboard and is what the keys act on.
    setSelectionMode(QAbstractItemView::NoSelection);
    // The view asks for the full height of its rows, so scrolling is left to whatever encloses it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    auto grow = [this] { updateGeometry(); };
    connect(model, &QAbstractItemModel::modelReset, this, grow);
    connect(model, &QAbstractItemModel::dataChanged, this, [this] {
        // A chooser shown or hidden changes a row's height.
        scheduleDelayedItemsLayout();
        // The parent layout reads sizeHint() again only when told to, otherwise the view would
        // keep its former height.
        updateGeometry();
    });
}

// Adds up the delegate's heights straight from the model, so the result is right even before the
// delayed item layout has run. Rows of 66 and 134 with no margins give 66 + 134 + 2 = 202.
QSize TelegramDialogListView::sizeHint() const {
    int height = 0;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, qMax(width(), 200), 0);
    for (int i = 0; i < m_model->rowCount(); ++i)
        height += m_delegate->sizeHint(option, m_model->index(i)).height();
    const QMargins frame = contentsMargins();
    return {QListView::sizeHint().width(), height + frame.top() + frame.bottom() + 2};
}

// The minimum height equals the full height, because with both scroll bars off a squeezed view
// would hide its last rows.
QSize TelegramDialogListView::minimumSizeHint() const {
    return {200, sizeHint().height()};
}

// The result is in viewport coordinates, and null for an unknown chat or one whose chooser is
// hidden.
QRect TelegramDialogListView::chooserRectOf(qint64 chatId) const {
    const int row = m_model->rowOf(chatId);
    if (row < 0)
        return {};
    const QModelIndex index = m_model->index(row);
    return TelegramDialogDelegate::chooserRect(
        visualRect(index), index.data(TelegramDialogListModel::ChooserShownRole).toBool());
}

QRect TelegramDialogListView::switchRectOf(qint64 chatId) const {
    const int row = m_model->rowOf(chatId);
    return row < 0 ? QRect()
                   : TelegramDialogDelegate::switchRect(visualRect(m_model->index(row)), layoutDirection());
}

// Sends the opposite of the state in the model. Until the receiver updates the rows, a second
// request asks for the same state again.
void TelegramDialogListView::askToggle(const QModelIndex &index) {
    if (!index.isValid() || !isEnabled())
        return;
    Q_EMIT toggleRequested(index.data(TelegramDialogListModel::ChatIdRole).toLongLong(),
                           !index.data(TelegramDialogListModel::SelectedRole).toBool());
}

void TelegramDialogListView::askChooser(const QModelIndex &index) {
    if (!index.isValid() || !isEnabled() || !index.data(TelegramDialogListModel::ChooserShownRole).toBool())
        return;
    const QRect field = TelegramDialogDelegate::chooserRect(visualRect(index), true);
    // The field is in viewport coordinates, so its corner is mapped to the screen for a pop-up,
    // and its size is kept.
    Q_EMIT routeChooserRequested(index.data(TelegramDialogListModel::ChatIdRole).toLongLong(),
                                 QRect(viewport()->mapToGlobal(field.topLeft()), field.size()));
}

void TelegramDialogListView::mouseReleaseEvent(QMouseEvent *event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    const QRect field = TelegramDialogDelegate::chooserRect(
        visualRect(index), index.data(TelegramDialogListModel::ChooserShownRole).toBool());
    // The field is tested first, as a release there must open the chooser and not flip the switch.
    if (field.contains(event->position().toPoint())) {
        askChooser(index);
        return;
    }
    // Below the switch row, beside the field: not a switch tap.
    if (!field.isNull() && event->position().y() >= visualRect(index).top() + kPadY + topBlockHeight())
        return;
    // The whole upper part of a row acts as the switch, and so does the entire row when it has no
    // chooser.
    askToggle(index);
}

// Acts on the current row; with none, the ask functions get an invalid index and do nothing. The
// keys handled here do not reach QListView, even when the row has no chooser to open.
void TelegramDialogListView::keyPressEvent(QKeyEvent *event) {
    const QModelIndex index = currentIndex();
    switch (event->key()) {
    case Qt::Key_Space:
        askToggle(index);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F4:
        askChooser(index);
        return;
    default:
        QListView::keyPressEvent(event);
    }
}
