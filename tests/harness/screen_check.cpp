/*
 * Finds interface texts that stay in their Chinese source form on a screen, judged by what the
 * widgets paint. The widget tree is rendered into a device whose engine draws nothing and keeps
 * each text with its position and widget; paintedTexts() then joins these runs into lines.
 * checkLeftoverChinese() passes each line to leftoverReason(), which compares it with the keys of
 * the translation tables unless kShownAsIs excuses it. checkShownScreen() adds the results to
 * those of the layout and icon button checks.
 */
#include "screen_check.h"

#include "core/i18n/app_l10n.h"
#include "widgets/i18n/widget_l10n.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

namespace {

// Draws nothing; keeps the texts it is asked to draw, where they go.
class TextRecordingEngine : public QPaintEngine {
public:
    // Non-blank runs in the order they were painted; paintedTexts() relies on this order to join
    // neighbours.
    QList<PaintedText> runs;

    // Claiming all features keeps QPainter from emulating any of them, so texts arrive as text
    // items and the transform arrives through updateState().
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // The transform is only valid here while its dirty flag is set, so it is kept for the text
    // items that follow.
    void updateState(const QPaintEngineState &state) override {
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    // The device type is tested before the cast because only a widget may be cast to QWidget; for
    // any other device the run is kept without a widget.
    void drawTextItem(const QPointF &p, const QTextItem &item) override {
        if (item.text().trimmed().isEmpty())
            return;
        // A widget painted into another device still names itself as the
        // painter's device.
        const QWidget *widget =
            painter() && painter()->device() && painter()->device()->devType() == QInternal::Widget
                ? static_cast<const QWidget *>(painter()->device())
                : nullptr;
        // The point comes in the painter's local coordinates; the transform maps it to those of
        // the device, which paintedTexts() makes the root's.
        runs.append({item.text(), m_transform.map(p), widget});
    }
    // The base class turns some shape calls into others, so the shapes are overridden with empty
    // bodies to end the painting here.
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawEllipse(const QRect &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}

private:
    QTransform m_transform;
};

// Reports the size of the rendered widget and hands out the recording engine. The engine is
// mutable because paintEngine() is const but must return a pointer through which painting changes
// it.
class TextRecordingDevice : public QPaintDevice {
public:
    explicit TextRecordingDevice(QSize size) : m_size(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    TextRecordingEngine &engine() const { return m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // This metric is the pixel ratio as a fixed-point number, so the bare scale factor
            // means a ratio of 1, in step with the case above.
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            // The screen's resolution, so that fonts measure as on screen.
            return metric == PdmDpiX || metric == PdmPhysicalDpiX || metric == PdmDpiY ||
                           metric == PdmPhysicalDpiY
                       ? 96
                       : 0;
        }
    }

private:
    QSize m_size;
    mutable TextRecordingEngine m_engine;
};

// One Han character is enough. Full-width punctuation such as "，" belongs to no Han script and
// does not count.
bool hasHan(const QString &text) {
    for (const QChar c : text)
        if (c.script() == QChar::Script_Han)
            return true;
    return false;
}

// Source texts in Chinese: the keys of every table.
struct SourceTexts {
    // Trimmed keys for an exact match, those with unfilled placeholders included.
    QSet<QString> whole;
    // A pattern for each key with a placeholder, to match its filled form.
    QList<QRegularExpression> filled;
    // The same trimmed keys as a list, searched by prefix for lines cut with an ellipsis.
    QStringList all;
};

// Built once, on first use, and shared by later calls. Keys are gathered in a set first, since the
// language tables and the fallback table repeat many of them.
const SourceTexts &sourceTexts() {
    static const SourceTexts texts = [] {
        SourceTexts out;
        QSet<QString> keys;
        for (const UiMessageTable &table : uiMessageTables())
            for (auto it = table.cbegin(); it != table.cend(); ++it)
                keys.insert(it.key());
        for (auto it = uiFallbackMessages().cbegin(); it != uiFallbackMessages().cend(); ++it)
            keys.insert(it.key());
        // Matches a placeholder after escape() has put a backslash before each brace, so it looks
        // for \{name\} and not {name}.
        static const QRegularExpression placeholder(QStringLiteral("\\\\\\{[A-Za-z]+\\\\\\}"));
        for (const QString &key : std::as_const(keys)) {
            if (!hasHan(key))
                continue;
            const QString trimmed = key.trimmed();
            out.whole.insert(trimmed);
            out.all.append(trimmed);
            if (trimmed.contains(QLatin1Char('{'))) {
                // Escaping must come before the replacement, or the ".+" would be escaped too.
                // "{count} 条未读" becomes a pattern that matches "3 条未读"; anchoring makes it cover
                // the whole line, and ".+" wants at least one character.
                QString pattern = QRegularExpression::escape(trimmed);
                pattern.replace(placeholder, QStringLiteral(".+"));
                out.filled.append(QRegularExpression(QRegularExpression::anchoredPattern(pattern)));
            }
        }
        return out;
    }();
    return texts;
}

// Source texts that a view shows as they are in every language, and the
// named view (the painting widget or one around it) where it does so.
struct ShownAsIs {
    const char16_t *text; // nullptr: any text
    const char *area;     // nullptr: anywhere
};
// An entry has one area, so a text excused in several views has a row for each: "昨天" has three.
// The text must equal the whole line, so "昨天" does not excuse a longer line that contains it.
const ShownAsIs kShownAsIs[] = {
    // The e-mail binding page's own snack bar repeats the toast's message as
    // given, without the lookup.
    {nullptr, "appSnackBar"},
    // The avatar initial of a blank name.
    {u"汇", nullptr},
    // A relay bot that cannot receive shows its summary label in Chinese.
    {u"已开启 · 匹配后转发消息链接", "relayBotCardStatus"},
    {u"未设置", "relayBotCardStatus"},
    {u"待绑定接收账号", "relayBotCardStatus"},
    {u"已关闭 · 使用 App 推送", "relayBotCardStatus"},
    {u"暂不可用", "relayBotCardStatus"},
    {u"接收账号未启用", "relayBotCardStatus"},
    // The support chat's day dividers and conversation times.
    {u"今天", "supportChatPane"},
    {u"昨天", "supportChatPane"},
    {u"昨天", "supportConversationsPane"},
    {u"昨天", "supportNarrowConversationsList"},
    {u"周一", "supportConversationsPane"},
    {u"周二", "supportConversationsPane"},
    {u"周三", "supportConversationsPane"},
    {u"周四", "supportConversationsPane"},
    {u"周五", "supportConversationsPane"},
    {u"周六", "supportConversationsPane"},
    {u"周日", "supportConversationsPane"},
    {u"周一", "supportNarrowConversationsList"},
    {u"周二", "supportNarrowConversationsList"},
    {u"周三", "supportNarrowConversationsList"},
    {u"周四", "supportNarrowConversationsList"},
    {u"周五", "supportNarrowConversationsList"},
    {u"周六", "supportNarrowConversationsList"},
    {u"周日", "supportNarrowConversationsList"},
};

// Follows parentWidget() past window borders, so a pop-up whose parent lies in the area counts as
// inside. A run without a widget is only inside the null area.
bool withinArea(const QWidget *widget, const char *area) {
    if (!area)
        return true;
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (w->objectName() == QLatin1String(area))
            return true;
    return false;
}

// A painted line as read: without the direction controls that isolate a
// name, which nobody sees.
QString readText(const PaintedText &line) {
    // Controls are removed before trimming, so that a space next to one at either end goes too.
    QString text = line.text;
    text.removeIf([](QChar c) {
        return (c.unicode() >= 0x202A && c.unicode() <= 0x202E) ||
               (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
    });
    return text.trimmed();
}

// Both conditions must hold in the same entry; a null text or area leaves that condition open.
bool shownAsIs(const PaintedText &line) {
    const QString text = readText(line);
    for (const ShownAsIs &entry : kShownAsIs)
        if ((!entry.text || text == QStringView(entry.text)) && withinArea(line.widget, entry.area))
            return true;
    return false;
}

// Why a painted line is a source text left in Chinese, or empty.
QString leftoverReason(const PaintedText &line) {
    const QString text = readText(line);
    // Tested first, so that the source texts are not built or searched for lines without Han
    // characters or for excused ones.
    if (!hasHan(text) || shownAsIs(line))
        return {};
    const SourceTexts &sources = sourceTexts();
    if (sources.whole.contains(text))
        return QStringLiteral("is a source text");
    for (const QRegularExpression &pattern : sources.filled)
        if (pattern.match(text).hasMatch())
            return QStringLiteral("fills the source text /%1/").arg(pattern.pattern());
    // For example "操作失败…" leaves the stem "操作失败", which begins "操作失败，请稍后重试。" and is reported.
    if (text.endsWith(QChar(0x2026))) {
        const QString stem = text.chopped(1);
        int han = 0;
        for (const QChar c : stem)
            han += c.script() == QChar::Script_Han;
        // A stem with a single Han character could begin many unrelated source texts, so at least
        // two are required.
        if (han >= 2)
            for (const QString &source : sources.all)
                if (source.startsWith(stem))
                    return QStringLiteral("cuts the source text \"%1\"").arg(source);
    }
    return {};
}

// The nearest named widget, for the finding.
QString whereOf(const PaintedText &line) {
    for (const QWidget *w = line.widget; w; w = w->parentWidget())
        if (!w->objectName().isEmpty())
            return w->objectName();
    return QStringLiteral("(unnamed)");
}

} // namespace

QList<PaintedText> paintedTexts(QWidget *root) {
    TextRecordingDevice device(root->size());
    // Only the children flag is given, so the root's window background is left out. The zero
    // offset keeps recorded positions in the root's coordinates.
    root->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    QList<PaintedText> lines;
    const QList<PaintedText> &runs = device.engine().runs;
    // A joined line keeps the position of its first run, and later runs are compared with that
    // start. A run further left on the same baseline begins a new line.
    for (const PaintedText &run : runs) {
        // A run that goes on the line before it on the same baseline.
        if (!lines.isEmpty() && lines.last().widget == run.widget &&
            qAbs(lines.last().at.y() - run.at.y()) < 0.5 && run.at.x() >= lines.last().at.x())
            lines.last().text += run.text;
        else
            lines.append(run);
    }
    return lines;
}

QList<LayoutProblem> checkLeftoverChinese(QWidget *root, const QString &languageCode) {
    QList<LayoutProblem> found;
    // Codes are compared exactly, in lower case with a hyphen; "zh_CN" would not be taken as
    // Chinese here.
    if (languageCode == u"zh-cn" || languageCode == u"zh-tw" || languageCode == u"ja")
        return found;
    for (const PaintedText &line : paintedTexts(root)) {
        const QString reason = leftoverReason(line);
        if (!reason.isEmpty())
            found.append(
                {QStringLiteral("Chinese left"),
                 QStringLiteral("%1 at %2,%3")
                     .arg(whereOf(line))
                     .arg(qRound(line.at.x()))
                     .arg(qRound(line.at.y())),
                 QStringLiteral("\"%1\" in %2 %3").arg(line.text.trimmed().left(60), languageCode, reason)});
    }
    return found;
}

// The skip property must be set before checkLayout() runs, and it stays on the shadows afterwards.
// An empty code is replaced by the one derived from the root's interface locale.
QList<LayoutProblem> checkShownScreen(QWidget *root, const QImage &picture, const QString &languageCode) {
    // Shadows are drawn past their panels on purpose.
    for (QWidget *shadow : root->findChildren<QWidget *>(QStringLiteral("glassPanelShadow")))
        shadow->setProperty("layoutCheckSkip", true);
    QList<LayoutProblem> found = checkLayout(root);
    found += checkIconButtons(root, picture);
    found += checkLeftoverChinese(
        root, languageCode.isEmpty() ? appLanguageCodeFromLocale(interfaceLocaleOf(root)) : languageCode);
    return found;
}
