#include "widgets/bots/notify_bot_relay_config_section.h"

#include "core/i18n/app_l10n.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/task_runner.h"
#include "network/ostrel_api_exception.h"
#include "state/ostrel_controller.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/segmented_control.h"
#include "widgets/common/snack_bar.h"
#include "widgets/common/switch_painter.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kCardHeight = 68;
constexpr int kCardGap = 8;
constexpr int kCardRadius = 12;
constexpr int kNameHeight = 20;
constexpr int kChipHeight = 22;
constexpr int kHelpSide = 28;
constexpr int kToggleWidth = 46;
constexpr int kToggleHeight = 28;
constexpr int kRemoveSide = 36;
// The switch at rest, three quarters of its full size.
constexpr qreal kSwitchScale = 0.75;
constexpr int kAddDialogWidth = 420;
constexpr int kHelpDialogWidth = 460;

const QString kStart = QStringLiteral("/start");

QFont nameFont() {
    return buildAppTheme().text.titleSmall.font;
}

QFont chipFont() {
    QFont font = buildAppTheme().text.labelSmall.font;
    font.setWeight(QFont::Bold);
    return font;
}

// A copy of `r` with one field changed: records are never changed in place.
NotifyBotRecipient withEnabled(const NotifyBotRecipient &r, bool enabled) {
    return NotifyBotRecipient(r.id(), r.notifyBotId(), r.chatId(), r.recipientUsername(), r.label(), enabled,
                              r.sortOrder(), r.lastError(), r.isLinked());
}

bool isAsciiWordChar(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Three glyphs of this section in the style of the shared set (a 24-unit
// grid, 2-unit round strokes).
enum class SectionGlyph { personAdd, helpOutline, contentCopy };

QPainterPath sectionGlyphPath(SectionGlyph glyph) {
    QPainterPath s;
    switch (glyph) {
    case SectionGlyph::personAdd:
        s.addEllipse(QPointF(10, 8), 3.75, 3.75);
        s.moveTo(3, 20);
        s.cubicTo(3, 16.5, 6.2, 14, 10, 14);
        s.cubicTo(13.8, 14, 17, 16.5, 17, 20);
        s.closeSubpath();
        s.moveTo(18.75, 6.75);
        s.lineTo(18.75, 12.75);
        s.moveTo(15.75, 9.75);
        s.lineTo(21.5, 9.75);
        break;
    case SectionGlyph::helpOutline:
        s.addEllipse(QPointF(12, 12), 9, 9);
        s.moveTo(9.5, 9.5);
        s.cubicTo(9.5, 7.9, 10.7, 7, 12, 7);
        s.cubicTo(13.4, 7, 14.5, 8, 14.5, 9.4);
        s.cubicTo(14.5, 11.4, 12, 11.6, 12, 13.6);
        s.moveTo(12, 16.9);
        s.lineTo(12, 17);
        break;
    case SectionGlyph::contentCopy:
        s.moveTo(4.5, 15.5);
        s.lineTo(4.5, 6.5);
        s.quadTo(4.5, 4.5, 6.5, 4.5);
        s.lineTo(15.5, 4.5);
        s.addRoundedRect(QRectF(8.5, 8.5, 11, 11), 2, 2);
        break;
    }
    return s;
}

void paintSectionGlyph(QPainter &p, const QRectF &rect, SectionGlyph glyph, const QColor &color) {
    const qreal side = qMin(rect.width(), rect.height());
    if (side <= 0)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    p.scale(side / 24.0, side / 24.0);
    p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(sectionGlyphPath(glyph));
    p.restore();
}

// An icon of the glyph, drawn fainter when disabled as the shared icons are.
QIcon sectionIcon(SectionGlyph glyph, const QColor &color, int size = 20) {
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        for (const bool disabled : {false, true}) {
            QPixmap pm(QSize(size, size) * ratio);
            pm.fill(Qt::transparent);
            QColor ink = color;
            if (disabled)
                ink.setAlphaF(ink.alphaF() * 0.38f);
            {
                QPainter p(&pm);
                paintSectionGlyph(p, QRectF(0, 0, pm.width(), pm.height()), glyph, ink);
            }
            pm.setDevicePixelRatio(ratio);
            icon.addPixmap(pm, disabled ? QIcon::Disabled : QIcon::Normal);
        }
    }
    return icon;
}

// Where the parts of one recipient card go inside its row.
struct CardGeometry {
    QRect card;
    QRect name;
    QRect chip;
    QRect help;
    QRect toggle;
    QRect remove;
};

CardGeometry layoutCard(const QRect &row, bool first, bool linked, bool editing, const QString &chipLabel,
                        Qt::LayoutDirection direction) {
    CardGeometry g;
    g.card = QRect(row.left(), row.top() + (first ? 0 : kCardGap), row.width(), kCardHeight);
    const QRect inner = g.card.adjusted(14, 10, -8, -10);
    const int middle = g.card.center().y();
    int right = inner.right() + 1;
    if (editing) {
        g.remove = QRect(right - kRemoveSide, middle - kRemoveSide / 2, kRemoveSide, kRemoveSide);
        right = g.remove.left() - 4;
    }
    g.toggle = QRect(right - kToggleWidth, middle - kToggleHeight / 2 + 1, kToggleWidth, kToggleHeight);
    right = g.toggle.left() - 12;
    g.name = QRect(inner.left(), inner.top(), qMax(0, right - inner.left()), kNameHeight);
    const int chipWidth = QFontMetrics(chipFont()).horizontalAdvance(chipLabel) + 20;
    g.chip = QRect(inner.left(), g.name.bottom() + 1 + 6, qMin(chipWidth, g.name.width()), kChipHeight);
    if (!linked)
        g.help = QRect(g.chip.right() + 1 + 4, g.chip.center().y() - kHelpSide / 2 + 1, kHelpSide, kHelpSide);
    if (direction == Qt::RightToLeft)
        for (QRect *r : {&g.name, &g.chip, &g.help, &g.toggle, &g.remove})
            if (!r->isNull())
                *r = QStyle::visualRect(direction, g.card, *r);
    return g;
}

} // namespace

// ---- the list of recipients -----------------------------------------------------

