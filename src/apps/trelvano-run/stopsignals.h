#pragma once
// SIGINT and SIGTERM end the run in an orderly way: the handler only writes a
// byte to a pipe, and the event loop, watching the pipe, quits.

#include <QObject>

class QSocketNotifier;

class TStopSignals final : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; the previous ones come back on destruction.
    explicit TStopSignals(QObject *parent = nullptr);
    ~TStopSignals() override;

signals:
    void stopRequested();

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
};
