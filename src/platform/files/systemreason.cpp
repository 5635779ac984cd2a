/*
 * Turns an errno value into message text, looking first in a short table of its own and then
 * asking Qt.
 */
#include "files/systemreason.h"

#include <QCoreApplication>

#include <cerrno>

namespace files
{

QString systemReason(int error)
{
    struct Own {
        int code;
        const char *text;
    };
    // Only marked for translation here; the lookup happens at each call, in the language then
    // installed.
    static const Own own[] = {
        {EROFS, QT_TRANSLATE_NOOP("QIODevice", "Read-only file system")},
        {EFBIG, QT_TRANSLATE_NOOP("QIODevice", "File too large")},
#ifdef EDQUOT
        {EDQUOT, QT_TRANSLATE_NOOP("QIODevice", "Disk quota exceeded")},
#endif
    };
    for (const Own &o : own)
        if (o.code == error) return QCoreApplication::translate("QIODevice", o.text);
    return qt_error_string(error);
}

} // namespace files