class NotifyBotRelayConfigSection::RecipientModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    struct Row {
        NotifyBotRecipient recipient;
        QString chipLabel;
    };

    void setRows(QList<Row> rows, bool editing) {
        beginResetModel();
        m_rows = std::move(rows);
        m_editing = editing;
        endResetModel();
    }
    const Row &rowAt(int row) const { return m_rows.at(row); }
    bool editing() const { return m_editing; }

    int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const Row &row = m_rows.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return row.recipient.displayName();
        case Qt::AccessibleDescriptionRole:
            return row.chipLabel;
        case Qt::CheckStateRole:
            return row.recipient.isEnabled() ? Qt::Checked : Qt::Unchecked;
        default:
            return {};
        }
    }

private:
    QList<Row> m_rows;
    bool m_editing = false;
};

// Paints the cards and turns clicks on their help button, switch and delete
// button into `clicked`. The parts are painted, not widgets: one list view
// for any number of recipients.
class NotifyBotRelayConfigSection::RecipientDelegate : public QStyledItemDelegate {
public:
    RecipientDelegate(QListView *view, const RecipientModel *model,
                      std::function<void(int, CardPart)> clicked)
        : QStyledItemDelegate(view), m_view(view), m_model(model), m_clicked(std::move(clicked)) {}

    CardGeometry geometry(int row, const QRect &rect, Qt::LayoutDirection direction) const {
        const RecipientModel::Row &r = m_model->rowAt(row);
        return layoutCard(rect, row == 0, r.recipient.isLinked(), m_model->editing(), r.chipLabel, direction);
    }

    QRect partRect(int row, CardPart part) const {
        if (row < 0 || row >= m_model->rowCount())
            return {};
        const CardGeometry g =
            geometry(row, m_view->visualRect(m_model->index(row)), m_view->layoutDirection());
        switch (part) {
        case CardPart::help:
            return g.help;
        case CardPart::toggle:
            return g.toggle;
        case CardPart::remove:
            return g.remove;
        }
        return {};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        using namespace AppColors;
        const RecipientModel::Row &row = m_model->rowAt(index.row());
        const CardGeometry g = geometry(index.row(), option.rect, option.direction);
        const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
        const bool focused = option.state.testFlag(QStyle::State_HasFocus) && m_view->hasFocus();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);

        const QRectF card = QRectF(g.card).adjusted(0.5, 0.5, -0.5, -0.5);
        p->setPen(
            QPen(focused ? QColor::fromRgba(primary) : QColor::fromRgba(outlineVariant), focused ? 1.5 : 1));
        p->setBrush(Qt::white);
        p->drawRoundedRect(card, kCardRadius, kCardRadius);

        // The name on one line.
        p->setFont(nameFont());
        p->setPen(QColor::fromRgba(onSurface));
        const QString name =
            QFontMetrics(nameFont()).elidedText(row.recipient.displayName(), Qt::ElideRight, g.name.width());
        p->drawText(g.name,
                    QStyle::visualAlignment(option.direction, Qt::AlignLeading | Qt::AlignVCenter) |
                        Qt::TextSingleLine,
                    name);

        // The link state: a pill in the primary or the error colour.
        const QRgb tone = row.recipient.isLinked() ? primary : error;
        const QRectF chip = QRectF(g.chip).adjusted(0.5, 0.5, -0.5, -0.5);
        p->setPen(QPen(withOpacity(tone, 0.45), 1));
        p->setBrush(withOpacity(tone, 0.12));
        p->drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
        p->setFont(chipFont());
        p->setPen(QColor::fromRgba(tone));
        p->drawText(g.chip, Qt::AlignCenter | Qt::TextSingleLine,
                    QFontMetrics(chipFont()).elidedText(row.chipLabel, Qt::ElideRight, g.chip.width() - 12));

        if (!g.help.isNull()) {
            if (hovered && g.help.contains(m_hoverPos)) {
                p->setPen(Qt::NoPen);
                p->setBrush(withOpacity(error, 0.08));
                p->drawEllipse(QRectF(g.help));
            }
            paintSectionGlyph(*p, QRectF(g.help).adjusted(5, 5, -5, -5), SectionGlyph::helpOutline,
                              QColor::fromRgba(error));
        }

        AppSwitchLook look;
        look.position = row.recipient.isEnabled() ? 1 : 0;
        look.scale = kSwitchScale;
        if (hovered && g.toggle.contains(m_hoverPos))
            look.haloOpacity = 0.08;
        paintAppSwitch(*p, appSwitchTrack(QRectF(g.toggle), kSwitchScale), look);

        if (!g.remove.isNull()) {
            if (hovered && g.remove.contains(m_hoverPos)) {
                p->setPen(Qt::NoPen);
                p->setBrush(withOpacity(onSurface, 0.06));
                p->drawEllipse(QRectF(g.remove));
            }
            paintAppIcon(*p, QRectF(g.remove).adjusted(8, 8, -8, -8), AppIconGlyph::deleteOutline,
                         QColor::fromRgba(error));
        }
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        const int width = m_view->viewport()->width() > 0 ? m_view->viewport()->width() : option.rect.width();
        return QSize(width, kCardHeight + (index.row() == 0 ? 0 : kCardGap));
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override {
        const CardGeometry g = geometry(index.row(), option.rect, option.direction);
        const auto partAt = [&g](const QPoint &pos) -> std::optional<CardPart> {
            if (!g.help.isNull() && g.help.contains(pos))
                return CardPart::help;
            if (g.toggle.adjusted(-4, -8, 4, 8).contains(pos))
                return CardPart::toggle;
            if (!g.remove.isNull() && g.remove.contains(pos))
                return CardPart::remove;
            return std::nullopt;
        };
        switch (event->type()) {
        case QEvent::MouseMove: {
            const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
            if (pos != m_hoverPos) {
                m_hoverPos = pos;
                m_view->viewport()->setCursor(partAt(pos) ? Qt::PointingHandCursor : Qt::ArrowCursor);
                m_view->viewport()->update();
            }
            return false;
        }
        case QEvent::MouseButtonPress: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            m_pressed = index;
            m_pressedPart = partAt(mouse->position().toPoint());
            return m_pressedPart.has_value();
        }
        case QEvent::MouseButtonRelease: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const bool same = m_pressed == index;
            const std::optional<CardPart> pressed = m_pressedPart;
            m_pressed = QPersistentModelIndex();
            m_pressedPart.reset();
            if (mouse->button() != Qt::LeftButton || !same || !pressed ||
                partAt(mouse->position().toPoint()) != pressed)
                return false;
            const int row = index.row();
            // After the view has finished with the event: the click may
            // replace the rows.
            QMetaObject::invokeMethod(
                m_view, [clicked = m_clicked, row, part = *pressed] { clicked(row, part); },
                Qt::QueuedConnection);
            return true;
        }
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return false;
        }
    }

