/* A plain C host: loads the report library (dlopen here, LoadLibrary on Windows) and drives its exports by
 * their plain names as the enterprise system does, through load / LibExit / unload cycles. Prints "N passed,
 * M failed". */
#include "frame/PesagemConferenciaCarcaca.h"

#include <math.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* What differs between the platforms' loaders and processes, and nothing else. */
#ifdef _WIN32
#include <process.h>
#include <windows.h>

typedef HMODULE Library;
static Library openLibrary(const char *path)
{
    return LoadLibraryA(path);
}
static int closeLibrary(Library lib)
{
    return FreeLibrary(lib) ? 0 : -1;
}
static const char *loadError(void)
{
    static char text[64];
    snprintf(text, sizeof text, "Windows error %lu", (unsigned long)GetLastError());
    return text;
}
#define RESOLVE(type, var, lib, name)                                                                        \
    type var = NULL;                                                                                         \
    {                                                                                                        \
        FARPROC address = GetProcAddress(lib, name);                                                         \
        memcpy(&var, &address, sizeof var);                                                                  \
    }
static void setEnvironment(const char *name, const char *value)
{
    _putenv_s(name, value);
}
static void unsetEnvironment(const char *name)
{
    _putenv_s(name, "");
}
static int mkdir(const char *path, int mode)
{
    (void)mode;
    return CreateDirectoryA(path, NULL) ? 0 : -1;
}
/* This program again with ARGS, waited for: its exit code. */
static int runSelf(const char *self, const char *const *args)
{
    return (int)_spawnv(_P_WAIT, self, args);
}
#else
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>

typedef void *Library;
static Library openLibrary(const char *path)
{
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}
static int closeLibrary(Library lib)
{
    return dlclose(lib);
}
static const char *loadError(void)
{
    return dlerror();
}
/* dlsym gives an object pointer; POSIX guarantees the copy into a function pointer. */
#define RESOLVE(type, var, lib, name)                                                                        \
    type var = NULL;                                                                                         \
    {                                                                                                        \
        void *address = dlsym(lib, name);                                                                    \
        memcpy(&var, &address, sizeof var);                                                                  \
    }
