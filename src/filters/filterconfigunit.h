// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The filter dialog: name, type (pass or stop) and identifiers of one message
// filter. Ticked rows are the filter's identifiers; unticked rows are
// identifiers seen in the trace, offered for ticking. Nothing reaches the
// filter before OK, and then the ticked rows replace its identifiers.

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;
class TFilterIdListModel;

class TFilterConfigDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TFilterConfigDialog(QWidget *parent = nullptr);

    void SetFilterName(const QString &name);
    QString GetFilterName() const;
    // 1 (pass) chooses "Pass filter", any other value "Stop filter".
    void SetFilterType(int32_t filterType);
    int32_t GetFilterType() const;
    // Ticks the row of the pair when there is one, otherwise adds a row.
    void AddId(uint32_t id, bool ext, bool checked);
    int GetIdCount() const;
    // False when index is not below the row count.
    bool GetId(int index, uint32_t &id, bool &checked, bool &ext) const;
    // The pair's row becomes the only selected row, gets the focus and is shown.
    void SelectId(uint32_t id, bool ext);

    TFilterIdListModel &idList() { return *m_ids; }

    void btnAddClick();
    void btnRemoveClick();
    void vstFilterIDsHeaderClick(int column);

    QGroupBox *grpBoxConfig = nullptr;
    QLabel *lblFilterName = nullptr;
    QLineEdit *edtFilterName = nullptr;
    QLabel *lblType = nullptr;
    QRadioButton *rdbTypePass = nullptr;
    QRadioButton *rdbTypeStop = nullptr;
    QGroupBox *grpBoxContents = nullptr;
    QTreeView *vstFilterIDs = nullptr;
    QGroupBox *grpBoxEditEntry = nullptr;
    QLabel *lblEdtID = nullptr;
    QLineEdit *EdtID = nullptr;
    QCheckBox *ChbExtID = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnRemove = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void vstFilterIDsChecked(int row, bool checked);
    void vstFilterIDsFocusChanged(const QModelIndex &current);
    void EdtIDChange();
    // EdtID's typing rule; true when the key was handled here.
    bool EdtIDKeyPress(QKeyEvent *event);
    bool FormKeyPress(QKeyEvent *event);
    void selectRow(int row);

    TFilterIdListModel *m_ids = nullptr;
};
