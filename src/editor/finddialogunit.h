#pragma once
// Quillotra's find dialog: the search text, a case-sensitivity choice (on at
// start) and a Find Next button; it searches downward from the caret and stays
// open beside the editor until it is closed.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TFindDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget *owner);

    QString findText() const;
    void setFindText(const QString &text);
    bool matchCase() const;

    QLineEdit *edtFindText = nullptr;
    QCheckBox *chbMatchCase = nullptr;
    QPushButton *btnFind = nullptr;
    QPushButton *btnCancel = nullptr;

signals:
    // The user pressed Find Next (or Enter) with a text to search for.
    void findRequested();
};
