#include "files/csvwriter.h"
#include "files/outputfiles.h"
#include "files/outputfiles_shared.h"
#include "xlsx/xlsxwriter.h"

#include "calc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Sets or clears a file's attribute (chattr); false where the file system or the user cannot.
bool setAttribute(const QString &name, int attribute, bool on)
{
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK);
    int flags = 0;
    bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | attribute : flags & ~attribute;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) ::close(fd);
    return done;
}

// Runs body in a child process and returns its exit status (or the signal that ended it, plus 1000).
int inChild(const std::function<int()> &body)
{
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// Runs body in a child process as the user nobody (the caller is root).
int asNobody(const std::function<int()> &body)
{
    return inChild([&] { return ::setgid(65534) != 0 || ::setuid(65534) != 0 ? 10 : body(); });
}

class FilesTest : public ::testing::Test
{
protected:
    // A folder of the test's with the given mode, that other users can reach.
    QString sharedFolder(const QString &name, mode_t mode) const
    {
        const QString folder = path(name);
        EXPECT_TRUE(QDir().mkdir(folder));
        EXPECT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0);
        return folder;
    }
    QString path(const QString &name) const { return dir_.filePath(name); }
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString &name) const
    {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Staging folders left in the test's folder.
    QStringList staged() const
    {
        return QDir(dir_.path()).entryList({QStringLiteral(".korva-*")}, QDir::AllEntries | QDir::Hidden);
    }
    static mode_t modeOf(const QString &name)
    {
        struct stat s {
        };
        ::stat(QFile::encodeName(name).constData(), &s);
        return s.st_mode & 07777;
    }

    QTemporaryDir dir_;
};

TEST_F(FilesTest, TargetsThatCannotBeWrittenAreRefusedBeforeAnythingIsStaged)
{
    const QString db = path(QStringLiteral("d.db"));
    write(db, "database");
    write(db + QStringLiteral("-wal"), "wal");
    write(path(QStringLiteral("ro.pdf")), "read only");
    QFile::setPermissions(path(QStringLiteral("ro.pdf")), QFileDevice::ReadOwner | QFileDevice::ReadUser);
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("folder.csv"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo.csv"))).constData(), 0600), 0);
    QFile::link(db, path(QStringLiteral("link-to-db.csv")));
    QFile::link(path(QStringLiteral("nothing")), path(QStringLiteral("dangling.csv")));
    write(path(QStringLiteral("first.pdf")), "first");
    QFile::link(path(QStringLiteral("first.pdf")), path(QStringLiteral("link-to-first.csv")));
    ASSERT_EQ(::link(QFile::encodeName(path(QStringLiteral("first.pdf"))).constData(),
                     QFile::encodeName(path(QStringLiteral("hard-first.csv"))).constData()),
              0);

    struct Case {
        QString target;
        const char *because;
    };
    const Case cases[] = {
        {db, "banco de dados"},
        {db + QStringLiteral("-wal"), "banco de dados"},
        {db + QStringLiteral("-journal"), "banco de dados"}, // not there yet, still the database's
        {path(QStringLiteral("link-to-db.csv")), "banco de dados"},
        {path(QStringLiteral("first.pdf")), "duas saídas"},
        {path(QStringLiteral("link-to-first.csv")), "duas saídas"},
        {path(QStringLiteral("hard-first.csv")), "duas saídas"},
        {path(QStringLiteral("ro.pdf")), "somente leitura"},
        {path(QStringLiteral("folder.csv")), "é uma pasta"},
        {path(QStringLiteral("fifo.csv")), "não é um arquivo comum"},
        {QStringLiteral("/dev/null"), "não é um arquivo comum"},
        {path(QStringLiteral("dangling.csv")), "não existe"},
        {path(QStringLiteral("no-folder/a.csv")), "a pasta"},
        {QString(), "sem nome"},
    };
    // Attributes only the superuser sets: a file that cannot be replaced by renaming over it.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    const QString appendOnly = path(QStringLiteral("append.csv")),
                  immutable = path(QStringLiteral("fixed.csv"));
    write(appendOnly, "log");
    write(immutable, "fixed");
    const bool attributes =
        setAttribute(appendOnly, FS_APPEND_FL, true) && setAttribute(immutable, FS_IMMUTABLE_FL, true);
    if (attributes) {
        all.push_back({appendOnly, "imutável ou só para acréscimos"});
        all.push_back({immutable, "imutável ou só para acréscimos"});
    }
    files::OutputSet outputs;
    outputs.protect(db);
    outputs.add(path(QStringLiteral("first.pdf")));
    for (const Case &c : all) {
        SCOPED_TRACE(c.target.toStdString());
        try {
            outputs.add(c.target);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.because))) << e.what();
        }
    }
    EXPECT_EQ(staged().size(), 1) << "only first.pdf is staged";
    EXPECT_EQ(read(db), "database");
    EXPECT_EQ(read(path(QStringLiteral("ro.pdf"))), "read only");
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/null")).isSymLink() ||
                !QFileInfo(QStringLiteral("/dev/null")).isFile());
    if (attributes) {
        EXPECT_EQ(read(appendOnly), "log");
        setAttribute(appendOnly, FS_APPEND_FL, false);
        setAttribute(immutable, FS_IMMUTABLE_FL, false);
    }
}

