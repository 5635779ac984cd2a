#include "files/newfile.h"
#include "files/systemerror_windows.h"

#include <QDir>

#include <windows.h>

namespace files
{

namespace
{

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

NewFile failed(DWORD error)
{
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return {NewFile::Outcome::Exists, {}};
    return {NewFile::Outcome::Failed, systemError(error)};
}

} // namespace

NewFile createNew(const QString &path)
{
    if (path.isEmpty()) return failed(ERROR_PATH_NOT_FOUND);
    // CREATE_NEW fails on anything at the name, a link included; the file gets the folder's inherited rights
    // (a user's own folder: the user's only).
    const HANDLE file = CreateFileW(native(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return failed(GetLastError());
    CloseHandle(file);
    return {NewFile::Outcome::Done, {}};
}

NewFile placeNew(const QString &from, const QString &to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move fails where anything is at `to`.
    if (!MoveFileExW(native(from).c_str(), native(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return failed(GetLastError());
    return {NewFile::Outcome::Done, {}};
}

} // namespace files