static void setEnvironment(const char *name, const char *value)
{
    setenv(name, value, 1);
}
static void unsetEnvironment(const char *name)
{
    unsetenv(name);
}
static int runSelf(const char *self, const char *const *args)
{
    const pid_t child = fork();
    if (child == 0) {
        execv(self, (char *const *)args);
        _exit(127);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
#endif

static int passed, failed;

static void check(int ok, const char *what, const char *detail)
{
    if (ok) {
        ++passed;
    } else {
        ++failed;
        fprintf(stderr, "FAILED: %s (%s)\n", what, detail ? detail : "");
    }
}

/* A call from a thread other than the host's GUI thread: refused, with its own last error. */
struct ThreadCall {
    ExFRPesagemConferenciaCarcacaFn show;
    KorvaLastErrorFn lastError;
    int refused;
};

/* Requests the run without windows refuses: status 2, the reason in KorvaLastError, no file written. */
static void checkRefusedRequests(KorvaRelatorioArquivosFn toFiles, KorvaLastErrorFn lastError,
                                 const char *workdir)
{
    char csv[4096], latin1[4096];
    snprintf(csv, sizeof csv, "%s/refused.csv", workdir);
    snprintf(latin1, sizeof latin1, "%s/caf\xe9.csv", workdir);
    struct Case {
        KorvaReportRequest request;
        const char *reason;
    };
    const struct Case cases[] = {
        {{"2026-12-16", 0, 0, 0, 0, NULL, NULL, NULL}, "Nenhum arquivo"},
        {{"2026-12-16", 0, 0, 0, 0, "", "", ""}, "Nenhum arquivo"},
        {{"2026-12-16", 0, NAN, 0, 0, NULL, NULL, csv}, "câmara"},
        {{"2026-12-16", 0, INFINITY, 0, 0, NULL, NULL, csv}, "câmara"},
        {{"2026-12-16", 0, 101.5, 0, 0, NULL, NULL, csv}, "não 101.5"},
        {{"2026-12-16", -1, 0, 0, 0, NULL, NULL, csv}, "linha"},
        /* Numbers in messages as given, not in scientific notation. */
        {{"2026-12-16", 2147483648.0, 0, 0, 0, NULL, NULL, csv}, "A linha de produção 2147483648 não está"},
        {{"2026-12-16", 0, 9007199254740993.0, 0, 0, NULL, NULL, csv}, "não 9007199254740992"},
        {{"2026-12-16", 0, 9223372036854775808.0, 0, 0, NULL, NULL, csv}, "não 9223372036854775808."},
        {{"2026-12-16", 0, -1e20, 0, 0, NULL, NULL, csv}, "não -100000000000000000000."},
        {{"2026-12-16 junk", 0, 0, 0, 0, NULL, NULL, csv}, "AAAA-MM-DD"},
        {{"2026-12-16\n", 0, 0, 0, 0, NULL, NULL, csv}, "AAAA-MM-DD"},
        {{"1899-12-30", 0, 0, 0, 0, NULL, NULL, csv}, "fora do intervalo"},
        {{"2026-12-16", 0, 0, 0, 0, NULL, NULL, latin1}, "UTF-8"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const int32_t rc = toFiles(&cases[i].request);
        check(rc == 2 && strstr(lastError(), cases[i].reason) != NULL, cases[i].reason, lastError());
    }
    check(access(csv, F_OK) != 0 && access(latin1, F_OK) != 0, "no file written by a refused request", csv);
    check(toFiles(NULL) == 2 && strstr(lastError(), "Nenhum pedido de relatório") != NULL, "no request at all",
          lastError());
}

/* The reports the settings' database holds for the demo's days, as files in WORKDIR/reports (made here): each
 * day layout of a checked day, a chamber alone, and the trend with its signals. A second engine's run of this
 * program over the same demo must write the same bytes (c_host_engines.sh compares them). */
static void writeReports(KorvaRelatorioArquivosFn toFiles, KorvaTendenciaArquivosSinaisFn trend,
                         KorvaLastErrorFn lastError, const char *workdir)
{
    char folder[2048], csv[4096], signals[4096];
    snprintf(folder, sizeof folder, "%.2000s/reports", workdir);
    if (mkdir(folder, 0700) != 0) check(access(folder, F_OK) == 0, "reports folder made", folder);
    const struct {
        const char *name;
        KorvaReportRequest request;
    } days[] = {
        {"synthetic", {"2026-12-14", 0, 0, 0, 0, NULL, NULL, NULL}},
        {"last-weighing", {"2026-12-15", 0, 0, 1, 1, NULL, NULL, NULL}},
        {"all-weighings", {"2026-12-14", 0, 0, 2, 0, NULL, NULL, NULL}},
        {"one-chamber", {"2026-12-14", 0, 101, 2, 1, NULL, NULL, NULL}},
    };
    for (size_t i = 0; i < sizeof days / sizeof days[0]; ++i) {
        KorvaReportRequest request = days[i].request;
        snprintf(csv, sizeof csv, "%s/%s.csv", folder, days[i].name);
        request.csv = csv;
        const int32_t rc = toFiles(&request);
        check(rc == 0 && access(csv, F_OK) == 0, days[i].name, lastError());
    }
    snprintf(csv, sizeof csv, "%s/trend.csv", folder);
    snprintf(signals, sizeof signals, "%s/signals.csv", folder);
    const KorvaTrendRequest range = {"2026-12-14", "2026-12-16", 0, 0, NULL, NULL, csv};
    const int32_t rc = trend(&range, signals);
    check(rc == 0 && access(csv, F_OK) == 0 && access(signals, F_OK) == 0, "the trend and its signals",
          lastError());
}

/* The trend's range is checked before anything runs. */
static void checkRefusedTrends(KorvaTendenciaArquivosFn trend, KorvaLastErrorFn lastError,
                               const char *workdir)
{
    char csv[4096];
    snprintf(csv, sizeof csv, "%s/trend.csv", workdir);
    struct Case {
        KorvaTrendRequest request;
        const char *reason;
    };
    const struct Case cases[] = {
        {{"2026-12-16", "2026-12-12", 0, 0, NULL, NULL, csv}, "depois"},
        {{"2025-01-01", "2026-12-16", 0, 0, NULL, NULL, csv}, "366"},
        {{"2026-12-12", NULL, 0, 0, NULL, NULL, csv}, "data final"},
        {{"2026-12-12", "2026-12-16", 0, NAN, NULL, NULL, csv}, "câmara"},
        {{"2026-12-12", "2026-12-16", 0, 0, NULL, NULL, NULL}, "Nenhum arquivo"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const int32_t rc = trend(&cases[i].request);
        check(rc == 2 && strstr(lastError(), cases[i].reason) != NULL, cases[i].reason, lastError());
    }
    check(access(csv, F_OK) != 0, "no trend file written by a refused request", csv);
}

static void *callFromWorker(void *arg)
{
    struct ThreadCall *call = arg;
    call->show(0, 0);
    call->refused = strstr(call->lastError(), "thread que não é a da janela principal") != NULL;
    return NULL;
}

/* The library shown on this thread, then called from another: 0 when that call is refused and the first
 * thread's last error stays empty. */
static int otherThreadIsRefused(const char *library)
{
    Library lib = openLibrary(library);
    if (!lib) return 2;
    RESOLVE(ExFRPesagemConferenciaCarcacaFn, show, lib, "Ex_F_RPesagemConferenciaCarcaca")
    RESOLVE(KorvaLastErrorFn, lastError, lib, "KorvaLastError")
    if (!show || !lastError) return 3;
    show(0, 0);
    const int shown = lastError()[0] == '\0';
    struct ThreadCall call = {show, lastError, 0};
    pthread_t worker;
    if (pthread_create(&worker, NULL, callFromWorker, &call) == 0) pthread_join(worker, NULL);
    return shown && call.refused && lastError()[0] == '\0' ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: c_host_test LIBRARY WORKDIR\n");
        return 2;
    }
    if (strcmp(argv[1], "--other-thread") == 0) return argc == 4 ? otherThreadIsRefused(argv[2]) : 2;
    const char *library = argv[1];
    const char *workdir = argv[2];
    char path[4096];

    /* The library connects by itself to the embedded database named in the deployment settings. */
    setEnvironment("QT_QPA_PLATFORM", "offscreen");
    setEnvironment("KORVA_CONFIG_DIR", workdir);

    /* A call from another thread, in a process of its own (this program again), so that the cycles below run
     * in a process with one thread, as a host's GUI thread calls the library. */
    const char *const threadCheck[] = {argv[0], "--other-thread", library, workdir, NULL};
    check(runSelf(argv[0], threadCheck) == 0,
          "a call from another thread is refused and leaves the GUI thread's last error alone", NULL);

    for (int cycle = 0; cycle < 3; ++cycle) {
        Library lib = openLibrary(library);
        check(lib != NULL, "library loaded", loadError());
        if (!lib) break;
        RESOLVE(DBSyncFn, dbSync, lib, "DBSync")
        RESOLVE(ExFRPesagemConferenciaCarcacaFn, show, lib, "Ex_F_RPesagemConferenciaCarcaca")
        RESOLVE(LibExitFn, libExit, lib, "LibExit")
        RESOLVE(KorvaLastErrorFn, lastError, lib, "KorvaLastError")
        check(dbSync && show && libExit && lastError, "exports resolved", NULL);
        if (!(dbSync && show && libExit && lastError)) break;

        dbSync(0, 0xDEADBEEFu, 0);
        check(strstr(lastError(), "handle") != NULL, "an unknown handle is refused with a message",
              lastError());

        /* Before any successful DBSync the library connects by itself (the after-connect steps run). */
        show(0, 0);
        check(lastError()[0] == '\0', "non-modal report shown", lastError());
        if (cycle == 0) {
            RESOLVE(KorvaRelatorioArquivosFn, toFiles, lib, "KorvaRelatorioArquivos")
            check(toFiles != NULL, "KorvaRelatorioArquivos resolved", NULL);
            if (toFiles) checkRefusedRequests(toFiles, lastError, workdir);
            RESOLVE(KorvaTendenciaArquivosFn, trend, lib, "KorvaTendenciaArquivos")
            check(trend != NULL, "KorvaTendenciaArquivos resolved", NULL);
            if (trend) checkRefusedTrends(trend, lastError, workdir);
            RESOLVE(KorvaTendenciaArquivosSinaisFn, trendSignals, lib, "KorvaTendenciaArquivosSinais")
            check(trendSignals != NULL, "KorvaTendenciaArquivosSinais resolved", NULL);
            if (toFiles && trendSignals) writeReports(toFiles, trendSignals, lastError, workdir);
        }

        libExit();
        check(lastError()[0] == '\0', "LibExit", lastError());
        libExit();
        check(lastError()[0] == '\0', "LibExit twice does nothing", lastError());
        check(closeLibrary(lib) == 0, "library unloaded", loadError());
    }

    /* A wrong role password: the after-connect step fails and the error reaches the host as text. */
    snprintf(path, sizeof path, "%s", "KORVA_ROLE_PASSWORD");
    setEnvironment(path, "not-the-password");
    Library lib = openLibrary(library);
    if (lib) {
        RESOLVE(ExFRPesagemConferenciaCarcacaFn, show, lib, "Ex_F_RPesagemConferenciaCarcaca")
        RESOLVE(LibExitFn, libExit, lib, "LibExit")
        RESOLVE(KorvaLastErrorFn, lastError, lib, "KorvaLastError")
        show(0, 1);
        check(strstr(lastError(), "ORA-01979") != NULL, "wrong role password reported", lastError());
        libExit();
        closeLibrary(lib);
    }
    unsetEnvironment("KORVA_ROLE_PASSWORD");

    printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
