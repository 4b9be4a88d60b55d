/*
 * Makes, lists, prunes and restores copies of the study database in a "backups" folder beside it.
 * Copies are named base-[kind-]YYYY-MM-DD-HHMM[-N].db; copyFileName writes that form,
 * parseCopyName reads it back, and listCopies orders the copies newest first. copiesToDelete and
 * applyRetention thin out only the automatic copies. makeBackup copies through SQLite's online
 * backup API into a hidden ".part" file, syncs it and then links it to its final name without
 * overwriting anything. restoreCopy checks a copy, copies it to a hidden ".restore" file, moves
 * the current database aside under a new name with keepAside and renames the copy into place.
 * freeCopyPath picks each new name as the first sequence number that has no file.
 */
#include "db/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include <wx/datetime.h>
#include <wx/intl.h>

#include "db/dbdeals.h"
#include "db/integrity.h"

namespace fs = std::filesystem;

namespace {

// Converts a translated wx string to UTF-8 for the std::string messages these functions return.
std::string tr(const wxString& s) { return std::string(s.utf8_str()); }

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
long long daysFromCivil(int y, int m, int d) {
    // The count treats March as the first month, so a leap day falls at the end of its year. Check
    // with 1970-01-01: y = 1969, era = 4, yoe = 369, doy = 306, doe = 135080, and 4 * 146097 +
    // 135080 - 719468 = 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// 1970-01-01 was a Thursday: weeks counted from a Monday.
long long weekOf(const CopyStamp& s) { return (s.days() + 3) / 7; }

// Reads exactly n decimal digits starting at from. It returns false when they run past the string
// or any character is not a digit, and *value is left untouched on failure.
bool digits(const std::string& s, size_t from, size_t n, int* value) {
    if (from + n > s.size()) return false;
    int v = 0;
    for (size_t i = from; i < from + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    *value = v;
    return true;
}

// Automatic copies carry no kind word, so their names go straight from the base to the stamp.
const char* kindWord(CopyKind k) {
    return k == CopyKind::Replaced ? "replaced-" : k == CopyKind::Damaged ? "damaged-" : "";
}

// Sequence 1 gets no suffix: base "study" with kind Replaced gives
// "study-replaced-YYYY-MM-DD-HHMM.db", and sequence 2 of the same minute adds "-2" before ".db".
std::string copyFileName(const std::string& base, CopyKind kind, const CopyStamp& made, int sequence) {
    std::string name = base + "-" + kindWord(kind) + made.text();
    if (sequence > 1) name += "-" + std::to_string(sequence);
    return name + ".db";
}

// After this many restarts of the copy, each further restart multiplies the step size by 4.
constexpr int kRestartsBeforeLargerSteps = 3;

// Disk full, file too large, and quota exceeded are all reported to the user as a full disk.
bool noRoomErrno(int e) { return e == ENOSPC || e == EFBIG || e == EDQUOT; }

// Data and its folder entry on the disk before the copy counts as made.
bool syncFile(const std::string& path) {
    // Returns false when the file cannot be opened or fsync fails; errno then comes from the
    // failing call.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
void syncFolder(const std::string& folder) {
    // An empty folder stands for the current directory; failures are ignored, because the copy
    // itself is already in place.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The message is translated with the reason and the folder filled in as UTF-8.
std::string noRoomMessage(const std::string& folder, const std::string& detail) {
    return tr(wxString::Format(_("The backup of your study database could not be made: the disk is full (%s).\n"
                                 "Your study database was not changed. Free some space in %s and try again."),
                               wxString::FromUTF8(detail), wxString::FromUTF8(folder)));
}

// Gives the file at from the name to as well, never replacing a file of that
// name; false (errno set) when it cannot. The file itself is not touched.
bool linkAs(const std::string& from, const std::string& to) {
    // A hard link needs no space for the data. EEXIST and ENOENT are returned as they are, since a
    // copy would fail the same way; other errors, such as a file system without links, fall back
    // to copying.
    if (::link(from.c_str(), to.c_str()) == 0) return true;
    if (errno == EEXIST || errno == ENOENT) return false;
    // A file system without hard links: a plain copy, never over a file.
    std::error_code ec;
    // copy_options::none makes the copy fail when the target exists, so the fallback keeps the
    // never-replace rule.
    if (!fs::copy_file(from, to, fs::copy_options::none, ec)) {
        errno = ec.value();
        return false;
    }
    // Only the copy needs syncing; a hard link shares data that is already on disk.
    return syncFile(to);
}

// Renames from to to, never replacing a file of that name.
bool moveAside(const std::string& from, const std::string& to) {
    // from is unlinked only after to exists, so a failure in between leaves the file under two
    // names and never under none; the unlink's own result is ignored.
    if (!linkAs(from, to)) return false;
    ::unlink(from.c_str());
    return true;
}

}  // namespace

// Uses local time at minute resolution; two copies in the same minute are told apart only by their
// sequence number.
CopyStamp CopyStamp::fromTime(std::time_t t) {
    std::tm tm {};
    localtime_r(&t, &tm);
    return CopyStamp{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
}

long long CopyStamp::days() const { return daysFromCivil(year, month, day); }
// A single number for ordering copies and for the 24-hour window in copiesToDelete.
long long CopyStamp::minutes() const { return days() * 1440 + hour * 60 + minute; }

// The text is 15 characters for a four-digit year, the fixed width that parseCopyName checks
// position by position.
std::string CopyStamp::text() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d-%02d%02d", year, month, day, hour, minute);
    return buf;
}

// wxDateTime numbers months from 0, hence month - 1; an invalid date shows the file-name form
// instead.
std::string copyDateText(const CopyStamp& s) {
    wxDateTime t(static_cast<wxDateTime::wxDateTime_t>(s.day), static_cast<wxDateTime::Month>(s.month - 1), s.year,
                 static_cast<wxDateTime::wxDateTime_t>(s.hour), static_cast<wxDateTime::wxDateTime_t>(s.minute));
    return t.IsValid() ? tr(t.Format("%x %H:%M")) : s.text();
}

// A database path with no folder gives the relative folder "backups".
std::string backupFolder(const std::string& dbPath) {
    const fs::path parent = fs::path(dbPath).parent_path();
    return (parent.empty() ? fs::path("backups") : parent / "backups").string();
}

// The file name without its last extension: "study.db" gives "study".
std::string backupBaseName(const std::string& dbPath) { return fs::path(dbPath).stem().string(); }

// 18 is the shortest possible rest: the 15-character stamp plus ".db". The kind word, when
// present, is removed before the stamp is read. The parse accepts only what copyFileName can
// produce, so names round-trip.
bool parseCopyName(const std::string& base, const std::string& name, BackupCopy* copy) {
    const std::string head = base + "-";
    if (name.size() < head.size() + 18 || name.compare(0, head.size(), head) != 0) return false;
    if (name.compare(name.size() - 3, 3, ".db") != 0) return false;
    // rest is whatever lies between "base-" and ".db".
    std::string rest = name.substr(head.size(), name.size() - head.size() - 3);
    CopyKind kind = CopyKind::Automatic;
    for (CopyKind k : {CopyKind::Replaced, CopyKind::Damaged}) {
        const std::string w = kindWord(k);
        if (rest.compare(0, w.size(), w) == 0) {
            kind = k;
            rest.erase(0, w.size());
            break;
        }
    }
    // "YYYY-MM-DD-HHMM", then maybe "-N"
    CopyStamp s;
    int hhmm = 0;
    // The separators are checked at fixed positions 4, 7 and 10, and HHMM is read as one
    // four-digit number, for example 0930 gives hour 9 and minute 30.
    if (rest.size() < 15 || !digits(rest, 0, 4, &s.year) || rest[4] != '-' || !digits(rest, 5, 2, &s.month) ||
        rest[7] != '-' || !digits(rest, 8, 2, &s.day) || rest[10] != '-' || !digits(rest, 11, 4, &hhmm))
        return false;
    s.hour = hhmm / 100;
    s.minute = hhmm % 100;
    // The day is checked only against 1..31, whatever the month.
    if (s.month < 1 || s.month > 12 || s.day < 1 || s.day > 31 || s.hour > 23 || s.minute > 59) return false;
    int sequence = 1;
    // The suffix is "-" and then 1 to 4 digits (a rest of more than 20 characters is rejected),
    // and its value must be at least 2, since sequence 1 has no suffix.
    if (rest.size() > 15) {
        if (rest[15] != '-' || rest.size() > 20 || !digits(rest, 16, rest.size() - 16, &sequence) || sequence < 2)
            return false;
    }
    // copy may be null, so the parse can also be used just to test a name.
    if (copy) {
        copy->name = name;
        copy->kind = kind;
        copy->made = s;
        copy->sequence = sequence;
    }
    return true;
}

// A missing folder or an iteration error ends the list quietly, possibly early; files whose names
// do not parse are skipped.
std::vector<BackupCopy> listCopies(const std::string& dbPath) {
    std::vector<BackupCopy> copies;
    const std::string folder = backupFolder(dbPath), base = backupBaseName(dbPath);
    std::error_code ec;
    // The error code stops the loop instead of throwing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        BackupCopy c;
        if (!it->is_regular_file(ec) || !parseCopyName(base, it->path().filename().string(), &c)) continue;
        c.path = it->path().string();
        copies.push_back(std::move(c));
    }
    std::sort(copies.begin(), copies.end(), [](const BackupCopy& a, const BackupCopy& b) {
        if (a.made.minutes() != b.made.minutes()) return a.made.minutes() > b.made.minutes();
        return a.sequence > b.sequence;
    });
    return copies;
}

// Returns the first name, counting the sequence from 1, for which nothing exists. Another process
// can still take that name before it is used, which is why makeBackup retries its rename once.
std::string freeCopyPath(const std::string& dbPath, CopyKind kind, const CopyStamp& made) {
    const fs::path folder = backupFolder(dbPath);
    const std::string base = backupBaseName(dbPath);
    std::error_code ec;
    for (int n = 1;; ++n) {
        const fs::path p = folder / copyFileName(base, kind, made, n);
        if (!fs::exists(p, ec)) return p.string();
    }
}

// Only automatic copies can be returned. An automatic copy is kept when it is younger than 24
// hours, when it is the newest copy of one of the 7 newest days that have copies, or when it is
// the newest copy of a week within 8 weeks of now's week. Example: three copies from the same day,
// all older than a day, leave only the newest of the three.
std::vector<BackupCopy> copiesToDelete(const std::vector<BackupCopy>& copies, const CopyStamp& now) {
    // Newest first, so that the first copy met of a day or a week is its newest.
    std::vector<const BackupCopy*> automatic;
    for (const BackupCopy& c : copies)
        if (c.kind == CopyKind::Automatic) automatic.push_back(&c);
    std::sort(automatic.begin(), automatic.end(), [](const BackupCopy* a, const BackupCopy* b) {
        if (a->made.minutes() != b->made.minutes()) return a->made.minutes() > b->made.minutes();
        return a->sequence > b->sequence;
    });
    // The checks below assume the newest-first order, so the first copy met of a day or week is
    // its newest.
    std::vector<bool> keep(automatic.size(), false);
    std::map<long long, bool> daysSeen, weeksSeen;
    const long long thisWeek = weekOf(now);
    for (size_t i = 0; i < automatic.size(); ++i) {
        const CopyStamp& m = automatic[i]->made;
        if (now.minutes() - m.minutes() < 24 * 60) keep[i] = true;
        if (!daysSeen.count(m.days())) {
            daysSeen[m.days()] = true;
            // The size counts distinct days met so far, so these are the 7 newest days that have
            // copies, not the last 7 calendar days.
            if (daysSeen.size() <= 7) keep[i] = true;
        }
        const long long w = weekOf(m);
        if (!weeksSeen.count(w)) {
            weeksSeen[w] = true;
            // With thisWeek minus w below 8, the current week and the 7 before it each keep their
            // newest copy.
            if (thisWeek - w < 8) keep[i] = true;
        }
    }
    std::vector<BackupCopy> out;
    for (size_t i = 0; i < automatic.size(); ++i)
        if (!keep[i]) out.push_back(*automatic[i]);
    return out;
}

// Returns the names that were actually removed; a copy that cannot be removed is skipped without a
// message.
std::vector<std::string> applyRetention(const std::string& dbPath, const CopyStamp& now) {
    std::vector<std::string> deleted;
    for (const BackupCopy& c : copiesToDelete(listCopies(dbPath), now)) {
        std::error_code ec;
        if (fs::remove(c.path, ec)) deleted.push_back(c.name);
    }
    return deleted;
}

// Compares local calendar days, so a copy from just before midnight does not count for the next
// day.
bool dailyCopyDue(const std::string& dbPath, const CopyStamp& now) {
    for (const BackupCopy& c : listCopies(dbPath))
        if (c.kind == CopyKind::Automatic && c.made.days() == now.days()) return false;
    return true;
}

// Works in order: check the source file, open it, make the folder, check free space, copy to
// ".part", sync, link the copy to its final name, then sync the folder. Every failure goes through
// fail, which clears path and records the elapsed seconds.
BackupResult makeBackup(const std::string& dbPath, const CopyStamp& made, const BackupOptions& options, CopyKind kind) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    BackupResult r;
    const std::string folder = backupFolder(dbPath);
    auto fail = [&](BackupError e, std::string message) {
        r.error = e;
        r.message = std::move(message);
        r.path.clear();
        r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        return r;
    };

    // Anything that is not a regular file, such as a folder, counts as unreadable.
    struct stat st {};
    if (::stat(dbPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return fail(BackupError::SourceUnreadable,
                    tr(wxString::Format(_("There is no study database %s to copy."), wxString::FromUTF8(dbPath))));
    DbDeals src;
    if (!src.openAsIs(dbPath))
        return fail(BackupError::SourceUnreadable,
                    tr(wxString::Format(_("The study database %s could not be read for a backup: %s"),
                                        wxString::FromUTF8(dbPath), wxString::FromUTF8(src.lastOpenError()))));
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        if (noRoomErrno(ec.value())) return fail(BackupError::NoRoom, noRoomMessage(folder, ec.message()));
        return fail(BackupError::Failed, tr(wxString::Format(_("The folder %s for the backups could not be made: %s"),
                                                             wxString::FromUTF8(folder), wxString::FromUTF8(ec.message()))));
    }
    // Room for the whole copy first: most full disks are found before a byte is written.
    const long long need = st.st_size + (1 << 20);
    struct statvfs vfs {};
    // The space needed is the file size plus 1 MiB, so a 50 MiB database needs 51 MiB free. When
    // statvfs fails the check is skipped, and the MB figures are the byte counts shifted right by
    // 20.
    if (::statvfs(folder.c_str(), &vfs) == 0 && static_cast<long long>(vfs.f_bavail) * static_cast<long long>(vfs.f_frsize) < need)
        return fail(BackupError::NoRoom,
                    noRoomMessage(folder, tr(wxString::Format(_("%lld MB free, %lld MB needed"),
                                                              static_cast<long long>(vfs.f_bavail) * static_cast<long long>(vfs.f_frsize) >> 20,
                                                              need >> 20))));

    // The final name is chosen up front, and the hidden part file carries it as ".NAME.db.part" in
    // the same folder, so the link at the end stays on one file system.
    const std::string finalPath = freeCopyPath(dbPath, kind, made);
    const std::string part = (fs::path(folder) / ("." + fs::path(finalPath).filename().string() + ".part")).string();
    // Removes a part file left behind by an earlier interrupted run.
    fs::remove(part, ec);
    // The copy is private until renamed: no journal, no syncs but the last.
    {
        DbDeals dst;
        if (!dst.openAsIs(part, true))
            return fail(noRoomErrno(errno) ? BackupError::NoRoom : BackupError::Failed,
                        tr(wxString::Format(_("The backup file %s could not be made: %s"), wxString::FromUTF8(part),
                                            wxString::FromUTF8(dst.lastOpenError()))));
        dst.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;");
        // Copies the source's main database into the part file's main database.
        sqlite3_backup* b = sqlite3_backup_init(dst.connection(), "main", src.connection(), "main");
        if (!b) {
            const std::string why = sqlite3_errmsg(dst.connection());
            dst.closeDB();
            fs::remove(part, ec);
            return fail(BackupError::Failed, tr(wxString::Format(_("The backup could not begin: %s"), wxString::FromUTF8(why))));
        }
        // pagesPerStep below 1 is raised to 1.
        int pages = std::max(1, options.pagesPerStep);
        // -1 means no step has run yet, so the first step is never counted as a restart.
        int lastRemaining = -1;
        // A default time point means the copy is not currently waiting on a busy database.
        auto busySince = Clock::time_point();
        bool cancelled = false;
        int rc = SQLITE_OK, stepErrno = 0;
        for (;;) {
            // Cancellation is checked before every step, which can be as often as each
            // pagesPerStep pages.
            if (options.cancel && options.cancel->load()) {
                cancelled = true;
                break;
            }
            rc = sqlite3_backup_step(b, pages);
            // errno is saved right after the step, before any other call can change it.
            stepErrno = errno;
            const int remaining = sqlite3_backup_remaining(b), total = sqlite3_backup_pagecount(b);
            if (rc == SQLITE_OK || rc == SQLITE_DONE) {
                busySince = Clock::time_point();
                // Another connection committed: SQLite began the copy again.
                // A learner answers seconds apart, so small steps mostly get
                // through; after a few restarts larger ones (which hold the
                // writer back longer) make sure the copy ends under any load.
                if (rc == SQLITE_OK && lastRemaining >= 0 && remaining >= lastRemaining) {
                    // With pagesPerStep 100, the third restart raises the step to 400 pages and
                    // the fourth to 1600; growth stops once the step reaches 2^24 pages.
                    ++r.restarts;
                    if (r.restarts >= kRestartsBeforeLargerSteps && pages < (1 << 24)) pages *= 4;
                }
                lastRemaining = remaining;
                // Reports pages done and the total page count after each successful step.
                if (options.progress) options.progress(total - remaining, total);
                if (rc == SQLITE_DONE) break;
                // The pause between steps lets the learner's connection take the lock.
                if (options.pauseMicros > 0) std::this_thread::sleep_for(std::chrono::microseconds(options.pauseMicros));
                else std::this_thread::yield();
                continue;
            }
            // Extended result codes are masked down to their primary code.
            if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED) {
                // The learner's connection is writing: wait for it, as long as
                // a long rebuild may take, then give up.
                if (busySince == Clock::time_point()) busySince = Clock::now();
                // Only 5 minutes of uninterrupted busy time ends the copy, and any successful step
                // resets the clock; rc then stays busy for the message further down.
                if (Clock::now() - busySince > std::chrono::minutes(5)) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            // Any other error ends the copy, and it is reported below.
            break;
        }
        // SQLite keeps the system's reason on the file's connection only at times.
        const int sysErr = sqlite3_system_errno(dst.connection()) ? sqlite3_system_errno(dst.connection()) : stepErrno;
        const std::string why = sqlite3_errmsg(dst.connection());
        // finish is always called to free the backup object; its error replaces a DONE, so a
        // failed finish is reported as a failed copy.
        const int finish = sqlite3_backup_finish(b);
        if (rc == SQLITE_DONE && finish != SQLITE_OK) rc = finish;
        // The connection is closed before the part file is removed or synced.
        dst.closeDB();
        if (cancelled) {
            fs::remove(part, ec);
            return fail(BackupError::Cancelled, tr(_("The backup was cancelled.")));
        }
        if (rc != SQLITE_DONE) {
            fs::remove(part, ec);
            // A full disk is recognised either by SQLITE_FULL or by the saved errno; when no errno
            // is known, ENOSPC's text is used.
            if ((rc & 0xFF) == SQLITE_FULL || noRoomErrno(sysErr))
                return fail(BackupError::NoRoom, noRoomMessage(folder, std::strerror(sysErr ? sysErr : ENOSPC)));
            if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
                return fail(BackupError::Failed, tr(_("The backup was not made: the study database stayed busy.")));
            return fail(BackupError::Failed,
                        tr(wxString::Format(_("The backup was not made: %s"), wxString::FromUTF8(sqlite3_errstr(rc)) +
                                                                                   (why.empty() ? "" : " (" + wxString::FromUTF8(why) + ")"))));
        }
    }
    // The data reaches the disk before the copy gets its final name.
    if (!syncFile(part)) {
        const int e = errno;
        fs::remove(part, ec);
        if (noRoomErrno(e)) return fail(BackupError::NoRoom, noRoomMessage(folder, std::strerror(e)));
        return fail(BackupError::Failed, tr(wxString::Format(_("The backup was not made: %s"), wxString::FromUTF8(std::strerror(e)))));
    }
    // The name was free a moment ago; a copy made meanwhile is not replaced.
    std::string target = finalPath;
    // moveAside fails when the name has been taken in the meantime; one new free name is tried,
    // and a second failure gives up and removes the part file.
    if (!moveAside(part, target)) {
        target = freeCopyPath(dbPath, kind, made);
        if (!moveAside(part, target)) {
            const int e = errno;
            fs::remove(part, ec);
            return fail(BackupError::Failed, tr(wxString::Format(_("The backup was not made: %s"), wxString::FromUTF8(std::strerror(e)))));
        }
    }
    // Syncing the folder makes the new name itself survive a crash.
    syncFolder(folder);
    r.path = target;
    r.bytes = static_cast<long long>(fs::file_size(target, ec));
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return r;
}

namespace {
// The database at dbPath (and its journal, which belongs to it) under a free
// name of the given kind in backups, the file itself untouched. With
// removeOriginal the names at dbPath go; otherwise the caller puts a file
// there next (the journal goes all the same: it must never meet that file).
std::string keepAside(const std::string& dbPath, const CopyStamp& now, CopyKind kind, bool removeOriginal,
                      std::string* error) {
    // Without a "backups" folder the links below fail, which gives the error return.
    const std::string folder = backupFolder(dbPath);
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string to = freeCopyPath(dbPath, kind, now);
    const std::string journal = dbPath + "-journal";
    const bool hasJournal = fs::exists(journal, ec);
    // The journal is linked before the database. If either link fails, a journal link already made
    // is removed, and both original names are still in place.
    if ((hasJournal && !linkAs(journal, to + "-journal")) || !linkAs(dbPath, to)) {
        if (error) *error = std::strerror(errno);
        fs::remove(to + "-journal", ec);
        return {};
    }
    // A kill from here on leaves the file at dbPath without its journal: a
    // damaged file stays damaged, and the kept one has both.
    if (hasJournal) ::unlink(journal.c_str());
    // With removeOriginal false the database stays at dbPath until the caller's rename replaces
    // it.
    if (removeOriginal) ::unlink(dbPath.c_str());
    // Both the new names in backups and the removed names next to the database are synced.
    syncFolder(folder);
    syncFolder(fs::path(dbPath).parent_path().string());
    return to;
}
}  // namespace

// Moves the database and its journal into backups and leaves nothing at dbPath; it returns the
// kept path, or an empty string with *error set.
std::string putAside(const std::string& dbPath, const CopyStamp& now, CopyKind kind, std::string* error) {
    return keepAside(dbPath, now, kind, true, error);
}

// Nothing is changed until the copy has passed three checks and been fully copied and synced. From
// then on, each failure leaves the old database at dbPath, and ok is set only after the final
// rename.
RestoreResult restoreCopy(const std::string& dbPath, const std::string& from, const CopyStamp& now, CopyKind keepAs) {
    RestoreResult r;
    const wxString fromText = wxString::FromUTF8(from);
    const DbCheck check = checkDatabaseFile(from);
    if (check.health == DbHealth::Missing) {
        r.message = tr(wxString::Format(_("There is no file %s; nothing was restored."), fromText));
        return r;
    }
    if (check.health != DbHealth::Ok) {
        r.message = check.health == DbHealth::Damaged
                        ? tr(wxString::Format(_("The copy %s is damaged (%s); nothing was restored."), fromText,
                                              wxString::FromUTF8(check.detail)))
                        : tr(wxString::Format(_("The copy %s could not be read (%s); nothing was restored."), fromText,
                                              wxString::FromUTF8(check.detail)));
        return r;
    }
    // Files that pass the SQLite check but do not give a readable summary are rejected before
    // anything is written.
    if (!summarizeDatabaseFile(from).readable) {
        r.message = tr(wxString::Format(_("%s is not a Lexorin study database; nothing was restored."), fromText));
        return r;
    }
    // The copy is written beside the database under a name of its own: a
    // copy in the same folder can then take the database's name in one step.
    const fs::path target(dbPath);
    // The hidden ".NAME.restore" file sits in the database's own folder, so the rename at the end
    // stays within one folder.
    const std::string part = (target.parent_path() / ("." + target.filename().string() + ".restore")).string();
    std::error_code ec;
    fs::remove(part, ec);
    {
        DbDeals src, dst;
        bool ok = src.openAsIs(from) && dst.openAsIs(part, true);
        if (ok) {
            sqlite3_backup* b = sqlite3_backup_init(dst.connection(), "main", src.connection(), "main");
            // A step of -1 copies all pages in one call, and only SQLITE_DONE counts as success.
            ok = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
            // finish is called whenever b exists; its failure also turns ok into false.
            if (b && sqlite3_backup_finish(b) != SQLITE_OK) ok = false;
            if (!ok) {
                const int e = sqlite3_system_errno(dst.connection());
                r.message = noRoomErrno(e) ? tr(wxString::Format(_("The copy could not be restored: the disk is full (%s). "
                                                                   "Your study database was not changed."),
                                                                 wxString::FromUTF8(std::strerror(e))))
                                           : tr(wxString::Format(_("The copy could not be restored: %s. Your study database "
                                                                   "was not changed."),
                                                                 wxString::FromUTF8(sqlite3_errmsg(dst.connection()))));
            }
        } else {
            // Whichever open failed supplies the reason.
            r.message = tr(wxString::Format(_("The copy could not be restored: %s. Your study database was not changed."),
                                            wxString::FromUTF8(src.isOpen() ? dst.lastOpenError() : src.lastOpenError())));
        }
        // The connection is closed before the file is synced or removed.
        dst.closeDB();
        // When no message has been set yet, the failure came from syncFile, and its errno gives
        // the reason.
        if (!ok || !syncFile(part)) {
            if (r.message.empty())
                r.message = tr(wxString::Format(_("The copy could not be restored: %s. Your study database was not changed."),
                                                wxString::FromUTF8(std::strerror(errno))));
            fs::remove(part, ec);
            return r;
        }
    }
    if (fs::exists(dbPath, ec)) {
        // A transaction the last run left unfinished is rolled back first
        // (SQLite does it at the first read), so the kept file is whole; a
        // damaged file is kept with its journal as it is.
        if (keepAs != CopyKind::Damaged && fs::exists(dbPath + "-journal", ec)) {
            DbDeals old;
            // The query's result is discarded; only the read that it forces matters here.
            if (old.openAsIs(dbPath, true)) old.exec("SELECT count(*) FROM sqlite_master;");
        }
        std::string why;
        // keepAside is called without removeOriginal: the old database stays at dbPath under a
        // second name in backups, and only its journal goes.
        r.keptPath = keepAside(dbPath, now, keepAs, false, &why);
        if (r.keptPath.empty()) {
            fs::remove(part, ec);
            r.message = tr(wxString::Format(_("Your study database could not be kept aside (%s); nothing was restored."),
                                            wxString::FromUTF8(why)));
            return r;
        }
    }
    // rename replaces the file at dbPath in one step, so there is never a moment with no database
    // there.
    if (::rename(part.c_str(), dbPath.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        fs::remove(part, ec);
        r.message = tr(wxString::Format(_("The copy could not be put in place (%s); your study database was not changed."),
                                        wxString::FromUTF8(why)));
        // The database at dbPath was not replaced, so the extra name made in backups is removed
        // and keptPath is cleared.
        fs::remove(r.keptPath, ec);
        r.keptPath.clear();
        return r;
    }
    // Syncing the folder makes the rename survive a crash.
    syncFolder(target.parent_path().string());
    r.ok = true;
    return r;
}
