/*
 * Handles what the program does with a damaged study database and runs the start check and
 * automatic copies off the GUI thread. dealWithDamage ties the damage path together: planForDamage
 * finds the newest good copy through findNewestGoodCopy and writes the question, the caller's ask
 * answers it, and carryOut acts on the answer. BackupKeeper needs setDatabase before its jobs are
 * posted. Each job takes its own copy of the path and the Post function when posted, so a later
 * setDatabase does not change queued jobs. Reports reach the GUI only through Post, and are
 * dropped when Post is empty.
 */
#include "db/backupkeeper.h"

#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include <wx/intl.h>

namespace {
std::string tr(const wxString& s) { return std::string(s.utf8_str()); }
wxString u(const std::string& s) { return wxString::FromUTF8(s); }

wxString copyDate(const CopyStamp& s) { return u(copyDateText(s)); }
}  // namespace

bool findNewestGoodCopy(const std::string& dbPath, BackupCopy* copy, DbSummary* summary) {
    // listCopies gives copies newest first, so the first copy that passes is the newest good one.
    for (const BackupCopy& c : listCopies(dbPath)) {
        // Damaged copies are skipped without being read. Replaced copies are checked like
        // automatic ones.
        if (c.kind == CopyKind::Damaged || checkDatabaseFile(c.path).health != DbHealth::Ok) continue;
        const DbSummary s = summarizeDatabaseFile(c.path);
        // A copy that passes the check but cannot be summarised is skipped too.
        if (!s.readable) continue;
        if (copy) *copy = c;
        if (summary) *summary = s;
        return true;
    }
    return false;
}

DamagePlan planForDamage(const std::string& dbPath, const DbCheck& check) {
    DamagePlan plan;
    DbSummary summary;
    // When no copy is found, plan.copy stays default and the text offers a new database instead.
    plan.withCopy = findNewestGoodCopy(dbPath, &plan.copy, &summary);
    const wxString name = u(std::filesystem::path(dbPath).filename().string());
    wxString text = wxString::Format(_("Your study database %s is damaged (%s).\nLexorin will not write into it."), name,
                                     u(check.detail));
    if (plan.withCopy)
        text += "\n\n" + wxString::Format(_("The newest good copy is from %s: %lld sentences, %lld answers. Restore it? "
                                             "The damaged file is kept in the folder \"backups\"."),
                                           copyDate(plan.copy.made), summary.sentences, summary.answers);
    else
        text += "\n\n" + wxString(_("There is no good copy of it. Start with a new, empty study database? The damaged "
                                     "file is kept in the folder \"backups\"."));
    plan.text = tr(text);
    return plan;
}

// Acts only when the answer fits the plan: Restore needs a copy, and NewDatabase needs none. Any
// other pairing, Quit included, leaves the file alone and returns false.
bool carryOut(const std::string& dbPath, const DamagePlan& plan, DamageAnswer answer, std::string* said) {
    const CopyStamp now = CopyStamp::fromTime(std::time(nullptr));
    if (answer == DamageAnswer::Restore && plan.withCopy) {
        // Damaged as keepAs files the replaced database under a damaged name rather than a
        // replaced one.
        const RestoreResult r = restoreCopy(dbPath, plan.copy.path, now, CopyKind::Damaged);
        if (said) *said = r.ok ? tr(wxString::Format(_("The copy from %s was restored; the damaged file is kept as %s."),
                                                     copyDate(plan.copy.made), u(r.keptPath)))
                               : r.message;
        return r.ok;
    }
    if (answer == DamageAnswer::NewDatabase && !plan.withCopy) {
        std::string why;
        const std::string kept = putAside(dbPath, now, CopyKind::Damaged, &why);
        if (said) *said = kept.empty() ? tr(wxString::Format(_("The damaged file could not be put aside: %s"), u(why)))
                                       : tr(wxString::Format(_("The damaged file is kept as %s."), u(kept)));
        // An empty kept path means the move failed, so dbPath still holds the damaged file and the
        // program may not go on.
        return !kept.empty();
    }
    if (said) *said = tr(_("Nothing was changed."));
    return false;
}

bool dealWithDamage(const std::string& dbPath, const DbCheck& check, const AskAboutDamage& ask, std::string* said) {
    const DamagePlan plan = planForDamage(dbPath, check);
    return carryOut(dbPath, plan, ask(plan.text, plan.withCopy), said);
}

DbCheck checkBeforeOpen(const std::string& dbPath) {
    struct stat st {};
    // A file over 16 << 20 = 16,777,216 bytes is not read here. When stat fails, the file is left
    // to checkDatabaseFile, which reports it.
    if (::stat(dbPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kCheckBeforeOpenBytes) {
        DbCheck later;
        later.health = DbHealth::Unfinished;
        later.detail = "left for after the start";
        return later;
    }
    return checkDatabaseFile(dbPath, kCheckBeforeOpenMs);
}

void BackupKeeper::setDatabase(const std::string& dbPath, Post post) {
    m_dbPath = dbPath;
    m_post = std::move(post);
}

void BackupKeeper::startOfDay(bool check, StartReports reports) {
    const std::string path = m_dbPath;
    Post post = m_post;
    m_worker.post([path, post, check, reports](const std::atomic<bool>& cancel) {
        // Both post and the function must be set; otherwise the report is dropped.
        auto report = [&](std::function<void()> f) {
            if (post && f) post(std::move(f));
        };
        if (check) {
            const DbCheck c = checkDatabaseFile(path, 0, &cancel);
            // A damaged file stops the job: no copy is made and checked is never sent, but done
            // still is. Any other health goes on as passed.
            if (c.health == DbHealth::Damaged) {
                if (reports.damaged) report([reports, c] { reports.damaged(c); });
                if (reports.done) report(reports.done);
                return;
            }
        }
        if (reports.checked) report(reports.checked);
        const CopyStamp now = CopyStamp::fromTime(std::time(nullptr));
        // A cancel before this point, or an automatic copy already made today, skips the copy.
        if (!cancel && dailyCopyDue(path, now)) {
            BackupOptions o;
            o.cancel = &cancel;
            const BackupResult r = makeBackup(path, now, o);
            // Retention runs only after a successful copy. A cancelled copy is not reported as a
            // failure.
            if (r.ok()) applyRetention(path, now);
            else if (r.error != BackupError::Cancelled && reports.copyFailed)
                report([reports, r] { reports.copyFailed(r); });
        }
        if (reports.done) report(reports.done);
    });
}

void BackupKeeper::copyNow(std::function<void(const BackupResult&)> done) {
    const std::string path = m_dbPath;
    Post post = m_post;
    m_worker.post([path, post, done](const std::atomic<bool>& cancel) {
        BackupOptions o;
        o.cancel = &cancel;
        const CopyStamp now = CopyStamp::fromTime(std::time(nullptr));
        const BackupResult r = makeBackup(path, now, o);
        if (r.ok()) applyRetention(path, now);
        // Unlike startOfDay, every result is posted here, a cancelled one included.
        if (post && done) post([done, r] { done(r); });
    });
}
