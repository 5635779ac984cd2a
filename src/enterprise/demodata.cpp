#include "enterprise/demodata.h"

#include "db/dberror.h"
#include "enterprise/embeddeddatabase.h"
#include "enterprise/oracletranslator.h"
#include "text/dateformat.h"

#include <QDateTime>
#include <QSqlDriver>

#include <sqlite3.h>

#include <random>
#include <vector>

namespace enterprise
{

namespace
{

// Deterministic on every platform: the engine is fully specified, the mapping to numbers is our own.
class Random
{
public:
    explicit Random(quint64 seed) : engine_(seed) {}
    double unit() { return static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740992.0); }
    double between(double lo, double hi) { return lo + (hi - lo) * unit(); }
    int below(int n) { return static_cast<int>(unit() * n); }
    bool chance(double p) { return unit() < p; }

private:
    std::mt19937_64 engine_;
};

class Statement
{
public:
    Statement(sqlite3 *db, const char *sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw db::DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int i, qint64 v) { return check(sqlite3_bind_int64(stmt_, i, v)); }
    Statement &bind(int i, double v) { return check(sqlite3_bind_double(stmt_, i, v)); }
    Statement &bind(int i, const QByteArray &v)
    {
        return check(sqlite3_bind_text(stmt_, i, v.constData(), v.size(), SQLITE_TRANSIENT));
    }
    Statement &bindBlob(int i, const QByteArray &v)
    {
        return check(sqlite3_bind_blob(stmt_, i, v.constData(), v.size(), SQLITE_TRANSIENT));
    }
    Statement &bindNull(int i) { return check(sqlite3_bind_null(stmt_, i)); }
    void run()
    {
        const int rc = sqlite3_step(stmt_);
        sqlite3_reset(stmt_);
        if (rc != SQLITE_DONE) throw db::DbError(QString::fromUtf8(sqlite3_errmsg(db_)));
    }

private:
    Statement &check(int rc)
    {
        if (rc != SQLITE_OK) throw db::DbError(QString::fromUtf8(sqlite3_errmsg(db_)));
        return *this;
    }
    sqlite3 *db_;
    sqlite3_stmt *stmt_ = nullptr;
};

void execRaw(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error);
        sqlite3_free(error);
        throw db::DbError(message);
    }
}

QByteArray stamp(const QDateTime &dt)
{
    return dateTimeToStorage(dt).toUtf8();
}

double round1(double v)
{
    return std::round(v * 10.0) / 10.0;
}

struct Chamber {
    std::vector<qint64> addresses;
};

} // namespace

QByteArray demoLogoBmp(int width, int height)
{
    const int rowSize = (width * 3 + 3) / 4 * 4;
    const int imageSize = rowSize * height;
    QByteArray bmp(54 + imageSize, '\0');
    auto put32 = [&](int at, quint32 v) {
        for (int k = 0; k < 4; ++k)
            bmp[at + k] = static_cast<char>((v >> (8 * k)) & 0xff);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, static_cast<quint32>(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<quint32>(width));
    put32(22, static_cast<quint32>(height));
    bmp[26] = 1;
    bmp[28] = 24;
    put32(34, static_cast<quint32>(imageSize));
    // A dark red field with a white diagonal band: recognisable in a report header.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool band = std::abs(x * height / std::max(width, 1) - y) < height / 6 + 1;
            const int at = 54 + y * rowSize + x * 3;
            bmp[at] = static_cast<char>(band ? 0xff : 0x20);
            bmp[at + 1] = static_cast<char>(band ? 0xff : 0x20);
            bmp[at + 2] = static_cast<char>(band ? 0xff : 0x90);
        }
    return bmp;
}

