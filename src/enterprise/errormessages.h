#pragma once

#include <QString>

namespace enterprise
{

// The user's Portuguese text for a technical database message; a null string for an empty input.
QString userMessageFor(const QString &technicalMessage);

} // namespace enterprise
