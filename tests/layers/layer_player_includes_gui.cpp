// Wrong way: the engine and the link are below the monitor.
#include "app/socket.h"
#include "gui/mainwindow.h"
