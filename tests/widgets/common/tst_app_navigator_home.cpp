// The navigator's home: set without being parented again when it was made
// under the navigator (a new parent polishes its whole tree once more).
#include "widgets/common/app_navigator.h"

#include <QApplication>
#include <QTest>

namespace {

// Counts the ParentChange events sent to the object it is installed on and passes each event on,
// so watching does not alter what the widget does.
class ParentChanges : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::ParentChange)
            ++count;
        return QObject::eventFilter(watched, event);
    }
    int count = 0;
};

} // namespace

class TestAppNavigatorHome : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void homeKeepsItsParent_data() {
        QTest::addColumn<bool>("madeUnderNavigator");
        QTest::addColumn<int>("parentChanges");
        // A home already under the navigator must see no parent change; one without a parent has
        // to be adopted, which takes exactly one.
        QTest::newRow("made under the navigator") << true << 0;
        QTest::newRow("made without a parent") << false << 1;
    }
    void homeKeepsItsParent() {
        QFETCH(bool, madeUnderNavigator);
        QFETCH(int, parentChanges);
        AppNavigator navigator;
        navigator.resize(400, 300);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        auto *home = madeUnderNavigator ? new QWidget(&navigator) : new QWidget;
        ParentChanges changes;
        // Installed only after construction, so the count covers what setHome does and not the
        // parent given to the constructor.
        home->installEventFilter(&changes);
        navigator.setHome(home);
        QCOMPARE(changes.count, parentChanges);
        QCOMPARE(navigator.home(), home);
        QCOMPARE(home->parentWidget(), &navigator);
        QVERIFY(home->isVisible());
        // The home must also fill the navigator, whether or not it was parented again.
        QCOMPARE(home->geometry(), navigator.rect());
    }
};

QTEST_MAIN(TestAppNavigatorHome)
#include "tst_app_navigator_home.moc"
