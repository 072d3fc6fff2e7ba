/*
 * Edits a draft that lives outside the widget: the field is a view on the document passed in, so
 * the composer can be destroyed and rebuilt without losing text. Changes to the document drive two
 * passes, one that recomputes the field's height and one that derives the controls' look from the
 * busy flag, the tools flag and the text. An event filter on the field sees Enter before the field
 * does and turns it into a send or a line break. Sending and picking leave as signals without any
 * text or file attached.
 */
#include "widgets/support/support_composer.h"

#include "core/theme/app_icons.h"
#include "widgets/common/icon_button.h"
#include "widgets/common/progress_ring.h"
#include "widgets/i18n/widget_l10n.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kMaxLines = 5;
constexpr QRgb kHintColor = 0xFF98A2B3;

// One tool: a coloured 48 px circle with a white icon, its caption below.
class CompactToolItem : public QWidget {
public:
    CompactToolItem(AppIconGlyph glyph, const QString &caption, QRgb color, const QString &objectName,
                    std::function<void()> onTap, QWidget *parent)
        : QWidget(parent), m_glyph(glyph), m_caption(caption), m_color(color), m_onTap(std::move(onTap)) {
        setObjectName(objectName);
        setAccessibleName(caption);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // The circle, a gap and the caption, 72 in all; paintEvent places the caption at 54, which
        // is 48 + 6.
        setMinimumHeight(48 + 6 + 18);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Centred across the item's width: at a width of 90 the circle runs from 21 to 69. The 24
        // px icon is inset by 12 on each side.
        const QRectF circle(width() / 2.0 - 24, 0, 48, 48);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(m_color));
        p.drawEllipse(circle);
        paintAppIcon(p, QRectF(circle.center().x() - 12, 12, 24, 24), m_glyph, Qt::white);
        QFont font = p.font();
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(QColor(0xFF475569));
        p.drawText(QRectF(0, 54, width(), 18), Qt::AlignCenter,
                   p.fontMetrics().elidedText(m_caption, Qt::ElideRight, width()));
    }
    // Acts on release and only inside the item, so dragging off before letting go cancels the tap.
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }
    void keyPressEvent(QKeyEvent *event) override {
        if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) && m_onTap)
            m_onTap();
        else
            QWidget::keyPressEvent(event);
    }

private:
    AppIconGlyph m_glyph;
    QString m_caption;
    QRgb m_color;
    std::function<void()> m_onTap;
};

} // namespace

