#include "app/aicore.h"

#include "app/commandline.h"
#include "state/debugline.h"
#include "state/framestate.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QStringList>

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
    m_displayProblem = monitorDisplayProblem();
    // With an unknown option, or a monitor that cannot be shown, the entry point
    // reports it and ends: no address.
    if (m_unknownOption.isEmpty() && m_displayProblem.isEmpty())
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

namespace {

// What selectHeadlessPlatform asked Qt for, for monitorDisplayProblem().
struct MonitorPlatform
{
    bool judged = false; // a live window, on a platform meant to show it
    bool quieted = false; // Qt's lines about the platform are held back
    QString known; // why it cannot be shown, known before Qt starts
    QStringList asked; // the platforms that would show it, in the order asked
    QString xDisplay; // the X display named: -display, else DISPLAY
};

MonitorPlatform monitorPlatform;

// What a failed platform makes Qt say; monitorDisplayProblem() says it in one line.
constexpr char quietPlatformRules[] = "qt.qpa.xcb=false\n"
                                      "qt.qpa.plugin=false\n"
                                      "qt.qpa.wayland=false";

bool showsNothing(const QString &platform)
{
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// The platforms of a list as Qt takes it: "xcb:option;offscreen" is xcb, then offscreen.
QStringList platformNames(const QString &list)
{
    QStringList names;
    for (const QString &entry : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

// The place in argv of the value of a Qt option (one dash or two), or -1.
int qtOptionValue(int argc, char **argv, const char *name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        const char *argument = argv[i];
        if (std::strncmp(argument, "--", 2) == 0)
            ++argument;
        if (std::strcmp(argument, name) == 0)
            return i + 1;
    }
    return -1;
}

// Whether Qt has a plugin for the platform: a file named after it in one of the
// directories Qt loads platform plugins from. True when none can be read, so as
// not to blame a plugin that may be there.
bool platformPluginPresent(const QString &platform)
{
    QStringList directories = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH")
                                  .split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString &path : QCoreApplication::libraryPaths())
        directories.append(path + QLatin1String("/platforms"));
    bool anyRead = false;
    for (const QString &path : std::as_const(directories)) {
        const QDir directory(path);
        if (!directory.exists())
            continue;
        anyRead = true;
        if (!directory
                 .entryList({ QLatin1String("libq") + platform + QLatin1Char('*') }, QDir::Files)
                 .isEmpty())
            return true;
    }
    return !anyRead;
}

QString whyNotShown(const QString &platform)
{
    if (!platformPluginPresent(platform))
        return QStringLiteral("Qt has no platform plugin \"%1\" here").arg(platform);
    if (platform == QLatin1String("xcb")) {
        const QString &display = monitorPlatform.xDisplay;
        return display.isEmpty()
            ? QStringLiteral("no X server to connect to (DISPLAY is unset)")
            : QStringLiteral("no X server answers at the display %1").arg(display);
    }
    if (platform.startsWith(QLatin1String("wayland"))) {
        // Where a Wayland client connects without WAYLAND_DISPLAY.
        const QString display
            = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
        return QStringLiteral("no Wayland compositor answers at %1").arg(display);
    }
    return QStringLiteral("Qt's platform \"%1\" did not start").arg(platform);
}

} // namespace

void selectHeadlessPlatform(int argc, char **argv, WindowUse use)
{
    monitorPlatform = MonitorPlatform();
    if (use == WindowUse::None) {
        // Qt takes -platform on the command line over the variable.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return;
    }
    const bool live = use == WindowUse::Live;
    const int displayAt = qtOptionValue(argc, argv, "-display");
    monitorPlatform.xDisplay = displayAt >= 0 ? QString::fromLocal8Bit(argv[displayAt])
                                              : qEnvironmentVariable("DISPLAY");

    // Qt takes -platform on the command line over QT_QPA_PLATFORM.
    const int platformAt = qtOptionValue(argc, argv, "-platform");
    QString chosen = platformAt >= 0 ? QString::fromLocal8Bit(argv[platformAt])
                                     : qEnvironmentVariable("QT_QPA_PLATFORM");
    QStringList asked;
    if (!chosen.isEmpty()) {
        const QStringList names = platformNames(chosen);
        if (names.isEmpty() || showsNothing(names.first()))
            return; // nothing to show on, as asked
        for (const QString &name : names) {
            if (showsNothing(name))
                break;
            asked.append(name);
        }
    } else {
        const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
            || qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
        if (!wayland && monitorPlatform.xDisplay.isEmpty()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            monitorPlatform.judged = live;
            monitorPlatform.known
                = QStringLiteral("no display (DISPLAY and WAYLAND_DISPLAY are unset)");
            return;
        }
        // Qt's own order.
        if (wayland)
            asked.append(QStringLiteral("wayland"));
        asked.append(QStringLiteral("xcb"));
        chosen = asked.join(QLatin1Char(';'));
    }

    if (!platformNames(chosen).contains(QLatin1String("offscreen")))
        chosen += QLatin1String(";offscreen");
    if (platformAt >= 0) {
        // argv keeps pointing here while the application object reads it.
        static QByteArray platformValue;
        platformValue = chosen.toLocal8Bit();
        argv[platformAt] = platformValue.data();
    } else {
        qputenv("QT_QPA_PLATFORM", chosen.toLocal8Bit());
    }
    QLoggingCategory::setFilterRules(QLatin1String(quietPlatformRules));
    monitorPlatform.quieted = true;
    monitorPlatform.judged = live;
    monitorPlatform.asked = asked;
}

QString monitorDisplayProblem()
{
    if (monitorPlatform.quieted) {
        QLoggingCategory::setFilterRules(QString());
        monitorPlatform.quieted = false;
    }
    if (!monitorPlatform.judged)
        return {};
    if (!monitorPlatform.known.isEmpty())
        return monitorPlatform.known;
    const QString platform = QGuiApplication::platformName();
    if (!showsNothing(platform)) {
        // A framebuffer platform starts without a screen where there is none.
        if (QGuiApplication::primaryScreen())
            return {};
        return QStringLiteral("Qt's platform \"%1\" found no screen").arg(platform);
    }
    QStringList reasons;
    for (const QString &platform : std::as_const(monitorPlatform.asked))
        reasons.append(whyNotShown(platform));
    return reasons.join(QLatin1String("; "));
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
