/* The report library's exports, for the host program. C linkage; stdcall on 32-bit Windows.
 *
 *   DBSync(unused, handle, unused)      attach to the host's connection registered under `handle`
 *   Ex_F_RPesagemConferenciaCarcaca(unused, modal)   show the report form (modal: returns when it closes)
 *   LibExit()                           free the library's objects before the host unloads it
 *   KorvaRelatorioArquivos(request)     run the report without windows into files (see below)
 *   KorvaTendenciaArquivos(request)     the chill-loss trend of a range of days, likewise
 *   KorvaLimparArquivosEmSinais()       the host lets the runs without windows clean up on its signals
 *   KorvaLastError()                    the UTF-8 text of the error that ended the latest call of the
 *                                       others, or "" when it succeeded; valid until the next call. No
 *                                       exception ever crosses these functions.
 */
#ifndef PESAGEMCONFERENCIACARCACA_H
#define PESAGEMCONFERENCIACARCACA_H

#include <stdint.h>

#if defined(_WIN32)
#define KORVA_CALL __stdcall
#if defined(KORVA_BUILDING_LIBRARY)
#define KORVA_API __declspec(dllexport)
#else
#define KORVA_API __declspec(dllimport)
#endif
#else
#define KORVA_CALL
#define KORVA_API __attribute__((visibility("default")))
#endif

/* The limits of a request, which the library checks (a host may check them first): the layouts' numbers (0
 * synthetic, 1 last weighing, 2 all weighings, 3 the chill-loss trend), the longest trend in days, and the
 * first and last slaughter day a report takes. */
#define KORVA_LAYOUT_TREND 3
#define KORVA_TREND_MAX_DAYS 366
#define KORVA_FIRST_DATE "1899-12-31"
#define KORVA_LAST_DATE "9999-12-31"

#ifdef __cplusplus
extern "C" {
#endif

KORVA_API void KORVA_CALL DBSync(uint32_t unused1, uint32_t handle, uint32_t unused2);
KORVA_API void KORVA_CALL Ex_F_RPesagemConferenciaCarcaca(uint32_t unused, uint8_t modal);
KORVA_API void KORVA_CALL LibExit(void);
KORVA_API const char *KORVA_CALL KorvaLastError(void);

/* A report run without windows, after DBSync: the report opened from the request as the form opens it from
 * its fields, written to the files named (NULL or "" for none). Strings are UTF-8. */
typedef struct KorvaReportRequest {
    const char *date; /* slaughter date, YYYY-MM-DD */
    double line;      /* production line code; 0: the line the form opens with (the user's first line) */
    double camara;    /* chamber code; 0: all chambers. Codes are whole numbers, 0 or more. */
    int32_t layout;   /* 0 synthetic, 1 analytic with the last weighing, 2 analytic with all weighings */
    int32_t order;    /* 0 sequence and check time, 1 check time */
    const char *pdf;  /* the report's pages */
    const char *xlsx; /* the statement's rows, typed cells, a header row */
    const char *csv;  /* the statement's rows, a header row */
} KorvaReportRequest;
/* At least one file must be named, no two the same and none the open database. All files are written or none:
 * each under a staged name beside its target, put in place when all are complete.
 * 0: written; 3: "Não existem dados." (no file written); 2: the request refused before the report ran (a
 * value out of range, a missing or unusable output file); 1: the run failed. With 1 and 2 the text is in
 * KorvaLastError() and no file changed. */
KORVA_API int32_t KORVA_CALL KorvaRelatorioArquivos(const KorvaReportRequest *request);

/* The chill-loss trend of a range of slaughter days (at most KORVA_TREND_MAX_DAYS), without windows: as
 * KorvaRelatorioArquivos, one row per day and chamber in the XLSX and CSV, the chart and the days by chamber
 * in the PDF. */
typedef struct KorvaTrendRequest {
    const char *from; /* first slaughter day, YYYY-MM-DD */
    const char *to;   /* last slaughter day, YYYY-MM-DD, not before from */
    double line;      /* production line code; 0: the line the form opens with */
    double camara;    /* chamber code; 0: all chambers */
    const char *pdf;
    const char *xlsx;
    const char *csv;
} KorvaTrendRequest;
KORVA_API int32_t KORVA_CALL KorvaTendenciaArquivos(const KorvaTrendRequest *request);
/* As KorvaTendenciaArquivos, and with the same all-or-none rule, a CSV of one row per chamber with an alarm
 * or a weight gain going on at the range's last day, else whose last day went unchecked (CODIGO_CAMARA,
 * DESCRICAO_CAMARA, TIPO, REGRA, INICIO, DETECCAO, PERCENTUAL_ULTIMO_DIA, LINHA_CENTRAL, LIMITE_INFERIOR,
 * LIMITE_SUPERIOR, KG, VALOR_RS); a header row alone when none does. It may be the only file asked for. NULL
 * signals: as KorvaTendenciaArquivos. */
KORVA_API int32_t KORVA_CALL KorvaTendenciaArquivosSinais(const KorvaTrendRequest *request,
                                                          const char *signals);

/* Signals are the host's: the library installs no handler unless the host asks for it here, once. Then
 * SIGINT, SIGTERM, SIGHUP and SIGQUIT, where still at their default action, remove the files a run without
 * windows has staged before they end the process; an ignored signal or a handler of the host's stays. A
 * staging folder left by a run that was killed anyway (SIGKILL) is removed by the next run that writes to
 * its folder. Does nothing where the system has no such signals.
 * The handler may run on any of the host's threads: it does only async-signal-safe work on a table the
 * library never frees, and while a set of files is being put in place on another thread it waits for it
 * (at most 5 seconds), so a set is never left half in place by it. What a host must do: call this before it
 * installs handlers of its own for these signals (a handler installed afterwards replaces the library's and
 * must then end the process itself), and not set them back to their default while a run is under way. */
KORVA_API void KORVA_CALL KorvaLimparArquivosEmSinais(void);

typedef void(KORVA_CALL *DBSyncFn)(uint32_t, uint32_t, uint32_t);
typedef void(KORVA_CALL *ExFRPesagemConferenciaCarcacaFn)(uint32_t, uint8_t);
typedef void(KORVA_CALL *LibExitFn)(void);
typedef const char *(KORVA_CALL *KorvaLastErrorFn)(void);
typedef int32_t(KORVA_CALL *KorvaRelatorioArquivosFn)(const KorvaReportRequest *);
typedef int32_t(KORVA_CALL *KorvaTendenciaArquivosFn)(const KorvaTrendRequest *);
typedef int32_t(KORVA_CALL *KorvaTendenciaArquivosSinaisFn)(const KorvaTrendRequest *, const char *);
typedef void(KORVA_CALL *KorvaLimparArquivosEmSinaisFn)(void);

#ifdef __cplusplus
}
#endif

#endif
