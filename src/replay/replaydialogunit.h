// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The replay dialog: the log file of one replay and how it is played (on or
// off, speed, loop, which frames, an identifier filter). Nothing reaches the
// replay before OK, and OK takes only settings that make sense.

#include "replay/replayentry.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TReplayDialog : public QDialog {
    Q_OBJECT
public:
    explicit TReplayDialog(QWidget *parent = nullptr);

    void SetEntry(const TReplayEntry &entry);
    // The settings shown; false, with the reason, when they cannot be taken
    // (no file named, an identifier that is none).
    bool GetEntry(TReplayEntry &entry, QString &problem) const;

    void accept() override;
    void btnBrowseClick();

    QLineEdit *edtFile = nullptr;
    QPushButton *btnBrowse = nullptr;
    QCheckBox *chbEnabled = nullptr;
    QDoubleSpinBox *spnSpeed = nullptr;
    QCheckBox *chbLoop = nullptr;
    QComboBox *cmbFrames = nullptr;
    QRadioButton *rdbPass = nullptr;
    QRadioButton *rdbStop = nullptr;
    QLineEdit *edtIds = nullptr;
    QLabel *lblProblem = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    // The log chosen in the open dialog; empty when cancelled (a seam for tests).
    virtual QString chooseLogFile();
};
