#include "app/aicore.h"

#include "app/debugline.h"
#include "state/framestate.h"

#include <utility>

AICore *aiCore = nullptr;

namespace {

constexpr char defaultAddress[] = "127.0.0.1";
const QByteArray startPacket = QByteArrayLiteral("zorbax@0");

} // namespace

AICore::AICore(int &argc, char **argv) : QApplication(argc, argv)
{
    aiCore = this;

    // Qt has removed its own options from argc and argv by now.
    if (argc == 2) {
        m_serverAddress = QString::fromLatin1(argv[1]);
        DebugLine() << "Using " << m_serverAddress;
    } else {
        m_serverAddress = QLatin1String(defaultAddress);
        DebugLine() << "No address given - using 127.0.0.1";
    }

    m_workFrame = new FrameState;
    m_currentFrame = new FrameState;
    m_keyPacket = startPacket;
}

AICore::~AICore()
{
    delete m_workFrame;
    delete m_currentFrame;
    if (aiCore == this)
        aiCore = nullptr;
}

void AICore::swapFrames()
{
    std::swap(m_workFrame, m_currentFrame);
}

std::optional<TargetChoice> AICore::takeTarget()
{
    return std::exchange(m_target, std::nullopt);
}

void AICore::setKey(quint8 bit, bool pressed)
{
    quint8 key = keyByte();
    if (pressed)
        key |= bit;
    else
        key &= ~bit;
    m_keyPacket[keyByteOffset] = char(key);
}

void AICore::resetKeys()
{
    m_keyPacket[keyByteOffset] = char(KeyBase);
}

void AICore::setHyperspace(bool pressed)
{
    setKey(KeyHyperspace, pressed);
}

void AICore::setFire(bool pressed)
{
    setKey(KeyFire, pressed);
}

void AICore::setThrust(bool pressed)
{
    setKey(KeyThrust, pressed);
}

// The two turn buttons are never held together.
void AICore::setRight(bool pressed)
{
    setKey(KeyRight, pressed);
    if (pressed)
        setKey(KeyLeft, false);
}

void AICore::setLeft(bool pressed)
{
    setKey(KeyLeft, pressed);
    if (pressed)
        setKey(KeyRight, false);
}

QList<quint8> AICore::headingsForDrawnAngle(int drawnAngle) const
{
    // Descending index order decides between equally near candidates when the
    // engine resynchronises its heading.
    QList<quint8> indices;
    for (int index = HeadingTable::size - 1; index >= 0; --index) {
        if (HeadingTable::entry(quint8(index)).drawnAngle == drawnAngle)
            indices.append(quint8(index));
    }
    return indices;
}

void selectHeadlessPlatform()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
