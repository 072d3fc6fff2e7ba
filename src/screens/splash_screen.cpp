/*
 * Lays out a centred panel with logo, brand name, a status line and a thin progress bar, all built
 * once in the constructor. The status line is the one text set here that depends on the language,
 * so it is filled by retranslate(), which runs at the end of construction and again on each locale
 * change.
 */
#include "screens/splash_screen.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "widgets/common/brand_name.h"
#include "widgets/common/glass_panel.h"
#include "widgets/common/thin_progress_bar.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

constexpr int kLogoSize = 58;
constexpr int kLogoRadius = 18;

} // namespace

SplashScreen::SplashScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("splashScreen"));
    const AppTheme &theme = buildAppTheme();

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *logo = new QLabel(content);
    logo->setObjectName(QStringLiteral("splashLogo"));
    logo->setFixedSize(kLogoSize, kLogoSize);
    // The pixmap is made for the screen's pixel ratio, so the logo stays sharp on high-density
    // displays.
    logo->setPixmap(roundedBrandLogo(kLogoSize, kLogoRadius, devicePixelRatioF()));
    column->addWidget(logo, 0, Qt::AlignHCenter);

    auto *brand = new BrandName(theme.text.headlineSmall, Qt::AlignHCenter, content);
    brand->setObjectName(QStringLiteral("splashBrand"));
    column->addWidget(brand);

    m_status = new QLabel(content);
    m_status->setObjectName(QStringLiteral("splashStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    theme.text.bodyMedium.applyTo(m_status);
    column->addWidget(m_status);

    auto *progress =
        new AppThinProgressBar(QStringLiteral("splashProgress"), content, AppThinProgressBar::Tone::neutral);
    progress->setFixedSize(120, 4);
    column->addWidget(progress, 0, Qt::AlignHCenter);

    auto *panel = new GlassPanel(content, QMargins(32, 28, 32, 28), this);
    panel->setObjectName(QStringLiteral("splashPanel"));
    panel->setFixedWidth(360);

    // Equal stretches above and below keep the panel in the vertical middle at any window height.
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    outer->addWidget(panel, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    // Needs m_status, so it comes after the widgets are built.
    retranslate();
}

void SplashScreen::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        retranslate();
    QWidget::changeEvent(event);
}

void SplashScreen::retranslate() {
    // The accessible name is copied from the translated text, so both change together.
    m_status->setText(l10n(this, QStringLiteral("正在准备订阅流与账号状态…")));
    m_status->setAccessibleName(m_status->text());
}
