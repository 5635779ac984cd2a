/* The report library's exports, for the host program. C linkage; stdcall on 32-bit Windows.
 *
 *   DBSync(unused, handle, unused)      attach to the host's connection registered under `handle`
 *   Ex_F_RPesagemConferenciaCarcaca(unused, modal)   show the report form (modal: returns when it closes)
 *   LibExit()                           free the library's objects before the host unloads it
 *   KorvaLastError()                    the UTF-8 text of the error that ended the latest call of the three,
 *                                       or "" when it succeeded; valid until the next call. No exception ever
 *                                       crosses these functions.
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

#ifdef __cplusplus
extern "C" {
#endif

KORVA_API void KORVA_CALL DBSync(uint32_t unused1, uint32_t handle, uint32_t unused2);
KORVA_API void KORVA_CALL Ex_F_RPesagemConferenciaCarcaca(uint32_t unused, uint8_t modal);
KORVA_API void KORVA_CALL LibExit(void);
KORVA_API const char *KORVA_CALL KorvaLastError(void);

typedef void(KORVA_CALL *DBSyncFn)(uint32_t, uint32_t, uint32_t);
typedef void(KORVA_CALL *ExFRPesagemConferenciaCarcacaFn)(uint32_t, uint8_t);
typedef void(KORVA_CALL *LibExitFn)(void);
typedef const char *(KORVA_CALL *KorvaLastErrorFn)(void);

#ifdef __cplusplus
}
#endif

#endif