SupportComposer::SupportComposer(QTextDocument *document, bool mobile, QWidget *parent)
    : QWidget(parent), m_mobile(mobile) {
    setObjectName(QStringLiteral("supportComposer"));
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 6, 4, mobile ? 6 : 10);
    column->setSpacing(6);

    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    m_tools = makeAppIconButton(QStringLiteral("supportToolsButton"), AppIconGlyph::attachFile, 0xFF667085,
                                24, 40, this);
    setAppToolTip(m_tools, appText(this, QStringLiteral("更多"), QStringLiteral("More")));
    connect(m_tools, &QToolButton::clicked, this, [this] {
        m_toolsOpen = !m_toolsOpen;
        updateState();
    });
    // Aligned to the bottom, like the send button, so that both stay beside the last line as the
    // field grows upwards.
    row->addWidget(m_tools, 0, Qt::AlignBottom);

    m_fieldBox = new QWidget(this);
    m_fieldBox->setObjectName(QStringLiteral("supportComposerFieldBox"));
    m_fieldBox->setAttribute(Qt::WA_StyledBackground);
    auto *boxLayout = new QHBoxLayout(m_fieldBox);
    boxLayout->setContentsMargins(14, 4, 14, 4);
    m_field = new QPlainTextEdit(m_fieldBox);
    m_field->setObjectName(QStringLiteral("supportComposerField"));
    m_field->setAccessibleName(appText(this, QStringLiteral("消息"), QStringLiteral("Message")));
    // The state keeps the draft in a plain document; the field lays it out
    // with the layout that a plain text field requires.
    if (!qobject_cast<QPlainTextDocumentLayout *>(document->documentLayout()))
        document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    // The field does not take ownership of a document set this way, so deleting the composer
    // leaves the draft alone.
    m_field->setDocument(document);
    m_field->setPlaceholderText(appText(this, QStringLiteral("消息"), QStringLiteral("Message")));
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_field->setTabChangesFocus(true);
    m_field->document()->setDocumentMargin(2);
    // The filter sees the field's events first; without it Enter would reach the field and break
    // the line instead of sending.
    m_field->installEventFilter(this);
    boxLayout->addWidget(m_field, 1, Qt::AlignVCenter);
    row->addWidget(m_fieldBox, 1, Qt::AlignBottom);

    auto *sendHolder = new QWidget(this);
    // A fixed slot for both the send button and the ring, so that swapping them does not shift the
    // row. The ring of 20 sits at 10, which is (40 - 20) / 2.
    sendHolder->setFixedSize(40, 40);
    m_send = makeAppIconButton(QStringLiteral("supportSendButton"), AppIconGlyph::send, 0xFF3390EC, 24, 40,
                               sendHolder);
    setAppToolTip(m_send, appText(this, QStringLiteral("发送"), QStringLiteral("Send")));
    connect(m_send, &QToolButton::clicked, this, [this] { send(); });
    m_spinner = new AppProgressRing(20, 2, sendHolder);
    m_spinner->move(10, 10);
    m_spinner->hide();
    row->addWidget(sendHolder, 0, Qt::AlignBottom);
    column->addLayout(row);

    m_toolsRow = new QWidget(this);
    auto *tools = new QHBoxLayout(m_toolsRow);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(0);
    struct Tool {
        AppIconGlyph glyph;
        QString caption;
        QRgb color;
        const char *name;
        void (SupportComposer::*signal)();
    };
    const Tool list[] = {
        {AppIconGlyph::image, appText(this, QStringLiteral("图片"), QStringLiteral("Photo")), 0xFF5B9DE8,
         "supportToolPhoto", &SupportComposer::pickImageRequested},
        {AppIconGlyph::videoCamera, appText(this, QStringLiteral("视频"), QStringLiteral("Video")),
         0xFFE36BAE, "supportToolVideo", &SupportComposer::pickVideoRequested},
        {AppIconGlyph::fileDocument, appText(this, QStringLiteral("文件"), QStringLiteral("File")),
         0xFF6BCB77, "supportToolFile", &SupportComposer::pickFileRequested},
        {AppIconGlyph::emoji, appText(this, QStringLiteral("表情"), QStringLiteral("Emoji")), 0xFFF4B740,
         "supportToolEmoji", &SupportComposer::emojiRequested},
    };
    for (const Tool &tool : list) {
        // Copied out of the table because the tap handler outlives it: the table is local to this
        // constructor.
        auto signal = tool.signal;
        tools->addWidget(new CompactToolItem(
                             tool.glyph, tool.caption, tool.color, QString::fromLatin1(tool.name),
                             [this, signal] {
                                 Q_EMIT(this->*signal)
                                 ();
                             },
                             m_toolsRow),
                         1);
    }
    m_toolsRow->hide();
    column->addWidget(m_toolsRow);

    // The document may outlive this widget; naming it as the context ends these connections when
    // it goes. They are made after the layout was settled above, so the signals come from the
    // layout in use.
    connect(document, &QTextDocument::contentsChanged, this, [this] {
        updateFieldHeight();
        updateState();
    });
    // Wrapping follows the field's width, known only once it is laid out.
    connect(document->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateFieldHeight(); });
    connect(document->documentLayout(), &QAbstractTextDocumentLayout::update, this,
            [this] { updateFieldHeight(); });
    updateFieldHeight();
    updateState();
}

// White space alone does not count as a message: a draft of two spaces and a line break cannot be
// sent. A busy composer cannot send either, whatever its text.
bool SupportComposer::_canSend() const {
    return !m_busy && !m_field->toPlainText().trimmed().isEmpty();
}

void SupportComposer::setBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    updateState();
}

void SupportComposer::send() {
    // Checked again here because Enter comes this way without passing the button's disabled state.
    if (!_canSend())
        return;
    Q_EMIT sendRequested();
}

// Sets every control from the current flags and text, so it can run after any change and in any
// order. An open tools row stays open while busy.
void SupportComposer::updateState() {
    m_field->setEnabled(!m_busy);
    m_tools->setEnabled(!m_busy);
    m_tools->setIcon(
        appIcon(m_toolsOpen ? AppIconGlyph::close : AppIconGlyph::attachFile, QColor(0xFF667085)));
    m_toolsRow->setVisible(m_toolsOpen);
    m_send->setVisible(!m_busy);
    m_spinner->setVisible(m_busy);
    m_send->setEnabled(_canSend());
    m_send->setIcon(appIcon(AppIconGlyph::send, QColor(_canSend() ? 0xFF3390EC : 0xFFB0B0B0)));
}

void SupportComposer::applyHintColor() {
    // The style sheet's text colour also sets the hint's; ours goes on top.
    m_field->ensurePolished();
    QPalette palette = m_field->palette();
    // Set only when different, since this runs on each show and style change and setting a palette
    // sends the field a change event of its own.
    if (palette.color(QPalette::PlaceholderText) != QColor(kHintColor)) {
        palette.setColor(QPalette::PlaceholderText, QColor(kHintColor));
        m_field->setPalette(palette);
    }
}

