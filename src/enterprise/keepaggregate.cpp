#include "enterprise/keepaggregate.h"

#include "db/dberror.h"

#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace enterprise
{

namespace
{

// A value as SQLite orders it: numbers before text before blobs, text and blobs byte by byte (the binary
// collation the statements use). Numbers are held in place; text and blobs point into the value they were
// read from, or into a copy the aggregate owns.
struct Value {
    int type = SQLITE_NULL;
    sqlite3_int64 i = 0;
    double f = 0;
    const void *bytes = nullptr;
    int size = 0;
};

Value read(sqlite3_value *v)
{
    Value out;
    out.type = sqlite3_value_type(v);
    if (out.type == SQLITE_INTEGER) {
        out.i = sqlite3_value_int64(v);
        out.f = static_cast<double>(out.i);
    } else if (out.type == SQLITE_FLOAT) {
        out.f = sqlite3_value_double(v);
    } else if (out.type == SQLITE_TEXT) {
        out.bytes = sqlite3_value_text(v);
        out.size = sqlite3_value_bytes(v);
    } else if (out.type == SQLITE_BLOB) {
        out.bytes = sqlite3_value_blob(v);
        out.size = sqlite3_value_bytes(v);
    }
    return out;
}

int compareValues(const Value &a, const Value &b)
{
    const auto rank = [](int type) { return type == SQLITE_INTEGER || type == SQLITE_FLOAT ? 0 : type; };
    if (rank(a.type) != rank(b.type)) return rank(a.type) < rank(b.type) ? -1 : 1;
    if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER) return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
    if (rank(a.type) == 0) return a.f < b.f ? -1 : a.f > b.f ? 1 : 0;
    const int c =
        a.size && b.size ? std::memcmp(a.bytes, b.bytes, static_cast<size_t>(std::min(a.size, b.size))) : 0;
    if (c != 0) return c < 0 ? -1 : 1;
    return a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
}

// Where a key stands in the ORDER BY of the KEEP clause: nulls at one end, the direction applied.
int compareKeys(const Value &a, const Value &b, int mode)
{
    const bool nullA = a.type == SQLITE_NULL, nullB = b.type == SQLITE_NULL;
    if (nullA || nullB) {
        if (nullA && nullB) return 0;
        const int nullFirst = (mode & kKeepNullsFirst) ? -1 : 1;
        return nullA ? nullFirst : -nullFirst;
    }
    const int c = compareValues(a, b);
    return (mode & kKeepDescending) ? -c : c;
}

// A value kept across rows: text and blobs are copied (the row's value goes away with the row).
struct Held {
    Value value;
    sqlite3_value *copy = nullptr;

    bool hold(sqlite3_value *v)
    {
        release();
        value = read(v);
        if (value.type != SQLITE_TEXT && value.type != SQLITE_BLOB) return true;
        copy = sqlite3_value_dup(v);
        if (!copy) return false;
        value = read(copy);
        return true;
    }
    void release()
    {
        sqlite3_value_free(copy);
        copy = nullptr;
        value = Value();
    }
};

struct Keep {
    Held key;  // the rank kept so far
    Held best; // the least or greatest x of that rank (null: none yet)
    bool started = false;
    bool failed = false;
};

void step(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *k = static_cast<Keep *>(sqlite3_aggregate_context(ctx, sizeof(Keep)));
    if (!k) return sqlite3_result_error_nomem(ctx);
    // SQLite hands over zeroed memory: the state is made in it on the first row.
    if (!k->started && !k->failed) k = new (k) Keep();
    if (k->failed) return;
    const int mode = sqlite3_value_int(argv[2]);
    const Value x = read(argv[0]), key = read(argv[1]);
    const int c = k->started ? compareKeys(key, k->key.value, mode) : 0;
    const int wanted = (mode & kKeepLast) ? 1 : -1;
    bool ok = true;
    if (!k->started || c == wanted) {
        // A new first (or last) rank: what was kept belongs to a rank that no longer counts.
        k->started = true;
        ok = k->key.hold(argv[1]);
        if (ok) {
            if (x.type == SQLITE_NULL)
                k->best.release();
            else
                ok = k->best.hold(argv[0]);
        }
    } else if (c == 0 && x.type != SQLITE_NULL) {
        const int direction = (mode & kKeepMax) ? 1 : -1;
        if (k->best.value.type == SQLITE_NULL || compareValues(x, k->best.value) * direction > 0)
            ok = k->best.hold(argv[0]);
    }
    if (!ok) {
        k->failed = true;
        sqlite3_result_error_nomem(ctx);
    }
}

void final(sqlite3_context *ctx)
{
    auto *k = static_cast<Keep *>(sqlite3_aggregate_context(ctx, 0));
    if (!k) return sqlite3_result_null(ctx);
    const Value &v = k->best.value;
    switch (v.type) {
    case SQLITE_INTEGER:
        sqlite3_result_int64(ctx, v.i);
        break;
    case SQLITE_FLOAT:
        sqlite3_result_double(ctx, v.f);
        break;
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        sqlite3_result_value(ctx, k->best.copy);
        break;
    default:
        sqlite3_result_null(ctx);
    }
    k->key.release();
    k->best.release();
}

} // namespace

void registerKeepAggregate(sqlite3 *db)
{
    const int rc = sqlite3_create_function_v2(db, "korva_keep", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                              nullptr, nullptr, step, final, nullptr);
    if (rc != SQLITE_OK)
        throw db::DbError(QStringLiteral("Cannot register the function korva_keep: %1")
                              .arg(QString::fromUtf8(sqlite3_errstr(rc))));
}

} // namespace enterprise
