// The tables of Oracle's behaviour on the embedded database.

#include "db/database.h"
#include "enterprise/embeddeddatabase.h"
#include "enterprise/schema.h"
#include "oracleengine.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>

namespace
{

// Members are destroyed in reverse order, so the component and the connection handle go before the
// temporary folder that holds the file.
class EmbeddedEngine final : public OracleEngine
{
public:
    static constexpr quint32 kHandle = 0x52;

    bool isServer() const override { return false; }
    QString start() override
    {
        // The file sits in this object's own temporary folder, so the database starts empty, and
        // the component then attaches by the handle the connection name was built from.
        connection_ = enterprise::createDatabase(dir_.filePath(QStringLiteral("tables.db")), name(),
                                                 QStringLiteral("KORVA"));
        database_ = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database_->attach(kHandle);
        return {};
    }
    void stop() override
    {
        // The component goes first and the handle is emptied next, because closing a named
        // connection expects no user of it; last, a clock fixed by the test is given back.
        database_.reset();
        connection_ = QSqlDatabase();
        enterprise::closeDatabase(name());
        enterprise::setServerClockFixed(QDateTime());
    }
    void raw(const QString &sql) override { enterprise::exec(connection_, sql); }
    QSqlDatabase connection() const override { return connection_; }
    QString table(const char *name) const override
    {
        // The dot belongs to the name in the file, hence the quotes: korva_mat.camara becomes
        // "korva_mat.camara", one identifier.
        return QLatin1Char('"') + QString::fromLatin1(name) + QLatin1Char('"');
    }
    void createTable(const QString &name, const QString &columns) override
    {
        QString c = columns;
        // Whole words alone are replaced: "peso NUMBER" becomes "peso REAL".
        c.replace(QRegularExpression(QStringLiteral("\\bNUMBER\\b")), QStringLiteral("REAL"));
        raw(QStringLiteral("CREATE TABLE %1 (%2)").arg(name, c));
    }
    void fixClock(const QDateTime &now) override { enterprise::setServerClockFixed(now); }

private:
    static QString name() { return db::Database::connectionNameForHandle(kHandle); }

    QTemporaryDir dir_;
    QSqlDatabase connection_;
    std::unique_ptr<db::Database> database_;
};

} // namespace

std::unique_ptr<OracleEngine> makeOracleEngine()
{
    return std::make_unique<EmbeddedEngine>();
}
