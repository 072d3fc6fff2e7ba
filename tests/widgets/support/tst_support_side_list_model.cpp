// The rows of the bots and conversations panes under the model tester,
// through the one update the panes make: the same ids in the same order
// change in place, anything else starts the rows anew.
#include "model_signals.h"

#include "widgets/support/support_side_list_model.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace {

// "4 Title": id and title (the subtitle follows the title).
QList<SupportSideRow> rows(const QStringList &specs) {
    QList<SupportSideRow> list;
    for (const QString &spec : specs) {
        SupportSideRow row;
        // Only the first space splits the spec, so a title may hold spaces: "2 Chen Wei" gives id
        // 2 and title "Chen Wei".
        row.id = spec.section(u' ', 0, 0).toLongLong();
        row.title = spec.section(u' ', 1);
        row.subtitle = QStringLiteral("last message of ") + row.title;
        list << row;
    }
    return list;
}

// Rebuilds the specs from the model, the id through row() and the title through the display role,
// so that a step's input compares directly with what the model holds after it.
QStringList shown(const SupportSideListModel &model) {
    QStringList specs;
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i);
        specs << QString::number(model.row(i).id) + u' ' + index.data(Qt::DisplayRole).toString();
    }
    return specs;
}

} // namespace

class SupportSideListModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void updates_data() {
        QTest::addColumn<QList<QStringList>>("steps");
        QTest::addColumn<QStringList>("announced"); // per step
        QTest::newRow("first load") << QList<QStringList>{{"1 Lin", "2 Chen"}} << QStringList{"reset"};
        // The third step repeats the second and still expects a change over both rows: equal ids
        // in equal order are enough, whether or not a text differs.
        QTest::newRow("new texts in place")
            << QList<QStringList>{{"1 Lin", "2 Chen"}, {"1 Lin", "2 Chen Wei"}, {"1 Lin", "2 Chen Wei"}}
            << QStringList{"reset", "change 0-1", "change 0-1"};
        QTest::newRow("a conversation on top")
            << QList<QStringList>{{"1 Lin", "2 Chen"}, {"3 Wang", "1 Lin", "2 Chen"}}
            << QStringList{"reset", "reset"};
        QTest::newRow("reordered") << QList<QStringList>{{"1 Lin", "2 Chen"}, {"2 Chen", "1 Lin"}}
                                   << QStringList{"reset", "reset"};
        QTest::newRow("one went") << QList<QStringList>{{"1 Lin", "2 Chen"}, {"1 Lin"}}
                                  << QStringList{"reset", "reset"};
        QTest::newRow("emptied") << QList<QStringList>{{"1 Lin"}, {}} << QStringList{"reset", "reset"};
        // Unlike emptying a filled list, which is a reset, setting no rows on an empty model must
        // announce nothing.
        QTest::newRow("empty stays empty") << QList<QStringList>{{}, {}} << QStringList{"", ""};
    }
    void updates() {
        QFETCH(QList<QStringList>, steps);
        QFETCH(QStringList, announced);
        SupportSideListModel model;
        // Attached before the first setRows(), so that the tester follows the updates from the
        // empty model on; in Fatal mode a broken model rule aborts the run.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        ModelSignals seen(model);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            model.setRows(rows(steps.at(i)));
            // Needs one entry in "announced" for each step, since at() asserts on an index past
            // the end.
            QCOMPARE(seen.take(), announced.at(i));
            QCOMPARE(shown(model), steps.at(i));
            // The subtitle must match the title the model returns now, so a change in place has to
            // renew both: after "2 Chen Wei", row 1 reads "last message of Chen Wei".
            for (int row = 0; row < model.rowCount(); ++row)
                QCOMPARE(model.index(row).data(Qt::AccessibleDescriptionRole).toString(),
                         QStringLiteral("last message of ") + model.index(row).data().toString());
        }
    }
};

QTEST_MAIN(SupportSideListModelTest)
#include "tst_support_side_list_model.moc"
