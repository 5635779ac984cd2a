/*
 * Builds a new embedded SQLite database file and hands back an open connection to it. The file is
 * first made on disk, then filled through a short-lived setup connection that runs the list of
 * schema statements and writes the version row in one transaction. Only after that connection is
 * gone is the file opened again through openDatabase under the caller's name. A failure during
 * setup removes the file and its companions before the error goes on to the caller, so a
 * half-built schema is not left behind under that path.
 */
#include "enterprise/schema.h"

#include "db/dberror.h"
#include "enterprise/embeddeddatabase.h"
#include "enterprise/trendsums.h"
#include "files/newfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>

namespace enterprise
{

// The order matters: an index comes after its table, since SQLite refuses an index on a table that
// does not exist, and each table follows those its REFERENCES name. The statements of
// trendSumsStatements() run last, when the tables above are there. The version table is created
// here but left empty; createDatabase fills it. A change to these objects calls for a new
// kSchemaVersion, as files already written carry the old number.
QStringList schemaStatements()
{
    // A quoted name such as "korva.usuario" is one table name with a dot in it, not a table of an
    // attached database. Index names carry no such prefix and share one namespace with the tables,
    // so a new one must differ from them all. DATE gives a column numeric affinity in SQLite, yet
    // a text such as '2024-01-31 00:00:00' is no number and stays text. SQLite checks REFERENCES
    // only on connections where foreign_keys is on.
    return QStringList{
               // Oracle's one-row table.
               QStringLiteral("CREATE TABLE dual (dummy TEXT NOT NULL)"),
               QStringLiteral("INSERT INTO dual VALUES ('X')"),
               QStringLiteral("CREATE TABLE \"korva.schema_version\" (version INTEGER NOT NULL)"),

               // Users of the database, the role and its password (salted hash, never the password itself).
               QStringLiteral(
                   "CREATE TABLE \"korva.usuario\" (usuario TEXT PRIMARY KEY, nome TEXT NOT NULL)"),
               QStringLiteral(
                   "CREATE TABLE \"korva.papel\" (papel TEXT PRIMARY KEY, senha_sal TEXT NOT NULL, "
                   "senha_hash TEXT NOT NULL)"),
               // The host's session hand-over.
               QStringLiteral("CREATE TABLE \"korva.korva_session\" (id_session INTEGER PRIMARY KEY, name "
                              "TEXT NOT NULL, "
                              "c_value TEXT, n_value REAL)"),

               QStringLiteral("CREATE TABLE \"korva_fis.empresa\" (codigo_empresa INTEGER PRIMARY KEY, "
                              "razao_social TEXT NOT NULL, logotipo BLOB)"),
               QStringLiteral(
                   "CREATE TABLE \"korva.usuario_empresa\" ("
                   "usuario TEXT NOT NULL REFERENCES \"korva.usuario\" (usuario), "
                   "codigo_empresa INTEGER NOT NULL REFERENCES \"korva_fis.empresa\" (codigo_empresa), "
                   "PRIMARY KEY (usuario, codigo_empresa)) WITHOUT ROWID"),
               QStringLiteral(
                   "CREATE TABLE \"korva_fis.inconsistencia_contabilizacao\" ("
                   "id_inconsistencia INTEGER PRIMARY KEY, codigo_empresa INTEGER, data DATE, chave TEXT, "
                   "especie TEXT, documento TEXT, descricao_erro TEXT)"),

               QStringLiteral(
                   "CREATE TABLE \"korva_mat.camara\" (id_camara INTEGER PRIMARY KEY, "
                   "codigo_camara INTEGER NOT NULL UNIQUE, descricao TEXT, numero_camara INTEGER)"),
               QStringLiteral(
                   "CREATE TABLE \"korva_mat.endereco_almoxarifado\" ("
                   "id_endereco_almoxarifado INTEGER PRIMARY KEY, "
                   "id_camara INTEGER REFERENCES \"korva_mat.camara\" (id_camara), descricao TEXT)"),
               QStringLiteral(
                   "CREATE INDEX endereco_camara ON \"korva_mat.endereco_almoxarifado\" (id_camara)"),

               QStringLiteral(
                   "CREATE TABLE \"korva_pcp.linha_producao\" (id_linha_producao INTEGER PRIMARY KEY, "
                   "codigo_empresa INTEGER NOT NULL REFERENCES \"korva_fis.empresa\" (codigo_empresa), "
                   "descricao TEXT NOT NULL, codigo_fabrica INTEGER, codigo_almoxarifado_producao INTEGER, "
                   "id_endereco_almoxarifado INTEGER "
                   "REFERENCES \"korva_mat.endereco_almoxarifado\" (id_endereco_almoxarifado), "
                   "ativa INTEGER NOT NULL DEFAULT 1, tipo_processo TEXT NOT NULL DEFAULT 'M')"),
               QStringLiteral("CREATE TABLE \"korva_pcp.usuario_linha_producao\" ("
                              "usuario TEXT NOT NULL REFERENCES \"korva.usuario\" (usuario), "
                              "id_linha_producao INTEGER NOT NULL "
                              "REFERENCES \"korva_pcp.linha_producao\" (id_linha_producao), "
                              "PRIMARY KEY (usuario, id_linha_producao)) WITHOUT ROWID"),

               QStringLiteral(
                   "CREATE TABLE \"korva_pec.ordem_compra_gado\" (id_ordem_compra_gado INTEGER PRIMARY KEY, "
                   "codigo_empresa INTEGER NOT NULL REFERENCES \"korva_fis.empresa\" (codigo_empresa), "
                   "id_linha_producao INTEGER NOT NULL "
                   "REFERENCES \"korva_pcp.linha_producao\" (id_linha_producao), "
                   "numero INTEGER, data DATE)"),
               QStringLiteral("CREATE TABLE \"korva_pec.lote_abate\" (id_lote_abate INTEGER PRIMARY KEY, "
                              "sequencia INTEGER NOT NULL, data DATE NOT NULL, "
                              "id_ordem_compra_gado INTEGER NOT NULL "
                              "REFERENCES \"korva_pec.ordem_compra_gado\" (id_ordem_compra_gado))"),
               // The report filters start from the lot's date.
               QStringLiteral(
                   "CREATE INDEX lote_abate_data ON \"korva_pec.lote_abate\" (data, id_ordem_compra_gado)"),
               QStringLiteral(
                   "CREATE INDEX ordem_compra_linha ON \"korva_pec.ordem_compra_gado\" (id_linha_producao)"),
               QStringLiteral(
                   "CREATE TABLE \"korva_pec.carcaca_pesagem\" (id_carcaca_pesagem INTEGER PRIMARY KEY, "
                   "id_lote_abate INTEGER NOT NULL REFERENCES \"korva_pec.lote_abate\" (id_lote_abate), "
                   "peso1 REAL, peso2 REAL, data DATE NOT NULL)"),
               QStringLiteral(
                   "CREATE INDEX carcaca_pesagem_lote ON \"korva_pec.carcaca_pesagem\" (id_lote_abate)"),
               QStringLiteral(
                   "CREATE TABLE \"korva_pec.registro_abate\" (id_registro_abate INTEGER PRIMARY KEY, "
                   "id_carcaca_pesagem INTEGER REFERENCES \"korva_pec.carcaca_pesagem\" "
                   "(id_carcaca_pesagem), "
                   "id_lote_abate INTEGER NOT NULL REFERENCES \"korva_pec.lote_abate\" (id_lote_abate), "
                   "sequencia_abate INTEGER NOT NULL, "
                   "id_endereco_almoxarifado INTEGER "
                   "REFERENCES \"korva_mat.endereco_almoxarifado\" (id_endereco_almoxarifado), "
                   "id_endereco_almoxarifado_b INTEGER "
                   "REFERENCES \"korva_mat.endereco_almoxarifado\" (id_endereco_almoxarifado), "
                   "data_abate DATE NOT NULL)"),
               QStringLiteral("CREATE INDEX registro_abate_carcaca ON \"korva_pec.registro_abate\" "
                              "(id_carcaca_pesagem)"),
               QStringLiteral(
                   "CREATE INDEX registro_abate_lote ON \"korva_pec.registro_abate\" (id_lote_abate)"),
               QStringLiteral(
                   "CREATE TABLE \"korva_pec.carcaca_pesagem_conferencia\" ("
                   "id_carcaca_pesagem_conferencia INTEGER PRIMARY KEY, "
                   "id_carcaca_pesagem INTEGER NOT NULL "
                   "REFERENCES \"korva_pec.carcaca_pesagem\" (id_carcaca_pesagem), "
                   "id_registro_abate INTEGER NOT NULL "
                   "REFERENCES \"korva_pec.registro_abate\" (id_registro_abate), "
                   "banda INTEGER NOT NULL CHECK (banda IN (1, 2)), peso_conferencia REAL NOT NULL, "
                   "data_conferencia DATE NOT NULL)"),
               // The check weighings by slaughter record and half; the existence test: by carcass.
               QString::fromLatin1(kCheckWeighingIndex),
               QStringLiteral("CREATE INDEX conferencia_carcaca ON \"korva_pec.carcaca_pesagem_conferencia\" "
                              "(id_carcaca_pesagem, banda)"),
           } +
           trendSumsStatements();
}

namespace
{

// For a path k.db this removes k.db, k.db-wal and k.db-shm. QFile::remove just returns false for a
// file that is not there, so it can be called whether or not SQLite got as far as making the
// companions. Call it once the connection is closed: Windows does not delete a file that is still
// open.
void removeWithCompanions(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
}

} // namespace

// The caller gets the connection registered under connectionName; the user plays no part in the
// setup and is only passed on to openDatabase.
QSqlDatabase createDatabase(const QString &path, const QString &connectionName, const QString &user)
{
    // Created here, exclusively and readable by the owner only (the role's salted hash is inside; SQLite
    // gives its -wal and -shm files the same rights); an existing file or a symbolic link, even a dangling
    // one, is never opened or replaced.
    const files::NewFile made = files::createNew(path);
    // Nothing is removed on this path: the file was there before the call and belongs to someone
    // else. From the checks below onwards the file is this call's own, which is what allows the
    // clean-up to delete it.
    if (made.outcome == files::NewFile::Outcome::Exists)
        throw db::DbError(QStringLiteral("The database file %1 already exists").arg(path));
    // The two-argument arg() fills both places in one pass, so a path that itself holds "%2" is
    // not altered by the error text.
    if (made.outcome == files::NewFile::Outcome::Failed)
        throw db::DbError(QStringLiteral("Cannot create the database file %1: %2").arg(path, made.error));
    // A name of its own keeps the setup connection apart from the final one: for "main" it is
    // "main-create". Adding a connection under a name already in use would replace that one in
    // Qt's registry.
    const QString setup = connectionName + QStringLiteral("-create");
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), setup);
        c.setDatabaseName(databaseUri(path));
        // Makes SQLite read the database name as a URI, the form databaseUri() gives it; without
        // this option the whole URI would be taken as a plain file name.
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        if (!c.open()) {
            // The text is copied before the handle is reset, since the error goes with the
            // connection.
            const QString error = c.lastError().text();
            // Drops this handle's hold on the connection; removeDatabase warns that a connection
            // is still in use while a copy of it lives.
            c = QSqlDatabase();
            QSqlDatabase::removeDatabase(setup);
            removeWithCompanions(path);
            throw db::DbError(QStringLiteral("Cannot create the database file %1: %2").arg(path, error));
        }
        try {
            // Comes before BEGIN because SQLite cannot switch to WAL inside a transaction. The
            // mode is stored in the file, so later connections find it set.
            exec(c, QStringLiteral("PRAGMA journal_mode = WAL"));
            exec(c, QStringLiteral("BEGIN"));
            for (const QString &s : schemaStatements())
                exec(c, s);
            // Written in the same transaction as the objects, so the version (4 at present) is
            // committed only together with the complete schema.
            exec(c, QStringLiteral("INSERT INTO \"korva.schema_version\" VALUES (%1)").arg(kSchemaVersion));
            exec(c, QStringLiteral("COMMIT"));
        } catch (...) {
            // No ROLLBACK is needed: closing the connection drops the open transaction, and the
            // file is deleted right after.
            c.close();
            c = QSqlDatabase();
            QSqlDatabase::removeDatabase(setup);
            removeWithCompanions(path);
            throw;
        }
        c.close();
    }
    // Stands outside the block so that c has been destroyed by now.
    QSqlDatabase::removeDatabase(setup);
    // Outside the clean-up above: if this throws, the finished file is not removed here, and a
    // second call with the same path would then report that it exists.
    return openDatabase(path, connectionName, user);
}

} // namespace enterprise