// SQLite names a database's companions after the name it was opened by: the companions of another name of the
// same file (a hard link) would be the open database's once a writer opens it by that name.
TEST_F(FilesTest, TheCompanionsOfAHardLinkOfTheDatabaseAreRefused)
{
    const QString db = path(QStringLiteral("c1.db")), hard = path(QStringLiteral("hard.db"));
    write(db, "database");
    ASSERT_EQ(::link(QFile::encodeName(db).constData(), QFile::encodeName(hard).constData()), 0);
    files::OutputSet outputs;
    outputs.protect(hard);
    for (const char *suffix : {"-wal", "-shm", "-journal"}) {
        SCOPED_TRACE(suffix);
        try {
            outputs.add(db + QLatin1String(suffix));
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("banco de dados"))) << e.what();
        }
    }
    outputs.add(path(QStringLiteral("c1.csv"))); // a name beside it is no companion
    EXPECT_EQ(staged().size(), 1);
}

// Another user's file in a sticky folder (a shared drop folder, /tmp): only its owner may replace it, so the
// set is refused before anything is staged, not half put in place, and the refusal gives that reason whether
// the file is writable by all or, as most are, read-only to others.
TEST_F(FilesTest, AnotherUsersFileInAStickyFolderIsRefused)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs a second user: run as root";
    for (const mode_t mode : {0666, 0644}) {
        SCOPED_TRACE(mode);
        const QString shared = sharedFolder(QStringLiteral("shared%1").arg(mode), 01777);
        const QString theirs = shared + QStringLiteral("/a.pdf");
        write(theirs, "theirs");
        ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), mode), 0);
        const int status = asNobody([&] {
            try {
                files::OutputSet outputs;
                outputs.add(shared + QStringLiteral("/mine.csv"));
                outputs.add(theirs);
                return 11;
            } catch (const std::runtime_error &e) {
                return QString::fromUtf8(e.what()).contains(QStringLiteral("pertence a outro usuário")) ? 0
                                                                                                        : 12;
            }
        });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(read(theirs), "theirs");
        EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("a.pdf")});
    }
}

TEST_F(FilesTest, CommitPutsEveryOutputInPlaceKeepingModesAndLinks)
{
    const QString owned = path(QStringLiteral("owned.pdf")), real = path(QStringLiteral("real.csv")),
                  link = path(QStringLiteral("link.csv")), fresh = path(QStringLiteral("new.xlsx"));
    write(owned, "old pdf");
    ASSERT_EQ(::chmod(QFile::encodeName(owned).constData(), 0600), 0);
    write(real, "old csv");
    ASSERT_TRUE(QFile::link(real, link));
    {
        files::OutputSet outputs;
        for (const QString &target : {owned, link, fresh})
            write(outputs.add(target), "new " + QFileInfo(target).suffix().toUtf8());
        EXPECT_EQ(read(owned), "old pdf") << "nothing is in place before commit";
        EXPECT_FALSE(QFile::exists(fresh));
        outputs.commit();
    }
    EXPECT_EQ(read(owned), "new pdf");
    EXPECT_EQ(modeOf(owned), 0600u);
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "written through the link, as the link's target";
    EXPECT_EQ(read(real), "new csv");
    EXPECT_EQ(read(fresh), "new xlsx");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(modeOf(fresh), 0666u & ~mask);
    EXPECT_TRUE(staged().isEmpty());
}

