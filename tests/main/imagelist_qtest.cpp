// SPDX-License-Identifier: GPL-3.0-or-later
// The image list: every entry shows a recognisable picture, and only the theme's
// symbolic icons are redrawn in the text colour.

#include "main/imagelistunit.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cstdlib>
#include <functional>

namespace {

// A picture is a blank block when nearly all of its bounding box is opaque and
// of one grey: a shape would leave holes or show a second tone. (A block of a
// real colour, such as the red stop square, is a sign of its own.)
bool isBlankBlock(const QImage &argb)
{
    QRect box;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) > 32)
                box |= QRect(x, y, 1, 1);
    if (box.isEmpty())
        return true;
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (qAlpha(argb.pixel(x, y)) >= 128)
                ++counts[argb.pixel(x, y) | 0xff000000u];
    QRgb dominant = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            dominant = it.key();
        }
    if (std::abs(qRed(dominant) - qGreen(dominant)) > 24 || std::abs(qGreen(dominant) - qBlue(dominant)) > 24)
        return false;
    int sameTone = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (std::abs(qRed(it.key()) - qRed(dominant)) <= 24 && std::abs(qGreen(it.key()) - qGreen(dominant)) <= 24
            && std::abs(qBlue(it.key()) - qBlue(dominant)) <= 24)
            sameTone += it.value();
    return sameTone >= box.width() * box.height() * 9 / 10;
}

QImage picture(const std::function<void(QPainter &)> &draw)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter);
    return image;
}

} // namespace

class ImageListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyEntryShowsAShape_data()
    {
        QTest::addColumn<int>("index");
        for (int index = 0; index < imageListCount(); ++index)
            QTest::addRow("%d", index) << index;
    }

    // The terminal, file cabinet and copied-pages icons are grey full-colour
    // pictures; painted in the text colour they became black squares.
    void everyEntryShowsAShape()
    {
        QFETCH(int, index);
        const QIcon icon = imageListIcon(index);
        QVERIFY(!icon.isNull());
        for (int size : {16, 24}) {
            const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
            QVERIFY2(!isBlankBlock(image), qPrintable(QStringLiteral("size %1").arg(size)));
        }
    }

    void outOfRangeIsEmpty()
    {
        QVERIFY(imageListIcon(-1).isNull());
        QVERIFY(imageListIcon(imageListCount()).isNull());
    }

    void oneColourPictures_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<bool>("oneColour");
        QTest::addRow("symbolic outline, soft edges")
            << picture([](QPainter &p) {
                   p.setRenderHint(QPainter::Antialiasing);
                   p.setPen(QPen(QColor(0xbe, 0xbe, 0xbe), 1.5));
                   p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
               })
            << true;
        QTest::addRow("grey shades")
            << picture([](QPainter &p) {
                   p.fillRect(1, 1, 14, 14, QColor(0x30, 0x30, 0x30));
                   p.fillRect(3, 3, 10, 4, QColor(0xee, 0xee, 0xee));
               })
            << false;
        QTest::addRow("two colours")
            << picture([](QPainter &p) {
                   p.fillRect(1, 1, 7, 14, Qt::red);
                   p.fillRect(8, 1, 7, 14, Qt::blue);
               })
            << false;
        QTest::addRow("empty") << picture([](QPainter &) {}) << true;
    }

    void oneColourPictures()
    {
        QFETCH(QImage, image);
        QTEST(isOneColour(image), "oneColour");
    }
};

QTEST_MAIN(ImageListTest)
#include "imagelist_qtest.moc"
