#include "enterprise/serverschema.h"

#include "db/dberror.h"
#include "enterprise/embeddeddatabase.h"
#include "enterprise/schema.h"
#include "enterprise/trendsums.h"

#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace enterprise
{

namespace
{

// The routines of the session packages. Each reads its session's state from the connection's own settings.
const char *const kRoutines[] = {
    // USER: the session's enterprise user, as the host named it.
    R"sql(CREATE FUNCTION korva.korva_user() RETURNS varchar LANGUAGE sql STABLE
AS $$ SELECT current_setting('korva.usuario', true)::varchar $$)sql",
    // SYSDATE: the server's wall clock in whole seconds, as Oracle's DATE holds it.
    R"sql(CREATE FUNCTION korva.sysdate() RETURNS timestamp(0) LANGUAGE sql STABLE
AS $$ SELECT localtimestamp(0) $$)sql",
    // SET ROLE ... IDENTIFIED BY: the role's salted hash is checked by the owner of the table; the session
    // only
    // learns whether it matched.
    R"sql(CREATE FUNCTION korva.set_role(p_papel varchar, p_senha varchar) RETURNS void LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
  v_sal varchar;
  v_hash varchar;
BEGIN
  SELECT senha_sal, senha_hash INTO v_sal, v_hash FROM korva.papel WHERE papel = upper(p_papel);
  IF NOT FOUND THEN
    RAISE EXCEPTION 'ORA-01919: role ''%'' does not exist', upper(p_papel);
  END IF;
  IF p_senha IS NULL OR encode(sha256(convert_to(v_sal || ':' || p_senha, 'UTF8')), 'hex') <> v_hash THEN
    RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''%''', upper(p_papel);
  END IF;
  PERFORM set_config('korva.papel', upper(p_papel), false);
END $$)sql",
    R"sql(CREATE FUNCTION korva.set_nls_parameters() RETURNS void LANGUAGE sql
AS $$ SELECT set_config('korva.nls', 'S', false); SELECT $$)sql",
    R"sql(CREATE FUNCTION korva.pkg_korva_set_empresa(p_empresa numeric) RETURNS void LANGUAGE plpgsql
AS $$
BEGIN
  IF p_empresa IS NULL THEN
    PERFORM set_config('korva.empresa', '', false);
    RETURN;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM korva_fis.empresa WHERE codigo_empresa = p_empresa) THEN
    RAISE EXCEPTION 'ORA-20001: Empresa % não cadastrada.', trim_scale(p_empresa);
  END IF;
  -- As Oracle's NUMBER holds it: 1.0 is 1.
  PERFORM set_config('korva.empresa', trim_scale(p_empresa)::text, false);
END $$)sql",
    R"sql(CREATE FUNCTION korva.pkg_korva_get_empresa() RETURNS numeric LANGUAGE sql STABLE
AS $$ SELECT nullif(current_setting('korva.empresa', true), '')::numeric $$)sql",
    R"sql(CREATE FUNCTION korva.permissao_empresa(p_empresa numeric) RETURNS numeric LANGUAGE sql STABLE
AS $$
  SELECT CASE WHEN EXISTS (SELECT 1 FROM korva.usuario_empresa
                            WHERE usuario = current_setting('korva.usuario', true)
                              AND codigo_empresa = p_empresa) THEN 1 ELSE 0 END::numeric
$$)sql",
    // The user's text for a database error: an application error's own text, else a known error's
    // Portuguese text (Oracle's numbers and PostgreSQL's messages), else the first line.
    R"sql(CREATE FUNCTION korva.pkg_erro_mensagem_erro(p_mensagem varchar) RETURNS varchar LANGUAGE plpgsql
IMMUTABLE
AS $$
DECLARE
  v_msg text := btrim(coalesce(p_mensagem, ''), E' \t\r\n');
  v_m text[];
  v_text text;
  v_objeto text;
  r record;
BEGIN
  IF v_msg = '' THEN
    RETURN NULL;
  END IF;
  v_m := regexp_match(v_msg, 'ORA-20\d{3}:\s*([^\r\n]*)');
  IF v_m IS NOT NULL THEN
    v_text := v_m[1];
    IF strpos(v_text, 'ORA-') > 1 THEN
      v_text := left(v_text, strpos(v_text, 'ORA-') - 1);
    END IF;
  ELSE
    FOR r IN SELECT * FROM (VALUES
      (1, 'ORA-00001|UNIQUE constraint failed|duplicate key value', false,
       'Registro já cadastrado: a chave informada já existe'),
      (2, 'ORA-02291|ORA-02292|FOREIGN KEY constraint failed|violates foreign key constraint', false,
       'O registro está relacionado a outro cadastro que não existe ou que ainda o utiliza'),
      (3, 'ORA-01400|NOT NULL constraint failed: ([\w."]+)|null value in column "([^"]+)"', true,
       'Campo obrigatório não informado: %1'),
      (4, 'ORA-02290|CHECK constraint failed|violates check constraint "([^"]+)"', true,
       'Valor inválido para o campo: %1'),
      (5, 'ORA-00942|no such table: ([\w."]+)|relation "([^"]+)" does not exist', true,
       'Tabela ou visão não existe: %1'),
      (6, 'ORA-00904|no such column: ([\w."]+)|column "([^"]+)" does not exist', true,
       'Coluna inexistente: %1'),
      (7, 'ORA-06550|ORA-04043|no such function: ([\w."]+)|function ([\w."]+)\(.*\) does not exist', true,
       'Função ou procedimento não existe: %1'),
      (8, 'ORA-01979', false, 'Senha inválida para o papel do banco de dados'),
      (9, 'ORA-01919', false, 'Papel do banco de dados não existe'),
      (10, 'ORA-00054|database is locked|could not obtain lock|deadlock detected', false,
       'Registro bloqueado por outro usuário. Tente novamente'),
      (11, 'ORA-01017|password authentication failed', false, 'Usuário ou senha inválidos'),
      (12, 'ORA-01476|division by zero', false, 'Divisão por zero'),
      (13, 'ORA-03113|ORA-03114|ORA-12541|unable to open database|server closed the connection|'
           'terminating connection|could not connect to server', false, 'Sem conexão com o banco de dados')
    ) AS v(ordem, padrao, com_objeto, texto) ORDER BY ordem LOOP
      v_m := regexp_match(v_msg, r.padrao, 'i');
      CONTINUE WHEN v_m IS NULL;
      v_objeto := NULL;
      IF r.com_objeto THEN
        FOR i IN 1 .. coalesce(array_length(v_m, 1), 0) LOOP
          v_objeto := coalesce(v_objeto, nullif(v_m[i], ''));
        END LOOP;
      END IF;
      v_objeto := replace(v_objeto, '"', '');
      v_text := r.texto;
      IF strpos(v_text, '%1') > 0 THEN
        v_text := CASE WHEN v_objeto IS NULL THEN split_part(v_text, ':', 1)
                       ELSE replace(v_text, '%1', upper(v_objeto)) END;
      END IF;
      EXIT;
    END LOOP;
    IF v_text IS NULL THEN
      v_text := 'Erro no banco de dados: ' || split_part(translate(v_msg, E'\r', E'\n'), E'\n', 1);
    END IF;
  END IF;
  v_text := btrim(v_text);
  IF v_text <> '' AND right(v_text, 1) NOT IN ('.', '!', '?') THEN
    v_text := v_text || '.';
  END IF;
  RETURN v_text;
END $$)sql",
    // The online accounting posting's stand-in: stages what is wrong with the document and fails with the
    // CTB_ONLINE marker. The staging lives in the session; the failing call rolls it back with itself, as a
    // package's table would be without an autonomous transaction.
    R"sql(CREATE FUNCTION korva_fis.pkg_contabilizacao_contabiliza_online(p_empresa numeric, p_documento varchar)
RETURNS void LANGUAGE plpgsql
AS $$
BEGIN
  CREATE TEMPORARY TABLE IF NOT EXISTS korva_inconsistencia_pendente (codigo_empresa numeric, chave varchar,
    especie varchar, documento varchar, descricao_erro varchar);
  INSERT INTO pg_temp.korva_inconsistencia_pendente VALUES
    (p_empresa, 'NF-' || p_documento, 'NFE', p_documento,
     'Conta contábil não cadastrada para o evento de entrada do documento ' || p_documento || '.'),
    (p_empresa, 'NF-' || p_documento, 'CTB', p_documento,
     'Centro de custo inativo na data do lançamento do documento ' || p_documento || '.');
  RAISE EXCEPTION 'ORA-20500: CTB_ONLINE - Contabilização on-line do documento % com inconsistências.',
    p_documento;
END $$)sql",
    R"sql(CREATE FUNCTION korva_fis.pkg_inconsistencia_contabil_grava_inconsistencia() RETURNS void
LANGUAGE plpgsql
AS $$
BEGIN
  IF to_regclass('pg_temp.korva_inconsistencia_pendente') IS NULL THEN
    RETURN;
  END IF;
  INSERT INTO korva_fis.inconsistencia_contabilizacao
    (codigo_empresa, data, chave, especie, documento, descricao_erro)
  SELECT codigo_empresa, current_date, chave, especie, documento, descricao_erro
    FROM pg_temp.korva_inconsistencia_pendente;
  DELETE FROM pg_temp.korva_inconsistencia_pendente;
END $$)sql",
    R"sql(CREATE FUNCTION korva_fis.pkg_inconsistencia_contabil_zera_inconsistencia() RETURNS void
LANGUAGE plpgsql
AS $$
BEGIN
  IF to_regclass('pg_temp.korva_inconsistencia_pendente') IS NOT NULL THEN
    DELETE FROM pg_temp.korva_inconsistencia_pendente;
  END IF;
END $$)sql",
};

// Oracle's operators on the server, for the PostgreSQL generator's OPERATOR(korva.+) and the others: + - * /
// and || over NUMBER, DATE and text alike, as Oracle types them (text in arithmetic is a number, a DATE
// moves by days, || writes a number and a DATE as Oracle's text). Errors carry Oracle's codes. Every
// function is one SQL expression without STRICT, which the server's planner puts in place of the call: an
// operator costs about what the server's own does. Range checks are casts to a domain (a CASE would repeat
// its operand, and a repeated costly operand stops the planner from putting a call in place).
const char *const kOracleValues[] = {
    R"sql(CREATE DOMAIN korva.oracle_number AS numeric
CONSTRAINT "ORA-01426: numeric overflow" CHECK (abs(VALUE) < 1e126))sql",
    R"sql(CREATE DOMAIN korva.oracle_divisor AS numeric
CONSTRAINT "ORA-01476: divisor is equal to zero" CHECK (VALUE <> 0))sql",
    R"sql(CREATE DOMAIN korva.oracle_date AS timestamp
CONSTRAINT "ORA-01841: (full) year must be between -4713 and +9999, and not be 0"
CHECK (VALUE >= timestamp '0001-01-01' AND VALUE < timestamp '10000-01-01'))sql",
    // An error of Oracle's in place of a value of x's type. x is the operand: an error that a constant
    // raised while the statement is planned would raise in branches never taken.
    R"sql(CREATE FUNCTION korva.oracle_error(message text, x anyelement) RETURNS anyelement LANGUAGE plpgsql
IMMUTABLE AS $$ BEGIN RAISE EXCEPTION '%', message; END $$)sql",
    // Oracle's TO_NUMBER of a text: digits with a point and an exponent; 'inf', 'nan' and a date are none.
    R"sql(CREATE FUNCTION korva.to_number(t text) RETURNS numeric LANGUAGE sql IMMUTABLE
AS $$ SELECT CASE
  WHEN btrim(t) !~ '^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$'
    THEN CAST(korva.oracle_error('ORA-01722: invalid number', t) AS numeric)
  WHEN btrim(t) ~ '[eE]\+?0*[1-9][0-9]{3,}$'
    THEN CAST(korva.oracle_error('ORA-01426: numeric overflow', t) AS numeric)
  ELSE CAST(CAST(CAST(btrim(t) AS numeric) AS korva.oracle_number) AS numeric) END $$)sql",
    // A DATE plus days: whole seconds, in the years 1 to 9999 (a span past those years is cut short: it
    // leaves them whichever DATE it starts from).
    R"sql(CREATE FUNCTION korva.add_days(d timestamp, n numeric) RETURNS timestamp LANGUAGE sql IMMUTABLE
AS $$ SELECT CAST(CAST(d + make_interval(secs => round(least(greatest(n, -3660000), 3660000) * 86400)::float8)
  AS korva.oracle_date) AS timestamp) $$)sql",
    R"sql(CREATE FUNCTION korva.days_between(a timestamp, b timestamp) RETURNS numeric LANGUAGE sql IMMUTABLE
AS $$ SELECT trim_scale(CAST(extract(epoch FROM a - b) AS numeric(1000, 40)) / 86400) $$)sql",
    // Oracle's text of a value: a number without trailing zeros nor a zero before the point, a DATE as
    // stored on the embedded database.
    R"sql(CREATE FUNCTION korva.oracle_text(n numeric) RETURNS text LANGUAGE sql IMMUTABLE
AS $$ SELECT regexp_replace(CAST(trim_scale(n) AS text), '^(-?)0\.', '\1.') $$)sql",
    R"sql(CREATE FUNCTION korva.oracle_text(d timestamp) RETURNS text LANGUAGE sql STABLE
AS $$ SELECT to_char(d, 'YYYY-MM-DD HH24:MI:SS') $$)sql",
    R"sql(CREATE FUNCTION korva.oracle_text(t text) RETURNS text LANGUAGE sql IMMUTABLE
AS $$ SELECT t $$)sql",
    // SUBSTR's position: 0 is 1, a negative one counts from the end, NULL before the first character.
    R"sql(CREATE FUNCTION korva.oracle_position(s text, p numeric) RETURNS integer LANGUAGE sql IMMUTABLE
AS $$ SELECT CASE WHEN trunc(p) = 0 THEN 1 WHEN trunc(p) > 0 THEN CAST(least(trunc(p), 2147483647) AS integer)
  WHEN length(s) + trunc(p) >= 0 THEN CAST(length(s) + trunc(p) + 1 AS integer) END $$)sql",
    R"sql(CREATE FUNCTION korva.oracle_substr(s text, p numeric) RETURNS text LANGUAGE sql IMMUTABLE
AS $$ SELECT nullif(substr(s, korva.oracle_position(s, p)), '') $$)sql",
    R"sql(CREATE FUNCTION korva.oracle_substr(s text, p numeric, l numeric) RETURNS text LANGUAGE sql
IMMUTABLE AS $$ SELECT CASE WHEN trunc(l) >= 1 THEN nullif(substr(s, korva.oracle_position(s, p),
  CAST(least(trunc(l), 2147483647) AS integer)), '') END $$)sql",
    // A text in the session's date format as a DATE (DECODE of a text against a DATE).
    R"sql(CREATE FUNCTION korva.date_from_text(t text) RETURNS timestamp LANGUAGE sql IMMUTABLE
AS $$ SELECT CASE WHEN t ~ '^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$' THEN CAST(t AS timestamp)
  ELSE CAST(korva.oracle_error('ORA-01861: literal does not match format string', t) AS timestamp) END $$)sql",
    // INSTR of orafce, its start and occurrence of any number's whole part.
    R"sql(CREATE FUNCTION korva.instr(s text, p text) RETURNS integer LANGUAGE sql IMMUTABLE
AS $$ SELECT oracle.instr(s, p) $$)sql",
    // A start of 0 finds nothing.
    R"sql(CREATE FUNCTION korva.instr(s text, p text, start numeric) RETURNS integer LANGUAGE sql IMMUTABLE
AS $$ SELECT CASE WHEN trunc(start) <> 0 THEN oracle.instr(s, p, CAST(trunc(start) AS integer)) ELSE 0 END $$)sql",
    R"sql(CREATE FUNCTION korva.instr(s text, p text, start numeric, nth numeric) RETURNS integer LANGUAGE sql
IMMUTABLE AS $$ SELECT CASE WHEN trunc(start) <> 0 THEN oracle.instr(s, p, CAST(trunc(start) AS integer),
  CAST(trunc(nth) AS integer)) ELSE 0 END $$)sql",
    // MOD by 0 is the dividend.
    R"sql(CREATE FUNCTION korva.oracle_mod(a numeric, b numeric) RETURNS numeric LANGUAGE sql IMMUTABLE
AS $$ SELECT CASE WHEN b = 0 THEN a ELSE mod(a, b) END $$)sql",
    // The minus sign: of a number, of a text read as a number; of a DATE refused.
    R"sql(CREATE FUNCTION korva.oracle_negate(n numeric) RETURNS numeric LANGUAGE sql IMMUTABLE
AS $$ SELECT -n $$)sql",
    R"sql(CREATE FUNCTION korva.oracle_negate(t text) RETURNS numeric LANGUAGE sql IMMUTABLE
AS $$ SELECT -korva.to_number(t) $$)sql",
    R"sql(CREATE FUNCTION korva.oracle_negate(d timestamp) RETURNS numeric LANGUAGE sql IMMUTABLE
AS $$ SELECT korva.oracle_error('ORA-00932: inconsistent datatypes: expected NUMBER got DATE',
  CAST(NULL AS numeric)) $$)sql",
    "CREATE OPERATOR korva.- (RIGHTARG = numeric, FUNCTION = korva.oracle_negate)",
    "CREATE OPERATOR korva.- (RIGHTARG = text, FUNCTION = korva.oracle_negate)",
    "CREATE OPERATOR korva.- (RIGHTARG = timestamp, FUNCTION = korva.oracle_negate)",
    // SUM's and AVG's operand: a number as it is, a text read as a number.
    R"sql(CREATE FUNCTION korva.oracle_number(n numeric) RETURNS numeric LANGUAGE sql IMMUTABLE
AS $$ SELECT n $$)sql",
    R"sql(CREATE FUNCTION korva.oracle_number(n bigint) RETURNS bigint LANGUAGE sql IMMUTABLE
AS $$ SELECT n $$)sql",
    R"sql(CREATE FUNCTION korva.oracle_number(n integer) RETURNS integer LANGUAGE sql IMMUTABLE
AS $$ SELECT n $$)sql",
    R"sql(CREATE FUNCTION korva.oracle_number(n double precision) RETURNS double precision LANGUAGE sql
IMMUTABLE AS $$ SELECT n $$)sql",
    R"sql(CREATE FUNCTION korva.oracle_number(t text) RETURNS numeric LANGUAGE sql IMMUTABLE
AS $$ SELECT korva.to_number(t) $$)sql",
    // REPLACE: a null search changes nothing, a null replacement (or none) removes.
    R"sql(CREATE FUNCTION korva.oracle_replace(s text, a text) RETURNS text LANGUAGE sql IMMUTABLE
AS $$ SELECT nullif(CASE WHEN a IS NULL THEN s ELSE replace(s, a, '') END, '') $$)sql",
    R"sql(CREATE FUNCTION korva.oracle_replace(s text, a text, b text) RETURNS text LANGUAGE sql IMMUTABLE
AS $$ SELECT nullif(CASE WHEN a IS NULL THEN s ELSE replace(s, a, coalesce(b, '')) END, '') $$)sql",
};

// DECODE's match of its expression a and a search value b, as Oracle's: a converted to b's type (a number
// or a DATE as its text, a text as a number or as a DATE in the session's format), null matching null; a
// number against a DATE is refused whatever the values.
QStringList oracleDecodeMatch()
{
    const QStringList types = {QStringLiteral("numeric"), QStringLiteral("timestamp"),
                               QStringLiteral("text")};
    QStringList s;
    for (const QString &a : types)
        for (const QString &b : types) {
            QString body;
            if (a == b)
                body = QStringLiteral("a IS NOT DISTINCT FROM b");
            else if (b == QLatin1String("text"))
                body = QStringLiteral("korva.oracle_text(a) IS NOT DISTINCT FROM b");
            else if (a == QLatin1String("text"))
                body = QStringLiteral("korva.%1(a) IS NOT DISTINCT FROM b")
                           .arg(b == QLatin1String("numeric") ? QStringLiteral("to_number")
                                                              : QStringLiteral("date_from_text"));
            else
                body =
                    QStringLiteral("korva.oracle_error('ORA-00932: inconsistent datatypes: expected %1 got "
                                   "%2', CAST(NULL AS boolean))")
                        .arg(b == QLatin1String("numeric") ? QStringLiteral("NUMBER")
                                                           : QStringLiteral("DATE"),
                             a == QLatin1String("numeric") ? QStringLiteral("NUMBER")
                                                           : QStringLiteral("DATE"));
            // A DATE's text depends on the session's settings.
            const bool stable = a == QLatin1String("timestamp") && b == QLatin1String("text");
            s << QStringLiteral(
                     "CREATE FUNCTION korva.decode_match(a %1, b %2) RETURNS boolean LANGUAGE sql %3 "
                     "AS $$ SELECT %4 $$")
                     .arg(a, b, stable ? QStringLiteral("STABLE") : QStringLiteral("IMMUTABLE"), body);
        }
    return s;
}

// TRUNC and ROUND as Oracle's: of a NUMBER (to a whole number of places), of a DATE (orafce's, by a
// format), of a text read as a number.
QStringList oracleRounding()
{
    QStringList s;
    for (const char *f : {"trunc", "round"}) {
        const QString name = QString::fromLatin1(f);
        s << QStringLiteral("CREATE FUNCTION korva.%1(n numeric) RETURNS numeric LANGUAGE sql IMMUTABLE "
                            "AS $$ SELECT %1(n) $$")
                 .arg(name);
        s << QStringLiteral(
                 "CREATE FUNCTION korva.%1(n numeric, places numeric) RETURNS numeric LANGUAGE sql "
                 "IMMUTABLE AS $$ SELECT %1(n, CAST(trunc(places) AS integer)) $$")
                 .arg(name);
        s << QStringLiteral("CREATE FUNCTION korva.%1(t text) RETURNS numeric LANGUAGE sql IMMUTABLE "
                            "AS $$ SELECT %1(korva.to_number(t)) $$")
                 .arg(name);
        s << QStringLiteral(
                 "CREATE FUNCTION korva.%1(t text, places numeric) RETURNS numeric LANGUAGE sql "
                 "IMMUTABLE AS $$ SELECT %1(korva.to_number(t), CAST(trunc(places) AS integer)) $$")
                 .arg(name);
        s << QStringLiteral("CREATE FUNCTION korva.%1(d timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE "
                            "AS $$ SELECT oracle.%1(d) $$")
                 .arg(name);
        s << QStringLiteral("CREATE FUNCTION korva.%1(d timestamp, format text) RETURNS timestamp LANGUAGE "
                            "sql IMMUTABLE AS $$ SELECT oracle.%1(d, format) $$")
                 .arg(name);
    }
    return s;
}

// The body of Oracle's operator `op` over a left operand of type a and a right one of type b (numeric,
// timestamp, text), the parameters named a and b.
QString operatorBody(char op, const QString &a, const QString &b)
{
    const auto number = [](const QString &type, const char *name) {
        return type == QLatin1String("text") ? QStringLiteral("korva.to_number(%1)").arg(QLatin1String(name))
                                             : QString::fromLatin1(name);
    };
    if (op == '|') return QStringLiteral("nullif(concat(korva.oracle_text(a), korva.oracle_text(b)), '')");
    const bool dateA = a == QLatin1String("timestamp"), dateB = b == QLatin1String("timestamp");
    const QString x = number(a, "a"), y = number(b, "b");
    // Oracle refuses these whatever the values.
    const auto error = [](const char *text) {
        return QStringLiteral("korva.oracle_error('%1', CAST(NULL AS numeric))").arg(QLatin1String(text));
    };
    const auto inRange = [](const QString &e) {
        return QStringLiteral("CAST(CAST(%1 AS korva.oracle_number) AS numeric)").arg(e);
    };
    const char *const notNumber = "ORA-00932: inconsistent datatypes: expected NUMBER got DATE";
    switch (op) {
    case '+':
        if (dateA && dateB) return error("ORA-00975: date + date not allowed");
        if (dateA) return QStringLiteral("korva.add_days(a, %1)").arg(y);
        if (dateB) return QStringLiteral("korva.add_days(b, %1)").arg(x);
        return inRange(x + QStringLiteral(" + ") + y);
    case '-':
        if (dateA && dateB) return QStringLiteral("korva.days_between(a, b)");
        if (dateA) return QStringLiteral("korva.add_days(a, -%1)").arg(y);
        if (dateB) return error(notNumber);
        return inRange(x + QStringLiteral(" - ") + y);
    case '*':
        if (dateA || dateB) return error(notNumber);
        return inRange(x + QStringLiteral(" * ") + y);
    default:
        if (dateA || dateB) return error(notNumber);
        // 40 decimals, as NUMBER keeps 38 digits (a bigint would divide as a whole number).
        return inRange(QStringLiteral("trim_scale(CAST(%1 AS numeric(1000, 40)) / CAST(%2 AS "
                                      "korva.oracle_divisor))")
                           .arg(x, y));
    }
}

// The operators korva.+ korva.- korva.* korva./ korva.|| over each pair of numeric, timestamp and text.
QStringList oracleOperators()
{
    QStringList s;
    for (const char *v : kOracleValues)
        s << QString::fromUtf8(v);
    s << oracleRounding();
    s << oracleDecodeMatch();
    const struct {
        char op;
        const char *name;
    } ops[] = {{'+', "add"}, {'-', "subtract"}, {'*', "multiply"}, {'/', "divide"}, {'|', "concat"}};
    const QStringList types = {QStringLiteral("numeric"), QStringLiteral("timestamp"),
                               QStringLiteral("text")};
    for (const auto &o : ops)
        for (const QString &a : types)
            for (const QString &b : types) {
                const bool date = (o.op == '+' || o.op == '-') &&
                                  ((a == QLatin1String("timestamp")) != (b == QLatin1String("timestamp")));
                const QString result = o.op == '|' ? QStringLiteral("text")
                                       : date && !(o.op == '-' && b == QLatin1String("timestamp"))
                                           ? QStringLiteral("timestamp")
                                           : QStringLiteral("numeric");
                const QString function =
                    QStringLiteral("korva.oracle_%1_%2_%3").arg(QLatin1String(o.name), a.left(2), b.left(2));
                // None is STRICT (the planner puts only a non-strict body in place of a call); a null gives
                // null by the body, || takes it as ''. A DATE's text depends on the session's settings.
                const bool stable =
                    o.op == '|' && (a == QLatin1String("timestamp") || b == QLatin1String("timestamp"));
                s << QStringLiteral("CREATE FUNCTION %1(a %2, b %3) RETURNS %4 LANGUAGE sql %5 "
                                    "AS $$ SELECT %6 $$")
                         .arg(function, a, b, result,
                              stable ? QStringLiteral("STABLE") : QStringLiteral("IMMUTABLE"),
                              operatorBody(o.op, a, b));
                s << QStringLiteral("CREATE OPERATOR korva.%1 (LEFTARG = %2, RIGHTARG = %3, FUNCTION = %4)")
                         .arg(o.op == '|' ? QStringLiteral("||") : QString(QLatin1Char(o.op)), a, b,
                              function);
            }
    return s;
}

// The trend's per-day sums (what enterprise/trendsums.h describes): exact numbers, as the carcasses' own.
const char *const kTrendSumsTables[] = {
    "CREATE TABLE korva_pec.quebra_dia_soma (data_abate timestamp(0) NOT NULL, id_linha_producao bigint NOT "
    "NULL, id_endereco1 bigint, id_endereco2 bigint, cabecas1 numeric, conferidas1 numeric, quente1 numeric, "
    "conferencia1 numeric, sem_conferencia1 numeric, cabecas2 numeric, conferidas2 numeric, quente2 numeric, "
    "conferencia2 numeric, sem_conferencia2 numeric)",
    "CREATE INDEX quebra_dia_soma_data ON korva_pec.quebra_dia_soma (data_abate, id_linha_producao)",
    "CREATE TABLE korva_pec.quebra_dia_atual (data timestamp(0) PRIMARY KEY)",
};

// The triggers that take the dates a write touches off the list of current sums, in the writer's own
// transaction. Each takes its lock on the list even when the list is empty, so that a refresh (which locks
// the list against them, trendsums.cpp) never lists a date that a writer still has in hand. Their functions
// run as the schema's owner: a writer needs no right on the list.
QStringList trendSumsTriggers()
{
    QStringList s;
    for (const auto &w : trendSumsWatched()) {
        const QString dates = QString::fromLatin1(w.dates);
        const auto untouched = [&](const char *row) {
            return QStringLiteral("DELETE FROM korva_pec.quebra_dia_atual WHERE data IN (%1);")
                .arg(QString(dates).replace(QStringLiteral("o."),
                                            QString::fromLatin1(row) + QLatin1Char('.')));
        };
        s << QStringLiteral("CREATE FUNCTION korva_pec.quebra_dia_%1() RETURNS trigger LANGUAGE plpgsql "
                            "SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$ BEGIN "
                            "IF TG_OP <> 'INSERT' THEN %2 END IF; IF TG_OP <> 'DELETE' THEN %3 END IF; "
                            "RETURN NULL; END $$")
                 .arg(QString::fromLatin1(w.name), untouched("OLD"), untouched("NEW"));
        s << QStringLiteral(
                 "CREATE TRIGGER quebra_dia_%1 AFTER INSERT OR UPDATE OR DELETE ON %2 FOR EACH ROW "
                 "EXECUTE FUNCTION korva_pec.quebra_dia_%1()")
                 .arg(QString::fromLatin1(w.name), QString::fromLatin1(w.table));
    }
    return s;
}

const char *const kTables[] = {
    "CREATE TABLE korva.schema_version (version integer NOT NULL)",
    "CREATE TABLE korva.usuario (usuario varchar(30) PRIMARY KEY, nome varchar(200) NOT NULL)",
    // The role's password as a salted hash; only korva.set_role reads it.
    "CREATE TABLE korva.papel (papel varchar(30) PRIMARY KEY, senha_sal varchar(64) NOT NULL, "
    "senha_hash varchar(64) NOT NULL)",
    "CREATE TABLE korva_fis.empresa (codigo_empresa bigint PRIMARY KEY, razao_social varchar(200) NOT NULL, "
    "logotipo bytea)",
    "CREATE TABLE korva.usuario_empresa (usuario varchar(30) NOT NULL REFERENCES korva.usuario (usuario), "
    "codigo_empresa bigint NOT NULL REFERENCES korva_fis.empresa (codigo_empresa), "
    "PRIMARY KEY (usuario, codigo_empresa))",
    "CREATE TABLE korva_fis.inconsistencia_contabilizacao (id_inconsistencia bigint GENERATED BY DEFAULT AS "
    "IDENTITY PRIMARY KEY, codigo_empresa bigint, data timestamp(0), chave varchar(200), especie "
    "varchar(20), "
    "documento varchar(100), descricao_erro varchar(4000))",
    "CREATE TABLE korva_mat.camara (id_camara bigint PRIMARY KEY, codigo_camara bigint NOT NULL UNIQUE, "
    "descricao varchar(200), numero_camara bigint)",
    "CREATE TABLE korva_mat.endereco_almoxarifado (id_endereco_almoxarifado bigint PRIMARY KEY, "
    "id_camara bigint REFERENCES korva_mat.camara (id_camara), descricao varchar(200))",
    "CREATE INDEX endereco_camara ON korva_mat.endereco_almoxarifado (id_camara)",
    "CREATE TABLE korva_pcp.linha_producao (id_linha_producao bigint PRIMARY KEY, "
    "codigo_empresa bigint NOT NULL REFERENCES korva_fis.empresa (codigo_empresa), "
    "descricao varchar(200) NOT NULL, codigo_fabrica bigint, codigo_almoxarifado_producao bigint, "
    "id_endereco_almoxarifado bigint REFERENCES korva_mat.endereco_almoxarifado (id_endereco_almoxarifado), "
    "ativa numeric(1) NOT NULL DEFAULT 1, tipo_processo varchar(1) NOT NULL DEFAULT 'M')",
    "CREATE TABLE korva_pcp.usuario_linha_producao (usuario varchar(30) NOT NULL "
    "REFERENCES korva.usuario (usuario), id_linha_producao bigint NOT NULL "
    "REFERENCES korva_pcp.linha_producao (id_linha_producao), PRIMARY KEY (usuario, id_linha_producao))",
    "CREATE TABLE korva_pec.ordem_compra_gado (id_ordem_compra_gado bigint PRIMARY KEY, "
    "codigo_empresa bigint NOT NULL REFERENCES korva_fis.empresa (codigo_empresa), "
    "id_linha_producao bigint NOT NULL REFERENCES korva_pcp.linha_producao (id_linha_producao), "
    "numero bigint, data timestamp(0))",
    "CREATE TABLE korva_pec.lote_abate (id_lote_abate bigint PRIMARY KEY, sequencia bigint NOT NULL, "
    "data timestamp(0) NOT NULL, id_ordem_compra_gado bigint NOT NULL "
    "REFERENCES korva_pec.ordem_compra_gado (id_ordem_compra_gado))",
    "CREATE INDEX lote_abate_data ON korva_pec.lote_abate (data, id_ordem_compra_gado)",
    "CREATE INDEX ordem_compra_linha ON korva_pec.ordem_compra_gado (id_linha_producao)",
    "CREATE TABLE korva_pec.carcaca_pesagem (id_carcaca_pesagem bigint PRIMARY KEY, "
    "id_lote_abate bigint NOT NULL REFERENCES korva_pec.lote_abate (id_lote_abate), "
    "peso1 numeric, peso2 numeric, data timestamp(0) NOT NULL)",
    "CREATE INDEX carcaca_pesagem_lote ON korva_pec.carcaca_pesagem (id_lote_abate)",
    "CREATE TABLE korva_pec.registro_abate (id_registro_abate bigint PRIMARY KEY, "
    "id_carcaca_pesagem bigint REFERENCES korva_pec.carcaca_pesagem (id_carcaca_pesagem), "
    "id_lote_abate bigint NOT NULL REFERENCES korva_pec.lote_abate (id_lote_abate), "
    "sequencia_abate bigint NOT NULL, "
    "id_endereco_almoxarifado bigint REFERENCES korva_mat.endereco_almoxarifado (id_endereco_almoxarifado), "
    "id_endereco_almoxarifado_b bigint REFERENCES korva_mat.endereco_almoxarifado "
    "(id_endereco_almoxarifado), "
    "data_abate timestamp(0) NOT NULL)",
    "CREATE INDEX registro_abate_carcaca ON korva_pec.registro_abate (id_carcaca_pesagem)",
    "CREATE INDEX registro_abate_lote ON korva_pec.registro_abate (id_lote_abate)",
    "CREATE TABLE korva_pec.carcaca_pesagem_conferencia (id_carcaca_pesagem_conferencia bigint PRIMARY KEY, "
    "id_carcaca_pesagem bigint NOT NULL REFERENCES korva_pec.carcaca_pesagem (id_carcaca_pesagem), "
    "id_registro_abate bigint NOT NULL REFERENCES korva_pec.registro_abate (id_registro_abate), "
    "banda numeric(1) NOT NULL CHECK (banda IN (1, 2)), peso_conferencia numeric NOT NULL, "
    "data_conferencia timestamp(0) NOT NULL)",
    // The last check weighing of a half, and its weight, by slaughter record and half; the existence test
    // by carcass.
    "CREATE INDEX conferencia_registro ON korva_pec.carcaca_pesagem_conferencia "
    "(id_registro_abate, banda, id_carcaca_pesagem_conferencia) INCLUDE (peso_conferencia)",
    "CREATE INDEX conferencia_carcaca ON korva_pec.carcaca_pesagem_conferencia (id_carcaca_pesagem, banda)",
};

[[noreturn]] void fail(const QString &what, const QString &databaseText)
{
    QString line = databaseText.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    if (line.startsWith(QLatin1String("ERROR:"))) line = line.mid(6).trimmed();
    throw db::DbError(what.isEmpty() ? line : what + QStringLiteral(": ") + line);
}

void execOn(QSqlDatabase &c, const QString &sql)
{
    QSqlQuery q(c);
    if (!q.exec(sql)) fail(QString(), q.lastError().databaseText());
}

sqlite3 *sqliteHandle(const QSqlDatabase &c)
{
    const QVariant v = c.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3 *const *>(v.data());
}

// One value as an SQL literal of no type, which the server reads as its column's type: exact for numeric.
void appendLiteral(QByteArray &sql, sqlite3_stmt *s, int column)
{
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_NULL:
        sql += "NULL";
        return;
    case SQLITE_INTEGER:
        sql += '\'' + QByteArray::number(sqlite3_column_int64(s, column)) + '\'';
        return;
    case SQLITE_FLOAT:
        // The shortest decimal that reads back as the stored double: what the embedded engine computes with.
        sql += '\'' +
               QByteArray::number(sqlite3_column_double(s, column), 'g', QLocale::FloatingPointShortest) +
               '\'';
        return;
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(sqlite3_column_blob(s, column));
        sql += "'\\x" + QByteArray(bytes, sqlite3_column_bytes(s, column)).toHex() + '\'';
        return;
    }
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
        const int size = sqlite3_column_bytes(s, column);
        if (size == 0) { // Oracle has no empty text
            sql += "NULL";
            return;
        }
        sql += '\'';
        for (int i = 0; i < size; ++i) {
            if (text[i] == '\'') sql += '\'';
            sql += text[i];
        }
        sql += '\'';
    }
    }
}

// The table's rows in statements of many rows each (a few thousand rows a round trip).
qint64 copyTable(sqlite3 *from, QSqlDatabase &to, const ServerTable &table)
{
    const QString columns = table.columns.join(QStringLiteral(", "));
    const QByteArray select = QStringLiteral("SELECT %1 FROM \"%2\"").arg(columns, table.name).toUtf8();
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(from, select.constData(), -1, &s, nullptr) != SQLITE_OK)
        throw db::DbError(QStringLiteral("Cannot read %1 from the database file: %2")
                              .arg(table.name, QString::fromUtf8(sqlite3_errmsg(from))));
    const QByteArray head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table.name, columns).toUtf8();
    qint64 rows = 0;
    int inBatch = 0;
    QByteArray sql;
    const auto send = [&] {
        QSqlQuery q(to);
        if (!q.exec(QString::fromUtf8(sql))) {
            sqlite3_finalize(s);
            fail(QStringLiteral("Cannot copy %1").arg(table.name), q.lastError().databaseText());
        }
        sql.clear();
        inBatch = 0;
    };
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        sql += inBatch == 0 ? head : QByteArray(",");
        sql += '(';
        for (int c = 0; c < int(table.columns.size()); ++c) {
            if (c) sql += ',';
            appendLiteral(sql, s, c);
        }
        sql += ')';
        ++rows;
        if (++inBatch == 2000 || sql.size() > (4 << 20)) send();
    }
    if (rc != SQLITE_DONE) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(from));
        sqlite3_finalize(s);
        throw db::DbError(QStringLiteral("Cannot read %1 from the database file: %2").arg(table.name, error));
    }
    sqlite3_finalize(s);
    if (inBatch > 0) send();
    return rows;
}

} // namespace

QStringList serverSchemaStatements()
{
    QStringList s;
    // Oracle's functions (NVL, DECODE, ADD_MONTHS, DUAL ...) for the statements written for Oracle.
    s << QStringLiteral("CREATE EXTENSION IF NOT EXISTS orafce");
    for (const char *schema : {"korva", "korva_fis", "korva_mat", "korva_pcp", "korva_pec"})
        s << QStringLiteral("CREATE SCHEMA %1").arg(QLatin1String(schema));
    for (const char *t : kTables)
        s << QString::fromUtf8(t);
    for (const char *t : kTrendSumsTables)
        s << QString::fromUtf8(t);
    s << QStringLiteral("INSERT INTO korva.schema_version VALUES (%1)").arg(kServerSchemaVersion);
    for (const char *r : kRoutines)
        s << QString::fromUtf8(r);
    s << oracleOperators();
    // The role's hash is for korva.set_role alone.
    s << QStringLiteral("REVOKE ALL ON korva.papel FROM PUBLIC");
    return s;
}

const QList<ServerTable> &serverTables()
{
    static const QList<ServerTable> tables = [] {
        const auto cols = [](const char *list) {
            return QString::fromLatin1(list).split(QStringLiteral(", "));
        };
        return QList<ServerTable>{
            {QStringLiteral("korva.usuario"), cols("usuario, nome")},
            {QStringLiteral("korva.papel"), cols("papel, senha_sal, senha_hash")},
            {QStringLiteral("korva_fis.empresa"), cols("codigo_empresa, razao_social, logotipo")},
            {QStringLiteral("korva.usuario_empresa"), cols("usuario, codigo_empresa")},
            {QStringLiteral("korva_fis.inconsistencia_contabilizacao"),
             cols("id_inconsistencia, codigo_empresa, data, chave, especie, documento, descricao_erro")},
            {QStringLiteral("korva_mat.camara"), cols("id_camara, codigo_camara, descricao, numero_camara")},
            {QStringLiteral("korva_mat.endereco_almoxarifado"),
             cols("id_endereco_almoxarifado, id_camara, descricao")},
            {QStringLiteral("korva_pcp.linha_producao"),
             cols("id_linha_producao, codigo_empresa, descricao, codigo_fabrica, "
                  "codigo_almoxarifado_producao, "
                  "id_endereco_almoxarifado, ativa, tipo_processo")},
            {QStringLiteral("korva_pcp.usuario_linha_producao"), cols("usuario, id_linha_producao")},
            {QStringLiteral("korva_pec.ordem_compra_gado"),
             cols("id_ordem_compra_gado, codigo_empresa, id_linha_producao, numero, data")},
            {QStringLiteral("korva_pec.lote_abate"),
             cols("id_lote_abate, sequencia, data, id_ordem_compra_gado")},
            {QStringLiteral("korva_pec.carcaca_pesagem"),
             cols("id_carcaca_pesagem, id_lote_abate, peso1, peso2, data")},
            {QStringLiteral("korva_pec.registro_abate"),
             cols("id_registro_abate, id_carcaca_pesagem, id_lote_abate, sequencia_abate, "
                  "id_endereco_almoxarifado, id_endereco_almoxarifado_b, data_abate")},
            {QStringLiteral("korva_pec.carcaca_pesagem_conferencia"),
             cols("id_carcaca_pesagem_conferencia, id_carcaca_pesagem, id_registro_abate, banda, "
                  "peso_conferencia, data_conferencia")},
        };
    }();
    return tables;
}

QStringList serverSchemaUpgrade(int from)
{
    QStringList s;
    if (from < 5) {
        s << oracleOperators();
        // The trend's sums, none listed yet (the trend reads the carcasses until the first refresh); whoever
        // reads the carcasses may read them.
        for (const char *t : kTrendSumsTables)
            s << QString::fromUtf8(t);
        s << trendSumsTriggers();
        s << QStringLiteral(
            "DO $$ DECLARE r record; BEGIN FOR r IN SELECT DISTINCT grantee FROM "
            "information_schema.role_table_grants WHERE table_schema = 'korva_pec' AND table_name = "
            "'carcaca_pesagem' AND privilege_type = 'SELECT' AND grantee <> current_user LOOP EXECUTE "
            "format('GRANT SELECT ON korva_pec.quebra_dia_soma, korva_pec.quebra_dia_atual TO %s', CASE WHEN "
            "r.grantee = 'PUBLIC' THEN 'PUBLIC' ELSE quote_ident(r.grantee) END); END LOOP; END $$");
    }
    s << QStringLiteral("UPDATE korva.schema_version SET version = %1").arg(kServerSchemaVersion);
    return s;
}

int upgradeServerSchema(const ServerAddress &target, const std::optional<QString> &password)
{
    static int counter = 0;
    const QString name = QStringLiteral("korva-upgrade-%1").arg(++counter);
    struct Close {
        QString name;
        ~Close() { closeDatabase(name); }
    } close{name};
    QSqlDatabase server = connectServer(target, name, password);
    execOn(server, QStringLiteral("BEGIN"));
    try {
        QSqlQuery q(server);
        if (!q.exec(QStringLiteral("SELECT to_regclass('korva.schema_version') IS NOT NULL")) || !q.next())
            fail(QString(), q.lastError().databaseText());
        if (!q.value(0).toBool())
            throw db::DbError(QStringLiteral("The database %1 holds no enterprise schema; korva-host "
                                             "--create-demo-db URI or --copy-db FILE URI puts one there")
                                  .arg(target.display()));
        const QString cannot = QStringLiteral("Cannot bring %1 to schema version %2 (its owner can)")
                                   .arg(target.display())
                                   .arg(kServerSchemaVersion);
        // Another upgrade of the same database waits here, then finds the version it left.
        if (!q.exec(QStringLiteral("LOCK TABLE korva.schema_version IN ACCESS EXCLUSIVE MODE")))
            fail(cannot, q.lastError().databaseText());
        if (!q.exec(QStringLiteral("SELECT version FROM korva.schema_version")) || !q.next())
            fail(QStringLiteral("Cannot read the schema version of %1").arg(target.display()),
                 q.lastError().databaseText());
        const int version = q.value(0).toInt();
        q.finish();
        if (version < kOldestUpgradableServerSchema || version > kServerSchemaVersion)
            throw db::DbError(
                QStringLiteral("The database %1 has schema version %2, which this program cannot "
                               "bring to version %3")
                    .arg(target.display())
                    .arg(version)
                    .arg(kServerSchemaVersion));
        if (version < kServerSchemaVersion)
            for (const QString &statement : serverSchemaUpgrade(version)) {
                QSqlQuery u(server);
                if (!u.exec(statement)) fail(cannot, u.lastError().databaseText());
            }
        execOn(server, QStringLiteral("COMMIT"));
        return version;
    } catch (...) {
        QSqlQuery(server).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

CopySummary copyToServer(const QString &file, const ServerAddress &target,
                         const std::optional<QString> &password)
{
    static int counter = 0;
    const QString sourceName = QStringLiteral("korva-copy-source-%1").arg(++counter);
    const QString targetName = QStringLiteral("korva-copy-target-%1").arg(counter);
    CopySummary summary;
    struct Close {
        QString a, b;
        ~Close()
        {
            closeDatabase(a);
            closeDatabase(b);
        }
    } close{sourceName, targetName};
    QSqlDatabase source = openDatabase(file, sourceName, QStringLiteral("KORVA"), Access::ReadOnly);
    sqlite3 *from = sqliteHandle(source);
    QSqlDatabase server = connectServer(target, targetName, password);
    if (!from) throw db::DbError(QStringLiteral("The database drivers give no handle for the copy"));
    {
        QSqlQuery q(server);
        if (!q.exec(QStringLiteral("SELECT to_regnamespace('korva') IS NOT NULL")) || !q.next())
            fail(QString(), q.lastError().databaseText());
        if (q.value(0).toBool())
            throw db::DbError(
                QStringLiteral("The database %1 already holds an enterprise schema (korva); nothing was "
                               "written")
                    .arg(target.display()));
    }
    // One snapshot of the file for the whole copy.
    char *error = nullptr;
    if (sqlite3_exec(from, "BEGIN", nullptr, nullptr, &error) != SQLITE_OK) {
        const QString text = QString::fromUtf8(error);
        sqlite3_free(error);
        throw db::DbError(QStringLiteral("Cannot read the database file %1: %2").arg(file, text));
    }
    execOn(server, QStringLiteral("BEGIN"));
    try {
        for (const QString &s : serverSchemaStatements()) {
            QSqlQuery q(server);
            if (!q.exec(s))
                fail(QStringLiteral("Cannot create the enterprise schema on %1").arg(target.display()),
                     q.lastError().databaseText());
        }
        for (const ServerTable &t : serverTables()) {
            const qint64 n = copyTable(from, server, t);
            summary.tables.append({t.name, n});
            summary.rows += n;
        }
        // The triggers once the rows are in (a bulk load need not take each date off the list). The trend's
        // sums are not copied: the server computes its own (refreshTrendSums), none listed until then.
        for (const QString &s : trendSumsTriggers())
            execOn(server, s);
        // New inconsistencies are numbered after the copied ones.
        execOn(server, QStringLiteral(
                           "SELECT setval(pg_get_serial_sequence('korva_fis.inconsistencia_contabilizacao', "
                           "'id_inconsistencia'), coalesce(max(id_inconsistencia), 0) + 1, false) FROM "
                           "korva_fis.inconsistencia_contabilizacao"));
        execOn(server, QStringLiteral("COMMIT"));
    } catch (...) {
        QSqlQuery(server).exec(QStringLiteral("ROLLBACK"));
        sqlite3_exec(from, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    sqlite3_exec(from, "COMMIT", nullptr, nullptr, nullptr);
    execOn(server, QStringLiteral("ANALYZE"));
    return summary;
}

} // namespace enterprise
