// The theme's fonts: Han glyph forms by the interface language, and the
// preload, which fills the splash screen's wait with opening font files, so
// it must never hold the event loop for more than one file.
#include "cjk_fonts.h"
#include "core/i18n/app_l10n.h"
#include "core/theme/app_colors.h"
#include "widgets/theme/apply_app_theme.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// Records each preload step delivered to the context and, at each, posts a
// marker behind it, so the order shows whether other work runs in between.
class StepRecorder : public QObject {
public:
    QStringList order;
    QObject marker;

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::MetaCall) {
            order << QStringLiteral("file");
            QMetaObject::invokeMethod(
                &marker, [this] { order << QStringLiteral("other"); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }
};

void drain() {
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

const QString kHan = QStringLiteral("骨"); // drawn differently in each region
const QString kLatin = QStringLiteral("Ostrel");

} // namespace

class TestAppTheme : public QObject {
    Q_OBJECT

    // The family that drew Latin text before the interface had a language.
    QString m_systemLatin;
    bool m_systemLatinIsCjk = false;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(ensureCjkFonts());
        m_systemLatin = drawingFamilies(QGuiApplication::font(), kLatin).value(0);
        m_systemLatinIsCjk =
            QFontDatabase::writingSystems(m_systemLatin).contains(QFontDatabase::SimplifiedChinese);
        applyAppTheme(*qApp);
    }

    // A card is white with its border in outline-variant at 0.8 opacity.
    void cardBorderIsOutlineVariantAtFourFifths() {
        QWidget window;
        window.setStyleSheet(QStringLiteral("background: white;"));
        auto *card = new QFrame(&window);
        card->setProperty("variant", QStringLiteral("card"));
        card->setGeometry(0, 0, 80, 80);
        window.resize(80, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage image = card->grab().toImage();
        const QColor border = image.pixelColor(0, 40);
        const QColor inside = image.pixelColor(40, 40);
        QCOMPARE(inside, QColor(Qt::white));
        const QColor role = QColor::fromRgb(AppColors::outlineVariant);
        const int alpha = qRound(0.8 * 255);
        const auto blended = [alpha](int channel) { return (alpha * channel + (255 - alpha) * 255) / 255; };
        QVERIFY2(std::abs(border.red() - blended(role.red())) <= 1 &&
                     std::abs(border.green() - blended(role.green())) <= 1 &&
                     std::abs(border.blue() - blended(role.blue())) <= 1,
                 qPrintable(border.name()));
    }

    // The CJK family by the language the text lookup reads for a preferred
    // locale, as the root view resolves it.
    void cjkFamilyByInterfaceLanguage_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("family");
        QTest::newRow("zh-CN") << "zh-CN"
                               << "Noto Sans CJK SC";
        QTest::newRow("Simplified by script") << "zh-Hans"
                                              << "Noto Sans CJK SC";
        QTest::newRow("zh-TW") << "zh-TW"
                               << "Noto Sans CJK TC";
        QTest::newRow("Traditional by script") << "zh-Hant-TW"
                                               << "Noto Sans CJK TC";
        QTest::newRow("zh-HK resolves to zh-CN") << "zh-HK"
                                                 << "Noto Sans CJK SC";
        QTest::newRow("ja") << "ja-JP"
                            << "Noto Sans CJK JP";
        QTest::newRow("ko") << "ko-KR"
                            << "Noto Sans CJK KR";
        QTest::newRow("en") << "en"
                            << "Noto Sans CJK SC";
        QTest::newRow("de") << "de-DE"
                            << "Noto Sans CJK SC";
        QTest::newRow("ar") << "ar-EG"
                            << "Noto Sans CJK SC";
    }
    void cjkFamilyByInterfaceLanguage() {
        QFETCH(QString, tag);
        QFETCH(QString, family);
        const QString code = appLanguageCodeFromLocale(resolveInterfaceLocale({AppLocale::fromTag(tag)}));
        QCOMPARE(cjkFontFamilyForLanguage(code), family);
        QVERIFY(interfaceFont(code).families().contains(family));
    }

    // The system's family keeps Latin text unless it is a CJK face itself.
    void familyOrder_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("systemFamily");
        QTest::addColumn<bool>("systemIsCjk");
        QTest::addColumn<QStringList>("families");
        QTest::newRow("Latin system family first")
            << "zh-cn"
            << "DejaVu Sans" << false << QStringList{"dejaVu Sans", "Noto Sans CJK SC"};
        QTest::newRow("other languages as Simplified Chinese")
            << "de"
            << "DejaVu Sans" << false << QStringList{"dejaVu Sans", "Noto Sans CJK SC"};
        QTest::newRow("Korean on a Latin system")
            << "ko"
            << "DejaVu Sans" << false << QStringList{"DejAVu Sans", "Noto Sans CJK KR"};
        QTest::newRow("too few letters to spell apart")
            << "ja"
            << "Ab" << false << QStringList{"Ab", "Noto Sans CJK JP"};
        QTest::newRow("Japanese system, Chinese interface")
            << "zh-cn"
            << "Noto Sans CJK JP" << true << QStringList{"Noto Sans CJK SC", "Noto Sans CJK JP"};
        QTest::newRow("Japanese system, Japanese interface")
            << "ja"
            << "Noto Sans CJK JP" << true << QStringList{"Noto Sans CJK JP"};
        QTest::newRow("no system family") << "zh-tw"
                                          << "" << false << QStringList{"Noto Sans CJK TC"};
    }
    void familyOrder() {
        QFETCH(QString, code);
        QFETCH(QString, systemFamily);
        QFETCH(bool, systemIsCjk);
        QFETCH(QStringList, families);
        QCOMPARE(interfaceFontFamilies(code, systemFamily, systemIsCjk), families);
    }

    // Each CJK family gets the system's family in a spelling of its own,
    // none the font database's, all naming the same family.
    void firstFamilySpelledPerCjkFamily() {
        const QString system = QStringLiteral("DejaVu Sans");
        QSet<QString> spellings;
        for (const char *code : {"zh-cn", "zh-tw", "ja", "ko"}) {
            const QString first = interfaceFontFamilies(QString::fromLatin1(code), system, false).first();
            QVERIFY2(first != system, code);
            QCOMPARE(first.compare(system, Qt::CaseInsensitive), 0);
            spellings << first;
        }
        QCOMPARE(spellings.size(), 4);
    }

    // What the fonts draw with, through the system's real font
    // configuration: Han in the language's forms whatever the process
    // locale, Latin as before.
    void hanTakesTheLanguageForms_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("family");
        QTest::newRow("zh-cn") << "zh-cn"
                               << "Noto Sans CJK SC";
        QTest::newRow("zh-tw") << "zh-tw"
                               << "Noto Sans CJK TC";
        QTest::newRow("ja") << "ja"
                            << "Noto Sans CJK JP";
        QTest::newRow("ko") << "ko"
                            << "Noto Sans CJK KR";
        QTest::newRow("en") << "en"
                            << "Noto Sans CJK SC";
        QTest::newRow("de") << "de"
                            << "Noto Sans CJK SC";
    }
    void hanTakesTheLanguageForms() {
        QFETCH(QString, code);
        QFETCH(QString, family);
        QFont font = interfaceFont(code);
        font.setPixelSize(14);
        QCOMPARE(drawingFamilies(font, kHan), QStringList{family});
        const QStringList latin = drawingFamilies(font, kLatin);
        QCOMPARE(latin.size(), 1);
        QCOMPARE(latin.first().toCaseFolded(), (m_systemLatinIsCjk ? family : m_systemLatin).toCaseFolded());
    }

    // A label given a theme style under the application's style sheet
    // follows each change of the interface font, and so do the styles
    // themselves (the preload and the delegates measure with them).
    void themeStylesFollowTheInterfaceFont() {
        QWidget window;
        auto *box = new QWidget(&window);
        auto *label = new QLabel(kHan, box);
        buildAppTheme().text.titleMedium.applyTo(label);
        auto *layout = new QVBoxLayout(box);
        layout->addWidget(label);
        window.show();
        for (const auto &[code, family] :
             {std::pair{"zh-tw", "Noto Sans CJK TC"}, std::pair{"ko", "Noto Sans CJK KR"},
              std::pair{"zh-cn", "Noto Sans CJK SC"}}) {
            applyInterfaceFont(QString::fromLatin1(code));
            QCOMPARE(drawingFamilies(label->font(), kHan), QStringList{QString::fromLatin1(family)});
            QCOMPARE(label->font().pixelSize(), buildAppTheme().text.titleMedium.font.pixelSize());
            QCOMPARE(label->font().weight(), buildAppTheme().text.titleMedium.font.weight());
            QCOMPARE(drawingFamilies(buildAppTheme().text.labelLarge.font, kHan),
                     QStringList{QString::fromLatin1(family)});
        }
    }

    void fontPreloadOpensOneFilePerTurn() {
        QObject context;
        StepRecorder recorder;
        context.installEventFilter(&recorder);
        preloadThemeFonts(&context);
        QVERIFY2(recorder.order.isEmpty(), "nothing is opened before the event loop runs");
        drain();
        // Latin and Chinese, regular and bold; work queued meanwhile runs
        // between the files.
        const QStringList expected{QStringLiteral("file"),  QStringLiteral("other"), QStringLiteral("file"),
                                   QStringLiteral("other"), QStringLiteral("file"),  QStringLiteral("other"),
                                   QStringLiteral("file"),  QStringLiteral("other")};
        QCOMPARE(recorder.order, expected);
    }

    void fontPreloadEndsWithItsContext() {
        auto context = std::make_unique<QObject>();
        StepRecorder recorder;
        context->installEventFilter(&recorder);
        preloadThemeFonts(context.get());
        QCoreApplication::processEvents(); // the first file
        QCOMPARE(recorder.order.count(QStringLiteral("file")), 1);
        context.reset();
        drain();
        QCOMPARE(recorder.order.count(QStringLiteral("file")), 1);
    }
};

QTEST_MAIN(TestAppTheme)
#include "tst_app_theme.moc"
