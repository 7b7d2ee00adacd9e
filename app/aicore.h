#ifndef AICORE_H
#define AICORE_H

#include "ai/headingtable.h"
#include "ai/targetchoice.h"
#include "app/cyclestate.h"
#include "protocol/protocol.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class FrameState;
class MainWindow;
class MameScene;

// The application object and the hub the other parts share state through: the two
// frame buffers, the cycle's state, the key packet, the heading tables and the
// emulator's address.
class AICore : public QApplication
{
    Q_OBJECT

public:
    // Key bits of byte 6 of the key packet.
    enum Key : quint8 {
        KeyHyperspace = Protocol::KeyHyperspace,
        KeyFire = Protocol::KeyFire,
        KeyThrust = Protocol::KeyThrust,
        KeyRight = Protocol::KeyRight,
        KeyLeft = Protocol::KeyLeft,
        KeyBase = Protocol::KeyBase
    };
    static constexpr int keyByteOffset = Protocol::keyByteOffset;
    static constexpr int sequenceByteOffset = Protocol::sequenceByteOffset;

    AICore(int &argc, char **argv);
    ~AICore() override;

    FrameState *workFrame() const { return m_workFrame; }
    FrameState *currentFrame() const { return m_currentFrame; }
    void swapFrames();

    CycleState &cycle() { return m_cycle; }

    QString serverAddress() const { return m_serverAddress; }
    // The emulator's UDP port (--port), set before the link is made.
    quint16 emulatorPort() const { return m_emulatorPort; }
    void setEmulatorPort(quint16 port) { m_emulatorPort = port; }
    // An argument left after Qt's options that begins with '-' and so cannot be the
    // address; empty when there is none. With one, no address is chosen.
    QString unknownOption() const { return m_unknownOption; }
    // Why the monitor's window cannot be shown (monitorDisplayProblem()); empty when
    // it can or is not asked for. With a reason, no address is chosen either.
    QString displayProblem() const { return m_displayProblem; }
    // The decision engine the link is to make (--engine): the default one unless set.
    QString engineName() const { return m_engineName; }
    void setEngineName(const QString &name) { m_engineName = name; }
    QByteArray &keyPacket() { return m_keyPacket; }
    quint8 keyByte() const { return quint8(m_keyPacket.at(keyByteOffset)); }

    void setMainWindow(MainWindow *window) { m_mainWindow = window; }
    MainWindow *mainWindow() const { return m_mainWindow; }
    void setScene(MameScene *scene) { m_scene = scene; }
    MameScene *scene() const { return m_scene; }

    void setTarget(const TargetChoice &choice) { m_target = choice; }
    std::optional<TargetChoice> takeTarget();
    const std::optional<TargetChoice> &pendingTarget() const { return m_target; }

    void resetKeys();
    void setHyperspace(bool pressed);
    void setFire(bool pressed);
    void setThrust(bool pressed);
    void setRight(bool pressed);
    void setLeft(bool pressed);

    HeadingEntry headingEntry(quint8 index) const { return HeadingTable::entry(index); }
    // The indices drawn at drawnAngle (whole degrees), in descending order; empty for
    // an angle no index is drawn at. Made once, so a lookup allocates nothing.
    const QList<quint8> &headingsForDrawnAngle(int drawnAngle) const;

private:
    void chooseAddress(int argc, char **argv);
    void setKey(quint8 bit, bool pressed);

    FrameState *m_workFrame = nullptr;
    FrameState *m_currentFrame = nullptr;
    CycleState m_cycle;
    MainWindow *m_mainWindow = nullptr;
    MameScene *m_scene = nullptr;
    QByteArray m_keyPacket;
    QString m_serverAddress;
    quint16 m_emulatorPort = Protocol::emulatorPort;
    QString m_unknownOption;
    QString m_displayProblem;
    QString m_engineName = QStringLiteral("default");
    std::optional<TargetChoice> m_target;
    static constexpr int degreesPerTurn = 360;
    std::array<QList<quint8>, degreesPerTurn> m_headingsByDrawnAngle;
};

extern AICore *aiCore;

// What the program does with its window, for the choice of Qt's platform.
enum class WindowUse {
    None, // never shown: the program needs no display
    Picture, // a screenshot: a display if there is one, else drawn offscreen
    Live // the monitor: a display is needed
};

// Chooses Qt's platform before the application object is constructed. Without a
// window, offscreen: a display that is missing or dead changes nothing. For a
// window, the platform asked for (-platform on the command line, else
// QT_QPA_PLATFORM), else Qt's own choice (Wayland in a Wayland session, then
// X11), each with offscreen behind it, so that a display that does not answer
// ends in a message rather than Qt's abort; Qt's own lines about that are held
// back while the application object starts. A platform that shows nothing by
// design (offscreen, minimal), asked for by name, is taken as it is: the window
// is drawn and shown nowhere, as tests and scripts want.
void selectHeadlessPlatform(int argc = 0, char **argv = nullptr, WindowUse use = WindowUse::None);

// Once the application object exists, after selectHeadlessPlatform with
// WindowUse::Live: why the window cannot be shown ("no X server answers at the
// display :99"), or empty when it can (or when nothing is to be shown).
QString monitorDisplayProblem();

// Without XDG_RUNTIME_DIR, points it to the directory that Qt would fall back to,
// made the way Qt makes it (owner only), so that Qt has no cause to warn; a
// directory Qt finds unfit still gets Qt's warning. Call before the application
// object is constructed.
void provideRuntimeDirectory();

#endif // AICORE_H
