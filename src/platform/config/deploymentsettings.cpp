/*
 * Reads and writes the deployment's settings in two files of one folder. The plain getters go
 * through value(), which looks into the INI file on each call; the trend settings replace unusable
 * text with defaults, while a bad statement timeout throws. Passwords go through secret(), where
 * the environment comes before the secrets file, and storeSecret() rewrites that file as a whole.
 * The class itself keeps no values between calls.
 */
#include "config/deploymentsettings.h"
#include "config/privatefile.h"
#include "text/dateformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>

namespace config
{

namespace
{

QString value(const char *key)
{
    // A missing file or key gives an empty text, which the getters that parse a value take as not
    // set.
    QSettings ini(DeploymentSettings::iniPath(), QSettings::IniFormat);
    return ini.value(QString::fromLatin1(key)).toString();
}

void setValue(const char *key, const QString &v)
{
    QDir().mkpath(DeploymentSettings::folder());
    QSettings ini(DeploymentSettings::iniPath(), QSettings::IniFormat);
    // The change is written to the file at the latest when ini goes out of scope.
    ini.setValue(QString::fromLatin1(key), v);
}

// Lines "key=value" of the secrets file; the file must be private to its owner.
QList<QPair<QString, QString>> readSecrets()
{
    QList<QPair<QString, QString>> entries;
    QFile file(DeploymentSettings::secretsPath());
    // Having no secrets file is a normal case and gives no entries; one that is there but
    // unsuitable throws.
    if (!file.exists()) return entries;
    // Asked before the access check, because a folder with the common mode 755 would otherwise be
    // answered with the advice to chmod 600.
    if (!QFileInfo(file.fileName()).isFile())
        throw SettingsError(
            "The secrets file " + file.fileName().toStdString() +
            " is not a plain file (a folder or a device); put the settings file in its place");
    if (othersMayAccess(file.fileName()))
        throw SettingsError("The secrets file " + file.fileName().toStdString() +
                            " can be read by other users; allow only its owner (chmod 600)");
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError("The secrets file " + file.fileName().toStdString() + " cannot be read");
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        // eq is -1 without a "=" and 0 for a line such as "=x", which has no key. What is skipped
        // here is not in the entries, so storeSecret() does not write it back.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || eq <= 0) continue;
        // Only the key is trimmed around the "=": the line "a = b" gives the key "a" and the value
        // " b". The trim of the whole line has already removed a "\r" at its end.
        entries.append({line.left(eq).trimmed(), line.mid(eq + 1)});
    }
    return entries;
}

std::optional<QString> secret(const char *env, const char *key)
{
    // A variable that is set but empty wins as well. The file is then not looked at, so its access
    // check cannot throw.
    if (qEnvironmentVariableIsSet(env)) return qEnvironmentVariable(env);
    for (const auto &[k, v] : readSecrets())
        if (k == QLatin1String(key)) return v;
    return std::nullopt;
}

void storeSecret(const char *key, const QString &v)
{
    // Reading first means that a file open to others, or one that cannot be read, throws before
    // anything is replaced.
    auto entries = readSecrets();
    bool replaced = false;
    // Each line with this key gets the new value. secret() takes the first match, so a duplicate
    // left alone could matter after a later edit.
    for (auto &e : entries)
        if (e.first == QLatin1String(key)) e.second = v, replaced = true;
    if (!replaced) entries.append({QString::fromLatin1(key), v});
    QDir().mkpath(DeploymentSettings::folder());
    // QSaveFile writes to a temporary file and puts it in the target's place at commit(), so a
    // failed write leaves the old secrets as they were.
    QSaveFile file(DeploymentSettings::secretsPath());
    if (!file.open(QIODevice::WriteOnly))
        throw SettingsError("Cannot write the secrets file " + file.fileName().toStdString());
    makePrivate(file);
    for (const auto &[k, val] : entries)
        file.write((k + QLatin1Char('=') + val + QLatin1Char('\n')).toUtf8());
    if (!file.commit()) throw SettingsError("Cannot write the secrets file " + file.fileName().toStdString());
    QFile::setPermissions(DeploymentSettings::secretsPath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

QString DeploymentSettings::folder()
{
    if (qEnvironmentVariableIsSet("KORVA_CONFIG_DIR")) return qEnvironmentVariable("KORVA_CONFIG_DIR");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/korva");
}

QString DeploymentSettings::iniPath()
{
    return folder() + QStringLiteral("/korva.ini");
}
QString DeploymentSettings::secretsPath()
{
    return folder() + QStringLiteral("/secrets");
}

QString DeploymentSettings::driverName()
{
    // Empty when not set: the default driver is not filled in here.
    return value("database/driver");
}
void DeploymentSettings::setDriverName(const QString &v)
{
    setValue("database/driver", v);
}
std::pair<double, double> DeploymentSettings::trendLossBand()
{
    // The limits stand or fall together. A minimum of 3 with no maximum set is compared with 2.5,
    // found too high, and the result is 0.4 to 2.5.
    const std::pair<double, double> defaults{0.4, 2.5};
    bool okMin = true, okMax = true;
    const QString minText = value("Trend/loss_min_percent").trimmed();
    const QString maxText = value("Trend/loss_max_percent").trimmed();
    // A dot decimal, whatever the machine's locale.
    const double min = minText.isEmpty() ? defaults.first : minText.toDouble(&okMin);
    const double max = maxText.isEmpty() ? defaults.second : maxText.toDouble(&okMax);
    if (!okMin || !okMax || !std::isfinite(min) || !std::isfinite(max) || min > max) return defaults;
    return {min, max};
}

std::pair<int, int> DeploymentSettings::trendRunLengths()
{
    const std::pair<int, int> defaults{8, 6};
    // Each length is judged alone, unlike the loss band: 4 and 10 give 8 and 10.
    const auto read = [](const char *key, int fallback) {
        bool ok = true;
        const QString t = value(key).trimmed();
        const int n = t.isEmpty() ? fallback : t.toInt(&ok);
        // Shorter runs than these raise signals on chance alone.
        return ok && n >= 5 && n <= 30 ? n : fallback;
    };
    return {read("Trend/run_one_side_days", defaults.first), read("Trend/run_rising_days", defaults.second)};
}

int DeploymentSettings::trendBaselineDays()
{
    bool ok = true;
    const QString t = value("Trend/baseline_days").trimmed();
    const int n = t.isEmpty() ? 30 : t.toInt(&ok);
    // A number out of range is not moved to the nearest limit: 200 gives 30, not 120.
    return ok && n >= 15 && n <= 120 ? n : 30;
}

std::pair<QDate, QDate> DeploymentSettings::trendBaselinePeriod()
{
    const QDate from = text::isoDate(value("Trend/baseline_from").trimmed());
    const QDate to = text::isoDate(value("Trend/baseline_to").trimmed());
    // A pair of invalid dates means that no period is set. Equal dates are accepted, as a period
    // of one day.
    if (!from.isValid() || !to.isValid() || from > to) return {};
    return {from, to};
}

double DeploymentSettings::trendPricePerKg()
{
    bool ok = true;
    const QString t = value("Trend/price_per_kg").trimmed();
    // A dot decimal, whatever the machine's locale.
    const double v = t.isEmpty() ? 0 : t.toDouble(&ok);
    return ok && std::isfinite(v) && v > 0 ? v : 0;
}

QString DeploymentSettings::serverName()
{
    return value("database/server_name");
}
QString DeploymentSettings::userName()
{
    return value("database/user_name");
}
QString DeploymentSettings::hostName()
{
    return value("database/host");
}
QString DeploymentSettings::port()
{
    return value("database/port");
}
QString DeploymentSettings::databaseName()
{
    return value("database/database");
}
QString DeploymentSettings::sslMode()
{
    return value("database/sslmode");
}
int DeploymentSettings::statementTimeoutMs()
{
    const QString t = value("database/statement_timeout").trimmed();
    // Only a missing value means no limit. Falling back to 0 on bad text would remove the limit
    // without a word, so that case throws below.
    if (t.isEmpty()) return 0;
    bool ok = false;
    const qlonglong ms = t.toLongLong(&ok);
    // The server's own limit of the setting.
    if (!ok || ms < 0 || ms > 2147483647)
        throw SettingsError("The setting statement_timeout of [database] in " + iniPath().toStdString() +
                            " is '" + t.toStdString() +
                            "', no whole number of milliseconds from 0 to 2147483647 (0: no limit)");
    // The range check makes this narrowing lossless.
    return int(ms);
}
void DeploymentSettings::setServerName(const QString &v)
{
    setValue("database/server_name", v);
}
void DeploymentSettings::setUserName(const QString &v)
{
    setValue("database/user_name", v);
}

std::optional<QString> DeploymentSettings::userPassword()
{
    // nullopt means that neither source has the password; an empty text means that the source used
    // sets it to nothing.
    return secret("KORVA_USER_PASSWORD", "user_password");
}
std::optional<QString> DeploymentSettings::rolePassword()
{
    return secret("KORVA_ROLE_PASSWORD", "role_password");
}
void DeploymentSettings::storeRolePassword(const QString &v)
{
    storeSecret("role_password", v);
}
void DeploymentSettings::storeUserPassword(const QString &v)
{
    storeSecret("user_password", v);
}

} // namespace config
