// The recipients section's input rules, without a widget: what the add
// field keeps, how a typed recipient is stored, what an addition is refused
// for, the bot's link, and how a recipient is found again under another id.
#include "widgets/bots/recipient_input.h"

#include <QTest>

namespace {

// Only the id, the user name and the chat id differ between these recipients, so a match or a
// refusal in the tests can come from nothing else.
NotifyBotRecipient recipient(qint64 id, const QString &username, const QString &chatId = QString()) {
    return NotifyBotRecipient(id, 7, chatId, username, QString(), true, 0, QString(), false);
}

} // namespace

// Qt Test runs each slot once for every row of the slot with the same name and "_data"; QFETCH
// reads the row's columns by name, so the names must agree in both.
class RecipientInputTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalisesInput_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // The outer spaces go first, as the @ is only at the front once they are gone; the case of
        // the name is kept.
        QTest::newRow("spaces and @") << "  @Alice_01  "
                                      << "Alice_01";
        // One @ is taken off, not all of them: "@@bob" keeps its second.
        QTest::newRow("two @") << "@@bob"
                               << "@bob";
        QTest::newRow("plain") << "carol"
                               << "carol";
        // Text that starts with a plus is treated as a phone number and loses its spaces, brackets
        // and dashes.
        QTest::newRow("phone") << " +86 (138) 0000-0000 "
                               << "+8613800000000";
        // A plus further inside is kept as well, so "+1 +2 3" loses just its two spaces.
        QTest::newRow("phone keeps plus signs") << "+1 +2 3"
                                                << "+1+23";
    }
    void normalisesInput() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(RecipientInput::_normalizeRecipientInput(typed), stored);
    }

    void fieldDropsCharactersItDoesNotAccept() {
        // The filter works character by character and leaves the @, brackets, dash and space in
        // place; taking those off is the work of the normalising step, not of the field.
        QCOMPARE(RecipientInput::filterRecipientInput(QStringLiteral("张三@ab!c#d_1+(2)-3 x")),
                 QStringLiteral("@abcd_1+(2)-3 x"));
        for (const QChar c : QStringLiteral("aZ09_@+-() \t"))
            QVERIFY2(RecipientInput::acceptsInputCharacter(c), qPrintable(QString(c)));
        // The last character, é, shows that a letter outside ASCII is refused just like a Chinese
        // one.
        for (const QChar c : QStringLiteral("!#$%&*./:;<=>?[]{}|~\"'`,张é"))
            QVERIFY2(!RecipientInput::acceptsInputCharacter(c), qPrintable(QString(c)));
    }

    // Fault: the link took any text as a user name.
    void botLinkTakesOnlyTelegramUserNames() {
        // Spaces and one @ are removed before the name is judged, which is why "@@bot" in the list
        // below still fails: an @ is left over.
        QCOMPARE(RecipientInput::botLink(QStringLiteral(" @ostrel_demo_bot ")),
                 QStringLiteral("https://t.me/ostrel_demo_bot"));
        QCOMPARE(RecipientInput::botLink(QStringLiteral("Bot123")), QStringLiteral("https://t.me/Bot123"));
        // Each of these must give no link at all, not a shortened or escaped one. The 5000 letters
        // are all valid by themselves, so that entry fails by its length; the message is cut to 40
        // characters to stay readable.
        for (const QString &bad :
             {QString(), QStringLiteral("@"), QStringLiteral("evil.example/x"), QStringLiteral("a b"),
              QStringLiteral("bot?start=1"), QStringLiteral("@@bot"), QStringLiteral("名字_bot"),
              QStringLiteral("bot\nname"), QString(5000, u'a')})
            QVERIFY2(!RecipientInput::botLink(bad), qPrintable(bad.left(40)));
    }

    // Typed or pasted characters are dropped; the cursor stays after what
    // was kept before it.
    void cursorAfterFiltering_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("after");
        QTest::newRow("nothing dropped") << "alice" << 3 << 3;
        // The new position is the number of characters kept before the old one: of "a!!li" the
        // filter keeps "ali", so 5 becomes 3.
        QTest::newRow("dropped before") << "a!!lice" << 5 << 3;
        // What is dropped behind the cursor does not move it.
        QTest::newRow("dropped after") << "ali!!ce" << 3 << 3;
        // The cursor stands at the end; two of the four characters before it are dropped, which
        // leaves 2.
        QTest::newRow("dropped around") << "张a#b" << 4 << 2;
        QTest::newRow("at the start") << "!!x" << 0 << 0;
        QTest::newRow("everything dropped") << "张三" << 2 << 0;
    }
    void cursorAfterFiltering() {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(int, after);
        QCOMPARE(RecipientInput::filteredCursorPosition(text, cursor), after);
    }

    // Only blank text and a user name already in the list are refused; the
    // comparison is on the normalised text, in any case.
    void additionVerdict_data() {
        using Verdict = RecipientInput::Addition::Verdict;
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<Verdict>("verdict");
        QTest::addColumn<QString>("value");
        QTest::newRow("empty") << "" << QStringList() << Verdict::blank << "";
        // The list holds a blank user name here, and the verdict is still blank, not duplicate:
        // the test for blank text comes first.
        QTest::newRow("spaces") << " \t " << QStringList{QString()} << Verdict::blank << "";
        QTest::newRow("new") << "@bob" << QStringList{"alice"} << Verdict::added << "bob";
        QTest::newRow("same name") << "alice" << QStringList{"alice"} << Verdict::duplicate << "alice";
        // The comparison ignores case, but the value returned keeps the case as typed.
        QTest::newRow("other case and @")
            << " @Alice " << QStringList{"alice"} << Verdict::duplicate << "Alice";
        // The typed number is normalised before it is compared, otherwise its spaces would hide
        // the duplicate.
        QTest::newRow("phone as stored")
            << "+86 138 0000 0000" << QStringList{"+8613800000000"} << Verdict::duplicate << "+8613800000000";
        // A lone @ is not blank as typed, so it passes the blank test although nothing is left of
        // it after normalising. With a blank name in the list, as in the next row, it is a
        // duplicate.
        QTest::newRow("only @ in an empty list") << "@" << QStringList() << Verdict::added << "";
        QTest::newRow("only @ beside a blank") << "@" << QStringList{QString()} << Verdict::duplicate << "";
        QTest::newRow("space inside") << "my name" << QStringList{"my_name"} << Verdict::added << "my name";
    }
    void additionVerdict() {
        using Verdict = RecipientInput::Addition::Verdict;
        QFETCH(QString, typed);
        QFETCH(QStringList, existing);
        QFETCH(Verdict, verdict);
        QFETCH(QString, value);
        QList<NotifyBotRecipient> list;
        // The ids run -1, -2 and so on, as the list grows by one each time.
        for (const QString &name : existing)
            list.append(recipient(-1 - list.size(), name));
        const RecipientInput::Addition addition = RecipientInput::checkAddition(typed, list);
        QCOMPARE(int(addition.verdict), int(verdict));
        // For blank text the value is left unchecked, since a caller has nothing to add.
        if (verdict != Verdict::blank)
            QCOMPARE(addition.value, value);
    }

    // After "recipient not found" the service knows the recipient under
    // another id: by user name first, in any case, else by chat id.
    void findsTheSameRecipient_data() {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("chatId");
        QTest::addColumn<qint64>("found"); // 0: none
        QTest::newRow("by name") << "alice"
                                 << "" << qint64(11);
        QTest::newRow("by name, other case, spaces") << " ALICE "
                                                     << "" << qint64(11);
        // The name points to recipient 11 and the chat id to 12, so the result shows which of them
        // is tried first.
        QTest::newRow("name wins over chat") << "alice"
                                             << "2002" << qint64(11);
        QTest::newRow("by chat when the name is unknown") << "nobody"
                                                          << "2002" << qint64(12);
        QTest::newRow("by chat without a name") << ""
                                                << " 2002 " << qint64(12);
        QTest::newRow("neither known") << "nobody"
                                       << "9999" << qint64(0);
        QTest::newRow("nothing to go by") << ""
                                          << "" << qint64(0);
    }
    void findsTheSameRecipient() {
        QFETCH(QString, username);
        QFETCH(QString, chatId);
        QFETCH(qint64, found);
        // Recipient 13 has neither name nor chat id. It is there so that a search with both blank
        // would hit it if blank fields were compared as equal.
        const QList<NotifyBotRecipient> list{recipient(11, QStringLiteral("Alice"), QStringLiteral("1001")),
                                             recipient(12, QStringLiteral("bob"), QStringLiteral("2002")),
                                             recipient(13, QString(), QString())};
        const std::optional<NotifyBotRecipient> hit =
            RecipientInput::findSameRecipient(list, recipient(-1, username, chatId));
        // No hit is turned into 0, which cannot be mistaken for a recipient, as the list has the
        // ids 11 to 13.
        QCOMPARE(hit ? hit->id() : qint64(0), found);
    }
};

QTEST_GUILESS_MAIN(RecipientInputTest)
#include "tst_recipient_input.moc"
