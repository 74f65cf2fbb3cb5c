// SPDX-License-Identifier: GPL-3.0-or-later
#include "replay/replaydialogunit.h"

#include "main/filedialogfolder.h"
#include "main/namedwidgetunit.h"
#include "trace/logformats.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TReplayDialog::TReplayDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReplayDialog"));
    setWindowTitle(QStringLiteral("Log replay"));
    setAccessibleName(windowTitle());

    edtFile = named(new QLineEdit(this), "edtFile", QStringLiteral("Log file"));
    edtFile->setMinimumWidth(320);
    btnBrowse = named(new QPushButton(QStringLiteral("&Browse..."), this), "btnBrowse", QStringLiteral("Browse for the log file"));
    connect(btnBrowse, &QPushButton::clicked, this, &TReplayDialog::btnBrowseClick);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(edtFile, 1);
    fileRow->addWidget(btnBrowse);

    chbEnabled = named(new QCheckBox(QStringLiteral("&Replay at the start of a measurement"), this), "chbEnabled",
                       QStringLiteral("Replay at the start of a measurement"));
    spnSpeed = named(new QDoubleSpinBox(this), "spnSpeed", QStringLiteral("Speed factor"));
    spnSpeed->setRange(TReplayEntry::MinSpeed, TReplayEntry::MaxSpeed);
    spnSpeed->setDecimals(2);
    spnSpeed->setSingleStep(0.5);
    spnSpeed->setSuffix(QStringLiteral(" x"));
    chbLoop = named(new QCheckBox(QStringLiteral("&Loop: start again at the end"), this), "chbLoop",
                    QStringLiteral("Loop: start again at the end"));
    cmbFrames = named(new QComboBox(this), "cmbFrames", QStringLiteral("Frames to send"));
    cmbFrames->addItem(QStringLiteral("All frames"), int(TReplayFrames::All));
    cmbFrames->addItem(QStringLiteral("Only those the log received"), int(TReplayFrames::Received));
    cmbFrames->addItem(QStringLiteral("Only those the log transmitted"), int(TReplayFrames::Transmitted));
    rdbPass = named(new QRadioButton(QStringLiteral("&Pass: only these identifiers"), this), "rdbPass",
                    QStringLiteral("Pass only the listed identifiers"));
    rdbStop = named(new QRadioButton(QStringLiteral("&Stop: all but these identifiers"), this), "rdbStop",
                    QStringLiteral("Stop the listed identifiers"));
    edtIds = named(new QLineEdit(this), "edtIds", QStringLiteral("Identifiers"));
    edtIds->setPlaceholderText(QStringLiteral("all identifiers, or e.g. 100 7E0 18FEF100x"));
    lblProblem = named(new QLabel(this), "lblProblem", QStringLiteral("Problem"));
    lblProblem->setStyleSheet(QStringLiteral("color: #b00000"));
    lblProblem->setWordWrap(true);
    lblProblem->hide();

    auto *form = new QFormLayout;
    auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    form->addRow(label(QStringLiteral("Log &file:"), edtFile), fileRow);
    form->addRow(QString(), chbEnabled);
    form->addRow(label(QStringLiteral("Sp&eed:"), spnSpeed), spnSpeed);
    form->addRow(QString(), chbLoop);
    form->addRow(label(QStringLiteral("&Frames:"), cmbFrames), cmbFrames);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(rdbPass);
    filterRow->addWidget(rdbStop);
    filterRow->addStretch(1);
    form->addRow(QStringLiteral("Identifier filter:"), filterRow);
    form->addRow(label(QStringLiteral("&Identifiers:"), edtIds), edtIds);

    auto *buttons = new QDialogButtonBox(this);
    btnOK = named(buttons->addButton(QDialogButtonBox::Ok), "btnOK", QStringLiteral("OK"));
    btnCancel = named(buttons->addButton(QDialogButtonBox::Cancel), "btnCancel", QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TReplayDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TReplayDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(lblProblem);
    layout->addWidget(buttons);
    SetEntry(TReplayEntry());
}

void TReplayDialog::SetEntry(const TReplayEntry &entry)
{
    edtFile->setText(QDir::toNativeSeparators(entry.file));
    chbEnabled->setChecked(entry.enabled);
    spnSpeed->setValue(boundedReplaySpeed(entry.speed));
    chbLoop->setChecked(entry.loop);
    cmbFrames->setCurrentIndex(cmbFrames->findData(int(entry.frames)));
    (entry.filterType == ftPass ? rdbPass : rdbStop)->setChecked(true);
    edtIds->setText(replayIdsText(entry.ids));
}

bool TReplayDialog::GetEntry(TReplayEntry &entry, QString &problem) const
{
    TReplayEntry shown;
    const QString file = edtFile->text().trimmed();
    if (file.isEmpty()) {
        problem = QStringLiteral("Name the log file to replay.");
        return false;
    }
    shown.file = QFileInfo(QDir::fromNativeSeparators(file)).absoluteFilePath();
    shown.enabled = chbEnabled->isChecked();
    shown.speed = boundedReplaySpeed(spnSpeed->value());
    shown.loop = chbLoop->isChecked();
    shown.frames = TReplayFrames(cmbFrames->currentData().toInt());
    shown.filterType = rdbPass->isChecked() ? ftPass : ftStop;
    QString bad;
    if (!parseReplayIds(edtIds->text(), shown.ids, &bad)) {
        problem = QStringLiteral("\"%1\" is no CAN identifier: write them in hexadecimal, an extended one followed "
                                 "by x (18FEF100x).")
                      .arg(bad);
        return false;
    }
    entry = shown;
    return true;
}

void TReplayDialog::accept()
{
    TReplayEntry entry;
    QString problem;
    if (!GetEntry(entry, problem)) {
        lblProblem->setText(problem);
        lblProblem->show();
        return;
    }
    QDialog::accept();
}

void TReplayDialog::btnBrowseClick()
{
    const QString file = chooseLogFile();
    if (!file.isEmpty())
        edtFile->setText(QDir::toNativeSeparators(file));
}

QString TReplayDialog::chooseLogFile()
{
    QFileDialog dialog(this, QStringLiteral("Select log file to replay"), FileDialogFolder());
    dialog.setObjectName(QStringLiteral("OpenReplayDialog"));
    dialog.setNameFilters(LogFileFilters(true));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    RememberFileDialogFolder(dialog.selectedFiles().constFirst());
    return dialog.selectedFiles().constFirst();
}