// Fits the field to its text, from one line up to kMaxLines, after which it scrolls. With a step
// of 20, a document margin of 2 and nothing else around the text, one line gives 20 + 4 = 24 and
// three give 64. It may run again from the resize it causes; that settles, because the same height
// set twice resizes nothing.
void SupportComposer::updateFieldHeight() {
    // The style sheet's font and box apply from the first polish on.
    m_field->ensurePolished();
    QTextDocument *document = m_field->document();
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    // One step for every line, tall enough for Chinese and Latin text
    // alike, so that the first character typed does not move the box.
    QTextLayout probe(QStringLiteral("消息Mg"), m_field->font());
    probe.beginLayout();
    QTextLine probeLine = probe.createLine();
    // Measured as the field lays its lines out: with the leading.
    probeLine.setLeadingIncluded(true);
    probeLine.setLineWidth(1000);
    qreal step = std::max(probeLine.height(), QFontMetricsF(m_field->font()).lineSpacing());
    probe.endLayout();
    // Blocks lay out at the field's width when asked for their rectangle.
    auto lineCount = [](const QTextBlock &block) {
        return std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    };
    int lines = 0;
    const QTextBlock last = document->lastBlock();
    // Counts wrapped lines, not paragraphs, and stops once the limit is reached, so a long draft
    // is not measured to its end. The last block counted can overshoot: a paragraph of seven lines
    // gives 7, which is clamped to 5 below.
    for (QTextBlock block = document->begin(); block.isValid() && lines < kMaxLines; block = block.next()) {
        // Asked for before lineCount, because this call lays the block out; a block not yet laid
        // out would count as one line.
        const qreal height = layout->blockBoundingRect(block).height();
        // The last block is left out, as its additional height would raise the step and be
        // multiplied by every line.
        if (block != last)
            step = std::max(step, height / lineCount(block));
        lines += lineCount(block);
    }
    lines = std::clamp(lines, 1, kMaxLines);
    // The last block stands a little taller than its lines (at most one
    // step: a long paragraph counts by its wrapped lines, not its height),
    // and the field scrolls from the end.
    const qreal lastHeight = layout->blockBoundingRect(last).height();
    // For example, a last block of two lines that is 43 tall at a step of 20 adds 3. A block
    // shorter than its lines adds nothing.
    const qreal extra = std::clamp(lastHeight - lineCount(last) * step, 0.0, step);
    const QMargins margins = m_field->contentsMargins();
    const int chrome = margins.top() + margins.bottom() + 2 * m_field->frameWidth();
    // Rounded up, so that a fraction of a pixel does not cut the last line: 44.8 becomes 45.
    const int fieldHeight = int(std::ceil(lines * step + extra + 2 * document->documentMargin())) + chrome;
    m_field->setFixedHeight(fieldHeight);
    // The 8 is the box's own margins, 4 above and 4 below. One line of 24 would need 32, so the
    // minimum of 40 applies and matches the buttons; a field of 64 needs 72.
    m_fieldBox->setMinimumHeight(std::max(40, fieldHeight + 8));
}

// Watches the field and swallows only the key presses handled here; the other events are noted and
// still reach it.
bool SupportComposer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_field) {
        if (event->type() == QEvent::InputMethod) {
            const auto *im = static_cast<QInputMethodEvent *>(event);
            // Non-empty preedit text means a composition is under way. The event that commits or
            // cancels it carries none, which clears the flag.
            m_composing = !im->preeditString().isEmpty();
        } else if (event->type() == QEvent::KeyPress) {
            if (_handleComposerKeyEvent(static_cast<QKeyEvent *>(event)))
                return true;
        } else if (event->type() == QEvent::Resize) {
            updateFieldHeight();
        } else if (event->type() == QEvent::Show || event->type() == QEvent::StyleChange) {
            applyHintColor();
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool SupportComposer::_handleComposerKeyEvent(QKeyEvent *event) {
    // Repeats from a held key are not handled here, so holding Enter sends at most once.
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat())
        return false;
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    // An input method still composing takes Enter to commit its text.
    if (m_composing)
        return false;
    const Qt::KeyboardModifiers held = event->modifiers();
    // Any one of the three is enough. Alt is not among them, so Alt with Enter sends.
    if (held & (Qt::ShiftModifier | Qt::ControlModifier | Qt::MetaModifier)) {
        _insertNewlineAtSelection();
        return true;
    }
    send();
    // Handled even when send() refuses, so plain Enter in an empty field does not add a blank
    // line.
    return true;
}

void SupportComposer::_insertNewlineAtSelection() {
    QTextCursor cursor = m_field->textCursor();
    // Replaces the selection, if there is one. The line feed becomes a new text block, which
    // updateFieldHeight then counts as a line.
    cursor.insertText(QStringLiteral("\n"));
    // textCursor() returns a copy, so it is set back to put the field's own cursor after the
    // break.
    m_field->setTextCursor(cursor);
}
