#include "app/uiservices.h"

#include "app/qtuiservices.h"

namespace app
{

namespace
{
UiServices *installed = nullptr;
}

UiServices &ui()
{
    static QtUiServices qtServices;
    return installed ? *installed : qtServices;
}

void setUiServices(UiServices *services)
{
    installed = services;
}

} // namespace app
