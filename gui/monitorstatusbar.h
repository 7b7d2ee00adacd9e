#ifndef MONITORSTATUSBAR_H
#define MONITORSTATUSBAR_H

#include <QStatusBar>
#include <QTimer>

#include <optional>

class MameScene;
class QLabel;
class Socket;

// The live monitor's status bar: what a watcher asks first. The frame, the frames
// lost so far, the engine that plays, the target it aims at with its distance and
// the threat it avoids, and the keys of the key packet sent last, each in a label
// of its own, read from the link and from the plan the scene shows.
class MonitorStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    // A person reads figures at this pace, not at the 60 frames a second; taking
    // them on a timer leaves the per-frame cycle without any text to make.
    static constexpr int refreshMs = 100;

    MonitorStatusBar(const Socket *link, const MameScene *scene, QWidget *parent = nullptr);

    // From now on the figures are refreshed every refreshMs.
    void startRefreshing();

    // Labels by role, for whoever reads what the bar shows.
    QLabel *frameLabel() const { return m_frame; }
    QLabel *lostLabel() const { return m_lost; }
    QLabel *engineLabel() const { return m_engine; }
    QLabel *targetLabel() const { return m_target; }
    QLabel *keysLabel() const { return m_keys; }

public slots:
    // Shows the figures as the link has them now; a label's text is made again
    // only when its figures changed.
    void refresh();

private:
    // What the labels show, to tell which of them a refresh has to change.
    struct Figures
    {
        int frame = -1; // counted from the first frame the link got as 1; -1 before it
        int number = -1; // the 8-bit number of the newest frame the cycle ran on
        int lost = -1;
        int keys = -1;
        // The chosen target's kind and scale and its distance from the ship in
        // whole playfield units; targetType -1 for no target.
        int targetType = -1;
        int targetScale = 0;
        long targetDistance = 0;
        // From the engine's plan: its target's distance from the ship, -1 for
        // none, and the frames until its threat would reach the ship, -1 for none.
        long planTargetDistance = -1;
        int threatFrames = -1;
        bool sameTarget(const Figures &other) const;
    };

    static Figures figuresOf(const Socket &link, const MameScene &scene);
    QString frameText(const Figures &figures) const;
    QString targetText(const Figures &figures) const;
    QString chosenTargetText(const Figures &figures) const; // empty for none
    QString keysText(const Figures &figures) const;
    QLabel *addLabel(const QString &usualWidestText, const QString &toolTip);

    const Socket *m_link;
    const MameScene *m_scene;
    QLabel *m_frame;
    QLabel *m_lost;
    QLabel *m_engine;
    QLabel *m_target;
    QLabel *m_keys;
    QTimer m_refresh;
    std::optional<Figures> m_shown; // none before the first refresh
};

#endif // MONITORSTATUSBAR_H