// A target that cannot take its file at the last moment (a folder made at its name meanwhile): the targets
// already replaced get their files back.
TEST_F(FilesTest, ACommitThatFailsHalfwayPutsTheReplacedFilesBack)
{
    const QString a = path(QStringLiteral("a.pdf")), b = path(QStringLiteral("b.xlsx")),
                  c = path(QStringLiteral("c.csv"));
    write(a, "old a");
    write(b, "old b");
    files::OutputSet outputs;
    for (const QString &target : {a, b, c})
        write(outputs.add(target), "new");
    ASSERT_TRUE(QDir().mkdir(c));
    EXPECT_THROW(outputs.commit(), std::runtime_error);
    EXPECT_EQ(read(a), "old a");
    EXPECT_EQ(read(b), "old b");
    EXPECT_TRUE(QFileInfo(c).isDir());
}

// A drop folder others may write to but not list (mode 0733): the set is written without the folder's lock.
TEST_F(FilesTest, ADropFolderThatCannotBeListedTakesTheFiles)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs a second user: run as root";
    const QString drop = sharedFolder(QStringLiteral("drop"), 0733);
    const int status = asNobody([&] {
        try {
            files::OutputSet outputs;
            QFile f(outputs.add(drop + QStringLiteral("/noite.csv")));
            if (!f.open(QIODevice::WriteOnly) || f.write("new") != 3) return 11;
            f.close();
            outputs.commit();
            return 0;
        } catch (const std::runtime_error &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 12;
        }
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read(drop + QStringLiteral("/noite.csv")), "new");
}

// Replaced as root (a scheduler's job), another user's file stays theirs, with its group and mode.
TEST_F(FilesTest, AReplacedFileKeepsItsOwnerGroupAndMode)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file away";
    const QString theirs = path(QStringLiteral("theirs.pdf"));
    write(theirs, "old");
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0640), 0);
    {
        files::OutputSet outputs;
        write(outputs.add(theirs), "new");
        outputs.commit();
    }
    struct stat st {
    };
    ASSERT_EQ(::stat(QFile::encodeName(theirs).constData(), &st), 0);
    EXPECT_EQ(read(theirs), "new");
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Runs that write to one folder put their sets in place one after the other: while another holds the folder,
// a commit waits, so the folder never holds a mix of two runs' files.
TEST_F(FilesTest, CommitsToOneFolderTakeTurns)
{
    const QString a = path(QStringLiteral("a.pdf")), b = path(QStringLiteral("b.csv"));
    write(a, "old");
    write(b, "old");
    const int folder = ::open(QFile::encodeName(dir_.path()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        files::OutputSet outputs;
        write(outputs.add(a), "new");
        write(outputs.add(b), "new");
        ASSERT_EQ(::write(ready[1], "s", 1), 1); // staged; the commit comes next
        outputs.commit();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0); // the child staged already: it holds no lock now
    // The kernel lists a process waiting for a lock with "->".
    const auto waiting = [child] {
        QFile locks(QStringLiteral("/proc/locks"));
        return locks.open(QIODevice::ReadOnly) &&
               locks.readAll().contains(QByteArray("-> FLOCK  ADVISORY  WRITE ") + QByteArray::number(child));
    };
    for (int waited = 0; !waiting() && waited < 10000; waited += 5)
        ::usleep(5000);
    EXPECT_TRUE(waiting()) << "the child's commit waits for the folder";
    EXPECT_EQ(read(a), "old") << "a commit while another run holds the folder";
    EXPECT_EQ(read(b), "old");
    ::flock(folder, LOCK_UN);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read(a), "new");
    EXPECT_EQ(read(b), "new");
    ::close(folder);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST_F(FilesTest, AFailedSetChangesNoTargetAndLeavesNothingStaged)
{
    const QString a = path(QStringLiteral("a.pdf")), b = path(QStringLiteral("b.csv"));
    write(a, "old a");
    {
        files::OutputSet outputs;
        write(outputs.add(a), "new a");
        write(outputs.add(b), "new b");
        // a failure before commit, as when the third output cannot be written
    }
    EXPECT_EQ(read(a), "old a");
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_TRUE(staged().isEmpty());
}

// A signal while outputs are staged, once the program has asked for it: the staged files go, and the signal
// still ends the process. An ignored signal (a background job's SIGINT) and a handler of the program's stay
// in charge: the run goes on with its files.
TEST_F(FilesTest, SignalsRemoveWhatIsStagedOnlyWhereTheProgramLeftThemToUs)
{
    enum Before { Default, Ignored, Handled };
    struct Case {
        int signal;
        Before before;
        int status; // the child's: 1000 + the signal that ended it, or its exit code
    };
    const Case cases[] = {
        {SIGINT, Default, 1000 + SIGINT},
        {SIGTERM, Default, 1000 + SIGTERM},
        {SIGHUP, Default, 1000 + SIGHUP},
        {SIGQUIT, Default, 1000 + SIGQUIT},
        {SIGINT, Ignored, 0},
        {SIGTERM, Handled, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::strsignal(c.signal));
        const int status = inChild([&] {
            if (c.before == Ignored) ::signal(c.signal, SIG_IGN);
            if (c.before == Handled) ::signal(c.signal, [](int) {});
            files::OutputSet::removeStagedOnSignals();
            files::OutputSet outputs;
            const QString staged = outputs.add(path(QStringLiteral("big.xlsx")));
            QFile f(staged);
            if (!f.open(QIODevice::WriteOnly)) return 10;
            f.write(QByteArray(1 << 20, 'x'));
            f.flush();
            ::raise(c.signal);
            return QFile::exists(staged) ? 0 : 11; // the run goes on with its file
        });
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(staged().isEmpty()) << staged().join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("big.xlsx"))));
    }
}

