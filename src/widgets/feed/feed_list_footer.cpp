/*
 * Stacks the load button and the end note in one column and shows one of them at a time, chosen by
 * the flags given to showState(). While a page loads, the button swaps its icon for a blank one
 * and a ring is moved to the place of that icon. A click goes out as loadMoreRequested(). The
 * footer keeps no loading state of its own, so its owner has to call showState() when a flag
 * changes.
 */
#include "widgets/feed/feed_list_footer.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/progress_ring.h"
#include "widgets/i18n/widget_l10n.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

namespace {

// The tonal button whose icon place holds a turning ring while a page loads:
// the ring is a child drawn over a blank icon of the same size.
class LoadMoreButton : public QPushButton {
public:
    explicit LoadMoreButton(QWidget *parent) : QPushButton(parent), m_ring(new AppProgressRing(16, 2, this)) {
        setIconSize(QSize(16, 16));
        m_ring->setObjectName(QStringLiteral("feedLoadMoreSpinner"));
        m_ring->hide();
        // The blank icon keeps the icon's space in the label, so the text does not jump when the
        // ring appears. A new pixmap has undefined content until it is filled.
        QPixmap blank(iconSize());
        blank.fill(Qt::transparent);
        m_blank = QIcon(blank);
    }

    // Set the button's text first: the ring's place is worked out from the current text.
    void showLoading(bool loading, const QIcon &idleIcon) {
        setIcon(loading ? m_blank : idleIcon);
        m_ring->setVisible(loading);
        placeRing();
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QPushButton::resizeEvent(event);
        placeRing();
    }

private:
    // Where the style draws the icon: icon and text centred together, 4 px apart.
    void placeRing() {
        // With contents 100 wide at x 0 and text 40 wide, the label is 16 + 4 + 40 = 60 and the
        // ring goes to x 20. Right to left it goes to 99 - 20 - 16 + 1 = 64, which leaves 20 px on
        // its right.
        QStyleOptionButton option;
        initStyleOption(&option);
        const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        int labelWidth = iconSize().width();
        if (!text().isEmpty())
            labelWidth += 4 + fontMetrics().boundingRect(contents, Qt::TextShowMnemonic, text()).width();
        int x = contents.x() + (contents.width() - labelWidth) / 2;
        // QRect::right() is the last pixel inside the rectangle, hence the + 1.
        if (layoutDirection() == Qt::RightToLeft)
            x = contents.right() - (contents.width() - labelWidth) / 2 - iconSize().width() + 1;
        m_ring->move(x, contents.y() + (contents.height() - iconSize().height()) / 2);
    }

    AppProgressRing *m_ring;
    QIcon m_blank;
};

} // namespace

FeedListFooter::FeedListFooter(QWidget *parent)
    : QWidget(parent), m_button(new LoadMoreButton(this)), m_end(new QLabel(this)) {
    setObjectName(QStringLiteral("feedFooter"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    m_button->setObjectName(QStringLiteral("feedLoadMoreButton"));
    m_button->setProperty("variant", QStringLiteral("tonal"));
    m_button->setCursor(Qt::PointingHandCursor);
    connect(m_button, &QPushButton::clicked, this, &FeedListFooter::loadMoreRequested);
    m_end->setObjectName(QStringLiteral("feedEndLabel"));
    m_end->setAlignment(Qt::AlignCenter);
    buildAppTheme().text.bodyMedium.applyTo(m_end);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addWidget(m_end);
}

// Loading takes precedence: the button stays visible even if canLoadMore is false. With neither
// flag set the end note takes its place.
void FeedListFooter::showState(bool loadingMore, bool canLoadMore, bool hasItems) {
    m_button->setVisible(loadingMore || canLoadMore);
    m_end->setVisible(!loadingMore && !canLoadMore);
    // Disabled during a load, so that further clicks cannot ask for the same page again.
    m_button->setEnabled(!loadingMore && canLoadMore);
    const QString label =
        loadingMore ? l10n(this, QStringLiteral("加载中")) : l10n(this, QStringLiteral("加载更多"));
    m_button->setText(label);
    m_button->setAccessibleName(label);
    // The member has the base type because LoadMoreButton is local to this source file. The
    // constructor creates exactly that type, so the cast holds.
    static_cast<LoadMoreButton *>(m_button)->showLoading(
        loadingMore, appIcon(AppIconGlyph::chevronDown, QColor::fromRgba(AppColors::onSecondaryContainer)));
    // An empty list gets an empty note instead of claiming that its end was reached.
    m_end->setText(hasItems ? l10n(this, QStringLiteral("已经到底了")) : QString());
}
