// Renders the shared views to PNG files for review (offscreen platform).
#include "core/i18n/app_l10n.h"
#include "core/theme/app_theme.h"
#include "screenshot.h"
#include "widgets/common/brand_name.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/glass_panel.h"
#include "widgets/common/snack_bar.h"
#include "widgets/i18n/widget_l10n.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

// Each locale's row builds one window holding a brand name panel and an empty state panel, puts a
// failure toast over them and saves the window as that row's PNG.
class TestWidgetsCommonScreenshots : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A failure here makes Qt Test skip the render rows, so no picture is written without a usable
    // font.
    void initTestCase() { QVERIFY2(prepareScreenshots(), "no CJK font"); }

    void render_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("file");
        QTest::newRow("en") << "en"
                            << "common_views_en.png";
        QTest::newRow("zh-cn") << "zh_CN"
                               << "common_views_zh-cn.png";
    }
    void render() {
        QFETCH(QString, locale);
        QFETCH(QString, file);
        ScreenshotWindow w(QSize(720, 560), locale);
        auto *home = new QWidget;
        auto *column = new QVBoxLayout(home);
        column->setContentsMargins(32, 28, 32, 96);
        column->setSpacing(20);
        auto *panelBody = new QWidget;
        auto *panelColumn = new QVBoxLayout(panelBody);
        panelColumn->setContentsMargins(0, 0, 0, 0);
        panelColumn->addWidget(new BrandName(buildAppTheme().text.headlineMedium, Qt::AlignLeft));
        auto *line = new QLabel;
        buildAppTheme().text.bodyMedium.applyTo(line);
        line->setWordWrap(true);
        panelColumn->addWidget(line);
        column->addWidget(new GlassPanel(panelBody));
        // This panel starts without a child, because the empty state's texts need the window's
        // locale and the panel joins the window only at setHome.
        auto *emptyPanel = new GlassPanel(nullptr, QMargins(18, 18, 18, 18));
        // The stretch of 1 gives this panel the column's spare height; the panel above keeps its
        // own.
        column->addWidget(emptyPanel, 1);
        w.setHome(home);
        // Texts resolve against the locale the window carries.
        line->setText(l10n(line, QStringLiteral("正在准备订阅流与账号状态…")));
        emptyPanel->setChild(new AppEmptyState(
            QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation),
            l10n(emptyPanel, QStringLiteral("暂无系统消息")),
            l10n(emptyPanel, QStringLiteral("订阅、通知 Bot、Telegram API 与推送状态消息会保存在这里。")),
            l10n(emptyPanel, QStringLiteral("刷新")), [] {}));
        showAppSnackBar(home, QStringLiteral("操作失败，请稍后重试。"));
        QVERIFY(currentAppToast());
        QVERIFY(saveScreenshot(&w.window, file));
        // The toast goes before the next row begins, so that one locale's toast cannot meet the
        // other's.
        delete currentAppToast();
    }
};

QTEST_MAIN(TestWidgetsCommonScreenshots)
#include "tst_widgets_common_screenshots.moc"
