#ifndef MESSANGER_H
#define MESSANGER_H

#include <QListWidget>

// The debug message console: every value handed to it is printed as a debug line
// and appended to the list. There is one, reached through instance().
class Messanger : public QListWidget
{
public:
    explicit Messanger(QWidget *parent = nullptr);
    ~Messanger() override;

    static Messanger *instance() { return s_instance; }

    void addValue(const double &value);

private:
    static Messanger *s_instance;
};

#endif // MESSANGER_H
