// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Quillotra's find dialog: the search text, a case-sensitivity choice (on at
// start) and a Find Next button; it searches downward from the caret and stays
// open beside the editor until it is closed. In its replace form it also has
// the replacement text and the Replace and Replace All buttons.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFindDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget *owner);

    QString findText() const;
    void setFindText(const QString &text);
    bool matchCase() const;
    QString replaceText() const;
    void setReplaceMode(bool replace);
    bool replaceMode() const { return m_replaceMode; }

    QLineEdit *edtFindText = nullptr;
    QCheckBox *chbMatchCase = nullptr;
    QPushButton *btnFind = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *lblReplaceText = nullptr;
    QLineEdit *edtReplaceText = nullptr;
    QPushButton *btnReplace = nullptr;
    QPushButton *btnReplaceAll = nullptr;

Q_SIGNALS:
    // The user pressed Find Next (or Enter) with a text to search for.
    void findRequested();
    void replaceRequested();
    void replaceAllRequested();

private:
    bool m_replaceMode = false;
};
