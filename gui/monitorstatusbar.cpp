#include "gui/monitorstatusbar.h"

#include "app/aicore.h"
#include "app/socket.h"
#include "gui/saucer.h"
#include "state/asteroidobject.h"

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

} // namespace

MonitorStatusBar::MonitorStatusBar(const Socket *link, QWidget *parent)
    : QStatusBar(parent), m_link(link)
{
    // The labels share the bar's width in proportion to their usual widest texts
    // and ask for no more: they stay in place while the figures change, and the
    // window stays as wide as the playfield view.
    m_frame = addLabel(tr("Frame 00000 (No. 000)"),
                       tr("The newest frame counted from the first one the player got, which "
                          "is frame 1 (the frames it ran plus those lost), and the number "
                          "the frame carries, 0 to 255"));
    m_lost = addLabel(tr("Lost 000"),
                      tr("Frames lost so far: frames the emulator sent that the player "
                         "never ran, lost or come too late"));
    m_target = addLabel(tr("medium asteroid at 000"),
                        tr("The target the player aims at and its distance from the ship in "
                           "playfield units (the playfield is 1024 by 768)"));
    m_keys = addLabel(tr("Keys 0x00: left fire"),
                      tr("The buttons held in the key packet sent last (hyper: hyperspace), "
                         "and its key byte"));
    setSizeGripEnabled(false);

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
    addPermanentWidget(label, label->fontMetrics().horizontalAdvance(usualWidestText));
    return label;
}

MonitorStatusBar::Figures MonitorStatusBar::figuresOf(const Socket &link)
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
        // Positions are ship-relative, across the playfield's wrap.
        figures.targetDistance = std::lround(std::hypot(target.position.x(), target.position.y()));
    }
    return figures;
}

bool MonitorStatusBar::Figures::sameTarget(const Figures &other) const
{
    return targetType == other.targetType && targetScale == other.targetScale
        && targetDistance == other.targetDistance;
}

void MonitorStatusBar::refresh()
{
    const Figures now = figuresOf(*m_link);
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

// Sizes as the glyphs draw them: any scale not known as a smaller one is large.
QString MonitorStatusBar::targetText(const Figures &figures) const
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
        return tr("no target");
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
