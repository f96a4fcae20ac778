#include "features/dashboard/screens/DashboardScreen.h"

DashboardScreen::DashboardScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dashboardScreen"));
}
