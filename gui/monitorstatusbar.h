#ifndef MONITORSTATUSBAR_H
#define MONITORSTATUSBAR_H

#include <QStatusBar>
#include <QTimer>

#include <optional>

#include <QLabel>
#include <QStringList>

class MameScene;
class Socket;

// A field of the status bar: the longest of its texts that fits its width. Its
// tool tip holds the whole text, above what the field tells.
class StatusField : public QLabel
{
public:
    StatusField(const QString &explanation, QWidget *parent);

    // From the whole text down to the shortest; the field shows the first that
    // fits, else the last one cut short with an ellipsis.
    void setTexts(const QStringList &texts);
    QString wholeText() const { return m_texts.value(0); }
    // The pixels the field's text may take: its width inside the frame, less the
    // indent a framed label sets its text in by.
    int textRoom() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fit();

    QString m_explanation;
    QStringList m_texts;
};

// The live monitor's status bar: what a watcher asks first. The frame, the frames
// lost so far, the engine that plays, the target it aims at with its distance and
// the threat it avoids, and the keys of the key packet sent last, each in a field
// of its own, read from the link and from the plan the scene shows. A field whose
// whole text is wider than its share of the bar shows a shorter one.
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

    // The frame as the bar counts it: the frames the cycle ran on and those lost,
    // so that what marks a frame in the view names it as the bar does.
    static int frameCount(const Socket &link);

    // Labels by role, for whoever reads what the bar shows.
    StatusField *frameLabel() const { return m_frame; }
    StatusField *lostLabel() const { return m_lost; }
    StatusField *engineLabel() const { return m_engine; }
    StatusField *targetLabel() const { return m_target; }
    StatusField *keysLabel() const { return m_keys; }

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

    // Each field's texts, from the whole one down to the shortest.
    static Figures figuresOf(const Socket &link, const MameScene &scene);
    QStringList frameTexts(const Figures &figures) const;
    QStringList targetTexts(const Figures &figures) const;
    // The chosen target by kind, its size named or not; empty for none.
    QString chosenTargetText(const Figures &figures, bool withSize) const;
    QStringList keysTexts(const Figures &figures) const;
    StatusField *addField(const QString &usualWidestText, const QString &explanation);

    const Socket *m_link;
    const MameScene *m_scene;
    StatusField *m_frame;
    StatusField *m_lost;
    StatusField *m_engine;
    StatusField *m_target;
    StatusField *m_keys;
    QTimer m_refresh;
    std::optional<Figures> m_shown; // none before the first refresh
};

#endif // MONITORSTATUSBAR_H
