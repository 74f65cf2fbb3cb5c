// SPDX-License-Identifier: GPL-3.0-or-later
// The replay dialog and the explorer's replay commands: the dialog shows and
// takes every setting, refuses what makes no sense, names every control; the
// explorer adds, edits and removes replays through it.

#include "config/configunit.h"
#include "config/explorersettings.h"
#include "replay/replaydialogunit.h"
#include "support/accessiblenames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

#include <functional>

namespace {

// The explorer with its three ways of asking the user replaced, so that no test waits for a click:
// the dialog is answered by a function, questions are noted and popup menus are only remembered.
class TestConfigForm final : public TConfigForm {
public:
    using TConfigForm::TConfigForm;
    // Plays the user in the replay dialog: it may change the controls, and its result says whether
    // the dialog was accepted.
    std::function<bool(TReplayDialog &)> onReplayDialog;
    QStringList questions;
    QList<QMenu *> menus;

protected:
    // Without a function set, the dialog counts as cancelled.
    bool execReplayDialog(TReplayDialog &dialog) override { return onReplayDialog && onReplayDialog(dialog); }
    QMessageBox::StandardButton askQuestion(const QString &text) override
    {
        // The answer is always Yes, so a removal goes ahead; the text is kept so that the test can
        // check what was asked.
        questions << text;
        return QMessageBox::Yes;
    }
    // Keeps only the pointer and shows nothing; the menus still belong to the form.
    void popupMenu(QMenu *menu, const QPoint &) override { menus.append(menu); }
};

// Returns a fixed path in place of the file chooser, which would block the test.
class TestReplayDialog final : public TReplayDialog {
public:
    QString chosen;

protected:
    QString chooseLogFile() override { return chosen; }
};

} // namespace

// Tests the dialog alone first, then through the explorer. The dialog's controls are set directly
// and its entry is read back, so a setting lost on the way in or out shows up.
class ReplayDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsAndTakesEverySetting()
    {
        TReplayDialog dialog;
        TReplayEntry entry;
        // The values are picked to differ from what an untouched dialog would probably give, so
        // that a control which is not connected is noticed.
        entry.file = QStringLiteral("/logs/drive.asc");
        entry.enabled = false;
        entry.speed = 2.5;
        entry.loop = true;
        entry.filterType = ftStop;
        // The flag marks an extended identifier, which the text shows with an x: 0x18FEF100
        // becomes 18FEF100x.
        entry.ids = {{0x100, false}, {0x18FEF100, true}};
        entry.frames = TReplayFrames::Transmitted;
        dialog.SetEntry(entry);
        QCOMPARE(dialog.edtIds->text(), QStringLiteral("100 18FEF100x"));
        QVERIFY(dialog.rdbStop->isChecked());
        TReplayEntry back;
        QString problem;
        QVERIFY(dialog.GetEntry(back, problem));
        // Compares whole entries, so the settings without a check of their own, such as enabled,
        // are covered too.
        QVERIFY(back == entry);

        dialog.spnSpeed->setValue(0.5);
        dialog.chbLoop->setChecked(false);
        // Index 1 is Received, as the check below shows; the order of the items in the box
        // matters.
        dialog.cmbFrames->setCurrentIndex(1);
        dialog.rdbPass->setChecked(true);
        // Lower case and a comma are accepted on input; written back, the list has capitals and
        // single blanks.
        dialog.edtIds->setText(QStringLiteral("7e0, 7E8"));
        QVERIFY(dialog.GetEntry(back, problem));
        QCOMPARE(back.speed, 0.5);
        QVERIFY(!back.loop);
        QCOMPARE(back.frames, TReplayFrames::Received);
        QCOMPARE(back.filterType, ftPass);
        QCOMPARE(replayIdsText(back.ids), QStringLiteral("7E0 7E8"));
    }

    void refusesWhatMakesNoSense()
    {
        TReplayDialog dialog;
        dialog.show();
        dialog.edtFile->clear();
        dialog.accept();
        // A refused accept leaves the dialog open, with the reason in its label.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.lblProblem->text(), QStringLiteral("Name the log file to replay."));
        dialog.edtFile->setText(QStringLiteral("/logs/a.log"));
        // 100 is valid and engine is not: the message has to name the word at fault and not the
        // whole list.
        dialog.edtIds->setText(QStringLiteral("100 engine"));
        dialog.accept();
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.lblProblem->text().startsWith(QStringLiteral("\"engine\" is no CAN identifier")));
        dialog.edtIds->setText(QStringLiteral("100"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void browsingFillsTheFileAndEveryControlHasAName()
    {
        TestReplayDialog dialog;
        dialog.chosen = QStringLiteral("/logs/b.trc");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.btnBrowse->click();
        QCOMPARE(dialog.edtFile->text(), QStringLiteral("/logs/b.trc"));
        // Comparing with an empty list makes a failure print the controls that lack a name.
        QCOMPARE(unnamedControls(&dialog), QStringList());
    }

    void explorerAddsEditsAndRemovesReplays()
    {
        // Declared before the form, which works on these settings directly: the checks below read
        // the changes here.
        ExplorerSettings settings;
        TMessageFilterManager filters;
        TestConfigForm form(settings, filters);
        int modified = 0;
        connect(&form, &TConfigForm::configModified, [&] { ++modified; });

        form.onReplayDialog = [](TReplayDialog &dialog) {
            dialog.edtFile->setText(QStringLiteral("/logs/drive.asc"));
            dialog.spnSpeed->setValue(2);
            return true;
        };
        form.AddReplay();
        QCOMPARE(settings.Replays.size(), 1);
        QCOMPARE(settings.Replays[0].file, QStringLiteral("/logs/drive.asc"));
        QCOMPARE(modified, 1);
        const QModelIndex node = form.Explorer().model().childIndex(ConfigTreeModel::ReplaysFolder, 0);
        QCOMPARE(node.data().toString(), QStringLiteral("drive.asc (x2)"));
        // The new node must be selected, because the double click, the popup menu and the removal
        // below act on the selection.
        QCOMPARE(form.selectedNode(), node);

        // Cancelled: nothing changes.
        form.onReplayDialog = [](TReplayDialog &dialog) {
            dialog.chbLoop->setChecked(true);
            return false;
        };
        form.ttvConfigDblClick();
        // The box was ticked in the dialog before it was cancelled, so this shows that the dialog
        // works on a copy of the entry.
        QVERIFY(!settings.Replays[0].loop);
        form.onReplayDialog = [](TReplayDialog &dialog) {
            dialog.chbLoop->setChecked(true);
            return true;
        };
        form.ttvConfigDblClick();
        QVERIFY(settings.Replays[0].loop);
        // One for adding and one for the accepted edit; the cancelled one must not mark the
        // configuration as changed.
        QCOMPARE(modified, 2);

        form.ShowPopupForSelection();
        QCOMPARE(form.menus.last(), form.PopupMenuReplay);
        form.RemoveSelectedReplay();
        QCOMPARE(form.questions, QStringList{QStringLiteral("Are you sure you want to remove the replay of drive.asc?")});
        QVERIFY(settings.Replays.isEmpty());
        QCOMPARE(form.Explorer().model().childCount(ConfigTreeModel::ReplaysFolder), 0);
    }
};

// Creates the QApplication the dialogs need and runs the private slots as tests.
QTEST_MAIN(ReplayDialogTest)
#include "replaydialog_qtest.moc"
