// SPDX-License-Identifier: GPL-3.0-or-later
#include "main/aboutunit.h"

#include "main/imagelistunit.h"
#include "main/version.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Builds and runs a small modal box. The constructor creates the widgets and layouts with empty
// labels, and Setup puts in the texts, so it has to run before the box is measured or shown.
// ShowAboutBox keeps that order: construct, fill, size, centre, then block until the user closes
// the box. The close button and the keys handled here end it through accept or reject, and
// ShowAboutBox ignores which one it was.
TAboutDialog::TAboutDialog(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("About"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *group = new QGroupBox(this);
    imgLogo = new QLabel(group);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setFixedSize(32, 32);
    imgLogo->setPixmap(imageListIcon(ImageIndex::Program).pixmap(32, 32));

    lblVersion = new QLabel(group);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    // font() gives a copy here, so the changes show only once it is set back on the label.
    QFont versionFont = lblVersion->font();
    versionFont.setBold(true);
    versionFont.setPixelSize(19);
    lblVersion->setFont(versionFont);

    lblBuildInfo1 = new QLabel(group);
    lblBuildInfo1->setObjectName(QStringLiteral("lblBuildInfo1"));
    lblBuildInfo2 = new QLabel(group);
    lblBuildInfo2->setObjectName(QStringLiteral("lblBuildInfo2"));
    lblNotice = new QLabel(group);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblWebsite = new QLabel(group);
    lblWebsite->setObjectName(QStringLiteral("lblWebsite"));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(lblVersion);
    texts->addSpacing(6);
    texts->addWidget(lblBuildInfo1);
    texts->addWidget(lblBuildInfo2);
    texts->addWidget(lblNotice);
    texts->addWidget(lblWebsite);
    // Takes up spare height, so the lines stay together at the top beside the picture.
    texts->addStretch(1);

    auto *groupLayout = new QHBoxLayout(group);
    groupLayout->setContentsMargins(14, 14, 20, 14);
    groupLayout->setSpacing(14);
    groupLayout->addWidget(imgLogo, 0, Qt::AlignTop);
    groupLayout->addLayout(texts, 1);

    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    // Equal stretches on both sides keep the button in the middle.
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    buttons->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->addWidget(group);
    layout->addLayout(buttons);
    // A fixed dialog border: the box has the size its contents need.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    btnClose->setFocus();
}

void TAboutDialog::Setup(const QString &programName, const QString &buildInfo1,
                         const QString &buildInfo2)
{
    lblVersion->setText(GetVersionText(programName));
    lblBuildInfo1->setText(buildInfo1);
    // A hidden label takes no room in the layout, so a missing description line leaves no empty
    // row.
    lblBuildInfo1->setVisible(!buildInfo1.isEmpty());
    lblBuildInfo2->setText(buildInfo2);
    lblBuildInfo2->setVisible(!buildInfo2.isEmpty());
    lblNotice->setText(CopyrightText() + QLatin1Char('\n') + LicenceText());
    // qVersion() names the Qt library loaded at run time, which can be newer than the one compiled
    // against.
    lblWebsite->setText(QStringLiteral("Built with Qt %1 for Linux.").arg(QString::fromLatin1(qVersion())));
}

void TAboutDialog::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void ShowAboutBox(QWidget *owner, const QString &programName, const QString &buildInfo1,
                  const QString &buildInfo2)
{
    TAboutDialog dialog(owner);
    dialog.Setup(programName, buildInfo1, buildInfo2);
    // The box has not been shown yet, so its size must be worked out here, after the texts are in;
    // otherwise the centring below would use a size that does not fit the contents.
    dialog.adjustSize();
    if (owner) {
        const QRect frame = owner->frameGeometry();
        // Half the box's size is taken off the owner's centre: a 300 by 200 box over a centre of
        // (500, 400) goes to (350, 300).
        dialog.move(frame.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    }
    dialog.exec();
}
