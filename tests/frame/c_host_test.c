/* A plain C host: loads the report library with dlopen and drives its exports as the enterprise system does,
 * through load / LibExit / unload cycles. Prints "N passed, M failed". */
#include "frame/PesagemConferenciaCarcaca.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

static int passed, failed;

/* dlsym gives an object pointer; POSIX guarantees the copy into a function pointer. */
#define RESOLVE(type, var, lib, name)                                                                                  \
    type var = NULL;                                                                                                   \
    {                                                                                                                  \
        void *address = dlsym(lib, name);                                                                              \
        memcpy(&var, &address, sizeof var);                                                                            \
    }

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

static void *callFromWorker(void *arg)
{
    struct ThreadCall *call = arg;
    call->show(0, 0);
    call->refused = strstr(call->lastError(), "thread") != NULL;
    return NULL;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: c_host_test LIBRARY WORKDIR\n");
        return 2;
    }
    const char *library = argv[1];
    const char *workdir = argv[2];
    char path[4096];

    /* The library connects by itself to the embedded database named in the deployment settings. */
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("KORVA_CONFIG_DIR", workdir, 1);

    /* A call from another thread, in a child process of its own, so that the cycles below run in a process
     * with one thread, as a host's GUI thread calls the library. */
    const pid_t child = fork();
    if (child == 0) {
        void *lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            _exit(2);
        RESOLVE(ExFRPesagemConferenciaCarcacaFn, show, lib, "Ex_F_RPesagemConferenciaCarcaca")
        RESOLVE(KorvaLastErrorFn, lastError, lib, "KorvaLastError")
        show(0, 0);
        const int shown = lastError()[0] == '\0';
        struct ThreadCall call = {show, lastError, 0};
        pthread_t worker;
        if (pthread_create(&worker, NULL, callFromWorker, &call) == 0)
            pthread_join(worker, NULL);
        _exit(shown && call.refused && lastError()[0] == '\0' ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    check(WIFEXITED(status) && WEXITSTATUS(status) == 0,
          "a call from another thread is refused and leaves the GUI thread's last error alone", NULL);

    for (int cycle = 0; cycle < 3; ++cycle) {
        void *lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        check(lib != NULL, "dlopen", dlerror());
        if (!lib)
            break;
        RESOLVE(DBSyncFn, dbSync, lib, "DBSync")
        RESOLVE(ExFRPesagemConferenciaCarcacaFn, show, lib, "Ex_F_RPesagemConferenciaCarcaca")
        RESOLVE(LibExitFn, libExit, lib, "LibExit")
        RESOLVE(KorvaLastErrorFn, lastError, lib, "KorvaLastError")
        check(dbSync && show && libExit && lastError, "exports resolved", NULL);
        if (!(dbSync && show && libExit && lastError))
            break;

        dbSync(0, 0xDEADBEEFu, 0);
        check(strstr(lastError(), "handle") != NULL, "an unknown handle is refused with a message", lastError());

        /* Before any successful DBSync the library connects by itself (the after-connect steps run). */
        show(0, 0);
        check(lastError()[0] == '\0', "non-modal report shown", lastError());

        libExit();
        check(lastError()[0] == '\0', "LibExit", lastError());
        libExit();
        check(lastError()[0] == '\0', "LibExit twice does nothing", lastError());
        check(dlclose(lib) == 0, "dlclose", dlerror());
    }

    /* A wrong role password: the after-connect step fails and the error reaches the host as text. */
    snprintf(path, sizeof path, "%s", "KORVA_ROLE_PASSWORD");
    setenv(path, "not-the-password", 1);
    void *lib = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (lib) {
        RESOLVE(ExFRPesagemConferenciaCarcacaFn, show, lib, "Ex_F_RPesagemConferenciaCarcaca")
        RESOLVE(LibExitFn, libExit, lib, "LibExit")
        RESOLVE(KorvaLastErrorFn, lastError, lib, "KorvaLastError")
        show(0, 1);
        check(strstr(lastError(), "ORA-01979") != NULL, "wrong role password reported", lastError());
        libExit();
        dlclose(lib);
    }
    unsetenv("KORVA_ROLE_PASSWORD");

    printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
