// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The title bar of a docked window: a narrow band in the inactive-caption colour
// with the window's picture and name and, for windows the user may hide, a small
// flat close button. Horizontal bars run along the top of the trace, generator and
// explorer windows; the output window's bar runs vertically along its left edge.

#include <QFrame>
#include <QIcon>

class QToolButton;

class TTitlePanel final : public QFrame {
    Q_OBJECT
public:
    // `closeHint` empty: no close button.
    TTitlePanel(Qt::Orientation orientation, const QString &title, const QIcon &picture,
                const QString &closeHint, QWidget *parent);

    QToolButton *closeButton() const { return m_btnClose; }
    QString title() const { return m_title; }

    static constexpr int Thickness = 18; // pixels across the bar

Q_SIGNALS:
    void closeClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Qt::Orientation m_orientation;
    QString m_title;
    QIcon m_picture;
    QToolButton *m_btnClose = nullptr;
};
