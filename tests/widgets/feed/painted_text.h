#pragma once
// Where painted text has its ink, and at which end of a line a final
// punctuation mark was painted: the feed's and the reader's tests of text
// direction paint a text with and without its mark and compare.
#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>
#include <limits>

// The columns of an area holding ink; empty if none.
struct InkColumns {
    int left = std::numeric_limits<int>::max();
    int right = -1;
    bool isEmpty() const { return right < 0; }
};

inline bool anyInk(QColor c) {
    return qMin(c.red(), qMin(c.green(), c.blue())) < 230;
}

inline InkColumns inkColumns(const QImage &image, const QRect &area,
                             const std::function<bool(QColor)> &ink = anyInk) {
    InkColumns found;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (ink(image.pixelColor(x, y))) {
                found.left = qMin(found.left, x);
                found.right = qMax(found.right, x);
            }
    return found;
}

struct PunctuationPlace {
    InkColumns mark; // the punctuation's columns
    InkColumns text; // the rest of the text's, where `whole` has them
    QByteArray describe() const {
        return QStringLiteral("punctuation %1-%2, text %3-%4")
            .arg(mark.left)
            .arg(mark.right)
            .arg(text.left)
            .arg(text.right)
            .toLatin1();
    }
};

// `whole` and `shorter` show one line of text in `band`, with and without its
// final punctuation. The text without it is found again in the whole one,
// shifted or not; the ink left over, with a pixel of slack for glyphs placed
// between pixels, is the punctuation.
inline PunctuationPlace findFinalPunctuation(const QImage &whole, const QImage &shorter, const QRect &band) {
    const InkColumns rest = inkColumns(shorter, band);
    const auto gray = [&](const QImage &image, int x, int y) {
        return band.contains(x, y) ? qGray(image.pixel(x, y)) : 255;
    };
    const auto mismatch = [&](int dx) {
        qint64 sum = 0;
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = rest.left; x <= rest.right; ++x)
                sum += qAbs(gray(whole, x + dx, y) - gray(shorter, x, y));
        return sum;
    };
    int shift = 0;
    for (int dx = -30; dx <= 30; ++dx)
        if (mismatch(dx) < mismatch(shift))
            shift = dx;
    PunctuationPlace place;
    place.text = {rest.left + shift, rest.right + shift};
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x) {
            const int before = qMin(gray(shorter, x - shift - 1, y),
                                    qMin(gray(shorter, x - shift, y), gray(shorter, x - shift + 1, y)));
            if (gray(whole, x, y) < 200 && before > 225) {
                place.mark.left = qMin(place.mark.left, x);
                place.mark.right = qMax(place.mark.right, x);
            }
        }
    return place;
}

// Whether the punctuation was painted at the end of a text read left to
// right (at its right) or right to left (at its left).
inline bool punctuationAtEnd(const PunctuationPlace &place, bool rightToLeftText) {
    if (place.mark.isEmpty() || place.text.isEmpty())
        return false;
    return rightToLeftText ? place.mark.right <= place.text.left + 2
                           : place.mark.left >= place.text.right - 2;
}
