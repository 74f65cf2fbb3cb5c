// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A plot written to a file without a window: PNG or SVG, by the file's extension.

#include "plots/plotrenderer.h"

#include <QSize>
#include <QString>

enum class TPlotImageFormat { Png, Svg };

// The format the name's extension (.png, .svg, any case) asks for; false for another.
bool plotImageFormatOf(const QString &fileName, TPlotImageFormat &format);

// Draws the layout at size and writes it; false with the reason in error.
bool writePlotImage(const QString &fileName, TPlotImageFormat format, QSize size, const TPlotLayout &layout,
                    const TPlotSampleStore &store, const TPlotRenderOptions &options, QString &error);
