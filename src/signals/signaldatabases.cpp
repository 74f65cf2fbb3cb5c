// SPDX-License-Identifier: GPL-3.0-or-later
#include "signals/signaldatabases.h"

#include "signals/databaseheaders.h"

#include <QDir>
#include <QFileInfo>

// Holds the loaded signal databases with a status and a stamp for each requested path, starting
// from an empty set. Load builds all three aside, swaps them in together and then emits
// reloaded(); LoadIfChanged calls it only when the stamps differ. Pointers into the old set must
// be dropped, not followed, when reloaded() arrives.
TSignalDatabases::TSignalDatabases(QObject *parent) : QObject(parent), m_set(std::make_unique<TDatabaseSet>()) {}

TSignalDatabases::~TSignalDatabases() = default;

// A missing file gets size -1, which no existing file has, so a file that appears or vanishes
// changes its stamp.
TSignalDatabases::Stamp TSignalDatabases::stampOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {path, {}, -1};
    return {path, info.lastModified(), info.size()};
}

// With the stamps gone, the next LoadIfChanged loads any non-empty list again.
void TSignalDatabases::Clear()
{
    m_set = std::make_unique<TDatabaseSet>();
    m_files.clear();
    m_stamps.clear();
    Q_EMIT reloaded();
}

void TSignalDatabases::Load(const QStringList &paths, const Report &report)
{
    // A new set before the old one goes: whoever still shows the old one is
    // told by reloaded() and holds nothing of it afterwards.
    auto set = std::make_unique<TDatabaseSet>();
    std::vector<FileStatus> files;
    std::vector<Stamp> stamps;
    for (const QString &path : paths) {
        FileStatus status;
        status.path = path;
        // Taken before the file is read: if it changes during the read, the older stamp stays and
        // the next LoadIfChanged loads it anew.
        stamps.push_back(stampOf(path));
        const QFileInfo info(path);
        if (!info.exists()) {
            status.firstProblem = QStringLiteral("the file does not exist");
        } else if (!info.isFile()) {
            status.firstProblem = QStringLiteral("not a file");
        } else {
            TDbReadResult result = readDbcFile(QFile::encodeName(path).toStdString());
            status.problems = int(result.problems.size());
            if (!result.problems.empty())
                status.firstProblem = QString::fromStdString(result.problems.front().toString());
            if (result.database) {
                status.loaded = true;
                // Clashes reported by the set add to the reader's problems, and the first text is
                // set only while the count is 0. Two reader problems and one clash make 3, with
                // the reader's first one shown.
                for (const TDbProblem &clash : set->add(std::move(result.database))) {
                    if (status.problems++ == 0)
                        status.firstProblem = QString::fromStdString(clash.toString());
                }
            } else if (status.firstProblem.isEmpty()) {
                // Reached when the reader gave neither a database nor a problem text, so the error
                // line still has a reason.
                status.firstProblem = QStringLiteral("not a signal database");
            }
        }
        files.push_back(std::move(status));
    }
    m_set = std::move(set);
    m_files = std::move(files);
    m_stamps = std::move(stamps);
    // Emitted after all three members are replaced, so slots see the set and its statuses in step.
    Q_EMIT reloaded();
    this->report(report);
}

bool TSignalDatabases::LoadIfChanged(const QStringList &paths, const Report &report)
{
    std::vector<Stamp> now;
    now.reserve(size_t(paths.size()));
    for (const QString &path : paths)
        now.push_back(stampOf(path));
    // Paths count along with times and sizes, in order, so the same files in another order are
    // loaded again. Unchanged files still have their problems reported.
    if (now == m_stamps) {
        this->report(report);
        return false;
    }
    Load(paths, report);
    return true;
}

// Paths are compared as text, exactly as given to Load; an unknown one gets a status with only its
// path filled in.
TSignalDatabases::FileStatus TSignalDatabases::Status(const QString &path) const
{
    for (const FileStatus &status : m_files) {
        if (status.path == path)
            return status;
    }
    FileStatus status;
    status.path = path;
    return status;
}

// An empty line means the file loaded without problems, and report() leaves it out.
QString TSignalDatabases::ReportLine(const FileStatus &status)
{
    const QString path = QDir::toNativeSeparators(status.path);
    if (!status.loaded)
        return QStringLiteral("[ERROR] Signal database \"%1\" not loaded: %2.").arg(path, status.firstProblem);
    if (status.problems == 0)
        return {};
    return QStringLiteral("[WARNING] Signal database \"%1\": %2 %3, the first: %4")
        .arg(path)
        .arg(status.problems)
        .arg(status.problems == 1 ? QStringLiteral("problem") : QStringLiteral("problems"), status.firstProblem);
}

void TSignalDatabases::report(const Report &report) const
{
    if (!report)
        return;
    for (const FileStatus &status : m_files) {
        const QString line = ReportLine(status);
        if (!line.isEmpty())
            report(line);
    }
}
