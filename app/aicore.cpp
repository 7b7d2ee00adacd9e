#include "app/aicore.h"

#include "app/commandline.h"
#include "state/debugline.h"
#include "state/framestate.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <utility>

#include <pwd.h>
#include <unistd.h>

AICore *aiCore = nullptr;

namespace {

constexpr char defaultAddress[] = "127.0.0.1";

} // namespace

AICore::AICore(int &argc, char **argv) : QApplication(argc, argv)
{
    aiCore = this;

    // Qt has removed its own options from argc and argv by now, those of X11 only
    // when it runs on X11.
    removeX11Options(argc, argv);
    m_unknownOption = firstUnknownOption(argc, argv);
    // With an unknown option the entry point reports it and ends: no address.
    if (m_unknownOption.isEmpty())
        chooseAddress(argc, argv);

    m_workFrame = new FrameState;
    m_currentFrame = new FrameState;
    m_keyPacket = QByteArray(Protocol::startPacket, Protocol::packetSize);

    // Descending index order decides between equally near candidates when the
    // engine resynchronises its heading.
    for (int index = HeadingTable::size - 1; index >= 0; --index) {
        const int drawn = HeadingTable::entry(quint8(index)).drawnAngle;
        if (drawn >= 0 && drawn < degreesPerTurn)
            m_headingsByDrawnAngle[drawn].append(quint8(index));
    }
}

void AICore::chooseAddress(int argc, char **argv)
{
    if (argc == 2) {
        m_serverAddress = QString::fromLatin1(argv[1]);
        DebugLine() << "Using " << m_serverAddress;
    } else {
        m_serverAddress = QLatin1String(defaultAddress);
        DebugLine() << "No address given - using 127.0.0.1";
    }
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

const QList<quint8> &AICore::headingsForDrawnAngle(int drawnAngle) const
{
    static const QList<quint8> none;
    if (drawnAngle < 0 || drawnAngle >= degreesPerTurn)
        return none;
    return m_headingsByDrawnAngle[drawnAngle];
}

bool selectHeadlessPlatform(int argc, char **argv, bool showsWindow)
{
    if (!showsWindow) {
        // Qt takes -platform on the command line over the variable.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return false;
    }
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return false;
    bool displayNamed = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return false;
        if (std::strcmp(argv[i], "-display") == 0 || std::strcmp(argv[i], "--display") == 0)
            displayNamed = true;
    }
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    if (!displayNamed && qEnvironmentVariableIsEmpty("DISPLAY") && !wayland) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return false;
    }
    // Qt's own choice on X11, with a fallback; a Wayland session keeps Qt's choice.
    if (wayland)
        return false;
    qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    return true;
}

void provideRuntimeDirectory()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    // Qt's fallback is "runtime-" and the user's name in the temporary directory.
    const uid_t user = geteuid();
    const passwd *entry = getpwuid(user);
    const QString name
        = entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(qulonglong(user));
    const QString path = QDir::tempPath() + QLatin1String("/runtime-") + name;
    QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
}
