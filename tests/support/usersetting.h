#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <clocale>
#include <ctime>
#include <string>

// The users' own setting for the length of a test: numbers in the Brazilian locale (comma decimals, which
// printf and strtod follow) and the Sao Paulo time zone, whose daylight saving began at midnight on
// 2018-11-04 (that day had no 00:00). Restores the process's setting afterwards.
class UsersSetting
{
public:
    UsersSetting()
        : oldLocale_(std::setlocale(LC_ALL, nullptr)), oldTz_(qgetenv("TZ")),
          hadTz_(qEnvironmentVariableIsSet("TZ"))
    {
        localeAvailable_ = std::setlocale(LC_ALL, "pt_BR.UTF-8") != nullptr;
        qputenv("TZ", "America/Sao_Paulo");
        tzset();
    }
    ~UsersSetting()
    {
        std::setlocale(LC_ALL, oldLocale_.c_str());
        if (hadTz_)
            qputenv("TZ", oldTz_);
        else
            qunsetenv("TZ");
        tzset();
    }
    UsersSetting(const UsersSetting &) = delete;
    UsersSetting &operator=(const UsersSetting &) = delete;
    // False where the machine lacks the locale (the install script generates it).
    bool localeAvailable() const { return localeAvailable_; }

private:
    std::string oldLocale_;
    QByteArray oldTz_;
    bool hadTz_;
    bool localeAvailable_ = false;
};
