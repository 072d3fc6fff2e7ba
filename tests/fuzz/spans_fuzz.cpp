// A message text with its entities through the reader's spans and rich
// text, and support messages through the chat's bubble layout and painting.
//
// Input: a JSON object {"text", "entities": [...], "messages": [...],
// "width", "rtl"} (entities as the service sends them, messages as support
// messages), or bytes: a count n (at most 16), n entities of three bytes
// (type, offset, length, the last two signed), then the text, which is
// also the text of one support message.
#include "fuzz_entry.h"

#include "models/feed_item.h"
#include "models/json_type_error.h"
#include "widgets/feed/reader_format.h"
#include "widgets/support/support_message_delegate.h"
#include "widgets/support/support_message_model.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QTextBlock>
#include <QTextDocument>

#include <cmath>

namespace {

// A type byte picks an entry by its remainder, so with 15 entries byte 16 means "italic".
// Reordering or extending the list changes what stored byte inputs mean.
const QStringList kEntityTypes{"bold",  "italic",     "underline", "strike",       "code",
                               "pre",   "url",        "text_url",  "mention",      "hashtag",
                               "email", "blockquote", "spoiler",   "custom_emoji", ""};

// The common form of both input kinds, so the checks need not know which one it came from.
struct Input {
    QString text;
    QList<FeedTextEntity> entities;
    QList<ChannelSupportMessage> messages;
    qreal width = 400;
    bool rightToLeft = false;
};

Input fromJson(const QJsonObject &o) {
    Input in;
    in.text = o.value(QLatin1String("text")).toString();
    for (const QJsonValue &e : o.value(QLatin1String("entities")).toArray()) {
        // A refused entity is left out and the others are kept, so one bad entry does not waste
        // the input.
        try {
            in.entities.append(FeedTextEntity::fromJson(e.toObject()));
        } catch (const JsonTypeError &) {
        }
    }
    for (const QJsonValue &m : o.value(QLatin1String("messages")).toArray()) {
        try {
            in.messages.append(ChannelSupportMessage::fromJson(m.toObject()));
        } catch (const JsonTypeError &) {
        }
    }
    // A width that is missing or not a number becomes 400. The upper limit also bounds the memory
    // of the canvas in checkSupport.
    in.width = std::clamp(o.value(QLatin1String("width")).toDouble(400), 0.0, 2000.0);
    in.rightToLeft = o.value(QLatin1String("rtl")).toBool();
    return in;
}

Input fromBytes(const QByteArray &bytes) {
    Input in;
    // Gives 0 to 16. The first byte must exist, which fuzzInput makes sure of.
    const int count = static_cast<unsigned char>(bytes.at(0)) % 17;
    qsizetype at = 1;
    // Stops early when fewer than three bytes are left, and those go to the text: a count of 2
    // followed by four bytes gives one entity and one byte of text. Offset and length are signed,
    // so 0xFF becomes -1 and negative ranges are tried too.
    for (int i = 0; i < count && at + 3 <= bytes.size(); ++i, at += 3)
        in.entities.append(FeedTextEntity(
            kEntityTypes.at(static_cast<unsigned char>(bytes.at(at)) % kEntityTypes.size()),
            static_cast<signed char>(bytes.at(at + 1)), static_cast<signed char>(bytes.at(at + 2))));
    in.text = QString::fromUtf8(bytes.mid(at));
    // The count also drives the layout, to vary it without more input bytes: 3 gives
    // right-to-left, a width of 240 and an outbound message.
    in.rightToLeft = count % 2 == 1;
    in.width = 120 + 40 * count;
    const QString direction = count % 3 == 0 ? QStringLiteral("outbound") : QStringLiteral("inbound");
    in.messages.append(ChannelSupportMessage(direction, in.text, {}, {}, {}, 0, 0, {}, std::nullopt));
    return in;
}

// The text as a rich-text document reads it back.
QString expectedPlainText(QString text) {
    // QTextDocument::toPlainText turns these characters into a space and newlines, so the expected
    // text needs the same change before the comparison.
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// Tells whether the text can be compared after a trip through the document. Control characters
// other than newline, surrogates (and so most emoji) and a few special characters rule it out; the
// other checks in checkReader still apply to such text.
bool readsBackPlainly(const QString &text) {
    for (const QChar c : text)
        if ((c.unicode() < 0x20 && c != QLatin1Char('\n')) || c == QChar::ObjectReplacementCharacter ||
            c.isSurrogate() || c.unicode() == 0xFFFD || c.unicode() == 0xFEFF)
            return false;
    return true;
}

void checkReader(const Input &in) {
    const QList<ReaderTextRun> runs = buildEntitySpans(in.text, in.entities);
    QString joined;
    for (const ReaderTextRun &run : runs) {
        // A lone empty run is allowed, which leaves room for an empty text.
        fuzzCheck(!run.text.isEmpty() || runs.size() == 1, "an empty run among others");
        joined += run.text;
    }
    // Whatever the entities claim, overlapping or out of range, no character may be lost, doubled
    // or moved.
    fuzzCheck(joined == in.text, "the runs do not make up the text");

    // As the reader's label shows it.
    const QString html = QStringLiteral("<div style=\"line-height:132%; white-space:pre-wrap;\">%1</div>")
                             .arg(entityRunsToHtml(runs));
    QTextDocument document;
    document.setHtml(html);
    // Looks at every fragment, because markup in the message that was not escaped would turn into
    // a real anchor or image here.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            fuzzCheck(!format.isAnchor() && format.anchorHref().isEmpty(), "message text became a link");
            fuzzCheck(!format.isImageFormat(), "message text became an image");
        }
    }
    if (readsBackPlainly(in.text))
        fuzzCheck(document.toPlainText() == expectedPlainText(in.text), "the rich text reads another text");
}

