/*
 * Shows a modal card for picking a time and hands the result back to the awaiting caller. The card
 * builds its field first, then the step buttons that drive it, then the two action buttons. Cancel
 * pops the route with no value; the confirm button and Enter both go through accept(), which pops
 * it with the field's time.
 */
#include "widgets/common/time_picker_dialog.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "widgets/common/app_navigator.h"
#include "widgets/common/app_surface.h"
#include "widgets/i18n/widget_l10n.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 300;

class TimePickerCard : public QWidget {
public:
    TimePickerCard(const QWidget *context, QTime initial, const QString &title) {
        using namespace AppColors;
        setObjectName(QStringLiteral("timePickerDialog"));
        const AppTheme &theme = buildAppTheme();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 22, 24, 18);
        column->setSpacing(0);
        auto *heading = new QLabel(title, this);
        heading->setObjectName(QStringLiteral("timePickerDialogTitle"));
        heading->setTextFormat(Qt::PlainText);
        heading->setWordWrap(true);
        theme.text.titleLarge.applyTo(heading);
        column->addWidget(heading);
        column->addSpacing(18);

        m_field = new QTimeEdit(this);
        m_field->setObjectName(QStringLiteral("timePickerField"));
        m_field->setAccessibleName(title);
        // The C locale keeps the digits Latin in every language, as the
        // "HH:MM" texts elsewhere are.
        m_field->setLocale(QLocale::c());
        m_field->setDisplayFormat(QStringLiteral("HH:mm"));
        // An invalid initial time opens at 00:00.
        m_field->setTime(initial.isValid() ? initial : QTime(0, 0));
        // Stepping up from 23 in the hour comes round to 00 instead of stopping there.
        m_field->setWrapping(true);
        m_field->setAlignment(Qt::AlignCenter);
        m_field->setCurrentSection(QDateTimeEdit::HourSection);
        m_field->setMinimumHeight(64);
        // Own step buttons: the style's spin arrows do not take the field's look.
        m_field->setButtonSymbols(QAbstractSpinBox::NoButtons);
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(m_field, 1);
        auto *steps = new QVBoxLayout;
        steps->setSpacing(4);
        // stepButton connects to m_field, so the field has to exist by now.
        steps->addWidget(stepButton(QStringLiteral("timePickerStepUpButton"), true));
        steps->addWidget(stepButton(QStringLiteral("timePickerStepDownButton"), false));
        row->addLayout(steps);
        column->addLayout(row);
        column->addSpacing(20);

        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch(1);
        auto *cancel = new QPushButton(l10n(context, QStringLiteral("取消")), this);
        cancel->setObjectName(QStringLiteral("timePickerCancelButton"));
        cancel->setAccessibleName(cancel->text());
        cancel->setProperty("variant", QStringLiteral("text"));
        cancel->setCursor(Qt::PointingHandCursor);
        connect(cancel, &QPushButton::clicked, this, [this] { popAppRoute(this); });
        auto *confirm = new QPushButton(l10n(context, QStringLiteral("确定")), this);
        confirm->setObjectName(QStringLiteral("timePickerConfirmButton"));
        confirm->setAccessibleName(confirm->text());
        confirm->setCursor(Qt::PointingHandCursor);
        connect(confirm, &QPushButton::clicked, this, [this] { accept(); });
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        column->addLayout(buttons);
        // Typing starts in the hour once the modal is up.
        QTimer::singleShot(0, m_field, [field = m_field] {
            // The field is the timer's context object, so this does not run if the card is
            // destroyed first.
            field->setFocus(Qt::OtherFocusReason);
            field->setSelectedSection(QDateTimeEdit::HourSection);
        });
    }

    // The width stays the one given to the modal below; only the height comes from the layout.
    QSize sizeHint() const override { return QSize(kWidth, QWidget::sizeHint().height()); }

protected:
    void keyPressEvent(QKeyEvent *event) override {
        // The field passes Enter on: it confirms, as the button does.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            accept();
            return;
        }
        // QWidget ignores the key, so Escape and the rest travel on to the parent.
        QWidget::keyPressEvent(event);
    }

private:
    // Steps the hour or the minute, whichever the cursor is in.
    QToolButton *stepButton(const QString &objectName, bool up) {
        using namespace AppColors;
        auto *button = new QToolButton(this);
        button->setObjectName(objectName);
        button->setFixedSize(36, 30);
        // Holding the button repeats clicked, and each one is a step.
        button->setAutoRepeat(true);
        button->setCursor(Qt::PointingHandCursor);
        // A click must leave the focus in the field, so that the section being stepped stays the
        // current one.
        button->setFocusPolicy(Qt::NoFocus);
        // The icon is a downward chevron for both buttons; the up button flips the image top to
        // bottom. Rendering at the device pixel ratio keeps it sharp on scaled screens.
        QImage chevron =
            appIconPixmap(AppIconGlyph::chevronDown, 20, QColor::fromRgba(onSurface), devicePixelRatioF())
                .toImage();
        if (up)
            chevron = chevron.mirrored(false, true);
        button->setIcon(QIcon(QPixmap::fromImage(chevron)));
        button->setIconSize(QSize(20, 20));
        connect(button, &QToolButton::clicked, m_field, [field = m_field, up] {
            if (up)
                field->stepUp();
            else
                field->stepDown();
        });
        return button;
    }

    void accept() {
        // Typed digits may not have been taken over yet; reading time() before this could return
        // the earlier value.
        m_field->interpretText();
        popAppRoute(this, QVariant::fromValue(m_field->time()));
    }

    QTimeEdit *m_field;
};

} // namespace

QCoro::Task<std::optional<QTime>> showAppTimePicker(const QWidget *context, QTime initial, QString title) {
    auto *card = new TimePickerCard(context, initial, title);
    // The type named here is the one accept() puts in the QVariant; cancel passes none, which
    // comes back as an empty optional.
    co_return co_await showResponsiveModal<QTime>(card, context, kWidth);
}
