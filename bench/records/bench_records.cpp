// What building FeedPage records costs beside the least any record layer
// pays, copying every text out: both timed on the same parsed JSON, so the
// parse, which both need, is in neither. Not a test (run by bench/run).
#include "common/bench_common.h"
#include "models/feed_page.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kItems = 10000;
constexpr int kRounds = 15;
// The verdict's pairs come in batches until the first and the second half
// of them give medians within kAgreement of each other.
constexpr int kBatchPairs = 20;
constexpr int kLeastBatches = 3;
constexpr int kMostBatches = 12;
constexpr double kAgreement = 0.03;

// A feed page shaped like the service's: every key, a few media, entities,
// tags and two time stamps per item.
QByteArray makeFeedJson() {
    QJsonArray items;
    for (int i = 0; i < kItems; ++i) {
        const QString chat = QStringLiteral("-100%1").arg(1000000000 + i % 37);
        QJsonArray media;
        for (int m = 0; m < i % 3; ++m) {
            media.append(
                QJsonObject{{"message_id", i * 10 + m},
                            {"type", m == 0 ? "photo" : "video"},
                            {"mime_type", "image/jpeg"},
                            {"file_name", ""},
                            {"size", 204800 + m},
                            {"width", 1280},
                            {"height", 720},
                            {"duration", 0},
                            {"thumbnail_url", QStringLiteral("/api/v1/ostrel/media/%1/thumb").arg(i)},
                            {"media_url", QStringLiteral("/api/v1/ostrel/media/%1").arg(i)},
                            {"playable", m == 1}});
        }
        QJsonObject item{
            {"id", 500000 + i},
            {"source_code", "telegram"},
            {"source_name", "Telegram"},
            {"external_message_id", QStringLiteral("%1:%2").arg(chat).arg(i)},
            {"external_chat_id", chat},
            {"external_chat_name", QStringLiteral("频道 %1").arg(i % 37)},
            {"chat_type", "channel"},
            {"message_url",
             i % 2 ? QStringLiteral("https://t.me/channel%1/%2").arg(i % 37).arg(i) : QString()},
            {"title", QStringLiteral("BTC 行情 #%1").arg(i)},
            {"summary", QStringLiteral("比特币今日突破新高，成交量放大 %1").arg(i)},
            {"content_text",
             QStringLiteral("比特币今日突破新高，成交量放大。Bitcoin breaks a new high today, "
                            "volume up. 关注后续走势 %1")
                 .arg(i)},
            {"media", media},
            {"text_entities", QJsonArray{QJsonObject{{"type", "bold"}, {"offset", 0}, {"length", 3}},
                                         QJsonObject{{"type", "text_url"},
                                                     {"offset", 10},
                                                     {"length", 7},
                                                     {"url", "https://example.com/a"}}}},
            {"reply_preview", i % 5 ? QJsonValue()
                                    : QJsonObject{{"reply_to_msg_id", QString::number(i - 1)},
                                                  {"quote_text", "引用"},
                                                  {"reply_media_type", ""}}},
            {"forward_info", i % 7 ? QJsonValue()
                                   : QJsonObject{{"from_name", "源频道"},
                                                 {"saved_from_name", ""},
                                                 {"post_author", ""},
                                                 {"date", "2024-05-01T09:00:00Z"}}},
            {"post_author", ""},
            {"views", 1000 + i},
            {"forwards", i % 50},
            {"invert_media", false},
            {"tags", QJsonArray{"btc", "price", "news"}},
            {"published_at", QStringLiteral("2024-05-01T10:%1:%2.123456+08:00")
                                 .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60, 2, 10, QLatin1Char('0'))},
            {"collected_at", QStringLiteral("2024-05-01T02:%1:%2Z")
                                 .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60, 2, 10, QLatin1Char('0'))},
            {"noforwards", false},
        };
        items.append(item);
    }
    return QJsonDocument(QJsonObject{{"items", items}, {"page", 1}, {"total", kItems}})
        .toJson(QJsonDocument::Compact);
}

// The least any record layer that owns its texts pays: every string value of
// the answer copied out once into a QString, every nested object and array
// entered, nothing else (no keys matched, no numbers or times read).
void copyEveryText(const QJsonValue &value, std::vector<QString> &out);

void copyEveryText(const QJsonObject &object, std::vector<QString> &out) {
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        copyEveryText(QJsonValue(*it), out);
}

