#ifndef SCREENSHOT_H
#define SCREENSHOT_H

#include <QObject>
#include <QString>

class MainWindow;

// Saves a picture of the live monitor window once it has shown a given number of
// frames, then ends the program: exit code 0 when the file was written, 1 if not.
class Screenshot : public QObject
{
    Q_OBJECT

public:
    Screenshot(MainWindow *window, const QString &file, int frame);

private slots:
    void frameShown();

private:
    MainWindow *m_window;
    QString m_file;
    int m_frame;
    int m_framesShown = 0;
};

#endif // SCREENSHOT_H
