/*
 * Builds the bar at the top of a preview page and can word it again later. The button and label
 * are looked up by object name under the page, so no pointers to them are kept and the names must
 * match in both functions.
 */
#include "widgets/support/support_preview_bar.h"

#include "core/theme/app_icons.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/bidi_text.h"
#include "widgets/common/icon_button.h"
#include "widgets/i18n/widget_l10n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

QWidget *makeSupportPreviewBar(const QString &title, QWidget *page) {
    auto *bar = new QWidget(page);
    bar->setFixedHeight(56);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 16, 0);
    auto *back = makeAppIconButton(QStringLiteral("supportPreviewBackButton"), AppIconGlyph::arrowBack,
                                   0xFFFFFFFF, 24, 40, bar);
    QObject::connect(back, &QToolButton::clicked, page, [page] { popAppRoute(page); });
    auto *label = new QLabel(bar);
    label->setObjectName(QStringLiteral("supportPreviewTitle"));
    alignToInterfaceStart(label);
    row->addWidget(back);
    row->addWidget(label, 1);
    // Has to follow the naming of both children, as the lookup goes by name; the label has no text
    // until then.
    setSupportPreviewBarTexts(page, title);
    return bar;
}

void setSupportPreviewBarTexts(QWidget *page, const QString &title) {
    if (auto *back = page->findChild<QToolButton *>(QStringLiteral("supportPreviewBackButton")))
        setAppToolTip(back, l10n(page, QStringLiteral("返回")));
    if (auto *label = page->findChild<QLabel *>(QStringLiteral("supportPreviewTitle")))
        label->setText(title);
}
