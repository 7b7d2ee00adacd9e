#include "gui/monitorstatusbar.h"

#include "ai/engine.h"
#include "app/aicore.h"
#include "app/socket.h"
#include "gui/mamescene.h"
#include "gui/saucer.h"
#include "state/asteroidobject.h"

#include <QFont>
#include <QFontMetrics>
#include <QResizeEvent>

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

StatusField::StatusField(const QString &explanation, QWidget *parent)
    : QLabel(parent), m_explanation(explanation)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setToolTip(m_explanation);
}

void StatusField::setTexts(const QStringList &texts)
{
    if (texts == m_texts)
        return;
    if (texts.value(0) != wholeText())
        setToolTip(texts.isEmpty() ? m_explanation
                                   : texts.first() + QLatin1Char('\n') + m_explanation);
    m_texts = texts;
    fit();
}

int StatusField::textRoom() const
{
    // A framed label with no indent of its own sets its text in by half an x.
    int inset = QLabel::indent();
    if (inset < 0)
        inset = frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    return contentsRect().width() - inset - 2 * margin();
}

void StatusField::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

void StatusField::fit()
{
    if (m_texts.isEmpty()) {
        setText(QString());
        return;
    }
    const QFontMetrics metrics = fontMetrics();
    const int room = textRoom();
    QString shown;
    for (const QString &text : std::as_const(m_texts)) {
        if (metrics.horizontalAdvance(text) <= room) {
            shown = text;
            break;
        }
    }
    if (shown.isNull())
        shown = metrics.elidedText(m_texts.last(), Qt::ElideRight, room);
    if (shown != text())
        setText(shown);
}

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
    m_frame = addField(tr("Frame 00000 (No. 000)"),
                       tr("The newest frame counted from the first one the player got, which "
                          "is frame 1 (the frames it ran plus those lost), and the number "
                          "the frame carries, 0 to 255"));
    m_lost = addField(tr("Lost 000"),
                      tr("Frames lost so far: frames the emulator sent that the player "
                         "never ran, lost or come too late"));
    m_engine = addField(widestEngineName(fontMetrics()),
                        tr("The decision engine that plays (--engine NAME)"));
    m_target = addField(tr("target at 000, threat in 00"),
                        tr("The target the player aims at and its distance from the ship in "
                           "playfield units (the playfield is 1024 by 768); from an engine "
                           "that plans, the frames until the threat it avoids would reach "
                           "the ship"));
    m_keys = addField(tr("Keys 0x00: right fire"),
                      tr("The buttons held in the key packet sent last (hyper: hyperspace; "
                         "shorter: L, R, T, F, H), and its key byte"));
    setSizeGripEnabled(false);
    // The link made its engine once, by this name.
    m_engine->setTexts({ aiCore->engineName() });

    m_refresh.setInterval(refreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &MonitorStatusBar::refresh);
    refresh();
}

void MonitorStatusBar::startRefreshing()
{
    refresh();
    m_refresh.start();
}

StatusField *MonitorStatusBar::addField(const QString &usualWidestText, const QString &explanation)
{
    auto *field = new StatusField(explanation, this);
    // The text's width, the frame's on both sides and the indent a framed label
    // sets its text in by (half an x), so that a short field gets as much room for
    // its text as a long one.
    const QFontMetrics metrics = field->fontMetrics();
    const int around = 2 * field->frameWidth() + metrics.horizontalAdvance(QLatin1Char('x')) / 2;
    addPermanentWidget(field, metrics.horizontalAdvance(usualWidestText) + around);
    return field;
}

int MonitorStatusBar::frameCount(const Socket &link)
{
    return aiCore->cycle().framesProcessed + link.framesLost();
}

MonitorStatusBar::Figures MonitorStatusBar::figuresOf(const Socket &link, const MameScene &scene)
{
    Figures figures;
    const CycleState &cycle = aiCore->cycle();
    if (cycle.newestFrame >= 0) {
        figures.frame = frameCount(link);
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
        m_frame->setTexts(frameTexts(now));
    if (all || now.lost != m_shown->lost)
        m_lost->setTexts({ tr("Lost %1").arg(now.lost), QString::number(now.lost) });
    if (all || !now.sameTarget(*m_shown))
        m_target->setTexts(targetTexts(now));
    if (all || now.keys != m_shown->keys)
        m_keys->setTexts(keysTexts(now));
    m_shown = now;
}

QStringList MonitorStatusBar::frameTexts(const Figures &figures) const
{
    if (figures.frame < 0)
        return { tr("No frame yet") };
    return { tr("Frame %1 (No. %2)").arg(figures.frame).arg(figures.number),
             tr("Frame %1").arg(figures.frame), QString::number(figures.frame) };
}

// The chosen target, else the plan's; the plan's threat after it. Shorter: the
// kind without its size, then the distance and the threat alone.
QStringList MonitorStatusBar::targetTexts(const Figures &figures) const
{
    const QString threat
        = figures.threatFrames >= 0 ? tr("threat in %1").arg(figures.threatFrames) : QString();
    auto withThreat = [&threat](const QString &target) {
        if (threat.isEmpty())
            return target;
        return target.isEmpty() ? threat : QStringLiteral("%1, %2").arg(target, threat);
    };
    QString whole = chosenTargetText(figures, true);
    QString kind = chosenTargetText(figures, false);
    long distance = figures.targetDistance;
    if (whole.isEmpty() && figures.planTargetDistance >= 0) {
        distance = figures.planTargetDistance;
        whole = kind = tr("target at %1").arg(distance);
    }
    if (whole.isEmpty()) {
        if (threat.isEmpty())
            return { tr("no target") };
        return { withThreat(tr("no target")), threat };
    }
    return { withThreat(whole), withThreat(kind), withThreat(tr("at %1").arg(distance)) };
}

// Sizes as the glyphs draw them: any scale not known as a smaller one is large.
QString MonitorStatusBar::chosenTargetText(const Figures &figures, bool withSize) const
{
    QString kind;
    switch (figures.targetType) {
    case ObjSaucer:
        kind = !withSize                                ? tr("saucer")
            : figures.targetScale == Saucer::smallScale ? tr("small saucer")
                                                        : tr("large saucer");
        break;
    case ObjAsteroid:
        kind = !withSize                                         ? tr("asteroid")
            : figures.targetScale == AsteroidObject::smallScale  ? tr("small asteroid")
            : figures.targetScale == AsteroidObject::mediumScale ? tr("medium asteroid")
                                                                 : tr("large asteroid");
        break;
    default:
        return QString();
    }
    return tr("%1 at %2").arg(kind).arg(figures.targetDistance);
}

// Shorter: the buttons' first letters, then the key byte alone.
QStringList MonitorStatusBar::keysTexts(const Figures &figures) const
{
    QStringList held;
    QString letters;
    for (const KeyWord &key : keyWords) {
        if (figures.keys & key.bit) {
            held.append(QLatin1String(key.word));
            if (!letters.isEmpty())
                letters += QLatin1Char(' ');
            letters += QChar::fromLatin1(key.word[0]).toUpper();
        }
    }
    const QString byte = QStringLiteral("0x")
        + QStringLiteral("%1").arg(figures.keys, 2, 16, QLatin1Char('0')).toUpper();
    if (held.isEmpty())
        return { tr("Keys %1: none").arg(byte), byte };
    return { tr("Keys %1: %2").arg(byte, held.join(QLatin1Char(' '))),
             tr("Keys %1: %2").arg(byte, letters), byte };
}
