// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The signal databases of the configuration, loaded: the DBC files read into
// one database set that every window decodes through. They load when a
// configuration loads and again at a measurement start when the list or a
// file changed on disk. A file that is missing or has problems gives one line
// for the output window with its path and first problem; the others load, and
// a measurement starts whatever they say.

#include "signals/databaseheaders.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TSignalDatabases final : public QObject {
    Q_OBJECT
public:
    // One output-window line.
    using Report = std::function<void(const QString &line)>;

    struct FileStatus {
        QString path;
        bool loaded = false;
        int problems = 0;     // reader's problems and identifiers taken by an earlier file
        QString firstProblem; // "vehicle.dbc:12:5: error: ...", or why the file could not be read
    };

    explicit TSignalDatabases(QObject *parent = nullptr);
    ~TSignalDatabases() override;

    // Reads the files anew, in order (the first one wins an identifier several
    // define), and reports every file with a problem.
    void Load(const QStringList &paths, const Report &report);
    // At a measurement start: loads anew when the list or a file (time or size)
    // changed since the last load; reports every file with a problem either way.
    // True when it loaded anew.
    bool LoadIfChanged(const QStringList &paths, const Report &report);
    // Forgets every database.
    void Clear();

    const TDatabaseSet &Set() const { return *m_set; }
    bool IsEmpty() const { return m_set->messageCount() == 0; }
    // The status of a listed file; not loaded with no problem for a path not loaded yet.
    FileStatus Status(const QString &path) const;
    const std::vector<FileStatus> &Files() const { return m_files; }

    // The one-line report of a file's status; empty for a file without problems.
    static QString ReportLine(const FileStatus &status);

Q_SIGNALS:
    // The set was replaced: whoever holds messages or signals of it lets go.
    void reloaded();

private:
    struct Stamp {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const Stamp &) const = default;
    };
    static Stamp stampOf(const QString &path);
    void report(const Report &report) const;

    std::unique_ptr<TDatabaseSet> m_set;
    std::vector<FileStatus> m_files;
    std::vector<Stamp> m_stamps;
};
