#include "gui/messanger.h"

#include "state/debugline.h"

Messanger *Messanger::s_instance = nullptr;

Messanger::Messanger(QWidget *parent) : QListWidget(parent)
{
    s_instance = this;
}

Messanger::~Messanger()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void Messanger::addValue(const double &value)
{
    DebugLine() << value;
    auto *item
        = new QListWidgetItem(QStringLiteral("%1").arg(value, 0, 'g', -1, QLatin1Char(' ')), this);
    scrollToItem(item, QAbstractItemView::EnsureVisible);
}
