// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor settings dialog: tab width, indentation width and font size of
// the editor pages.

#include "editor/editorsettings.h"

#include <QDialog>

class QSpinBox;

class TEditorSettingsDialog final : public QDialog {
    Q_OBJECT
public:
    TEditorSettingsDialog(QWidget *owner, const TEditorSettings &settings);

    TEditorSettings settings() const;

    QSpinBox *edtTabWidth = nullptr;
    QSpinBox *edtIndentWidth = nullptr;
    QSpinBox *edtFontSize = nullptr; // 0 shows "Default"
};
