/*
 * Builds the bar as one row inside a glass panel and keeps it in step with the session. The
 * constructor makes the widgets without words, retranslate() supplies labels and tooltips, and
 * refresh() chooses between the refresh button and its progress ring. Tab choices and most buttons
 * are passed on as signals. Two actions start tasks from here: refreshing the session, and signing
 * in when system messages are asked for without an authenticated user.
 */
#include "widgets/layout/dashboard_top_bar.h"

#include "base/utils/task_runner.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "state/ostrel_controller.h"
#include "widgets/common/brand_name.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/progress_ring.h"
#include "widgets/common/segmented_control.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {

// The tabs' strip: as wide as the row leaves it, scrolling sideways when the
// tabs need more. Its scroll bar, when there is one, goes below the tabs.
class TabsStrip : public QScrollArea {
public:
    static constexpr int kTabsHeight = 44;

    explicit TabsStrip(QWidget *parent) : QScrollArea(parent) {
        // The range also changes when the tabs grow without the strip being resized, for example
        // after new labels, and resizeEvent() would miss that.
        connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
            if (isVisible()) // before that the width is not the laid-out one
                fitHeight();
        });
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QScrollArea::resizeEvent(event);
        fitHeight();
    }

private:
    // The scroll bar takes its height from the viewport, so that height is added to keep 44 for
    // the tabs. Tabs that need 420 in a strip 360 wide get 44 plus the bar; in one 500 wide they
    // get 44. The test looks at widths alone, so the resize caused by setFixedHeight() arrives at
    // the same height and settles.
    void fitHeight() {
        QWidget *content = widget();
        const bool scrolls = content && content->minimumSizeHint().width() > width();
        setFixedHeight(kTabsHeight + (scrolls ? horizontalScrollBar()->sizeHint().height() : 0));
    }
};

} // namespace

