/*
 * Builds the parts of a settings page: cards that stack rows with dividers between them, titled
 * sections, tappable or inert rows, and a page header whose close button pops the page. The
 * functions create widgets under the parent they are given and return plain pointers, leaving
 * ownership to Qt's parent tree. addSettingsRows() relies on the column layout that
 * makeSettingsCard() installs.
 */
#include "widgets/common/settings_card.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "widgets/common/app_icon_view.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/section_title.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

QFrame *makeSettingsCard(const QString &objectName, QWidget *parent) {
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    card->setProperty("variant", QStringLiteral("card"));
    auto *rows = new QVBoxLayout(card);
    // No side margins: rows span the card from side to side, and SettingsRow brings its own inner
    // margins.
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);
    return card;
}

namespace {

// The indent sits on the interface's start side: a style sheet margin does
// not mirror by itself.
class SettingsDivider : public QFrame {
public:
    SettingsDivider(int indent, QWidget *parent) : QFrame(parent), m_indent(indent) { applyIndent(); }

protected:
    void changeEvent(QEvent *event) override {
        if (event->type() == QEvent::LayoutDirectionChange)
            applyIndent();
        QFrame::changeEvent(event);
    }

private:
    void applyIndent() {
        // The indent is the caller's: no selector of the application style
        // sheet can take it.
        if (m_indent != 0)
            setStyleSheet(QStringLiteral("QFrame { margin-%1: %2px; }")
                              .arg(isRightToLeft() ? QStringLiteral("right") : QStringLiteral("left"))
                              .arg(m_indent));
    }

    int m_indent;
};

} // namespace

QFrame *makeSettingsDivider(int indent, QWidget *parent) {
    auto *line = new SettingsDivider(indent, parent);
    line->setFixedHeight(1);
    line->setProperty("variant", QStringLiteral("divider"));
    return line;
}

// The card must already have a layout. Three rows give row, divider, row, divider, row. The flag
// starts anew with each call, so a second call on the same card puts no divider before its own
// first row.
void addSettingsRows(QFrame *card, const QList<QWidget *> &rows, int dividerIndent) {
    bool first = true;
    for (QWidget *row : rows) {
        if (!first)
            card->layout()->addWidget(makeSettingsDivider(dividerIndent, card));
        first = false;
        card->layout()->addWidget(row);
    }
}

SettingsSection addSettingsSection(QVBoxLayout *column, const QString &titleName, const QString &cardName,
                                   QWidget *parent) {
    const SettingsSection section{makeAppSectionTitle(titleName, parent), makeSettingsCard(cardName, parent)};
    column->addWidget(section.title);
    column->addWidget(section.card);
    return section;
}

SettingsRow::SettingsRow(const QString &objectName, const Look &look, QWidget *parent)
    : QAbstractButton(parent), m_tappable(look.tappable), m_minHeight(look.minHeight) {
    setObjectName(objectName);
    // An inert row gets neither the hand cursor nor focus; paintEvent() and mousePressEvent() test
    // the same flag to leave out the tint and the press.
    if (m_tappable)
        setCursor(Qt::PointingHandCursor);
    else
        setFocusPolicy(Qt::NoFocus);
    const AppTheme &theme = buildAppTheme();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    if (look.leading) {
        auto *icon = new QLabel(this);
        icon->setPixmap(appIcon(*look.leading, QColor::fromRgba(AppColors::primary)).pixmap(22, 22));
        icon->setFixedSize(24, 24);
        row->addWidget(icon);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(this);
    theme.text.titleSmall.applyTo(m_title);
    m_subtitle = new QLabel(this);
    theme.text.bodySmall.withColor(QColor::fromRgba(AppColors::onSurfaceVariant)).applyTo(m_subtitle);
    for (QLabel *label : {m_title, m_subtitle}) {
        // The Ignored policy keeps a long title or subtitle from forcing the row wider than the
        // card.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // "Telegram API" or "266 B" starts where a translated row starts.
        alignToInterfaceStart(label);
        texts->addWidget(label);
    }
    // The stretch gives the texts the width left over, which puts the trailing icon at the far
    // end.
    row->addLayout(texts, 1);
    if (look.trailing) {
        row->addWidget(
            new AppIconView(*look.trailing, 20, QColor::fromRgba(AppColors::onSurfaceVariant), this));
    }
    // Mouse events over the title, the subtitle or the leading icon then go straight to the row.
    for (QLabel *label : findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingsRow::setTexts(const QString &title, const QString &subtitle) {
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    // The words live in child labels and not in the button's own text, so assistive technology has
    // to be given them separately.
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
}

QString SettingsRow::subtitle() const {
    return m_subtitle->text();
}

QSize SettingsRow::sizeHint() const {
    // With a minimum of 60, contents 52 high give 60 and contents 70 high give 70.
    return {320, std::max(m_minHeight, layout()->sizeHint().height())};
}

// Paints just the faint hover or focus tint. The labels and icons are child widgets that draw
// themselves on top.
void SettingsRow::paintEvent(QPaintEvent *) {
    if (!m_tappable || (!underMouse() && !hasFocus()))
        return;
    QPainter p(this);
    p.fillRect(rect(), AppColors::withOpacity(AppColors::onSurface, 0.04));
}

void SettingsRow::mousePressEvent(QMouseEvent *event) {
    // Without the base handler the button does not go down, so the release that follows emits no
    // clicked().
    if (m_tappable)
        QAbstractButton::mousePressEvent(event);
}

SettingsPageHeader makeSettingsPageHeader(AppIconGlyph glyph, const QString &name, QWidget *page) {
    using namespace AppColors;
    auto *header = new QWidget(page);
    // The name is a prefix: "storage" gives "storageHeader", "storageTitle" and
    // "storageCloseButton".
    header->setObjectName(name + QStringLiteral("Header"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 16, 12, 8);
    headerRow->setSpacing(12);
    auto *tile = new QLabel(header);
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    tile->setProperty("variant", QStringLiteral("iconTile"));
    tile->setPixmap(appIconPixmap(glyph, 22, QColor::fromRgba(primary), page->devicePixelRatioF()));
    headerRow->addWidget(tile);
    // Starts without text and is returned for the caller to fill.
    auto *title = new QLabel(header);
    title->setObjectName(name + QStringLiteral("Title"));
    buildAppTheme().text.titleLarge.withWeight(700).applyTo(title);
    headerRow->addWidget(title, 1);
    QToolButton *close = makeAppIconButton(name + QStringLiteral("CloseButton"), AppIconGlyph::close,
                                           onSurface, 22, 40, header);
    // With the page as context object the connection ends when the page is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(close, &QToolButton::clicked, page, [page] { popAppRoute(page); });
    headerRow->addWidget(close);
    return {header, title, close};
}
