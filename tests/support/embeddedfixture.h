#pragma once

#include "db/database.h"
#include "db/query.h"
#include "enterprise/embeddeddatabase.h"
#include "enterprise/schema.h"
#include "qtprinters.h"

#include <QSqlDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A throw-away embedded enterprise database, registered under a handle as a host would, with the library's
// database component "Data_Base" attached to it.
class EmbeddedDbTest : public ::testing::Test
{
protected:
    static constexpr quint32 kHandle = 0x51;

    void SetUp() override
    {
        path_ = dir_.filePath(QStringLiteral("enterprise.db"));
        connection_ = enterprise::createDatabase(path_, connectionName(), QStringLiteral("KORVA"));
        database_ = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database_->attach(kHandle);
    }
    void TearDown() override
    {
        database_.reset();
        connection_ = QSqlDatabase();
        enterprise::closeDatabase(connectionName());
        enterprise::setServerClockOffset(0);
    }
    static QString connectionName() { return db::Database::connectionNameForHandle(kHandle); }

    // Raw SQLite statements, for fixtures.
    void raw(const QString &sql) { enterprise::exec(connection_, sql); }

    // An Oracle statement through the library's path (translator included), opened.
    std::unique_ptr<db::Query> open(const QString &oracleSql)
    {
        auto q = std::make_unique<db::Query>(QStringLiteral("Data_Base"));
        q->setSql(oracleSql);
        q->open();
        return q;
    }
    // An Oracle statement that must fail with `code` (ORA-nnnnn) in its message.
    void expectRefused(const QString &oracleSql, const char *code)
    {
        try {
            open(oracleSql);
            ADD_FAILURE() << oracleSql.toStdString() << " must fail with " << code;
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(code))) << e.what();
        }
    }
    std::unique_ptr<db::Query> prepare(const QString &oracleSql)
    {
        auto q = std::make_unique<db::Query>(QStringLiteral("Data_Base"));
        q->setSql(oracleSql);
        return q;
    }

    QTemporaryDir dir_;
    QString path_;
    QSqlDatabase connection_;
    std::unique_ptr<db::Database> database_;
};
