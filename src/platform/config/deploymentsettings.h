#pragma once

#include <QDate>
#include <QString>

#include <optional>
#include <stdexcept>
#include <utility>

namespace config
{

// The deployment's settings: server and user name in an INI file in the user's configuration folder, the
// two passwords (user, role) from the environment or from a secrets file that only its owner can read.
// Nothing here logs or shows a secret.
class DeploymentSettings
{
public:
    // The folder: $KORVA_CONFIG_DIR, else the user's configuration folder followed by "korva".
    static QString folder();
    static QString iniPath();
    static QString secretsPath();

    // The database driver of the library's own connections: ORACLE (default), EMBEDDED, POSTGRESQL or ODBC
    // (server_name then holds the ODBC connection string, DSN=... or DRIVER={...};...).
    static QString driverName();
    static void setDriverName(const QString &value);
    static QString serverName();
    static QString userName();
    static void setServerName(const QString &value);
    static void setUserName(const QString &value);
    // A PostgreSQL server ([database] driver=POSTGRESQL): host (a name, an address or a socket folder), port,
    // database and sslmode (libpq's: disable ... verify-full); user_name is the login role. Its password is
    // the secrets file's user_password, else libpq's password file.
    static QString hostName();
    static QString port();
    static QString databaseName();
    static QString sslMode();
    // [database] statement_timeout: the milliseconds a statement may run on a server before the server
    // cancels it; 0 when not set (no limit). Throws SettingsError when it is no whole number from 0 to
    // 2147483647.
    static int statementTimeoutMs();

    // The plant's target band for the chill loss, in per cent: [Trend] loss_min_percent and loss_max_percent
    // (defaults 0.4 and 2.5). A value that is no number, or a minimum above the maximum, gives the defaults.
    static std::pair<double, double> trendLossBand();
    // The trend's run rules: days in a row on one side of a chamber's centre line ([Trend]
    // run_one_side_days, default 8) and steadily rising or falling (run_rising_days, default 6), each 5
    // to 30.
    static std::pair<int, int> trendRunLengths();
    // Each chamber's baseline for its control limits: its last [Trend] baseline_days complete days before the
    // range (default 30, 15 to 120), or the period baseline_from to baseline_to (YYYY-MM-DD, both, the first
    // not after the last; else the default).
    static int trendBaselineDays();
    static std::pair<QDate, QDate> trendBaselinePeriod();
    // [Trend] price_per_kg, R$ a kg of carcass: 0 when not set, no number or not above 0.
    static double trendPricePerKg();

    // KORVA_USER_PASSWORD / KORVA_ROLE_PASSWORD, else the key user_password / role_password of the secrets
    // file. Throws SettingsError when the file can be read by others than its owner.
    static std::optional<QString> userPassword();
    static std::optional<QString> rolePassword();
    // Writes the secrets file (owner read/write only), keeping its other keys.
    static void storeRolePassword(const QString &value);
    static void storeUserPassword(const QString &value);
};

class SettingsError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace config
