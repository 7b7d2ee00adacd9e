#include "gui/monitorstatusbar.h"

#include "ai/engine.h"
#include "app/aicore.h"
#include "app/socket.h"
#include "gui/mamescene.h"
#include "gui/saucer.h"
#include "state/asteroidobject.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>

#include <cmath>

namespace {

// The key bits in the order the words name them.
struct KeyWord
{
    quint8 bit;
    const char *word;
};
constexpr KeyWord keyWords[] = {
    { AICore::KeyLeft, "left" },        { AICore::KeyRight, "right" },
    { AICore::KeyThrust, "thrust" },    { AICore::KeyFire, "fire" },
    { AICore::KeyHyperspace, "hyper" },
};

long distanceFromShip(QPointF position)
{
    // Positions are ship-relative, across the playfield's wrap.
    return std::lround(std::hypot(position.x(), position.y()));
}

QString widestEngineName(const QFontMetrics &metrics)
{
    QString widest;
    for (const QString &name : Engines::names()) {
        if (metrics.horizontalAdvance(name) > metrics.horizontalAdvance(widest))
            widest = name;
    }
    return widest;
}

} // namespace

MonitorStatusBar::MonitorStatusBar(const Socket *link, const MameScene *scene, QWidget *parent)
    : QStatusBar(parent), m_link(link), m_scene(scene)
{
    // The labels share the bar's width in proportion to their usual widest texts
    // and ask for no more: they stay in place while the figures change, and the
    // window stays as wide as the playfield view. Five of them fit that width in
    // a font a little smaller than the window's.
    static constexpr double fontScale = 0.85;
    QFont smaller = font();
    smaller.setPointSizeF(smaller.pointSizeF() * fontScale);
    setFont(smaller);
    m_frame = addLabel(tr("Frame 00000 (No. 000)"),
                       tr("The newest frame counted from the first one the player got, which "
                          "is frame 1 (the frames it ran plus those lost), and the number "
                          "the frame carries, 0 to 255"));
    m_lost = addLabel(tr("Lost 000"),
                      tr("Frames lost so far: frames the emulator sent that the player "
                         "never ran, lost or come too late"));
    m_engine = addLabel(widestEngineName(fontMetrics()),
                        tr("The decision engine that plays (--engine NAME)"));
    m_target = addLabel(tr("target at 000, threat in 00"),
                        tr("The target the player aims at and its distance from the ship in "
                           "playfield units (the playfield is 1024 by 768); from an engine "
                           "that plans, the frames until the threat it avoids would reach "
                           "the ship"));
    m_keys = addLabel(tr("Keys 0x00: right fire"),
                      tr("The buttons held in the key packet sent last (hyper: hyperspace), "
                         "and its key byte"));
    setSizeGripEnabled(false);
    // The link made its engine once, by this name.
    m_engine->setText(aiCore->engineName());

    m_refresh.setInterval(refreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &MonitorStatusBar::refresh);
    refresh();
}

void MonitorStatusBar::startRefreshing()
{
    refresh();
    m_refresh.start();
}

QLabel *MonitorStatusBar::addLabel(const QString &usualWidestText, const QString &toolTip)
{
    auto *label = new QLabel(this);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    label->setToolTip(toolTip);
    // The text's width, the frame's on both sides and the indent a framed label
    // sets its text in by (half an x), so that a short label gets as much room for
    // its text as a long one.
    const QFontMetrics metrics = label->fontMetrics();
    const int around = 2 * label->frameWidth() + metrics.horizontalAdvance(QLatin1Char('x')) / 2;
    addPermanentWidget(label, metrics.horizontalAdvance(usualWidestText) + around);
    return label;
}

MonitorStatusBar::Figures MonitorStatusBar::figuresOf(const Socket &link, const MameScene &scene)
{
    Figures figures;
    const CycleState &cycle = aiCore->cycle();
    if (cycle.newestFrame >= 0) {
        figures.frame = cycle.framesProcessed + link.framesLost();
        figures.number = cycle.newestFrame;
    }
    figures.lost = link.framesLost();
    figures.keys = link.sentKeyByte();
    if (const std::optional<TargetChoice> &choice = link.chosenTarget(); choice && choice->object) {
        const TargetObject &target = *choice->object;
        figures.targetType = target.type;
        figures.targetScale = target.scale;
        figures.targetDistance = distanceFromShip(target.position);
    }
    const EnginePlan &plan = scene.plan();
    if (plan.target)
        figures.planTargetDistance = distanceFromShip(*plan.target);
    if (plan.threat)
        figures.threatFrames = plan.threatFrames;
    return figures;
}

bool MonitorStatusBar::Figures::sameTarget(const Figures &other) const
{
    return targetType == other.targetType && targetScale == other.targetScale
        && targetDistance == other.targetDistance && planTargetDistance == other.planTargetDistance
        && threatFrames == other.threatFrames;
}

void MonitorStatusBar::refresh()
{
    const Figures now = figuresOf(*m_link, *m_scene);
    const bool all = !m_shown;
    if (all || now.frame != m_shown->frame || now.number != m_shown->number)
        m_frame->setText(frameText(now));
    if (all || now.lost != m_shown->lost)
        m_lost->setText(tr("Lost %1").arg(now.lost));
    if (all || !now.sameTarget(*m_shown))
        m_target->setText(targetText(now));
    if (all || now.keys != m_shown->keys)
        m_keys->setText(keysText(now));
    m_shown = now;
}

QString MonitorStatusBar::frameText(const Figures &figures) const
{
    if (figures.frame < 0)
        return tr("No frame yet");
    return tr("Frame %1 (No. %2)").arg(figures.frame).arg(figures.number);
}

// The chosen target, else the plan's; the plan's threat after it.
QString MonitorStatusBar::targetText(const Figures &figures) const
{
    QString text = chosenTargetText(figures);
    if (text.isEmpty())
        text = figures.planTargetDistance >= 0 ? tr("target at %1").arg(figures.planTargetDistance)
                                               : tr("no target");
    if (figures.threatFrames >= 0)
        text = tr("%1, threat in %2").arg(text).arg(figures.threatFrames);
    return text;
}

// Sizes as the glyphs draw them: any scale not known as a smaller one is large.
QString MonitorStatusBar::chosenTargetText(const Figures &figures) const
{
    QString kind;
    switch (figures.targetType) {
    case ObjSaucer:
        kind = figures.targetScale == Saucer::smallScale ? tr("small saucer") : tr("large saucer");
        break;
    case ObjAsteroid:
        kind = figures.targetScale == AsteroidObject::smallScale ? tr("small asteroid")
            : figures.targetScale == AsteroidObject::mediumScale ? tr("medium asteroid")
                                                                 : tr("large asteroid");
        break;
    default:
        return QString();
    }
    return tr("%1 at %2").arg(kind).arg(figures.targetDistance);
}

QString MonitorStatusBar::keysText(const Figures &figures) const
{
    QStringList held;
    for (const KeyWord &key : keyWords) {
        if (figures.keys & key.bit)
            held.append(QLatin1String(key.word));
    }
    const QString byte = QStringLiteral("0x")
        + QStringLiteral("%1").arg(figures.keys, 2, 16, QLatin1Char('0')).toUpper();
    return tr("Keys %1: %2").arg(byte, held.isEmpty() ? tr("none") : held.join(QLatin1Char(' ')));
}
