/*
 * Draws a consent row and reports what happens in it through two callbacks, one for the box and
 * one for the links. The sentence is split into word labels that share a flow layout with the two
 * link buttons. refreshTexts rebuilds that line at construction and on a locale change: the words
 * are made anew, while the links are kept and relabelled. The box holds the current answer, which
 * setAccepted changes without a report.
 */
#include "widgets/auth/legal_agreement.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/flow_layout.h"
#include "widgets/common/size_policy.h"
#include "widgets/common/snack_bar.h"
#include "widgets/i18n/widget_l10n.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

ConsentCheckBox::ConsentCheckBox(QWidget *parent) : QCheckBox(parent) {
    setFixedSize(36, 36);
    setCursor(Qt::PointingHandCursor);
}

void ConsentCheckBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The mark is centred in the 36 by 36 widget: 9 + 18 + 9. The margin around it leaves room for
    // the focus circle and still takes clicks.
    const QRectF box(9, 9, 18, 18);
    const bool on = isChecked();
    const qreal opacity = isEnabled() ? 1.0 : 0.38;
    if (hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(AppColors::primary, 0.12));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(AppColors::primary, opacity));
        p.drawRoundedRect(box, 4, 4);
        paintAppIcon(p, box.adjusted(2, 2, -2, -2), AppIconGlyph::check,
                     QColor::fromRgba(AppColors::onPrimary));
    } else {
        QPen pen(AppColors::withOpacity(AppColors::onSurfaceVariant, opacity), 2);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A pen 2 wide is centred on its path, so the path lies 1 inside the box: it runs from 10
        // to 26 and the stroke covers 9 to 27, the same outline as the filled state.
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
    }
}

LegalLink::LegalLink(const QString &label, LegalDocumentKind kind, QWidget *parent)
    : QPushButton(parent), m_kind(kind) {
    setObjectName(kind == LegalDocumentKind::terms ? QStringLiteral("legalTermsLink")
                                                   : QStringLiteral("legalPrivacyLink"));
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setLabel(label);
}

void LegalLink::setLabel(const QString &label) {
    setText(label);
    setAccessibleName(label);
}

LegalAgreement::LegalAgreement(bool accepted, std::function<void(bool)> onChanged,
                               std::function<void(LegalDocumentKind)> onOpenDocument, QWidget *parent)
    : QWidget(parent), m_box(new ConsentCheckBox(this)),
      m_terms(new LegalLink(QString(), LegalDocumentKind::terms, this)),
      m_privacy(new LegalLink(QString(), LegalDocumentKind::privacy, this)),
      m_onChanged(std::move(onChanged)), m_onOpenDocument(std::move(onOpenDocument)) {
    setObjectName(QStringLiteral("legalAgreement"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_box->setObjectName(QStringLiteral("legalAgreementCheckBox"));
    // Set before stateChanged is connected below, so the starting value is not reported as a
    // change.
    m_box->setChecked(accepted);
    row->addWidget(m_box, 0, Qt::AlignTop);

    m_line = new QWidget(this);
    m_line->setObjectName(QStringLiteral("legalAgreementLine"));
    // Wraps between words: each word of the sentence is a label of its own.
    m_flow = new AppFlowLayout(m_line, 0, 0);
    // The links were created before m_line existed. They must become its children, since a layout
    // places widgets in the coordinates of the widget it belongs to.
    m_terms->setParent(m_line);
    m_privacy->setParent(m_line);
    m_line->setSizePolicy(heightForWidthPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    row->addWidget(m_line, 1, Qt::AlignTop);

    // The kind is copied into the handler. Either callback may be empty, so both handlers test
    // before they call.
    for (LegalLink *link : {m_terms, m_privacy})
        connect(link, &QPushButton::clicked, this, [this, kind = link->kind()] {
            if (m_onOpenDocument)
                m_onOpenDocument(kind);
        });

    // An undetermined state counts as not accepted.
    connect(m_box, &QCheckBox::stateChanged, this, [this](int state) {
        if (m_onChanged)
            m_onChanged(state == Qt::Checked);
    });
    refreshTexts();
}

void LegalAgreement::setAccepted(bool accepted) {
    if (m_box->isChecked() == accepted)
        return;
    // The caller already knows this value; without the block it would come back through
    // m_onChanged.
    const QSignalBlocker block(m_box);
    m_box->setChecked(accepted);
    m_box->update();
}

bool LegalAgreement::accepted() const {
    return m_box->isChecked();
}

void LegalAgreement::refreshTexts() {
    // Deleting a layout item leaves its widget alive, so the links survive to be added again
    // below. The items go before the word labels, so the layout does not hold an item for a
    // deleted label.
    while (QLayoutItem *item = m_flow->takeAt(0))
        delete item;
    qDeleteAll(m_words);
    m_words.clear();
    const AppTextStyle small = buildAppTheme().text.bodySmall;
    const auto addWords = [&](const QString &text) {
        for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
            auto *label = new QLabel(word, m_line);
            label->setObjectName(QStringLiteral("legalAgreementWord"));
            label->setTextFormat(Qt::PlainText);
            small.applyTo(label);
            // A child created under a parent that is already visible stays hidden until it is
            // shown, which is the case after a language change.
            label->show();
            m_flow->addWidget(label);
            m_words.append(label);
        }
    };
    // Word gaps come from the flow's spacing, not from the texts' edge spaces.
    m_flow->setSpacing(QFontMetrics(small.font).horizontalAdvance(u' '));
    addWords(l10n(this, QStringLiteral("我已阅读并同意")));
    m_terms->setLabel(l10n(this, QStringLiteral("用户协议")));
    m_flow->addWidget(m_terms);
    addWords(l10n(this, QStringLiteral("和")));
    m_privacy->setLabel(l10n(this, QStringLiteral("隐私政策")));
    m_flow->addWidget(m_privacy);
    // The first line sits level with the box's mark.
    const int lineHeight = qMax(m_terms->sizeHint().height(), QFontMetrics(small.font).height());
    // Half the height difference goes above the line: a box of 36 and a line of 20 give a margin
    // of 8. A line taller than the box gives 0.
    m_flow->setContentsMargins(0, qMax(0, (m_box->height() - lineHeight) / 2), 0, 0);
    // The box has no text of its own, so its accessible name is set here, the same as for the row.
    const QString label = l10n(this, QStringLiteral("用户协议与隐私政策确认"));
    setAccessibleName(label);
    m_box->setAccessibleName(label);
}

void LegalAgreement::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LocaleChange)
        refreshTexts();
    QWidget::changeEvent(event);
}

bool ensureLegalAccepted(const QWidget *context, bool accepted) {
    if (accepted)
        return true;
    showAppSnackBar(context, QStringLiteral("请先阅读并同意用户协议和隐私政策。"));
    return false;
}
