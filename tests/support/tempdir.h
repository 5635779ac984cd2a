#pragma once

#include <QTemporaryDir>

#include <gtest/gtest.h>

// A throw-away folder for one test's files.
class TempDirTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};
