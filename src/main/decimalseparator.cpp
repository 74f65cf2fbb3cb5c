// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/decimalseparator.h"

#include <QLocale>

#include <clocale>

// Sets the C library's numeric category and Qt's default locale; Qt then writes 12345, not 12,345.
void SetProcessDecimalSeparator()
{
    std::setlocale(LC_NUMERIC, "C");
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(locale);
}