// A run killed outright (SIGKILL) leaves its staging folder; the next run in that folder removes it, and
// puts back a file it had taken aside if nothing took its place. A live run's folder is left alone.
TEST_F(FilesTest, AKilledRunsStagingFolderIsRemovedByTheNext)
{
    const QString a = path(QStringLiteral("a.pdf"));
    write(a, "old a");
    const int status = inChild([&] {
        files::OutputSet outputs;
        const QString staged = outputs.add(a);
        const QString folder = QFileInfo(staged).path();
        write(staged, "new a");
        // killed between taking the old file aside and putting the new one in place
        ::rename(QFile::encodeName(a).constData(),
                 QFile::encodeName(folder + "/.previous-a.pdf").constData());
        ::raise(SIGKILL);
        return 10;
    });
    ASSERT_EQ(status, 1000 + SIGKILL);
    ASSERT_EQ(staged().size(), 1);
    ASSERT_FALSE(QFile::exists(a));
    {
        files::OutputSet live;
        live.add(path(QStringLiteral("other.csv")));
        files::OutputSet next;
        next.add(path(QStringLiteral("b.csv")));
        EXPECT_EQ(staged().size(), 2) << "the killed run's folder went, the live run's stayed";
    }
    EXPECT_EQ(read(a), "old a");
    EXPECT_TRUE(staged().isEmpty());
}

// Folders of the user's whose names look like a run's staging folder are no run's: only a folder that carries
// the marker its run wrote when it made it is ever removed.
TEST_F(FilesTest, TheUsersOwnFoldersNamedLikeStagingStay)
{
    for (const char *name : {".korva-backup", ".korva-antigo", ".korva-abc123", ".korva-fake12"}) {
        ASSERT_TRUE(QDir().mkdir(path(QString::fromLatin1(name))));
        write(path(QString::fromLatin1(name) + QStringLiteral("/keep.txt")), "keep");
    }
    // A marker that names another folder (a copy of a killed run's folder) proves nothing either.
    write(path(QStringLiteral(".korva-fake12/.korva-run")), "korva staging folder 1 2\n");
    {
        files::OutputSet outputs;
        write(outputs.add(path(QStringLiteral("a.csv"))), "new");
        outputs.commit();
    }
    EXPECT_EQ(read(path(QStringLiteral("a.csv"))), "new");
    for (const char *name : {".korva-backup", ".korva-antigo", ".korva-abc123", ".korva-fake12"})
        EXPECT_EQ(read(path(QString::fromLatin1(name) + QStringLiteral("/keep.txt"))), "keep") << name;
}