// NaN and infinity in any of the four numbers fail the test.
bool finite(const QRectF &r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

void checkSupport(const Input &in) {
    if (in.messages.isEmpty())
        return;
    SupportMessageModel model;
    // A fixed clock keeps a result from depending on the day the input is run.
    model.setNow([] { return QDateTime(QDate(2026, 1, 1), QTime(12, 0)); });
    model.setMessages(in.messages);
    SupportMessageDelegate delegate(nullptr);
    delegate.setLayoutDirection(in.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    delegate.setRowWidth(in.width);
    // The width may be 0, and an image without width is null and cannot be painted on. The height
    // is fixed, so what a taller row draws below 600 is clipped.
    QImage canvas(std::max(1, int(in.width)), 600, QImage::Format_ARGB32_Premultiplied);
    for (int row = 0; row < model.rowCount(); ++row) {
        delegate.measureRow(model, row);
        const SupportBubbleLayout &l = delegate.layoutFor(model, row);
        fuzzCheck(std::isfinite(l.height) && l.height > 0, "a row without a height");
        fuzzCheck(finite(l.bubble) && finite(l.textRect) && finite(l.metaRect) && finite(l.mediaRect),
                  "a bubble part without a place");
        canvas.fill(Qt::white);
        // Lives for one row only, so painting has ended before the next row refills the canvas.
        QPainter painter(&canvas);
        QStyleOptionViewItem option;
        // Rounded up so that a fractional height fits: 41.2 gives 42.
        option.rect = QRect(0, 0, canvas.width(), int(std::ceil(l.height)));
        delegate.paint(&painter, option, model.index(row));
    }
}

} // namespace

// Fonts, the text document and painting need a GUI application.
const bool kFuzzNeedsGui = true;

void fuzzInput(const QByteArray &input) {
    if (input.isEmpty())
        return;
    Input in;
    // The first byte decides the form. An input that starts with a brace but is not a JSON object
    // is dropped, not read as bytes.
    if (input.startsWith('{')) {
        const QJsonDocument document = QJsonDocument::fromJson(input);
        if (!document.isObject())
            return;
        in = fromJson(document.object());
    } else {
        in = fromBytes(input);
    }
    checkReader(in);
    checkSupport(in);
}
