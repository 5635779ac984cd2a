#pragma once

#include <QStringList>

// Between outputfiles.cpp and the platform's output-set file.
namespace files
{

// The files OutputSet::protectInEverySet named so far, for a new set to protect.
QStringList pathsProtectedInEverySet();

} // namespace files
