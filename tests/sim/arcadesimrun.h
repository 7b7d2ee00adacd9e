#ifndef ARCADESIMRUN_H
#define ARCADESIMRUN_H

// arcade-sim itself, run to its end: what it said and the JSON summary it wrote.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include "testaddress.h"

struct ArcadeSimRun
{
    int exitCode = -1; // -1 when it crashed or did not end in time
    QString errors;
    QString summary;
    QJsonObject json;
};

// With --quiet (unless quiet is false: then its console lines are in errors) and
// --json jsonPath after the arguments; a summary left at jsonPath by an earlier run
// is removed first. In the test's environment unless given one.
inline ArcadeSimRun
runArcadeSim(const QStringList &arguments, const QString &jsonPath, int timeoutMs,
             bool quiet = true,
             const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QFile::remove(jsonPath);
    QProcess sim;
    sim.setProcessEnvironment(environment);
    sim.start(QStringLiteral(ARCADE_SIM_PROGRAM),
              arguments + (quiet ? QStringList { QStringLiteral("--quiet") } : QStringList())
                  + QStringList { QStringLiteral("--json"), jsonPath });
    ArcadeSimRun run;
    if (!sim.waitForFinished(timeoutMs)) {
        sim.kill();
        sim.waitForFinished();
        return run;
    }
    run.exitCode = sim.exitStatus() == QProcess::NormalExit ? sim.exitCode() : -1;
    run.errors = QString::fromLocal8Bit(sim.readAllStandardError());
    run.summary = QString::fromLocal8Bit(sim.readAllStandardOutput());
    QFile file(jsonPath);
    if (file.open(QIODevice::ReadOnly))
        run.json = QJsonDocument::fromJson(file.readAll()).object();
    return run;
}

// The options that make the real player (the suite's AUTOPLAYER_PROGRAM) play,
// at the test's own address, its console lines kept in logPath.
inline QStringList realPlayerArguments(const QString &logPath)
{
    return { QStringLiteral("--bind"),       testEmulatorAddressText(),
             QStringLiteral("--player"),     QStringLiteral(AUTOPLAYER_PROGRAM),
             QStringLiteral("--player-log"), logPath };
}

#endif // ARCADESIMRUN_H
