// The recipients list's model under Qt's model tester: its rows, its roles
// and a reset to other rows and to none.
#include "widgets/bots/recipient_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// The text beside the recipient is the one the model should hand out as the accessible
// description.
RecipientListModel::Row row(qint64 id, const QString &username, bool enabled, bool linked) {
    return {NotifyBotRecipient(id, 7, QString(), username, QString(), enabled, 0, QString(), linked),
            linked ? QStringLiteral("已绑定") : QStringLiteral("未绑定")};
}

} // namespace

class RecipientListModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void passesTheModelTester() {
        RecipientListModel model;
        // The tester and the spy below listen to the model's signals, so both must exist before
        // the first setRows(). In this mode a broken model rule is reported as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        model.setRows(
            {row(1, QStringLiteral("alice"), true, true), row(-1, QStringLiteral("bob"), false, false)},
            false);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.rowCount(model.index(0)), 0); // a list: no children
        QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("@alice"));
        QCOMPARE(model.data(model.index(1), Qt::AccessibleDescriptionRole).toString(),
                 QStringLiteral("未绑定"));
        QCOMPARE(model.data(model.index(0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model.data(model.index(1), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // A role the model does not serve must give an invalid value, not a default one.
        QVERIFY(!model.data(model.index(0), Qt::DecorationRole).isValid());
        QVERIFY(!model.editing());
        model.setRows({row(2, QStringLiteral("carol"), true, false)}, true);
        QCOMPARE(model.rowCount(), 1);
        QVERIFY(model.editing());
        QCOMPARE(model.rowAt(0).recipient.id(), qint64(2));
        model.setRows({}, false);
        QCOMPARE(model.rowCount(), 0);
        // With no rows left, index(0) is an invalid index, and data() has to cope with it.
        QVERIFY(!model.data(model.index(0), Qt::DisplayRole).isValid());
        // One reset for each setRows() call, also for the one that empties the list.
        QCOMPARE(resets.count(), 3);
    }
};

QTEST_GUILESS_MAIN(RecipientListModelTest)
#include "tst_recipient_list_model.moc"