// Another user of a shared folder swaps the staging folder for a link to a folder of theirs (or any folder,
// under root) while the run writes: the run goes on in its own folder, reached by its handle, and the other
// folder is neither written nor emptied.
TEST_F(FilesTest, AStagingFolderSwappedForALinkLeavesTheOtherFolderAlone)
{
    const QString target = path(QStringLiteral("out.pdf")), victim = path(QStringLiteral("v"));
    write(target, "old");
    ASSERT_TRUE(QDir().mkdir(victim));
    write(victim + QStringLiteral("/keep.txt"), "keep");
    files::OutputSet outputs;
    const QString staged = outputs.add(target);
    ASSERT_EQ(this->staged().size(), 1);
    const QString folder = path(this->staged().front());
    // The swap, by a second process, after the folder is made and before the file is written.
    EXPECT_EQ(inChild([&] {
                  return QFile::rename(folder, path(QStringLiteral("moved"))) && QFile::link(victim, folder)
                             ? 0
                             : 1;
              }),
              0);
    write(staged, "new");
    outputs.commit();
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("keep.txt")});
    EXPECT_EQ(read(victim + QStringLiteral("/keep.txt")), "keep");
    EXPECT_TRUE(QFileInfo(folder).isSymLink()) << "the link is not this run's to remove";
}

