#include "app/aicore.h"
#include "app/socket.h"
#include "gui/messanger.h"

int main(int argc, char *argv[])
{
    selectHeadlessPlatform();
    AICore core(argc, argv);

    // Until the main window exists, main builds the console and the link itself;
    // the main window's constructor will take this over.
    Messanger console;
    Socket socket(core.serverAddress());

    return core.exec();
}
