// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The output window's line list: the message pane into which the measurement
// control, the script handler, the scripts and the compile commands write one
// line per call. The window (or trelvano-run) watches it through an observer.

#include <QString>
#include <QStringList>

class TOutputLinesObserver {
public:
    virtual ~TOutputLinesObserver() = default;
    virtual void outputLineAdded(const QString &line) = 0;
    virtual void outputLinesCleared() = 0;
    // Lines first .. first + count - 1 were removed (the output window's Cut).
    virtual void outputLinesRemoved(int first, int count) {}
};

class TOutputLines {
public:
    void Add(const QString &line)
    {
        m_lines.append(line);
        if (m_observer)
            m_observer->outputLineAdded(line);
    }

    void Clear()
    {
        m_lines.clear();
        if (m_observer)
            m_observer->outputLinesCleared();
    }

    // Removes count lines from first on; out-of-range parts are ignored.
    void Remove(int first, int count)
    {
        if (first < 0)
            count += first, first = 0;
        count = qMin(count, Count() - first);
        if (count <= 0)
            return;
        m_lines.remove(first, count);
        if (m_observer)
            m_observer->outputLinesRemoved(first, count);
    }

    int Count() const { return int(m_lines.size()); }
    const QString &Get(int index) const { return m_lines.at(index); }
    const QStringList &lines() const { return m_lines; }

    // One observer at a time; nullptr detaches.
    void setObserver(TOutputLinesObserver *observer) { m_observer = observer; }

private:
    QStringList m_lines;
    TOutputLinesObserver *m_observer = nullptr;
};
