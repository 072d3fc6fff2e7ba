// The chat list's rows under the model tester, through the one update the
// detail panel makes: the same chats in the same order repaint only the
// rows that changed, anything else starts the rows anew.
#include "model_signals.h"

#include "widgets/telegram/telegram_dialog_list_view.h"

#include <QAbstractItemModelTester>
#include <QTest>

namespace {

// "-1001 Title s c": chat id, title, selected, chooser shown.
TelegramDialogRow dialog(const QString &spec) {
    // Splits at every space, so a title here has to be one word: "-1002 B s c" gives the parts
    // -1002, B, s and c.
    const QStringList parts = spec.split(u' ');
    TelegramDialogRow row;
    row.chatId = parts.value(0).toLongLong();
    row.title = parts.value(1);
    row.subtitle = QStringLiteral("群组");
    // The flags are looked up among all parts, in any order and case-sensitively. A title that is
    // itself "s" or "c" would set the flag too, hence the capital letters in the specs.
    row.selected = parts.contains(QStringLiteral("s"));
    row.chooserShown = parts.contains(QStringLiteral("c"));
    row.chooserText = row.chooserShown ? QStringLiteral("App 推送") : QString();
    return row;
}

QList<TelegramDialogRow> dialogs(const QStringList &specs) {
    QList<TelegramDialogRow> rows;
    for (const QString &spec : specs)
        rows << dialog(spec);
    return rows;
}

// The rows as specs again, read through the model's roles.
QStringList shown(const TelegramDialogListModel &model) {
    // Writes the flags in the order s, c, so a spec in the table has to use that order to compare
    // equal.
    QStringList specs;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        const qint64 chatId = index.data(TelegramDialogListModel::ChatIdRole).toLongLong();
        QString spec = QString::number(chatId) + u' ' + index.data(Qt::DisplayRole).toString();
        // A row without a check state would give 0 here, which is Qt::Unchecked, and so read as
        // not selected.
        if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked)
            spec += QStringLiteral(" s");
        if (index.data(TelegramDialogListModel::ChooserShownRole).toBool())
            spec += QStringLiteral(" c");
        // rowOf() has to lead back to the row the id was read from. The extra word makes the spec
        // differ from its input, so a stale lookup after a reset shows up in the comparison of the
        // lists. Ids within a step must be distinct for this to hold.
        if (model.rowOf(chatId) != row)
            spec += QStringLiteral(" misplaced");
        specs << spec;
    }
    return specs;
}

} // namespace

class TelegramDialogListModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void updates_data() {
        QTest::addColumn<QList<QStringList>>("steps");
        QTest::addColumn<QStringList>("announced"); // per step
        QTest::newRow("first load") << QList<QStringList>{{"-1001 A", "-1002 B"}} << QStringList{"reset"};
        // Selection and chooser change together in row 1, and one signal covers both.
        QTest::newRow("a switch flipped")
            << QList<QStringList>{{"-1001 A", "-1002 B", "-1003 C"}, {"-1001 A", "-1002 B s c", "-1003 C"}}
            << QStringList{"reset", "change 1-1"};
        // Rows 0 and 2 differ while row 1 between them does not, so two separate ranges are
        // expected and not one 0-2.
        QTest::newRow("two rows changed")
            << QList<QStringList>{{"-1001 A s c", "-1002 B", "-1003 C"}, {"-1001 A", "-1002 B", "-1003 D s"}}
            << QStringList{"reset", "change 0-0, change 2-2"};
        // The same rows again must stay silent, where the side list model announces a change over
        // its whole range.
        QTest::newRow("nothing changed")
            << QList<QStringList>{{"-1001 A", "-1002 B s"}, {"-1001 A", "-1002 B s"}}
            << QStringList{"reset", ""};
        QTest::newRow("a chat joined")
            << QList<QStringList>{{"-1001 A"}, {"-1001 A", "-1002 B"}} << QStringList{"reset", "reset"};
        // The ids are the same set, but their order counts: a swap is a reset, not two changed
        // rows.
        QTest::newRow("reordered") << QList<QStringList>{{"-1001 A", "-1002 B"}, {"-1002 B", "-1001 A"}}
                                   << QStringList{"reset", "reset"};
        QTest::newRow("logged out") << QList<QStringList>{{"-1001 A", "-1002 B"}, {}}
                                    << QStringList{"reset", "reset"};
        QTest::newRow("empty stays empty") << QList<QStringList>{{}, {}} << QStringList{"", ""};
    }
    void updates() {
        QFETCH(QList<QStringList>, steps);
        QFETCH(QStringList, announced);
        TelegramDialogListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        ModelSignals seen(model);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            model.setRows(dialogs(steps.at(i)));
            QCOMPARE(seen.take(), announced.at(i));
            QCOMPARE(shown(model), steps.at(i));
        }
        // An unknown chat id gives -1, asked after the last step and so on filled lists as well as
        // on the emptied ones.
        QCOMPARE(model.rowOf(-999), -1);
    }
};

QTEST_MAIN(TelegramDialogListModelTest)
#include "tst_telegram_dialog_list_model.moc"