void copyEveryText(const QJsonValue &value, std::vector<QString> &out) {
    switch (value.type()) {
    case QJsonValue::String:
        out.push_back(value.toString());
        break;
    case QJsonValue::Object:
        copyEveryText(value.toObject(), out);
        break;
    case QJsonValue::Array:
        for (const QJsonValueConstRef element : value.toArray())
            copyEveryText(QJsonValue(element), out);
        break;
    default:
        break;
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

template <typename F> double timeMs(F f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Usage: bench_records [--rounds N] [--only parse|full|build|floor]
// --only repeats one phase and prints nothing else, for a profiler.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int rounds = kRounds;
    QString only;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--rounds"))
            rounds = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--only"))
            only = args.at(i + 1);
    }

    const QByteArray bytes = makeFeedJson();
    const QJsonObject parsed = QJsonDocument::fromJson(bytes).object();
    qsizetype sink = 0;
    const auto parse = [&] { sink += QJsonDocument::fromJson(bytes).object().size(); };
    const auto full = [&] {
        const FeedPage page = FeedPage::fromJson(QJsonDocument::fromJson(bytes).object());
        sink += page.items().size();
    };
    // The floor, on the same parsed object as the records.
    const auto floor = [&] {
        std::vector<QString> texts;
        texts.reserve(512 * 1024);
        copyEveryText(parsed, texts);
        sink += qsizetype(texts.size());
    };
    // Record building alone, on an already parsed object.
    const auto build = [&] { sink += FeedPage::fromJson(parsed).items().size(); };

    if (!only.isEmpty()) {
        for (int r = 0; r < rounds; ++r) {
            if (only == QLatin1String("parse"))
                parse();
            else if (only == QLatin1String("full"))
                full();
            else if (only == QLatin1String("floor"))
                floor();
            else
                build();
        }
        return sink > 0 ? 0 : 1;
    }

    // One untimed pass of each warms caches and the allocator; then the
    // phases take turns in every round so that load on the machine hits
    // them alike, and medians keep outliers out.
    parse();
    full();
    build();
    floor();
    std::vector<double> parseTimes, fullTimes;
    for (int r = 0; r < rounds; ++r) {
        parseTimes.push_back(timeMs(parse));
        fullTimes.push_back(timeMs(full));
    }
    // Building and the floor in pairs, the pair's order alternating so that
    // neither side always runs on the heap the other just left; judged on
    // the median of the pairs' own ratios, with pairs enough that both
    // halves of them agree.
    std::vector<double> buildTimes, floorTimes, ratios;
    const auto halvesApart = [&] {
        const size_t half = ratios.size() / 2;
        const double first = median(std::vector<double>(ratios.begin(), ratios.begin() + qsizetype(half)));
        const double second = median(std::vector<double>(ratios.begin() + qsizetype(half), ratios.end()));
        return std::abs(first - second) / std::min(first, second);
    };
    int batches = 0;
    while (batches < kMostBatches && (batches < kLeastBatches || halvesApart() > kAgreement)) {
        for (int i = 0; i < kBatchPairs; ++i) {
            double b = 0;
            double f = 0;
            if (i % 2 == 0) {
                b = timeMs(build);
                f = timeMs(floor);
            } else {
                f = timeMs(floor);
                b = timeMs(build);
            }
            buildTimes.push_back(b);
            floorTimes.push_back(f);
            ratios.push_back(b / f);
        }
        ++batches;
    }
    const double parseMs = median(parseTimes);
    const double fullMs = median(fullTimes);
    const double buildMs = median(buildTimes);
    const double floorMs = median(floorTimes);
    const double ratio = median(ratios);

    std::printf("feed JSON: %d items, %.1f MiB\n", kItems, bytes.size() / (1024.0 * 1024.0));
    std::printf("QJsonDocument::fromJson alone:              %8.2f ms (median of %d)\n", parseMs, rounds);
    std::printf("parse + FeedPage::fromJson:                 %8.2f ms\n", fullMs);
    std::printf("FeedPage::fromJson on parsed JSON:          %8.2f ms (median of %zu pairs)\n", buildMs,
                buildTimes.size());
    std::printf("floor: every text copied out of parsed JSON: %7.2f ms\n", floorMs);
    std::printf(
        "median of the pairs' own ratios: %.2f (its two halves %.1f %% apart; ratio of the medians %.2f)\n",
        ratio, 100 * halvesApart(), buildMs / floorMs);
    // Records that own their texts cannot cost less than copying them out.
    bench::Goals goals;
    goals.judge("record building to copying the texts out (parsed JSON)", ratio, 1.25);
    return sink > 0 ? goals.exitCode() : 2;
}