private:
    QListView *m_view;
    const RecipientModel *m_model;
    std::function<void(int, CardPart)> m_clicked;
    QPersistentModelIndex m_pressed;
    std::optional<CardPart> m_pressedPart;
    QPoint m_hoverPos;
};

// A box with a label above a large number.
class NotifyBotRelayConfigSection::StatCard : public QWidget {
public:
    StatCard(const QString &objectName, QWidget *parent) : QWidget(parent) {
        setObjectName(objectName);
        const AppTheme &theme = buildAppTheme();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 12, 14, 12);
        column->setSpacing(4);
        m_label = new QLabel(this);
        m_label->setObjectName(objectName + QStringLiteral("Label"));
        m_label->setTextFormat(Qt::PlainText);
        theme.text.labelMedium.applyTo(m_label);
        m_value = new QLabel(this);
        m_value->setObjectName(objectName + QStringLiteral("Value"));
        m_value->setTextFormat(Qt::PlainText);
        theme.text.headlineSmall.withWeight(800).applyTo(m_value);
        column->addWidget(m_label);
        column->addWidget(m_value);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setLabel(const QString &label) {
        m_label->setText(label);
        setAccessibleName(label);
    }
    void setValue(qint64 value) {
        m_value->setText(QString::number(value));
        setAccessibleDescription(m_value->text());
    }
    QString value() const { return m_value->text(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(AppColors::surfaceContainerHighest, 0.35));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    QLabel *m_label;
    QLabel *m_value;
};

// ---- the dialogs -------------------------------------------------------------------

namespace {

QPushButton *dialogButton(const QString &text, const QString &objectName, const QString &variant,
                          QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(text);
    button->setProperty("variant", variant);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A dialog card: title, content and a row of actions at the end.
struct DialogCard {
    QWidget *card;
    QVBoxLayout *content;
    QHBoxLayout *actions;
};

// A card that asks for `width` (the modal gives it at most that), at the
// height its content needs there.
class DialogFrame : public QWidget {
public:
    explicit DialogFrame(int width) : m_width(width) {}
    QSize sizeHint() const override {
        const int height = hasHeightForWidth() ? heightForWidth(m_width) : -1;
        return QSize(m_width, height > 0 ? height : QWidget::sizeHint().height());
    }

private:
    int m_width;
};

DialogCard makeDialogCard(const QString &objectName, const QString &title, int width) {
    const AppTheme &theme = buildAppTheme();
    auto *card = new DialogFrame(width);
    card->setObjectName(objectName);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(0);
    auto *heading = new QLabel(title, card);
    heading->setObjectName(objectName + QStringLiteral("Title"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    theme.text.titleLarge.applyTo(heading);
    column->addWidget(heading);
    column->addSpacing(16);
    auto *content = new QVBoxLayout;
    content->setSpacing(8);
    column->addLayout(content);
    column->addSpacing(20);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    column->addLayout(actions);
    return {card, content, actions};
}

// The add dialog: one field that drops the characters it does not accept.
// Closes with the field's text for "添加" or Enter, with nothing otherwise.
class AddRecipientCard : public QWidget {
public:
    explicit AddRecipientCard(const QWidget *context) {
        const AppTheme &theme = buildAppTheme();
        setObjectName(QStringLiteral("addRecipientDialog"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        DialogCard d =
            makeDialogCard(QStringLiteral("addRecipientDialogCard"),
                           appText(context, QStringLiteral("添加接收账号"), QStringLiteral("Add recipient")),
                           kAddDialogWidth);
        column->addWidget(d.card);
        auto *label = new QLabel(appText(context, QStringLiteral("Telegram 用户名或手机号"),
                                         QStringLiteral("Telegram username or phone")),
                                 d.card);
        label->setObjectName(QStringLiteral("addRecipientFieldLabel"));
        label->setTextFormat(Qt::PlainText);
        theme.text.labelLarge.applyTo(label);
        d.content->addWidget(label);
        m_field = new QLineEdit(d.card);
        m_field->setObjectName(QStringLiteral("addRecipientField"));
        m_field->setAccessibleName(label->text());
        m_field->setPlaceholderText(QStringLiteral("@my_account / +8613800000000"));
        m_field->setMinimumHeight(44);
        label->setBuddy(m_field);
        connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) { filter(text); });
        connect(m_field, &QLineEdit::returnPressed, this, [this] { accept(); });
        d.content->addWidget(m_field);
        auto *cancel =
            dialogButton(l10n(context, QStringLiteral("取消")), QStringLiteral("addRecipientCancelButton"),
                         QStringLiteral("text"), d.card);
        connect(cancel, &QPushButton::clicked, this, [this] { popAppRoute(this); });
        auto *add =
            dialogButton(appText(context, QStringLiteral("添加"), QStringLiteral("Add")),
                         QStringLiteral("addRecipientConfirmButton"), QStringLiteral("filled"), d.card);
        connect(add, &QPushButton::clicked, this, [this] { accept(); });
        d.actions->addWidget(cancel);
        d.actions->addWidget(add);
        QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
    }

    QSize sizeHint() const override { return QSize(kAddDialogWidth, QWidget::sizeHint().height()); }

private:
    // Typed or pasted characters that do not match are dropped; the cursor
    // stays after what was kept.
    void filter(const QString &text) {
        const QString kept = NotifyBotRelayConfigSection::filterRecipientInput(text);
        if (kept == text)
            return;
        const int cursor = m_field->cursorPosition();
        const int dropped = int(text.left(cursor).size() -
                                NotifyBotRelayConfigSection::filterRecipientInput(text.left(cursor)).size());
        m_field->setText(kept);
        m_field->setCursorPosition(qMax(0, cursor - dropped));
    }
    void accept() { popAppRoute(this, QVariant(m_field->text())); }

    QLineEdit *m_field;
};

QLabel *helpLine(const QString &text, const QString &objectName, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    buildAppTheme().text.bodyMedium.applyTo(label);
    return label;
}

} // namespace

// ---- the section ---------------------------------------------------------------------

NotifyBotRelayConfigSection::NotifyBotRelayConfigSection(OstrelController &controller,
                                                         NotifyBotRelayConfigParams params, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_params(std::move(params)) {
    setObjectName(QStringLiteral("notifyBotRelayConfigSection"));
    setAttribute(Qt::WA_TranslucentBackground);
    if (m_params.initialRecipients && !m_params.initialRecipients->isEmpty()) {
        _setRecipients(*m_params.initialRecipients);
        // A draft shows its list at once.
        m_loading = m_params.botId > 0;
    }

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_loadingBox = new QWidget(this);
    m_loadingBox->setObjectName(QStringLiteral("relayConfigLoading"));
    auto *loading = new QVBoxLayout(m_loadingBox);
    loading->setContentsMargins(0, 28, 0, 28);
    loading->addWidget(new AppProgressRing(24, 3, m_loadingBox), 0, Qt::AlignCenter);
    m_column->addWidget(m_loadingBox);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("relayConfigContent"));
    m_contentColumn = new QVBoxLayout(m_content);
    m_contentColumn->setContentsMargins(0, 0, 0, 0);
    m_contentColumn->setSpacing(20);
    m_column->addWidget(m_content);

    _buildRecipientsBlock();
    _buildStatsBlock();
    _placeBlocks();
    _retranslate();
    // After the first frame: the host is laid out and shown by then.
    QTimer::singleShot(0, this, [this] { _reload(); });
}

NotifyBotRelayConfigSection::~NotifyBotRelayConfigSection() = default;

const QStringList &NotifyBotRelayConfigSection::statsRanges() {
    static const QStringList ranges{QStringLiteral("7d"), QStringLiteral("30d"), QStringLiteral("90d"),
                                    QStringLiteral("all")};
    return ranges;
}

QString NotifyBotRelayConfigSection::normalizeRecipientInput(const QString &text) {
    QString value = text.trimmed();
    if (value.startsWith(u'+')) {
        QString digits;
        for (const QChar c : value)
            if (c == u'+' || (c >= u'0' && c <= u'9'))
                digits.append(c);
        return digits;
    }
    if (value.startsWith(u'@'))
        value.remove(0, 1);
    return value;
}

bool NotifyBotRelayConfigSection::acceptsInputCharacter(QChar c) {
    // [A-Za-z0-9_@+\-\s()]; \s as a regular expression reads it, in any script.
    return isAsciiWordChar(c) || c == u'@' || c == u'+' || c == u'-' || c == u'(' || c == u')' || c.isSpace();
}

QString NotifyBotRelayConfigSection::filterRecipientInput(const QString &text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text)
        if (acceptsInputCharacter(c))
            kept.append(c);
    return kept;
}

std::optional<QString> NotifyBotRelayConfigSection::telegramUserName(const QString &botUsername) {
    QString name = botUsername.trimmed();
    if (name.startsWith(u'@'))
        name.remove(0, 1);
    if (name.isEmpty() || name.size() > kMaxRecipientLength)
        return std::nullopt;
    if (!std::all_of(name.cbegin(), name.cend(), isAsciiWordChar))
        return std::nullopt;
    return name;
}

std::optional<QString> NotifyBotRelayConfigSection::botLink(const QString &botUsername) {
    const std::optional<QString> name = telegramUserName(botUsername);
    if (!name)
        return std::nullopt;
    return QStringLiteral("https://t.me/") + *name;
}

QRect NotifyBotRelayConfigSection::cardPartRect(int row, CardPart part) const {
    return m_delegate ? m_delegate->partRect(row, part) : QRect();
}

// ---- state -------------------------------------------------------------------------

void NotifyBotRelayConfigSection::_setRecipients(QList<NotifyBotRecipient> list) {
    m_recipients = std::move(list);
    // Draft ids stay below every id present, also those of a section built
    // from earlier drafts: two recipients never share one.
    for (const NotifyBotRecipient &r : m_recipients)
        m_nextDraftId = std::min(m_nextDraftId, r.id() - 1);
}

void NotifyBotRelayConfigSection::_emitDraftChanged() {
    if (m_params.onDraftChanged)
        m_params.onDraftChanged(QList<NotifyBotRecipient>(m_recipients));
}

void NotifyBotRelayConfigSection::setParams(NotifyBotRelayConfigParams params) {
    const qint64 previousBot = m_params.botId;
    const bool orderChanged = params.statsFirst != m_params.statsFirst;
    m_params = std::move(params);
    if (orderChanged)
        _placeBlocks();
    if (m_params.botId != previousBot) {
        _refresh();
        _reload();
        return;
    }
    if (m_params.initialRecipients && !m_params.initialRecipients->isEmpty() && m_recipients.isEmpty() &&
        !m_loading) {
        _setRecipients(*m_params.initialRecipients);
        _refresh();
        _emitDraftChanged();
        return;
    }
    _retranslate();
}

void NotifyBotRelayConfigSection::_reload() {
    if (m_params.botId > 0) {
        runTask(this, _load(), "notify bot recipients load", serviceMessageOrGenericFailure(this));
        return;
    }
    _setRecipients(m_params.initialRecipients.value_or(QList<NotifyBotRecipient>()));
    m_stats.reset();
    m_loading = false;
    _refresh();
    if (!m_recipients.isEmpty())
        _emitDraftChanged();
}

QCoro::Task<> NotifyBotRelayConfigSection::_load() {
    const qint64 botId = m_params.botId;
    const bool withStats = m_params.showStats;
    const QString range = m_statsRange;
    m_loading = true;
    _refresh();
    const TaskContext context(this);
    QList<NotifyBotRecipient> loaded;
    std::optional<NotifyBotRelayStats> stats;
    try {
        // Built before the co_await (see system_notifications_page.cpp).
        QCoro::Task<QList<NotifyBotRecipient>> recipients = m_controller.loadNotifyBotRecipients(botId);
        loaded = co_await context.guard(std::move(recipients));
        if (withStats) {
            QCoro::Task<NotifyBotRelayStats> relayStats = m_controller.loadNotifyBotRelayStats(botId, range);
            stats = co_await context.guard(std::move(relayStats));
        }
    } catch (...) {
        // A load of another bot: dropped without a word.
        if (m_params.botId != botId)
            co_return;
        // Whatever failed, the spinner ends and the list and statistics stay.
        m_loading = false;
        _refresh();
        throw;
    }
    if (m_params.botId != botId)
        co_return;
    _setRecipients(std::move(loaded));
    m_stats = stats;
    m_loading = false;
    _refresh();
    _emitDraftChanged();
}

void NotifyBotRelayConfigSection::_toggleRecipient(int row, bool value) {
    if (row < 0 || row >= m_recipients.size())
        return;
    runTask(this, _toggle(m_recipients.at(row), value), "notify bot recipient switch",
            snackBarOnFailure(this));
}

QCoro::Task<> NotifyBotRelayConfigSection::_toggle(NotifyBotRecipient recipient, bool value) {
    const qint64 id = recipient.id();
    QList<NotifyBotRecipient> next;
    for (const NotifyBotRecipient &r : m_recipients)
        next.append(r.id() == id ? withEnabled(r, value) : r);
    _setRecipients(std::move(next));
    _refresh();
    _emitDraftChanged();
    if (id <= 0) {
        // The host's save carries the value.
        if (m_params.onChanged)
            m_params.onChanged();
        co_return;
    }
    const TaskContext context(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<NotifyBotRecipient> patching = _patchRecipientEnabled(recipient, value);
        const NotifyBotRecipient updated = co_await context.guard(std::move(patching));
        QList<NotifyBotRecipient> answered;
        for (const NotifyBotRecipient &r : m_recipients)
            answered.append(r.id() == id || r.id() == updated.id() ? updated : r);
        _setRecipients(std::move(answered));
        _refresh();
        _emitDraftChanged();
        if (m_params.onChanged)
            m_params.onChanged();
        co_return;
    } catch (const StaleAnswer &) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // The switch goes back to where it was.
    QList<NotifyBotRecipient> reverted;
    for (const NotifyBotRecipient &r : m_recipients)
        reverted.append(r.id() == id ? withEnabled(r, recipient.isEnabled()) : r);
    _setRecipients(std::move(reverted));
    _refresh();
    _emitDraftChanged();
    std::rethrow_exception(failure); // the toast: runTask's handler
}

QCoro::Task<NotifyBotRecipient>
NotifyBotRelayConfigSection::_patchRecipientEnabled(NotifyBotRecipient recipient, bool value) {
    const qint64 botId = m_params.botId;
    const TaskContext context(this);
    std::exception_ptr first;
    try {
        QCoro::Task<NotifyBotRecipient> patching =
            m_controller.updateNotifyBotRecipient(botId, recipient.id(), value);
        co_return co_await context.guard(std::move(patching));
    } catch (const OstrelApiException &e) {
        if (!e.message().toLower().contains(QLatin1String("recipient not found")))
            throw;
        first = std::current_exception();
    }
    // Once: the service knows the recipient under another id by now.
    QCoro::Task<QList<NotifyBotRecipient>> loading = m_controller.loadNotifyBotRecipients(botId);
    const QList<NotifyBotRecipient> list = co_await context.guard(std::move(loading));
    const QString username = recipient.recipientUsername().trimmed();
    const QString chatId = recipient.chatId().trimmed();
    const NotifyBotRecipient *found = nullptr;
    if (!username.isEmpty())
        for (const NotifyBotRecipient &r : list)
            if (!found && r.recipientUsername().trimmed().toLower() == username.toLower())
                found = &r;
    if (!found && !chatId.isEmpty())
        for (const NotifyBotRecipient &r : list)
            if (!found && r.chatId().trimmed() == chatId)
                found = &r;
    if (!found || found->id() <= 0)
        std::rethrow_exception(first);
    const qint64 foundId = found->id();
    _setRecipients(list);
    _refresh();
    _emitDraftChanged();
    QCoro::Task<NotifyBotRecipient> retry = m_controller.updateNotifyBotRecipient(botId, foundId, value);
    co_return co_await context.guard(std::move(retry));
}

QCoro::Task<> NotifyBotRelayConfigSection::_deleteRecipient(NotifyBotRecipient recipient) {
    const TaskContext context(this);
    QCoro::Task<bool> asking = showAppConfirmDialog(
        this, appText(this, QStringLiteral("删除接收账号"), QStringLiteral("Delete recipient")),
        appText(this, QStringLiteral("删除后，这个账号将不再接收中转消息。"),
                QStringLiteral("This account will no longer receive relay messages.")),
        l10n(this, QStringLiteral("取消")), l10n(this, QStringLiteral("删除")));
    const bool confirmed = co_await context.guard(std::move(asking));
    if (!confirmed)
        co_return;
    QList<NotifyBotRecipient> kept;
    for (const NotifyBotRecipient &r : m_recipients)
        if (r.id() != recipient.id())
            kept.append(r);
    _setRecipients(std::move(kept));
    _refresh();
    _emitDraftChanged();
    if (m_params.onChanged)
        m_params.onChanged();
}

QCoro::Task<> NotifyBotRelayConfigSection::_showAddRecipientDialog() {
    const TaskContext context(this);
    QCoro::Task<QVariant> shown = showResponsiveModalValue(new AddRecipientCard(this), this, kAddDialogWidth);
    const QVariant answer = co_await context.guard(std::move(shown));
    if (answer.typeId() == QMetaType::QString)
        _addRecipient(answer.toString());
}

void NotifyBotRelayConfigSection::_addRecipient(const QString &text) {
    if (text.trimmed().isEmpty()) {
        showAppSnackBar(this, l10n(this, QStringLiteral("请填写 Telegram 用户名或手机号")));
        return;
    }
    // What the field let through is added; the service decides on the save.
    const QString value = normalizeRecipientInput(text);
    const QString folded = value.toLower();
    for (const NotifyBotRecipient &r : m_recipients)
        if (r.recipientUsername().toLower() == folded) {
            showAppSnackBar(this, l10n(this, QStringLiteral("接收账号重复")));
            return;
        }
    QList<NotifyBotRecipient> next = m_recipients;
    next.append(NotifyBotRecipient(m_nextDraftId, m_params.botId, QString(), value, QString(), true,
                                   qint64(m_recipients.size()), QString(), false));
    --m_nextDraftId;
    _setRecipients(std::move(next));
    _refresh();
    _emitDraftChanged();
    if (m_params.onChanged)
        m_params.onChanged();
    showAppSnackBar(this, l10n(this, QStringLiteral("接收账号已添加，保存后生效")));
}

QCoro::Task<> NotifyBotRelayConfigSection::_showBindHelp(NotifyBotRecipient recipient) {
    const AppTheme &theme = buildAppTheme();
    const std::optional<QString> name = telegramUserName(m_params.botUsername);
    const std::optional<QString> link = botLink(m_params.botUsername);
    const QString zhBot = name ? QStringLiteral("@") + *name : QStringLiteral("该机器人");
    const QString enBot = name ? QStringLiteral("@") + *name : QStringLiteral("the bot");
    const QString who = recipient.displayName();

    DialogCard d = makeDialogCard(
        QStringLiteral("bindHelpDialog"),
        appText(this, QStringLiteral("如何绑定接收账号"), QStringLiteral("How to link recipient")),
        kHelpDialogWidth);
    d.content->addWidget(
        helpLine(appText(this, QStringLiteral("1. 用 ") + who + QStringLiteral(" 打开 ") + zhBot,
                         QStringLiteral("1. Open ") + enBot + QStringLiteral(" with ") + who),
                 QStringLiteral("bindHelpStep1"), d.card));
    d.content->addWidget(helpLine(appText(this, QStringLiteral("2. 发送下面的命令完成绑定"),
                                          QStringLiteral("2. Send the command below to finish linking")),
                                  QStringLiteral("bindHelpStep2"), d.card));
    d.content->addWidget(helpLine(appText(this, QStringLiteral("3. 回到本页点击刷新，状态会变成「已绑定」"),
                                          QStringLiteral("3. Come back and refresh; status becomes Linked")),
                                  QStringLiteral("bindHelpStep3"), d.card));
    if (link) {
        auto *linkLabel = new QLabel(*link, d.card);
        linkLabel->setObjectName(QStringLiteral("bindHelpLink"));
        linkLabel->setTextFormat(Qt::PlainText);
        linkLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        theme.text.bodySmall.withColor(QColor::fromRgba(AppColors::primary)).applyTo(linkLabel);
        d.content->addWidget(linkLabel);
    }
    auto *command = new QLabel(kStart, d.card);
    command->setObjectName(QStringLiteral("bindHelpCommand"));
    command->setTextFormat(Qt::PlainText);
    command->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = theme.text.bodyLarge.font;
    mono.setFamily(theme.monospaceFamily());
    command->setFont(mono);
    command->setStyleSheet(
        QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 12px; color: %2; }")
            .arg(AppColors::withOpacity(AppColors::surfaceContainerHighest, 0.5).name(QColor::HexArgb),
                 QColor::fromRgba(AppColors::onSurface).name()));
    d.content->addSpacing(4);
    d.content->addWidget(command);

    QWidget *card = d.card;
    // As wide as a small dialog may be, so the steps read on few lines.
    card->setMinimumWidth(kHelpDialogWidth);
    auto *close = dialogButton(l10n(this, QStringLiteral("关闭")), QStringLiteral("bindHelpCloseButton"),
                               QStringLiteral("text"), card);
    connect(close, &QPushButton::clicked, card, [card] { popAppRoute(card); });
    d.actions->addWidget(close);
    if (link) {
        auto *copyLink = dialogButton(appText(this, QStringLiteral("复制链接"), QStringLiteral("Copy link")),
                                      QStringLiteral("bindHelpCopyLinkButton"), QStringLiteral("text"), card);
        // Connected to the card: nothing is toasted once the dialog is gone.
        connect(copyLink, &QPushButton::clicked, card, [card, url = *link] {
            QGuiApplication::clipboard()->setText(url);
            showAppSnackBar(
                card, appText(card, QStringLiteral("机器人链接已复制"), QStringLiteral("Bot link copied")));
        });
        d.actions->addWidget(copyLink);
    }
    auto *copyStart =
        dialogButton(appText(this, QStringLiteral("复制 /start"), QStringLiteral("Copy /start")),
                     QStringLiteral("bindHelpCopyStartButton"), QStringLiteral("filled"), card);
    copyStart->setIcon(sectionIcon(SectionGlyph::contentCopy, QColor::fromRgba(AppColors::onPrimary), 18));
    copyStart->setIconSize(QSize(18, 18));
    connect(copyStart, &QPushButton::clicked, card, [card] {
        QGuiApplication::clipboard()->setText(kStart);
        showAppSnackBar(card, appText(card, QStringLiteral("已复制 /start，请粘贴发送给机器人"),
                                      QStringLiteral("/start copied")));
    });
    d.actions->addWidget(copyStart);

    const TaskContext context(this);
    QCoro::Task<QVariant> shown = showResponsiveModalValue(card, this, kHelpDialogWidth);
    co_await context.guard(std::move(shown));
}

void NotifyBotRelayConfigSection::_cardClicked(int row, CardPart part) {
    if (row < 0 || row >= m_recipients.size())
        return;
    const NotifyBotRecipient recipient = m_recipients.at(row);
    switch (part) {
    case CardPart::toggle:
        _toggleRecipient(row, !recipient.isEnabled());
        break;
    case CardPart::help:
        if (!recipient.isLinked())
            runTask(this, _showBindHelp(recipient), "recipient link help", snackBarOnFailure(this));
        break;
    case CardPart::remove:
        if (m_editing)
            runTask(this, _deleteRecipient(recipient), "recipient delete", snackBarOnFailure(this));
        break;
    }
}

void NotifyBotRelayConfigSection::_chooseRange(int index) {
    const QStringList &ranges = statsRanges();
    if (index < 0 || index >= ranges.size() || ranges.at(index) == m_statsRange)
        return;
    m_statsRange = ranges.at(index);
    _reload();
}

// ---- view ------------------------------------------------------------------------------

QWidget *NotifyBotRelayConfigSection::_heading(const QString &title, const QString &subtitle,
                                               QWidget *parent) {
    const AppTheme &theme = buildAppTheme();
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    m_statsTitle = new QLabel(title, box);
    m_statsTitle->setObjectName(QStringLiteral("relayStatsTitle"));
    m_statsTitle->setTextFormat(Qt::PlainText);
    theme.text.titleMedium.withWeight(700).applyTo(m_statsTitle);
    m_statsSubtitle = new QLabel(subtitle, box);
    m_statsSubtitle->setObjectName(QStringLiteral("relayStatsSubtitle"));
    m_statsSubtitle->setTextFormat(Qt::PlainText);
    m_statsSubtitle->setWordWrap(true);
    theme.text.bodySmall.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)).applyTo(m_statsSubtitle);
    column->addWidget(m_statsTitle);
    column->addWidget(m_statsSubtitle);
    return box;
}

