// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The signal picker of the plot windows: every signal of the loaded
// databases as MESSAGE.SIGNAL, narrowed by a search box as the user types.

#include <QDialog>

class QLineEdit;
class QListWidget;

class TPlotSignalPicker final : public QDialog {
    Q_OBJECT
public:
    TPlotSignalPicker(const QStringList &available, QWidget *parent = nullptr);
    QStringList Selected() const;
    void SetFilter(const QString &text);

private:
    void filter(const QString &text);
    QLineEdit *edtSearch = nullptr;
    QListWidget *lstSignals = nullptr;
};
