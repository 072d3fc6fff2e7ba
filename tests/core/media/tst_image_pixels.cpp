// The pixels decoded at build time: the host's window icon and the brand
// logo are read back from the form the build tool writes.
#include "core/media/image_pixels.h"

#include <QTest>

class TestImagePixels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsBackWhatWasWritten_data() {
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("as decoded") << QImage::Format_ARGB32;
        QTest::newRow("premultiplied") << QImage::Format_ARGB32_Premultiplied;
    }
    void readsBackWhatWasWritten() {
        QFETCH(QImage::Format, format);
        // Odd sizes and a see-through corner, so that rows and alpha show.
        QImage image(5, 3, format);
        image.fill(QColor(20, 120, 220, 200));
        image.setPixelColor(4, 2, QColor(255, 0, 0, 0));
        image.setPixelColor(0, 1, QColor(1, 2, 3, 255));
        const QImage back = imageFromPixelsData(imagePixelsData(image), format);
        QCOMPARE(back.format(), format);
        QCOMPARE(back, image);
    }

    void refusesWhatIsNotOnePicture_data() {
        QTest::addColumn<QByteArray>("data");
        QImage image(4, 2, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        const QByteArray whole = imagePixelsData(image);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("part of the header") << whole.left(5);
        QTest::newRow("a row short") << whole.left(whole.size() - 16);
        QTest::newRow("a byte over") << whole + QByteArray(1, '\0');
        QByteArray noWidth = whole;
        noWidth.replace(0, 4, QByteArray(4, '\0'));
        QTest::newRow("no width") << noWidth;
    }
    void refusesWhatIsNotOnePicture() {
        QFETCH(QByteArray, data);
        QVERIFY(imageFromPixelsData(data, QImage::Format_ARGB32).isNull());
    }
};

QTEST_GUILESS_MAIN(TestImagePixels)
#include "tst_image_pixels.moc"