// A run that waits for a folder another run holds (flock DIR sleep 1000) waits with the signals open: SIGTERM
// ends it at once, leaving nothing staged, and a long wait says in one line what it waits for.
TEST_F(FilesTest, AWaitForTheFolderCanBeStoppedAndSaysWhatItWaitsFor)
{
    const QString errors = path(QStringLiteral("stderr.txt"));
    const int folder = ::open(QFile::encodeName(dir_.path()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(::flock(folder, LOCK_EX), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int err = ::open(QFile::encodeName(errors).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        files::OutputSet::removeStagedOnSignals();
        files::OutputSet outputs;
        outputs.add(path(QStringLiteral("a.csv")));
        ::_exit(0);
    }
    for (int waited = 0; !read(errors).contains("Aguardando") && waited < 10000; waited += 10)
        ::usleep(10000);
    EXPECT_TRUE(read(errors).contains(QStringLiteral("Aguardando a pasta %1").arg(dir_.path()).toUtf8()))
        << read(errors).toStdString();
    EXPECT_EQ(read(errors).count('\n'), 1);
    ::kill(child, SIGTERM);
    int status = 0;
    for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; waited += 10) {
        if (waited == 3000)
            ::flock(folder, LOCK_UN); // the signal did nothing: free the child to end the test
        ::usleep(10000);
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(staged().isEmpty());
    ::close(folder);
}

// A signal that comes while a set is put in place, taken by a host's other thread or held back on this one
// until the commit is over: the handler waits until the set is whole, so the targets are all new (or all
// old), never a mix, and no staging folder stays; and every staged file is known to it however many a host
// stages at once.
TEST_F(FilesTest, ASignalDuringACommitSeesNoSetHalfPutInPlace)
{
    const QString a = path(QStringLiteral("a.pdf")), b = path(QStringLiteral("b.csv"));
    for (const bool otherThread : {true, false}) {
        SCOPED_TRACE(otherThread ? "taken by another thread" : "taken by this thread after the commit");
        write(a, "old");
        write(b, "old");
        const int status = inChild([&] {
            files::OutputSet::removeStagedOnSignals();
            if (otherThread) {
                std::thread other([] { ::pause(); }); // a host's thread, its signals open
                other.detach();
            }
            files::OutputSet outputs;
            write(outputs.add(a), "new");
            write(outputs.add(b), "new");
            files::gBetweenRenamesForTests = [] {
                ::kill(::getpid(), SIGTERM); // this thread holds it back
                ::usleep(300000);
            };
            outputs.commit();
            ::pause(); // the handler ends the process once the set is in place
            return 10;
        });
        EXPECT_EQ(status, 1000 + SIGTERM);
        EXPECT_EQ(read(a) + read(b), "newnew");
        EXPECT_TRUE(staged().isEmpty()) << staged().join(' ').toStdString();
    }

    const int many = inChild([&] {
        files::OutputSet::removeStagedOnSignals();
        files::OutputSet outputs;
        for (int i = 0; i < 40; ++i)
            write(outputs.add(path(QStringLiteral("f%1.csv").arg(i))), "x");
        ::raise(SIGTERM);
        return 10;
    });
    EXPECT_EQ(many, 1000 + SIGTERM);
    EXPECT_TRUE(staged().isEmpty()) << staged().size() << " staging folders left";
}

TEST_F(FilesTest, CsvTextsThatStartLikeFormulasAreNeutralised)
{
    const QString file = path(QStringLiteral("t.csv"));
    {
        files::CsvWriter csv(file);
        for (const char *text : {"=HYPERLINK(\"http://x\"&A1,\"x\")", "+cmd|' /C calc'!A0", "-2+3",
                                 "@SUM(1+1)", "\tTAB", "\rCR", "CÂMARA 1", "a=b"})
            csv.addText(QString::fromUtf8(text));
        csv.endRow();
        csv.addNumber(-2.5);
        csv.addNumber(0.1 + 0.2);
        csv.addInteger(std::numeric_limits<qint64>::max());
        csv.addEmpty();
        csv.endRow();
        csv.finish();
    }
    EXPECT_EQ(read(file),
              QStringLiteral("\"'=HYPERLINK(\"\"http://x\"\"&A1,\"\"x\"\")\",'+cmd|' /C calc'!A0,'-2+3,"
                             "'@SUM(1+1),'\tTAB,\"'\rCR\",CÂMARA 1,a=b\r\n"
                             "-2.5,0.30000000000000004,9223372036854775807,\r\n")
                  .toUtf8());
    files::CsvWriter csv(path(QStringLiteral("inf.csv")));
    for (const double bad : {std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_THROW(csv.addNumber(bad), std::runtime_error);
}

// Cells read back by openpyxl, as a spreadsheet reads them.
TEST_F(FilesTest, WorkbookCellsReadBackAsWritten)
{
    const QString file = path(QStringLiteral("w.xlsx"));
    {
        xlsx::SheetWriter sheet(file, QStringLiteral("Relatório"));
        const QStringList texts = {QStringLiteral("nul") + QChar(0) + QStringLiteral("after"),
                                   QStringLiteral("_x0041_"), QStringLiteral("bell\a"),
                                   QStringLiteral("_X004a_ x")};
        for (int r = 0; r < texts.size(); ++r)
            sheet.writeString(r, 0, texts[r]);
        sheet.writeDateTime(0, 1, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
        sheet.writeDateTime(1, 1, QDateTime(QDate(1899, 12, 31), QTime(12, 0), Qt::UTC));
        sheet.writeDateTime(2, 1, QDateTime(QDate(1900, 2, 28), QTime(0, 0), Qt::UTC));
        sheet.writeDateTime(3, 1, QDateTime(QDate(1900, 3, 1), QTime(6, 30), Qt::UTC));
        sheet.writeInteger(0, 2, 3000000000LL);
        sheet.writeInteger(1, 2, -9007199254740992LL);
        sheet.writeInteger(2, 2, 1152921504606846977LL);
        for (const double bad : {std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(), std::nan("")})
            EXPECT_THROW(sheet.writeNumber(3, 2, bad), std::runtime_error);
        // Over a cell's limit as written, or as stored (each literal "_xHHHH_" takes 6 more characters).
        QString escapes;
        while (escapes.size() < 32760)
            escapes += QStringLiteral("_x0041_");
        for (const QString &tooLong : {QString(32768, QLatin1Char('x')), escapes}) {
            try {
                sheet.writeString(4, 0, tooLong);
                ADD_FAILURE() << "a text over a cell's limit was accepted";
            } catch (const std::runtime_error &e) {
                const QString message = QString::fromUtf8(e.what());
                EXPECT_TRUE(message.contains(QStringLiteral("linha 5, coluna 1: o texto tem ")) &&
                            message.contains(QStringLiteral("uma célula aceita até 32767.")) &&
                            !message.contains(QStringLiteral("..")))
                    << e.what();
            }
        }
        sheet.writeString(4, 0, QString(32767, QLatin1Char('x')));
        sheet.commit();
    }
    // As a spreadsheet shows the cells (Calc decodes the format's escapes as Excel does).
    const QList<QStringList> shown = calcCells(file, dir_.path(), true);
    ASSERT_EQ(shown.size(), 5);
    const QList<QStringList> expected = {
        {QStringLiteral("nul") + QChar(0) + QStringLiteral("after"), QStringLiteral("01/01/0001"),
         QStringLiteral("3000000000")},
        {QStringLiteral("_x0041_"), QStringLiteral("31/12/1899 12:00:00"),
         QStringLiteral("-9.00719925474099E+015")},
        {QStringLiteral("bell\a"), QStringLiteral("28/02/1900"), QStringLiteral("1152921504606846977")},
        {QStringLiteral("_X004a_ x"), QStringLiteral("01/03/1900 06:30:00"), QString()},
    };
    for (int r = 0; r < expected.size(); ++r)
        EXPECT_EQ(shown[r].join(QLatin1Char('|')).toStdString(),
                  expected[r].join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(shown[4].value(0).size(), 32767);
    // The types a program reading the file gets: dates before 1900-03-01 are text, later ones dates.
    QProcess p;
    p.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import openpyxl,sys\n"
             "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
             "print([type(c.value).__name__ for c in ws['B'][:4]], [ws.cell(r, 3).value for r in (1, 2)])\n"),
         file});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ((p.readAllStandardOutput() + p.readAllStandardError()).toStdString(),
              "['str', 'str', 'str', 'datetime'] [3000000000, -9007199254740992]\n");
}

// The system's reason reaches the user, not the zip library's code ("Zip generic error ZIP_ERRNO").
TEST_F(FilesTest, AWorkbookThatCannotBeWrittenSaysWhy)
{
    // A sheet name the format refuses (the workbook made before it is freed: AddressSanitizer's leak check).
    try {
        xlsx::SheetWriter refused(path(QStringLiteral("nome.xlsx")), QStringLiteral("a[b]"));
        ADD_FAILURE() << "a sheet name with brackets was accepted";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("a[b] não é aceito"))) << e.what();
    }
    const QString tooLong = path(QString(300, QLatin1Char('n')) + QStringLiteral(".xlsx"));
    xlsx::SheetWriter sheet(tooLong, QStringLiteral("Relatório"), QStringLiteral("longo.xlsx"));
    sheet.writeString(0, 0, QStringLiteral("x"));
    try {
        sheet.commit();
        ADD_FAILURE() << "a name too long was written";
    } catch (const std::runtime_error &e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.contains(QStringLiteral("longo.xlsx"))) << e.what();
        EXPECT_TRUE(message.contains(QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)))) << e.what();
    }
}

