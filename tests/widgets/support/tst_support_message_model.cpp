// The messages of a conversation under the model tester, through what the
// chat does to them: a conversation opened (a reset) and messages arriving
// at its end (inserted rows), with the day dividers they bring.
#include "model_signals.h"

#include "widgets/support/support_message_model.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace {

// Midday, so that the local day is the UTC day in any zone the test runs in.
QDateTime day(int d) {
    return QDateTime(QDate(2026, 3, d), QTime(12, 0), Qt::UTC);
}

// A message on day `d` of March 2026, or without a time for 0.
ChannelSupportMessage message(int d, const QString &text) {
    return ChannelSupportMessage(QStringLiteral("inbound"), text, {}, {}, {}, 0, 0, {},
                                 d ? std::optional<QDateTime>(day(d)) : std::nullopt);
}

QList<ChannelSupportMessage> messages(const QList<int> &days) {
    QList<ChannelSupportMessage> list;
    for (int d : days)
        list << message(d, QStringLiteral("m%1").arg(list.size()));
    return list;
}

} // namespace

class SupportMessageModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openAndAppend_data() {
        QTest::addColumn<QList<int>>("opened");   // days of the conversation's messages
        QTest::addColumn<QList<int>>("appended"); // days of those that arrive
        QTest::addColumn<QStringList>("announced");
        QTest::addColumn<QStringList>("dividers"); // of every row at the end
        QTest::newRow("same day") << QList<int>{27, 27} << QList<int>{27} << QStringList{"insert 2-2"}
                                  << QStringList{"03-27", "", ""};
        QTest::newRow("the next days") << QList<int>{27} << QList<int>{28, 28, 29}
                                       << QStringList{"insert 1-1", "insert 2-2", "insert 3-3"}
                                       << QStringList{"03-27", "昨天", "", "今天"};
        QTest::newRow("into an empty conversation")
            << QList<int>{} << QList<int>{29, 29} << QStringList{"insert 0-0", "insert 1-1"}
            << QStringList{"今天", ""};
        QTest::newRow("without a time")
            << QList<int>{28} << QList<int>{0, 29} << QStringList{"insert 1-1", "insert 2-2"}
            << QStringList{"昨天", "", "今天"};
    }
    void openAndAppend() {
        QFETCH(QList<int>, opened);
        QFETCH(QList<int>, appended);
        QFETCH(QStringList, announced);
        QFETCH(QStringList, dividers);
        SupportMessageModel model;
        model.setNow([] { return day(29); });
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        ModelSignals seen(model);
        model.setMessages(messages(opened));
        QCOMPARE(seen.take(), QStringLiteral("reset"));
        QCOMPARE(model.rowCount(), opened.size());
        QStringList arrivals;
        for (int d : appended) {
            model.appendMessage(message(d, QStringLiteral("new")));
            arrivals << seen.take();
            QCOMPARE(model.index(model.rowCount() - 1).data().toString(), QStringLiteral("new"));
        }
        QCOMPARE(arrivals, announced);
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.index(row).data(SupportMessageModel::DividerLabelRole).toString();
        QCOMPARE(shown, dividers);

        // Another conversation opened: the rows start anew.
        model.setMessages(messages({28}));
        QCOMPARE(seen.take(), QStringLiteral("reset"));
        QCOMPARE(model.rowCount(), 1);
        model.setMessages({});
        QCOMPARE(seen.take(), QStringLiteral("reset"));
        QCOMPARE(model.rowCount(), 0);
    }
};

QTEST_MAIN(SupportMessageModelTest)
#include "tst_support_message_model.moc"