// The panel starts with no child; the row is handed over by setChild() once it is complete.
DashboardTopBar::DashboardTopBar(OstrelController &controller, Options options, QWidget *parent)
    : GlassPanel(nullptr, QMargins(14, 10, 10, 10), parent), m_controller(controller),
      m_options(std::move(options)) {
    setObjectName(QStringLiteral("dashboardTopBar"));
    const AppTheme &theme = buildAppTheme();
    // Widgets are made under their final parents: re-parenting a built tree
    // polishes all of it again under the application style sheet.
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto *logo = new QLabel(row);
    logo->setObjectName(QStringLiteral("dashboardLogo"));
    logo->setFixedSize(42, 42);
    logo->setPixmap(roundedBrandLogo(42, 10, devicePixelRatioF()));
    layout->addWidget(logo);
    auto *brand = new BrandName(theme.text.titleLarge, Qt::AlignLeft, row);
    brand->setObjectName(QStringLiteral("dashboardBrand"));
    layout->addWidget(brand);
    layout->addSpacing(8);

    auto *tabsScroll = new TabsStrip(row);
    // setWidget() puts its widget under the viewport, so the holder is made there to begin with.
    auto *tabsHolder = new QWidget(tabsScroll->viewport());
    m_tabs = new AppSegmentedControl(AppSegmentedControl::Density::regular, tabsHolder);
    m_tabs->setObjectName(QStringLiteral("workspaceTabs"));
    // The order of these calls fixes the indexes 0, 1 and 2, which retranslate() relies on and
    // workspaceChosen passes on. Change them together.
    m_tabs->addSegment(AppIconGlyph::bellOutline, QString(), QStringLiteral("workspaceTabSubscriptions"));
    m_tabs->addSegment(AppIconGlyph::swapHorizontal, QString(), QStringLiteral("workspaceTabRelay"));
    m_tabs->addSegment(AppIconGlyph::supportAgent, QString(), QStringLiteral("workspaceTabSupport"));
    m_tabs->setCurrentIndex(0);
    connect(m_tabs, &AppSegmentedControl::segmentChosen, this, &DashboardTopBar::workspaceChosen);
    tabsScroll->setObjectName(QStringLiteral("workspaceTabsScroll"));
    tabsScroll->setFrameShape(QFrame::NoFrame);
    tabsScroll->setWidgetResizable(true);
    tabsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tabsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The tabs keep their icons and words; a strip too narrow for them scrolls.
    m_tabs->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *tabsRow = new QHBoxLayout(tabsHolder);
    tabsRow->setContentsMargins(0, 0, 0, 0);
    tabsRow->addWidget(m_tabs);
    // The holder is stretched to the strip's width, and this takes up the spare part so the tabs
    // stay at the left.
    tabsRow->addStretch(1);
    tabsScroll->setWidget(tabsHolder);
    tabsScroll->setFixedHeight(TabsStrip::kTabsHeight);
    layout->addWidget(tabsScroll, 1);

    const auto button = [](const QString &name, AppIconGlyph glyph, QWidget *parent) {
        return makeAppIconButton(name, glyph, AppColors::onSurface, 22, 40, parent);
    };
    m_settingsButton = button(QStringLiteral("dashboardSettingsButton"), AppIconGlyph::settings, row);
    // The holder keeps its 40 by 40 place in the row while the button inside is hidden, so the
    // neighbours do not shift. The ring of 18 sits at 11 to be centred: 11 + 18 + 11 = 40.
    auto *refreshHolder = new QWidget(row);
    refreshHolder->setFixedSize(40, 40);
    m_refreshButton = button(QStringLiteral("dashboardRefreshButton"), AppIconGlyph::refresh, refreshHolder);
    m_refreshRing = new AppProgressRing(18, 2, refreshHolder);
    m_refreshRing->setObjectName(QStringLiteral("dashboardRefreshProgress"));
    m_refreshRing->move(11, 11);
    m_refreshRing->hide();
    m_feedbackButton = button(QStringLiteral("dashboardFeedbackButton"), AppIconGlyph::feedback, row);
    m_guideButton = button(QStringLiteral("dashboardGuideButton"), AppIconGlyph::menuBook, row);
    m_systemMessagesButton =
        button(QStringLiteral("dashboardSystemMessagesButton"), AppIconGlyph::mailOutline, row);
    // The click only starts the task. The swap to the ring is left to refresh(), which reads the
    // controller's state.
    connect(m_refreshButton, &QToolButton::clicked, this,
            [this] { runTask(this, m_controller.refreshSession(), "session refresh"); });
    connect(m_guideButton, &QToolButton::clicked, this, &DashboardTopBar::guideRequested);
    connect(m_settingsButton, &QToolButton::clicked, this, &DashboardTopBar::settingsRequested);
    connect(m_feedbackButton, &QToolButton::clicked, this, &DashboardTopBar::feedbackRequested);
    // Without an authenticated user the press leads to the sign-in task, if one was supplied, and
    // otherwise does nothing. The signal is not sent after that sign-in; it takes another press.
    connect(m_systemMessagesButton, &QToolButton::clicked, this, [this] {
        if (m_controller.isAuthenticated())
            Q_EMIT systemMessagesRequested();
        else if (m_options.signIn)
            runTask(this, m_options.signIn(), "sign-in");
    });
    // The list sets the order from left to right. The casts give its entries one common type, and
    // the refresh button is represented by its holder.
    for (QWidget *w :
         {static_cast<QWidget *>(m_settingsButton), refreshHolder, static_cast<QWidget *>(m_feedbackButton),
          static_cast<QWidget *>(m_guideButton), static_cast<QWidget *>(m_systemMessagesButton)})
        layout->addWidget(w);
    setChild(row);
    retranslate();
    m_controller.follow(this, {&m_controller.sessionState()}, [this] { refresh(); });
    // retranslate() sets only words here, so the first state of the button and ring needs its own
    // call.
    refresh();
}

void DashboardTopBar::setCurrentWorkspace(int index) {
    m_tabs->setCurrentIndex(index);
}

void DashboardTopBar::changeEvent(QEvent *event) {
    GlassPanel::changeEvent(event);
    if (event->type() == QEvent::LocaleChange)
        retranslate();
}

// Longer labels can make the tabs wider than their strip, which then adjusts its height through
// the scroll bar's range.
void DashboardTopBar::retranslate() {
    m_tabs->setSegmentLabel(0, l10n(this, QStringLiteral("订阅")));
    m_tabs->setSegmentLabel(1, l10n(this, QStringLiteral("中转")));
    m_tabs->setSegmentLabel(2, l10n(this, QStringLiteral("客服")));
    setAppToolTip(m_settingsButton, l10n(this, QStringLiteral("设置")));
    setAppToolTip(m_refreshButton, l10n(this, QStringLiteral("刷新数据")));
    setAppToolTip(m_feedbackButton, l10n(this, QStringLiteral("用户反馈")));
    setAppToolTip(m_guideButton, l10n(this, QStringLiteral("新手引导")));
    setAppToolTip(m_systemMessagesButton, l10n(this, QStringLiteral("系统消息")));
}

// Without a token the button is visible but disabled, with one it is enabled, and during a refresh
// the ring takes its place.
void DashboardTopBar::refresh() {
    // A held session counts, also one whose check found no service at start.
    const bool signedIn = m_controller.sessionState().hasToken();
    const bool refreshing = m_controller.refreshingSession();
    m_refreshButton->setEnabled(signedIn && !refreshing);
    m_refreshButton->setVisible(!refreshing);
    m_refreshRing->setVisible(refreshing);
}
