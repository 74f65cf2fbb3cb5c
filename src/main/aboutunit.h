// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The about box of both programs: the program picture, the version text, an
// optional two-line description and the maker's lines, with a Close button.

#include <QDialog>

class QLabel;
class QPushButton;

class TAboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit TAboutDialog(QWidget *owner);

    // Fills the labels for one program. Trelvano passes no description lines.
    void Setup(const QString &programName, const QString &buildInfo1 = {},
               const QString &buildInfo2 = {});

    QLabel *lblVersion = nullptr;
    QLabel *lblBuildInfo1 = nullptr;
    QLabel *lblBuildInfo2 = nullptr;
    QLabel *lblNotice = nullptr;
    QLabel *lblWebsite = nullptr;
    QLabel *imgLogo = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// Creates the box owned by `owner`, centres it on the owner, shows it modally and frees it.
void ShowAboutBox(QWidget *owner, const QString &programName, const QString &buildInfo1 = {},
                  const QString &buildInfo2 = {});
