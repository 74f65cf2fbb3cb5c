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

    int Count() const { return int(m_lines.size()); }
    const QString &Get(int index) const { return m_lines.at(index); }
    const QStringList &lines() const { return m_lines; }

    // One observer at a time; nullptr detaches.
    void setObserver(TOutputLinesObserver *observer) { m_observer = observer; }

private:
    QStringList m_lines;
    TOutputLinesObserver *m_observer = nullptr;
};