void NotifyBotRelayConfigSection::_buildRecipientsBlock() {
    using namespace AppColors;
    const AppTheme &theme = buildAppTheme();
    m_recipientsBlock = new QWidget(m_content);
    m_recipientsBlock->setObjectName(QStringLiteral("relayRecipientsBlock"));
    auto *column = new QVBoxLayout(m_recipientsBlock);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(2);
    m_recipientsTitle = new QLabel(m_recipientsBlock);
    m_recipientsTitle->setObjectName(QStringLiteral("relayRecipientsTitle"));
    m_recipientsTitle->setTextFormat(Qt::PlainText);
    theme.text.titleMedium.withWeight(700).applyTo(m_recipientsTitle);
    m_recipientsTitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(m_recipientsTitle, 1);
    m_addButton = makeAppIconButton(QStringLiteral("relayAddRecipientButton"), AppIconGlyph::add, onSurface,
                                    20, 36, m_recipientsBlock);
    m_addButton->setIcon(sectionIcon(SectionGlyph::personAdd, QColor::fromRgba(onSurface)));
    connect(m_addButton, &QToolButton::clicked, this,
            [this] { runTask(this, _showAddRecipientDialog(), "recipient add", snackBarOnFailure(this)); });
    m_editButton = makeAppIconButton(QStringLiteral("relayEditRecipientsButton"), AppIconGlyph::edit,
                                     onSurface, 20, 36, m_recipientsBlock);
    connect(m_editButton, &QToolButton::clicked, this, [this] {
        m_editing = !m_editing;
        _refresh();
    });
    m_refreshButton = makeAppIconButton(QStringLiteral("relayRefreshRecipientsButton"), AppIconGlyph::refresh,
                                        onSurface, 20, 36, m_recipientsBlock);
    connect(m_refreshButton, &QToolButton::clicked, this, [this] {
        if (!m_loading)
            _reload();
    });
    header->addWidget(m_addButton);
    header->addWidget(m_editButton);
    header->addWidget(m_refreshButton);
    column->addLayout(header);

    m_description = new QLabel(m_recipientsBlock);
    m_description->setObjectName(QStringLiteral("relayRecipientsDescription"));
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    theme.text.bodySmall.withColor(QColor::fromRgba(onSurfaceVariant)).applyTo(m_description);
    column->addWidget(m_description);

    m_empty = new QLabel(m_recipientsBlock);
    m_empty->setObjectName(QStringLiteral("relayRecipientsEmpty"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setWordWrap(true);
    theme.text.bodySmall.withColor(QColor::fromRgba(onSurfaceVariant)).applyTo(m_empty);
    column->addWidget(m_empty);

    m_list = new QListView(m_recipientsBlock);
    m_list->setObjectName(QStringLiteral("relayRecipientsList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setUniformItemSizes(false);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMouseTracking(true);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAttribute(Qt::WA_TranslucentBackground);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_model = new RecipientModel(this);
    m_delegate =
        new RecipientDelegate(m_list, m_model, [this](int row, CardPart part) { _cardClicked(row, part); });
    m_list->setModel(m_model);
    m_list->setItemDelegate(m_delegate);
    // Keyboard: Space switches the current recipient, Delete removes it
    // while editing.
    m_list->setFocusPolicy(Qt::StrongFocus);
    m_list->installEventFilter(this);
    column->addWidget(m_list);

    m_footnote = new QLabel(m_recipientsBlock);
    m_footnote->setObjectName(QStringLiteral("relayRecipientsFootnote"));
    m_footnote->setTextFormat(Qt::PlainText);
    m_footnote->setWordWrap(true);
    theme.text.bodySmall.withColor(QColor::fromRgba(onSurfaceVariant)).applyTo(m_footnote);
    column->addWidget(m_footnote);
}

void NotifyBotRelayConfigSection::_buildStatsBlock() {
    m_statsBlock = new QWidget(m_content);
    m_statsBlock->setObjectName(QStringLiteral("relayStatsBlock"));
    auto *column = new QVBoxLayout(m_statsBlock);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(_heading(QString(), QString(), m_statsBlock));
    m_ranges = new AppSegmentedControl(AppSegmentedControl::Density::compact, m_statsBlock);
    m_ranges->setObjectName(QStringLiteral("relayStatsRanges"));
    for (const QString &range : statsRanges())
        m_ranges->addSegment(AppIconGlyph::check, QString(), QStringLiteral("relayStatsRange_") + range);
    // The chosen range carries the check mark, the others their words only.
    m_ranges->setMarkChosenOnly(true);
    connect(m_ranges, &AppSegmentedControl::segmentChosen, this, [this](int index) { _chooseRange(index); });
    column->addWidget(m_ranges, 0, Qt::AlignLeading);
    m_statGrid = new QWidget(m_statsBlock);
    m_statGrid->setObjectName(QStringLiteral("relayStatsGrid"));
    auto *grid = new QGridLayout(m_statGrid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    const QStringList names{QStringLiteral("relayStatMessages"), QStringLiteral("relayStatPeople"),
                            QStringLiteral("relayStatDeliveries"), QStringLiteral("relayStatFailed")};
    for (int i = 0; i < names.size(); ++i) {
        auto *card = new StatCard(names.at(i), m_statGrid);
        grid->addWidget(card, i / 2, i % 2);
        m_statCards.append(card);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addWidget(m_statGrid);
}

void NotifyBotRelayConfigSection::_placeBlocks() {
    m_contentColumn->removeWidget(m_recipientsBlock);
    m_contentColumn->removeWidget(m_statsBlock);
    if (m_params.statsFirst) {
        m_contentColumn->addWidget(m_statsBlock);
        m_contentColumn->addWidget(m_recipientsBlock);
    } else {
        m_contentColumn->addWidget(m_recipientsBlock);
        m_contentColumn->addWidget(m_statsBlock);
    }
}

void NotifyBotRelayConfigSection::_retranslate() {
    m_recipientsTitle->setText(appText(this, QStringLiteral("接收账号"), QStringLiteral("Recipients")));
    setAppToolTip(m_addButton,
                  appText(this, QStringLiteral("添加接收账号"), QStringLiteral("Add recipient")));
    setAppToolTip(m_refreshButton,
                  appText(this, QStringLiteral("刷新绑定状态"), QStringLiteral("Refresh link status")));
    m_empty->setText(appText(this, QStringLiteral("还没有接收账号"), QStringLiteral("No recipients yet")));
    m_footnote->setText(appText(this, QStringLiteral("账号开关会在点击页面底部保存时一起生效。"),
                                QStringLiteral("Account switches take effect when you save below.")));
    m_list->setAccessibleName(m_recipientsTitle->text());
    m_statsTitle->setText(appText(this, QStringLiteral("中转统计"), QStringLiteral("Relay stats")));
    m_statsSubtitle->setText(appText(this, QStringLiteral("统计已成功转发到接收账号的消息次数"),
                                     QStringLiteral("Successful forwards delivered to recipients")));
    const QList<QPair<QString, QString>> segments{{QStringLiteral("近7天"), QStringLiteral("7d")},
                                                  {QStringLiteral("近30天"), QStringLiteral("30d")},
                                                  {QStringLiteral("近90天"), QStringLiteral("90d")},
                                                  {QStringLiteral("全部"), QStringLiteral("All")}};
    for (int i = 0; i < segments.size(); ++i)
        m_ranges->setSegmentLabel(i, appText(this, segments.at(i).first, segments.at(i).second));
    const QList<QPair<QString, QString>> cards{{QStringLiteral("转发消息"), QStringLiteral("Messages")},
                                               {QStringLiteral("转发人数"), QStringLiteral("People")},
                                               {QStringLiteral("转发次数"), QStringLiteral("Deliveries")},
                                               {QStringLiteral("失败"), QStringLiteral("Failed")}};
    for (int i = 0; i < cards.size(); ++i)
        m_statCards.at(i)->setLabel(appText(this, cards.at(i).first, cards.at(i).second));
    _refresh();
}

void NotifyBotRelayConfigSection::_refresh() {
    using namespace AppColors;
    const bool saved = m_params.botId > 0;
    m_loadingBox->setVisible(m_loading);
    m_content->setVisible(!m_loading);

    m_refreshButton->setVisible(saved);
    m_refreshButton->setEnabled(!m_loading);
    m_editButton->setIcon(
        appIcon(m_editing ? AppIconGlyph::check : AppIconGlyph::edit, QColor::fromRgba(onSurface)));
    setAppToolTip(m_editButton, m_editing ? appText(this, QStringLiteral("完成编辑"), QStringLiteral("Done"))
                                          : appText(this, QStringLiteral("编辑接收账号"),
                                                    QStringLiteral("Edit recipients")));
    const QString description = m_params.description.value_or(QString()).trimmed();
    m_description->setText(m_params.description.value_or(QString()));
    m_description->setVisible(!description.isEmpty());

    QList<RecipientModel::Row> rows;
    rows.reserve(m_recipients.size());
    const QString linked = appText(this, QStringLiteral("已绑定"), QStringLiteral("Linked"));
    const QString notLinked = appText(this, QStringLiteral("未绑定"), QStringLiteral("Not linked"));
    for (const NotifyBotRecipient &r : m_recipients)
        rows.append({r, r.isLinked() ? linked : notLinked});
    m_model->setRows(std::move(rows), m_editing);
    m_empty->setVisible(m_recipients.isEmpty());
    m_list->setVisible(!m_recipients.isEmpty());
    m_footnote->setVisible(!saved);
    _fitList();

    m_statsBlock->setVisible(m_params.showStats && saved);
    m_ranges->setCurrentIndex(int(statsRanges().indexOf(m_statsRange)));
    m_statGrid->setVisible(m_stats.has_value());
    if (m_stats) {
        m_statCards.at(0)->setValue(m_stats->totalMessages());
        m_statCards.at(1)->setValue(m_stats->uniqueRecipients());
        m_statCards.at(2)->setValue(m_stats->totalSent());
        m_statCards.at(3)->setValue(m_stats->totalFailed());
    }
}

void NotifyBotRelayConfigSection::_fitList() {
    const int rows = m_model->rowCount();
    const int height = rows == 0 ? 0 : rows * kCardHeight + (rows - 1) * kCardGap;
    if (m_list->height() != height || m_list->minimumHeight() != height)
        m_list->setFixedHeight(height);
    m_list->doItemsLayout();
}

void NotifyBotRelayConfigSection::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange)
        _retranslate();
    QWidget::changeEvent(event);
}

bool NotifyBotRelayConfigSection::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int row = m_list->currentIndex().isValid() ? m_list->currentIndex().row() : -1;
        if (row >= 0 && key == Qt::Key_Space) {
            _cardClicked(row, CardPart::toggle);
            return true;
        }
        if (row >= 0 && m_editing && (key == Qt::Key_Delete || key == Qt::Key_Backspace)) {
            _cardClicked(row, CardPart::remove);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NotifyBotRelayConfigSection::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_list->doItemsLayout();
}
