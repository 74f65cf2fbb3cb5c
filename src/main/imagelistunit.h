// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's image list: the pictures of actions, menu items, tree nodes
// and grid cells, addressed by index. Each index maps to an icon of the desktop's
// icon theme, with one of the style's standard icons as a fallback so that every
// entry shows a picture even without a theme.

#include "main/imageindex.h"

#include <QIcon>

class QImage;

// The picture of an image-list index; an empty icon for an index out of range.
QIcon imageListIcon(int index);

// Number of entries of the image list.
int imageListCount();

// Whether an ARGB32 picture paints a single colour shaped by its alpha, as the
// theme's symbolic icons do; such pictures are redrawn in the text colour.
bool isOneColour(const QImage &argb);