// A disk that fills while a file is written: one message with the system's reason and the target's name,
// nothing from the libraries beside it. A file size limit stands in for the full disk (the same short write,
// then a failure with the reason).
TEST_F(FilesTest, AFullDiskSaysWhyOnceNamingTheTarget)
{
    const QString errors = path(QStringLiteral("stderr.txt")), said = path(QStringLiteral("message.txt"));
    const auto fill = [](const QString &file, bool workbook) {
        if (workbook) {
            xlsx::SheetWriter sheet(file, QStringLiteral("Relatório"), QStringLiteral("noite.xlsx"));
            for (int r = 0; r < 20000; ++r)
                sheet.writeString(r, 0, QString::number(r * 7919.0 / 13, 'f', 6));
            sheet.commit();
        } else {
            files::CsvWriter csv(file, QStringLiteral("noite.csv"));
            for (int r = 0; r < 100000; ++r) {
                csv.addText(QStringLiteral("linha %1 com algum texto").arg(r));
                csv.endRow();
            }
            csv.finish();
        }
    };
    for (const bool workbook : {false, true}) {
        SCOPED_TRACE(workbook ? "workbook" : "csv");
        const int status = inChild([&] {
            const int err = ::open(QFile::encodeName(errors).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, STDERR_FILENO);
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{16 * 1024, 16 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            try {
                fill(path(workbook ? QStringLiteral("a.xlsx") : QStringLiteral("a.csv")), workbook);
                return 10;
            } catch (const std::runtime_error &e) {
                QFile out(said);
                if (!out.open(QIODevice::WriteOnly)) return 11;
                out.write(e.what());
                return 0;
            }
        });
        ASSERT_EQ(status, 0);
        const QString message = QString::fromUtf8(read(said));
        // libxlsxwriter does not check its writes of the parts: the part cut short is found in the file.
        EXPECT_TRUE(message.contains(workbook ? QStringLiteral("noite.xlsx") : QStringLiteral("noite.csv")) &&
                    message.contains(workbook ? QStringLiteral("ficou incompleta (disco cheio")
                                              : QString::fromLocal8Bit(std::strerror(EFBIG))))
            << message.toStdString();
        EXPECT_EQ(read(errors), QByteArray()) << "nothing else on standard error";
    }
}

} // namespace
