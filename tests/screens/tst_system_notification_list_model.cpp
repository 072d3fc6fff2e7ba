// The system notifications page's rows under the model tester, through the
// one update the page makes: read marks change in place, anything else
// starts the rows anew.
#include "model_signals.h"

#include "screens/system_notification_list_model.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace {

// "3 Title u": id, title, unread.
SystemNotificationTile tile(const QString &spec) {
    // Splitting on spaces means a title must be a single word. value() gives an empty string past
    // the end, so "2 B" simply yields a read tile with id 2.
    const QStringList parts = spec.split(u' ');
    SystemNotificationTile t;
    t.id = parts.value(0).toLongLong();
    t.title = parts.value(1);
    // The body follows the title and the time is fixed, so two specs with the same id and title
    // differ in the unread mark alone.
    t.body = QStringLiteral("body of ") + t.title;
    t.time = QStringLiteral("03-27 10:00");
    t.unread = parts.value(2) == u"u";
    return t;
}

QList<SystemNotificationTile> tiles(const QStringList &specs) {
    QList<SystemNotificationTile> list;
    for (const QString &spec : specs)
        list << tile(spec);
    return list;
}

// The rows as specs again, read through the model's roles.
QStringList shown(const SystemNotificationListModel &model) {
    // The exact reverse of tile(): a row with id 3, title C and the unread mark gives "3 C u"
    // again, so the result can be compared with the step's own specs.
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        QString spec = QString::number(model.tileAt(row).id) + u' ' + index.data(Qt::DisplayRole).toString();
        if (index.data(SystemNotificationListModel::UnreadRole).toBool())
            spec += QStringLiteral(" u");
        rows << spec;
    }
    return rows;
}

} // namespace

// Feeds short specs through setTiles() and checks three things after each step: the returned flag,
// the signals sent and the rows as the roles give them. A row that is replaced needlessly would
// look right but fail on the first two.
class SystemNotificationListModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void updates_data() {
        // Each step is a whole list, not a difference. The three columns run in parallel, so
        // `announced` and `replaced` need one entry for each step.
        QTest::addColumn<QList<QStringList>>("steps");
        QTest::addColumn<QStringList>("announced"); // per step
        QTest::addColumn<QList<bool>>("replaced");  // per step
        QTest::newRow("first load") << QList<QStringList>{{"1 A u", "2 B"}} << QStringList{"reset"}
                                    << QList<bool>{true};
        // In each later step only one row loses its mark, yet the change is announced for the
        // whole range 0-1.
        QTest::newRow("read marks in place")
            << QList<QStringList>{{"1 A u", "2 B u"}, {"1 A", "2 B u"}, {"1 A", "2 B"}}
            << QStringList{"reset", "change 0-1", "change 0-1"} << QList<bool>{true, false, false};
        QTest::newRow("a new one on top") << QList<QStringList>{{"1 A", "2 B"}, {"3 C u", "1 A", "2 B"}}
                                          << QStringList{"reset", "reset"} << QList<bool>{true, true};
        QTest::newRow("a title changed") << QList<QStringList>{{"1 A", "2 B"}, {"1 A", "2 Z"}}
                                         << QStringList{"reset", "reset"} << QList<bool>{true, true};
        QTest::newRow("one went") << QList<QStringList>{{"1 A", "2 B"}, {"2 B"}}
                                  << QStringList{"reset", "reset"} << QList<bool>{true, true};
        QTest::newRow("emptied") << QList<QStringList>{{"1 A"}, {}} << QStringList{"reset", "reset"}
                                 << QList<bool>{true, true};
        // Nothing to nothing sends no signal and counts as not replaced, unlike emptying a filled
        // list above.
        QTest::newRow("empty stays empty")
            << QList<QStringList>{{}, {}} << QStringList{"", ""} << QList<bool>{false, false};
    }
    void updates() {
        QFETCH(QList<QStringList>, steps);
        QFETCH(QStringList, announced);
        QFETCH(QList<bool>, replaced);
        SystemNotificationListModel model;
        // Attached while the model is still empty, so it follows every change from the first; in
        // Fatal mode an inconsistency ends the run where it occurs.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        ModelSignals seen(model);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            QCOMPARE(model.setTiles(tiles(steps.at(i))), replaced.at(i));
            // Taken after every step, so each is compared with its own signals.
            QCOMPARE(seen.take(), announced.at(i));
            QCOMPARE(shown(model), steps.at(i));
        }
    }

    // The texts a screen reader gets.
    void accessibleTexts() {
        SystemNotificationListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        SystemNotificationTile withAction = tile(QStringLiteral("1 A"));
        withAction.actionLabel = QStringLiteral("去查看");
        SystemNotificationTile bare = tile(QStringLiteral("2 B"));
        // With body and time empty, the texts expected below have no stray newline or " · " left
        // where the missing part would have stood.
        bare.body.clear();
        bare.time.clear();
        model.setTiles({withAction, bare});
        QCOMPARE(model.index(0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("A\nbody of A"));
        QCOMPARE(model.index(0).data(Qt::AccessibleDescriptionRole).toString(),
                 QStringLiteral("03-27 10:00 · 去查看"));
        QCOMPARE(model.index(1).data(Qt::AccessibleTextRole).toString(), QStringLiteral("B"));
        QCOMPARE(model.index(1).data(Qt::AccessibleDescriptionRole).toString(), QString());
    }
};

QTEST_MAIN(SystemNotificationListModelTest)
#include "tst_system_notification_list_model.moc"
