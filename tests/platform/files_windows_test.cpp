// Output files by Windows' means (run under Wine here): a set goes in place whole or not at all, a file
// another program holds open or marks read-only is refused with a message and nothing changes, and a
// killed run's staging folder is cleaned up by the next run.
#include "files/outputfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <windows.h>

namespace
{

// Each test gets a temporary folder of its own, deleted when the fixture goes. Targets are created
// straight inside it, because staged() looks at that one level only.
class FilesWindowsTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir_.filePath(name); }
    // ASSERT_TRUE returns from this helper alone, so a failed open is reported but the calling
    // test goes on. The file is closed on return, which flushes the bytes before anything else
    // touches the name.
    static void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        f.write(bytes);
    }
    // A file that cannot be opened reads as "<missing>", so a comparison tells it from an empty
    // file and prints something readable.
    static QByteArray read(const QString &name)
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Counts what staging left beside the targets. Without the Hidden and System filters QDir
    // would skip entries carrying those attributes, and a leftover could go unseen.
    QStringList staged() const
    {
        return QDir(dir_.path())
            .entryList({QStringLiteral(".korva-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    }
    // Win32 calls take wide strings, here with backslashes in place of Qt's forward slashes.
    static std::wstring native(const QString &name) { return QDir::toNativeSeparators(name).toStdWString(); }

    QTemporaryDir dir_;
};

TEST_F(FilesWindowsTest, CommitPutsEveryOutputInPlace)
{
    // One target exists and the other does not, so the commit has to both replace a file and
    // create one.
    const QString old = path(QStringLiteral("old.pdf")), fresh = path(QStringLiteral("new.xlsx"));
    write(old, "old pdf");
    {
        files::OutputSet outputs;
        const QString stagedOld = outputs.add(old), stagedFresh = outputs.add(fresh);
        EXPECT_TRUE(QFileInfo(stagedOld).path().contains(QStringLiteral(".korva-")));
        write(stagedOld, "new pdf");
        write(stagedFresh, "new xlsx");
        EXPECT_EQ(read(old), "old pdf") << "nothing is in place before commit";
        EXPECT_FALSE(QFile::exists(fresh));
        // Two outputs in the same folder give two staging entries, one for each add.
        EXPECT_EQ(staged().size(), 2);
        outputs.commit();
    }
    EXPECT_EQ(read(old), "new pdf");
    EXPECT_EQ(read(fresh), "new xlsx");
    EXPECT_TRUE(staged().isEmpty());
}

// Each way a set fails changes no target and leaves nothing staged: given up before commit, a target that
// turned into a folder at the last moment (the one replaced before it gets its old file back), a file
// another program holds open without sharing (a workbook open in a spreadsheet).
TEST_F(FilesWindowsTest, AFailedSetChangesNoTargetAndLeavesNothingStaged)
{
    enum class Failure { GivenUp, FolderAtTheName, HeldOpen };
    for (const Failure failure : {Failure::GivenUp, Failure::FolderAtTheName, Failure::HeldOpen}) {
        SCOPED_TRACE(int(failure));
        const QString a = path(QStringLiteral("a.pdf")), b = path(QStringLiteral("b.xlsx")),
                      c = path(QStringLiteral("c.csv"));
        // The rounds share one folder, and the FolderAtTheName round leaves c behind as a folder.
        // Both removals together clear the name whichever it is, so that add accepts c again.
        QFile::remove(c);
        QDir(c).removeRecursively();
        write(a, "old a");
        write(b, "old b");
        HANDLE held = INVALID_HANDLE_VALUE;
        {
            files::OutputSet outputs;
            // The three outputs are staged before the trouble is set up; add refuses a target that
            // is already a folder, and the failure has to come from commit.
            for (const QString &target : {a, b, c})
                write(outputs.add(target), "new");
            if (failure == Failure::FolderAtTheName) {
                ASSERT_TRUE(QDir().mkdir(c));
            } else if (failure == Failure::HeldOpen) {
                // Other programs may still read b, but deletion is not shared, so Windows refuses
                // to rename or replace the file while this handle is open.
                held = CreateFileW(native(b).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
                ASSERT_NE(held, INVALID_HANDLE_VALUE);
            }
            // GivenUp never calls commit; leaving the scope destroys the set, and that alone has
            // to clear the staging.
            if (failure != Failure::GivenUp) {
                try {
                    outputs.commit();
                    ADD_FAILURE() << "the set was committed";
                } catch (const std::runtime_error &e) {
                    // The message must name the target that failed, b when it is held and c when
                    // it is a folder, and say that no file was changed.
                    const QString message = QString::fromUtf8(e.what());
                    EXPECT_TRUE(message.contains(failure == Failure::HeldOpen ? b : c)) << e.what();
                    EXPECT_TRUE(message.contains(QStringLiteral("nenhum arquivo foi alterado"))) << e.what();
                }
            }
        }
        // The handle is closed after the set is gone, so the staging must have been cleared while
        // b was still held.
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        EXPECT_EQ(read(a), "old a");
        EXPECT_EQ(read(b), "old b");
        // c did not exist before the set, so the only thing allowed at that name is the folder the
        // test made.
        EXPECT_TRUE(!QFile::exists(c) || QFileInfo(c).isDir());
        EXPECT_TRUE(staged().isEmpty()) << staged().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(FilesWindowsTest, TargetsThatCannotBeWrittenAreRefusedBeforeAnythingIsStaged)
{
    const QString readOnly = path(QStringLiteral("somente-leitura.pdf")),
                  folder = path(QStringLiteral("pasta"));
    write(readOnly, "kept");
    ASSERT_TRUE(SetFileAttributesW(native(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString database = path(QStringLiteral("empresa.db"));
    write(database, "db");
    struct Case {
        QString target, reason;
    };
    // Each case has a fresh set, so one refusal cannot influence the next. The last one protects
    // empresa.db and asks for empresa.db-wal: protection covers that companion name too, although
    // no such file exists.
    for (const Case &c :
         {Case{readOnly, QStringLiteral("somente leitura")}, Case{folder, QStringLiteral("é uma pasta")},
          Case{path(QStringLiteral("falta/x.csv")), QStringLiteral("não existe")},
          Case{database + QStringLiteral("-wal"), QStringLiteral("banco de dados em uso")}}) {
        files::OutputSet outputs;
        outputs.protect(database);
        try {
            outputs.add(c.target);
            ADD_FAILURE() << "accepted " << c.target.toStdString();
        } catch (const std::runtime_error &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.reason)) << e.what();
        }
    }
    EXPECT_TRUE(staged().isEmpty());
    // Windows will not delete a read-only file, so the attribute is cleared before the temporary
    // folder is removed.
    SetFileAttributesW(native(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(read(readOnly), "kept");
}

// The child side of the next test: stages a.pdf in the given folder, takes the old file aside as a commit
// does, and is killed there.
TEST(FilesWindowsChild, DISABLED_StageAndDie)
{
    // The DISABLED_ prefix keeps this out of ordinary runs. Started without the variable it stops
    // here, before touching a file.
    const QString folder = qEnvironmentVariable("KORVA_TEST_FOLDER");
    ASSERT_FALSE(folder.isEmpty());
    const QString a = folder + QStringLiteral("/a.pdf");
    files::OutputSet outputs;
    const QString staged = outputs.add(a);
    QFile f(staged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("new a");
    // Closed by hand, because the kill below runs no destructors and buffered bytes would be lost.
    f.close();
    // From here a.pdf is missing under its own name and its old content exists only inside the
    // staging folder, the worst moment for a commit to be cut off.
    ASSERT_TRUE(MoveFileExW((const wchar_t *)QDir::toNativeSeparators(a).utf16(),
                            (const wchar_t *)QDir::toNativeSeparators(QFileInfo(staged).path() +
                                                                      QStringLiteral("/.previous-a.pdf"))
                                .utf16(),
                            0));
    // Ends the process at once, leaving the set no chance to clean up. The parent checks for exit
    // code 9 to tell this kill from a failed assertion.
    TerminateProcess(GetCurrentProcess(), 9);
}

TEST_F(FilesWindowsTest, AKilledRunsStagingFolderIsRemovedByTheNext)
{
    const QString a = path(QStringLiteral("a.pdf"));
    write(a, "old a");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVA_TEST_FOLDER"), dir_.path());
    child.setProcessEnvironment(env);
    // Runs this same executable again, filtered to the one disabled test.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=FilesWindowsChild.DISABLED_StageAndDie")});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 9) << child.readAll().toStdString();
    // The state the next run must repair: one abandoned staging folder and no a.pdf.
    ASSERT_EQ(staged().size(), 1);
    ASSERT_FALSE(QFile::exists(a));
    {
        // Two sets in this process: live already has its folder when next adds its own. One folder
        // from the dead run and two from these make three, and a count of 2 means only the dead
        // one went.
        files::OutputSet live;
        live.add(path(QStringLiteral("other.csv")));
        files::OutputSet next;
        next.add(path(QStringLiteral("b.csv")));
        EXPECT_EQ(staged().size(), 2) << "the killed run's folder went, the live run's stayed";
    }
    // Cleaning up also puts back the old file that the killed run had moved aside.
    EXPECT_EQ(read(a), "old a");
    EXPECT_TRUE(staged().isEmpty());
}

} // namespace
