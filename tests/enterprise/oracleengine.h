#pragma once

#include "db/query.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

// The tables of Oracle's behaviour (oracle_tables.cpp) run on each engine the library's statements reach:
// the embedded database (embedded_test) and a PostgreSQL server (server_test, under with-postgres.sh). Each
// test program links one engine, which makeOracleEngine() gives.
class OracleEngine
{
public:
    virtual ~OracleEngine() = default;
    virtual bool isServer() const = 0;
    // A fresh, empty enterprise database with the library's component "Data_Base" attached to it; a reason
    // to skip when the engine is not there.
    virtual QString start() = 0;
    virtual void stop() = 0;
    // A statement in the engine's own SQL, for fixtures.
    virtual void raw(const QString &sql) = 0;
    virtual QSqlDatabase connection() const = 0;
    // An enterprise table's name (schema.table) in the engine's own SQL.
    virtual QString table(const char *name) const = 0;
    // A fixture table; columns as "name TYPE, ..." with TYPE one of INTEGER, NUMBER, DATE.
    virtual void createTable(const QString &name, const QString &columns) = 0;
    // SYSDATE held at a moment; an invalid one gives the clock back.
    virtual void fixClock(const QDateTime &now) = 0;
};

std::unique_ptr<OracleEngine> makeOracleEngine();

class OracleTablesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine_ = makeOracleEngine();
        const QString skip = engine_->start();
        if (!skip.isEmpty()) {
            engine_.reset();
            GTEST_SKIP() << skip.toStdString();
        }
    }
    void TearDown() override
    {
        if (engine_) engine_->stop();
    }

    bool onServer() const { return engine_->isServer(); }
    void raw(const QString &sql) { engine_->raw(sql); }
    QString table(const char *name) const { return engine_->table(name); }

    // An Oracle statement through the library's path (translator included), opened.
    std::unique_ptr<db::Query> open(const QString &oracleSql)
    {
        auto q = prepare(oracleSql);
        q->open();
        return q;
    }
    std::unique_ptr<db::Query> prepare(const QString &oracleSql)
    {
        auto q = std::make_unique<db::Query>(QStringLiteral("Data_Base"));
        q->setSql(oracleSql);
        return q;
    }
    // An Oracle statement that must fail with `text` (ORA-nnnnn, or the refusal's words) in its message.
    void expectRefused(const QString &oracleSql, const char *text)
    {
        try {
            open(oracleSql);
            ADD_FAILURE() << oracleSql.toStdString() << " must fail with " << text;
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(text)))
                << oracleSql.toStdString() << ": " << e.what();
        }
    }
    // A case the server refuses (its refusal stated in the table): checked there in place of the result.
    bool refusedOnServer(const char *refusal, const QString &oracleSql)
    {
        if (!onServer() || !refusal) return false;
        expectRefused(oracleSql, refusal);
        return true;
    }

    std::unique_ptr<OracleEngine> engine_;
};
