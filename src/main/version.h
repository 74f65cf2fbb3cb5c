// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Version number and version texts of both programs; each program puts its own
// name in front ("Trelvano version 1.00", "Quillotra version 1.00").

#include <QString>

inline constexpr int VersionMajor = 1;
inline constexpr int VersionMinor = 0;

// "1.00": major, a dot, the minor number with two digits.
QString GetVersionNumber();

// The program's name, " version " and the number.
QString GetVersionText(const QString &programName = QStringLiteral("Trelvano"));

// "Copyright © 2026 the Trelvano developers." (the About boxes, --version).
QString CopyrightText();

// The licence in one line, as the About boxes show it beside the copyright.
QString LicenceText();

// The first line of the output window: "Welcome to Trelvano version 1.00."
QString GetWelcomeText(const QString &programName = QStringLiteral("Trelvano"));
