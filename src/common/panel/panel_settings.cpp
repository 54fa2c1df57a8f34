/*
 * Keeps one settings object, built on the first call and shared by reference.
 */
#include "common/panel/panel_settings.h"

PanelSettings &panelSettings()
{
    static PanelSettings settings;
    return settings;
}
