// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/settingsdialogunit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

// Lets the user edit the tab width, indentation and font size. The constructor fills three spin
// boxes from the settings passed in, and settings() builds a new value from what the boxes hold,
// so the caller's object is not changed. A font size of 0 travels through its box as one below the
// smallest size and is turned back into 0 on reading.
TEditorSettingsDialog::TEditorSettingsDialog(QWidget *owner, const TEditorSettings &settings)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("EditorSettingsDialog"));
    setWindowTitle(QStringLiteral("Editor Settings"));
    auto spin = [this](const char *name, const QString &accessible, int low, int high, int value) {
        auto *box = new QSpinBox(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setAccessibleName(accessible);
        // The range comes before the value: a new spin box spans 0 to 99, and setValue would clamp
        // a larger value to that.
        box->setRange(low, high);
        box->setValue(value);
        return box;
    };
    edtTabWidth = spin("edtTabWidth", QStringLiteral("Tab width"), TEditorSettings::MinWidth,
                       TEditorSettings::MaxWidth, settings.tabWidth);
    edtIndentWidth = spin("edtIndentWidth", QStringLiteral("Indentation"), TEditorSettings::MinWidth,
                          TEditorSettings::MaxWidth, settings.indentWidth);
    // Below the smallest size the box shows "Default": the desktop's fixed-pitch font.
    edtFontSize = spin("edtFontSize", QStringLiteral("Font size"), TEditorSettings::MinFontSize - 1,
                       TEditorSettings::MaxFontSize,
                       settings.fontSize == 0 ? TEditorSettings::MinFontSize - 1 : settings.fontSize);
    edtFontSize->setSpecialValueText(QStringLiteral("Default"));
    edtFontSize->setSuffix(QStringLiteral(" pt"));

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("&Tab width (columns):"), edtTabWidth);
    form->addRow(QStringLiteral("&Indentation (columns):"), edtIndentWidth);
    form->addRow(QStringLiteral("&Font size:"), edtFontSize);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TEditorSettings TEditorSettingsDialog::settings() const
{
    TEditorSettings settings;
    settings.tabWidth = edtTabWidth->value();
    settings.indentWidth = edtIndentWidth->value();
    // Undoes the constructor's mapping: the step below the smallest size, shown as "Default", goes
    // back as 0 and not as a point size.
    settings.fontSize = edtFontSize->value() < TEditorSettings::MinFontSize ? 0 : edtFontSize->value();
    return settings;
}
