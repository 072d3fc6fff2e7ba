/*
 * Builds the top bar of a pushed page and wires its back button to close the route of that page.
 * The title label is left empty, so the caller has to set its text through the returned struct.
 */
#include "widgets/common/page_top_bar.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/app_navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

AppPageTopBar makeAppPageTopBar(QWidget *page, const QString &namePrefix, QWidget *parent) {
    AppPageTopBar out;
    out.bar = new QWidget(parent);
    out.bar->setObjectName(namePrefix + QStringLiteral("TopBar"));
    out.bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(out.bar);
    row->setContentsMargins(8, 0, 16, 0);
    row->setSpacing(4);
    out.back = new QToolButton(out.bar);
    out.back->setObjectName(namePrefix + QStringLiteral("BackButton"));
    out.back->setIcon(appIcon(AppIconGlyph::arrowBack, QColor::fromRgba(AppColors::onSurface)));
    out.back->setIconSize(QSize(22, 22));
    out.back->setFixedSize(44, 44);
    out.back->setAutoRaise(true);
    out.back->setCursor(Qt::PointingHandCursor);
    out.back->setProperty("variant", QStringLiteral("topBar"));
    // The page is not necessarily the bar's parent and may be deleted first; the guarded pointer
    // then turns a click into a no-op.
    QPointer<QWidget> target(page);
    // With the bar as context, the connection ends when the bar is destroyed.
    QObject::connect(out.back, &QToolButton::clicked, out.bar, [target] {
        if (target)
            popAppRoute(target);
    });
    row->addWidget(out.back);
    out.title = new QLabel(out.bar);
    out.title->setObjectName(namePrefix + QStringLiteral("Title"));
    out.title->setTextFormat(Qt::PlainText);
    out.title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    buildAppTheme().text.titleLarge.applyTo(out.title);
    // The stretch gives the title all the width the back button leaves.
    row->addWidget(out.title, 1);
    return out;
}
