/*
 * Holds one settings object for the whole process; scoped overrides copy it and put the copy back,
 * so they must nest.
 */
#include "text/formatsettings.h"

namespace text
{

FormatSettings &formatSettings()
{
    static FormatSettings settings;
    return settings;
}

ScopedFormatSettings::ScopedFormatSettings(const FormatSettings &settings) : saved_(formatSettings())
{
    formatSettings() = settings;
}

ScopedFormatSettings::~ScopedFormatSettings()
{
    formatSettings() = saved_;
}

} // namespace text
