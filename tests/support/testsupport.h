#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

// What the suites of the player's layers share: the test main with the hub, the
// console capture and the display-list builder.

#include "app/aicore.h"
#include "displaylistbuilder.h"
#include "messagecapture.h"
#include "testaddress.h"

#include <QTest>

// A test main with the application object. AICore takes a lone argument as the
// emulator address, so it is given the program name only; QTest gets the rest.
#define AUTOPLAYER_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        int coreArgc = 1;                                                                          \
        char *coreArgv[] = { argv[0], nullptr };                                                   \
        AICore core(coreArgc, coreArgv);                                                           \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

// The same with the test's own loopback address (testEmulatorAddress()) as the
// emulator's, for suites whose link the program builds from the hub's address.
#define AUTOPLAYER_LINK_TEST_MAIN(TestClass)                                                       \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QByteArray address = testEmulatorAddressText().toLatin1();                                 \
        int coreArgc = 2;                                                                          \
        char *coreArgv[] = { argv[0], address.data(), nullptr };                                   \
        AICore core(coreArgc, coreArgv);                                                           \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

#endif // TESTSUPPORT_H
