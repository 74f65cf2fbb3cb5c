// SPDX-License-Identifier: GPL-3.0-or-later
#include "plots/plotrenderfile.h"

#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

// Turns a plot layout into an image file. One function maps the file name's extension to a format,
// the other draws the layout at the given pixel size. PNG is painted into a raster image and then
// encoded, while SVG goes from the painter straight to the file; both end in the same commit,
// which alone puts the result in place.
bool plotImageFormatOf(const QString &fileName, TPlotImageFormat &format)
{
    // Only the part after the last dot counts, so "run.2.PNG" gives "png". On false, format keeps
    // the caller's value.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("png"))
        format = TPlotImageFormat::Png;
    else if (suffix == QLatin1String("svg"))
        format = TPlotImageFormat::Svg;
    else
        return false;
    return true;
}

bool writePlotImage(const QString &fileName, TPlotImageFormat format, QSize size, const TPlotLayout &layout,
                    const TPlotSampleStore &store, const TPlotRenderOptions &options, QString &error)
{
    TPlotRenderer renderer;
    // Written beside and renamed over the target, so a failed write keeps what was there.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    if (format == TPlotImageFormat::Png) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner scope ends the painter before the image is read by the writer.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::TextAntialiasing);
            renderer.Render(painter, QRectF(QPointF(0, 0), QSizeF(size)), layout, store, options);
        }
        QImageWriter writer(&file, "png");
        if (!writer.write(image)) {
            error = writer.errorString();
            file.cancelWriting();
            return false;
        }
    } else {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QStringLiteral("Trelvano plot"));
        QPainter painter(&svg);
        renderer.Render(painter, QRectF(QPointF(0, 0), QSizeF(size)), layout, store, options);
        // Ending the painter completes the SVG document in file, which has to happen before the
        // commit.
        painter.end();
    }
    // Write errors on the device also surface here, and for SVG this is the only place they are
    // checked.
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
