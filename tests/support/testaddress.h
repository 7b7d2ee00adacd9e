#ifndef TESTADDRESS_H
#define TESTADDRESS_H

// Where a test process plays the emulator's end: an address of loopback's
// 127.0.0.0/8 of its own, so that suites run at once, and whatever else holds port
// 1979 on 127.0.0.1, never meet.

#include <QCoreApplication>
#include <QHostAddress>
#include <QString>

// Made from the process id, which no two running processes share: 254 hosts a /24
// (1 to 254), the /24s counted on from 127.64.0.0. Linux's process ids stay below
// 2^22, so the second byte stays at 128 or below.
inline QHostAddress testEmulatorAddress()
{
    constexpr quint32 hostsPerNet = 254;
    constexpr quint32 firstNet = (127u << 16) | (64u << 8); // 127.64.0
    const quint32 pid = quint32(QCoreApplication::applicationPid());
    const quint32 net = firstNet + pid / hostsPerNet;
    return QHostAddress((net << 8) | (1 + pid % hostsPerNet));
}

inline QString testEmulatorAddressText()
{
    return testEmulatorAddress().toString();
}

#endif // TESTADDRESS_H
