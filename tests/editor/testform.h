// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Quillotra's main window with its questions, boxes and dialogs answered by
// the test, and its settings kept in a folder of the test.

#include "editor/editormainunit.h"

#include <QFile>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

class TestForm final : public Quillotra::TMainForm {
public:
    explicit TestForm(const TEditorSettingsStore &store = TEditorSettingsStore::disabled())
        : Quillotra::TMainForm(nullptr, store)
    {
    }

    QStringList questions;
    QList<QMessageBox::StandardButton> answers; // in order; Cancel when none is left
    QStringList confirmations;
    QList<bool> confirmAnswers;                 // in order; No when none is left
    QStringList informations;
    QStringList warnings;
    QString openName;                           // "" cancels the open dialog
    QString openFolder;                         // where the last open dialog started
    QStringList saveNames;                      // in order; "" cancels, none left cancels
    int saveDialogs = 0;
    QList<QUrl> urls;
    int lineNumber = 0;                         // the go-to-line answer; 0 cancels
    std::optional<TEditorSettings> settingsAnswer; // none cancels

protected:
    QMessageBox::StandardButton askQuestion(const QString &text) override
    {
        questions.append(text);
        return answers.isEmpty() ? QMessageBox::Cancel : answers.takeFirst();
    }
    bool confirm(const QString &text) override
    {
        confirmations.append(text);
        return !confirmAnswers.isEmpty() && confirmAnswers.takeFirst();
    }
    void showInformation(const QString &text) override { informations.append(text); }
    void showWarning(const QString &text) override { warnings.append(text); }
    QString chooseOpenFileName(bool, const QString &folder) override
    {
        openFolder = folder;
        return openName;
    }
    QString chooseSaveFileName(const QString &) override
    {
        ++saveDialogs;
        return saveNames.isEmpty() ? QString() : saveNames.takeFirst();
    }
    bool openUrl(const QUrl &url) override
    {
        urls.append(url);
        return true;
    }
    int chooseLineNumber(int, int) override { return lineNumber; }
    bool chooseSettings(TEditorSettings &settings) override
    {
        if (!settingsAnswer)
            return false;
        settings = *settingsAnswer;
        return true;
    }
};

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