DemoSummary generateDemoData(QSqlDatabase &connection, const DemoOptions &o,
                             const std::function<void(int, int)> &progress)
{
    if (o.days < 1 || o.headPerDay < 1 || !o.endDate.isValid())
        throw db::DbError(QStringLiteral("The demo needs at least one day and one head a day"));
    const QVariant handle = connection.driver()->handle();
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.data());
    Random rnd(o.seed);
    DemoSummary sum;
    const QByteArray user = o.user.toUpper().toUtf8();

    std::vector<Chamber> chambers(12);
    qint64 addressId = 0;
    execRaw(db, "BEGIN");
    try {
        Statement company(db, "INSERT INTO \"korva_fis.empresa\" VALUES (?, ?, ?)");
        company.bind(1, qint64(1))
            .bind(2, QByteArrayLiteral("Frigorífico Korva Ltda"))
            .bindBlob(3, demoLogoBmp(240, 80))
            .run();
        company.bind(1, qint64(2)).bind(2, QByteArrayLiteral("Korva Alimentos S.A.")).bindNull(3).run();
        Statement usuario(db, "INSERT INTO \"korva.usuario\" VALUES (?, ?)");
        usuario.bind(1, user).bind(2, QByteArrayLiteral("Operador de demonstração")).run();
        usuario.bind(1, QByteArrayLiteral("SUPERVISOR"))
            .bind(2, QByteArrayLiteral("Supervisor de produção"))
            .run();
        Statement permissao(db, "INSERT INTO \"korva.usuario_empresa\" VALUES (?, ?)");
        permissao.bind(1, user).bind(2, qint64(1)).run();
        permissao.bind(1, QByteArrayLiteral("SUPERVISOR")).bind(2, qint64(1)).run();
        permissao.bind(1, QByteArrayLiteral("SUPERVISOR")).bind(2, qint64(2)).run();
        sum.rows += 7;

        // Twelve chambers with two to four addresses each, and one address outside any chamber.
        Statement camara(db, "INSERT INTO \"korva_mat.camara\" VALUES (?, ?, ?, ?)");
        Statement endereco(db, "INSERT INTO \"korva_mat.endereco_almoxarifado\" VALUES (?, ?, ?)");
        for (int k = 0; k < 12; ++k) {
            const qint64 id = k + 1;
            camara.bind(1, id)
                .bind(2, qint64(100 + id))
                .bind(3, QStringLiteral("CÂMARA FRIA %1").arg(id, 2, 10, QLatin1Char('0')).toUtf8())
                .bind(4, id)
                .run();
            const int count = 2 + static_cast<int>(id % 3);
            for (int a = 0; a < count; ++a) {
                endereco.bind(1, ++addressId)
                    .bind(2, id)
                    .bind(3, QStringLiteral("C%1-T%2").arg(id).arg(a + 1).toUtf8())
                    .run();
                chambers[k].addresses.push_back(addressId);
            }
            sum.rows += 1 + count;
        }
        endereco.bind(1, addressId + 1).bindNull(2).bind(3, QByteArrayLiteral("DOCA DE EXPEDIÇÃO")).run();

        // Lines: two active ones of the two companies, one inactive; the default user has all three.
        Statement linha(db, "INSERT INTO \"korva_pcp.linha_producao\" VALUES (?, ?, ?, ?, ?, ?, ?, 'M')");
        linha.bind(1, qint64(1))
            .bind(2, qint64(1))
            .bind(3, QByteArrayLiteral("ABATE BOVINOS - LINHA 1"))
            .bind(4, qint64(1))
            .bind(5, qint64(10))
            .bind(6, chambers[0].addresses[0])
            .bind(7, qint64(1))
            .run();
        linha.bind(1, qint64(2))
            .bind(2, qint64(2))
            .bind(3, QByteArrayLiteral("ABATE BOVINOS - UNIDADE 2"))
            .bind(4, qint64(2))
            .bind(5, qint64(20))
            .bind(6, chambers[6].addresses[0])
            .bind(7, qint64(1))
            .run();
        linha.bind(1, qint64(3))
            .bind(2, qint64(1))
            .bind(3, QByteArrayLiteral("ABATE BOVINOS - LINHA 2 (DESATIVADA)"))
            .bind(4, qint64(1))
            .bind(5, qint64(10))
            .bindNull(6)
            .bind(7, qint64(0))
            .run();
        Statement usuarioLinha(db, "INSERT INTO \"korva_pcp.usuario_linha_producao\" VALUES (?, ?)");
        for (qint64 line : {1, 2, 3})
            usuarioLinha.bind(1, user).bind(2, line).run();
        for (qint64 line : {1, 2})
            usuarioLinha.bind(1, QByteArrayLiteral("SUPERVISOR")).bind(2, line).run();
        sum.rows += 9;
        execRaw(db, "COMMIT");
    } catch (...) {
        execRaw(db, "ROLLBACK");
        throw;
    }
    if (!o.rolePassword.isEmpty()) setRolePassword(connection, QStringLiteral("KORVA_USER"), o.rolePassword);

    const qint64 looseAddress = addressId + 1;
    Statement ordem(db, "INSERT INTO \"korva_pec.ordem_compra_gado\" VALUES (?, ?, ?, ?, ?)");
    Statement lote(db, "INSERT INTO \"korva_pec.lote_abate\" VALUES (?, ?, ?, ?)");
    Statement pesagem(db, "INSERT INTO \"korva_pec.carcaca_pesagem\" VALUES (?, ?, ?, ?, ?)");
    Statement registro(db, "INSERT INTO \"korva_pec.registro_abate\" VALUES (?, ?, ?, ?, ?, ?, ?)");
    Statement conferencia(db,
                          "INSERT INTO \"korva_pec.carcaca_pesagem_conferencia\" VALUES (?, ?, ?, ?, ?, ?)");

    // What has been weighed by the end of the day after the last slaughter day, and not after the moment the
    // demo stands for.
    QDateTime cutoff = text::wallClock(o.endDate.addDays(1), QTime(23, 59, 59));
    if (o.madeAt.isValid() && o.madeAt < cutoff) cutoff = o.madeAt;
    qint64 orderId = 0, lotId = 0, carcassId = 0, recordId = 0, checkId = 0;
    const QDate first = o.endDate.addDays(-(o.days - 1));
    struct PendingCheck {
        QDateTime when;
        qint64 carcass, record;
        int half;
        double weight;
    };
    for (int d = 0; d < o.days; ++d) {
        const QDate day = first.addDays(d);
        const QByteArray dayStamp = stamp(text::wallClock(day));
        std::vector<PendingCheck> checks;
        execRaw(db, "BEGIN");
        try {
            // Two thirds of the head on line 1 (company 1), one third on line 2 (company 2).
            const int perLine[2] = {o.headPerDay - o.headPerDay / 3, o.headPerDay / 3};
            for (int li = 0; li < 2; ++li) {
                const qint64 line = li + 1;
                const int head = perLine[li];
                if (head == 0) continue;
                // The chambers of a line: line 1 fills chambers 1 to 8, line 2 chambers 7 to 12.
                const int chamberFrom = li == 0 ? 0 : 6, chamberCount = li == 0 ? 8 : 6;
                int sequence = 0;
                int lotNumber = 0;
                for (int h = 0; h < head;) {
                    const int lotSize = std::min(head - h, 60 + rnd.below(60));
                    ++orderId;
                    ordem.bind(1, orderId)
                        .bind(2, line)
                        .bind(3, line)
                        .bind(4, 5000 + orderId)
                        .bind(5, dayStamp)
                        .run();
                    lote.bind(1, ++lotId)
                        .bind(2, qint64(++lotNumber))
                        .bind(3, dayStamp)
                        .bind(4, orderId)
                        .run();
                    sum.rows += 2;
                    for (int k = 0; k < lotSize; ++k, ++h) {
                        ++sequence;
                        // Weighed hot between 06:00 and 18:00, evenly spread.
                        const QDateTime hot = text::wallClock(
                            day, QTime(6, 0).addSecs(static_cast<int>(h * (12.0 * 3600 / head))));
                        double w1 = round1(rnd.between(110, 165));
                        double w2 = round1(std::clamp(w1 + rnd.between(-4, 4), 110.0, 165.0));
                        if (rnd.chance(0.004)) (rnd.chance(0.5) ? w1 : w2) = 0; // only one half weighed hot
                        const Chamber &ch = chambers[chamberFrom + rnd.below(chamberCount)];
                        qint64 address = ch.addresses[rnd.below(static_cast<int>(ch.addresses.size()))];
                        QVariant addressB;
                        if (rnd.chance(0.03)) { // half 2 in another chamber
                            const Chamber &other = chambers[chamberFrom + (rnd.below(chamberCount - 1) + 1 +
                                                                           (&ch - &chambers[chamberFrom])) %
                                                                              chamberCount];
                            addressB = other.addresses[0];
                        }
                        bool withoutAddress = rnd.chance(0.005);
                        if (!withoutAddress && rnd.chance(0.003))
                            address = looseAddress; // an address outside any chamber
                        if (hot > cutoff) continue; // not slaughtered yet at that moment
                        pesagem.bind(1, ++carcassId)
                            .bind(2, lotId)
                            .bind(3, w1)
                            .bind(4, w2)
                            .bind(5, stamp(hot))
                            .run();
                        registro.bind(1, ++recordId)
                            .bind(2, carcassId)
                            .bind(3, lotId)
                            .bind(4, qint64(sequence));
                        if (withoutAddress)
                            registro.bindNull(5);
                        else
                            registro.bind(5, address);
                        if (addressB.isValid())
                            registro.bind(6, addressB.toLongLong());
                        else
                            registro.bindNull(6);
                        registro.bind(7, dayStamp).run();
                        sum.rows += 2;
                        ++sum.carcasses;
                        for (int half : {1, 2}) {
                            const double hotWeight = half == 1 ? w1 : w2;
                            if (hotWeight <= 0) continue;
                            QDateTime when = hot.addSecs(static_cast<int>(rnd.between(24, 48) * 3600));
                            double loss = rnd.between(0.004, 0.025);
                            if (rnd.chance(0.01))
                                loss = -rnd.between(0.001, 0.01); // heavier in the check than hot
                            checks.push_back(
                                {when, carcassId, recordId, half, round1(hotWeight * (1 - loss))});
                            if (rnd.chance(0.02)) { // weighed three times in the check
                                for (int again = 0; again < 2; ++again) {
                                    when = when.addSecs(600 + rnd.below(3600));
                                    checks.push_back({when, carcassId, recordId, half,
                                                      round1(hotWeight * (1 - rnd.between(0.004, 0.025)))});
                                }
                            }
                        }
                    }
                }
            }
            for (const PendingCheck &c : checks) {
                if (c.when > cutoff) continue;
                conferencia.bind(1, ++checkId)
                    .bind(2, c.carcass)
                    .bind(3, c.record)
                    .bind(4, qint64(c.half))
                    .bind(5, c.weight)
                    .bind(6, stamp(c.when))
                    .run();
                ++sum.rows;
                ++sum.checkWeighings;
            }
            execRaw(db, "COMMIT");
        } catch (...) {
            execRaw(db, "ROLLBACK");
            throw;
        }
        if (progress) progress(d + 1, o.days);
    }
    execRaw(db, "ANALYZE");
    return sum;
}

} // namespace enterprise
