// The copy follows the database: what the update hook saw since the last
// use is read again, and whatever it cannot account for drops the copy.
#include "schedule/queuecopy.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "db/dbdeals.h"

namespace schedule_detail {

namespace {

// At most 4096 row ids per table are kept between syncs. Past that, the overflow flag makes that
// part be dropped instead of read row by row.
constexpr size_t kLogMax = 4096;

}  // namespace

QueueCopy::~QueueCopy() {
    // Never leave a hook behind that points here.
    if (m_hooked && m_hooked->updateHookOwner() == this) m_hooked->setUpdateHook(nullptr, nullptr);
}

// Only the data is cleared; the hook and the stamps stay, so the next sync still checks what
// happened since the last one.
void QueueCopy::drop() {
    m_haveSentences = false;
    m_rows.clear();
    m_places.clear();
    m_haveHistory = false;
    m_oddHistory = false;
    m_lowBound.clear();
    m_dates.clear();
    m_dateRows.clear();
}

bool QueueCopy::syncChanges(DbDeals& db) {
    if (!db.isOpen()) {
        drop();
        return false;
    }
    // When moving to another connection, the hook is taken off the old one, but only if this copy
    // still owns it.
    if (m_hooked && m_hooked != &db && m_hooked->updateHookOwner() == this) m_hooked->setUpdateHook(nullptr, nullptr);
    m_hooked = &db;
    // The hook notes row ids of items2 and answcn in the main database; every call, of any table,
    // is counted. sameConnection is true only when setUpdateHook returns this copy; otherwise the
    // copy is dropped below.
    const bool sameConnection = db.setUpdateHook(this, [this](const char* dbName, const char* table, long long rowid) {
        ++m_log.calls;
        if (std::strcmp(dbName, "main") != 0) return;
        if (std::strcmp(table, "items2") == 0) {
            if (m_log.items2.size() < kLogMax) m_log.items2.push_back(rowid);
            else m_log.items2Overflow = true;
        } else if (std::strcmp(table, "answcn") == 0) {
            if (m_log.answcn.size() < kLogMax) m_log.answcn.push_back(rowid);
            else m_log.answcnOverflow = true;
        }
    }) == this;
    const long long total = db.totalChanges();
    const int version = db.dataVersion();

    // Swapping empties the log, so the next sync sees only later changes.
    std::vector<long long> items2, answcn;
    items2.swap(m_log.items2);
    answcn.swap(m_log.answcn);
    const bool items2Overflow = std::exchange(m_log.items2Overflow, false);
    const bool answcnOverflow = std::exchange(m_log.answcnOverflow, false);
    const long long calls = m_log.calls;
    // Every change counted by SQLite must have passed the hook, and no other
    // connection may have committed since the last look.
    const bool accounted = sameConnection && version == m_dataVersion && total - m_stampTotal == calls - m_stampHooks;
    // The stamps advance even when the copy is dropped, so the next sync counts from here. For
    // example, total changes going 100→103 while hook calls go 40→43 are accounted for.
    m_stampTotal = total;
    m_stampHooks = calls;
    m_dataVersion = version;
    if (!accounted) {
        drop();
        // True even after a drop: the copy is usable but empty, so callers may load it afresh.
        return true;
    }

    if (m_haveSentences) {
        if (items2Overflow) {
            m_haveSentences = false;
        } else {
            // Sorting and removing duplicates reads each changed row once, in id order.
            std::sort(items2.begin(), items2.end());
            items2.erase(std::unique(items2.begin(), items2.end()), items2.end());
            for (long long id : items2)
                if (!rereadSentence(db, id)) {
                    m_haveSentences = false;
                    break;
                }
        }
        // A part that could not be brought up to date is emptied, so the next use loads it whole.
        if (!m_haveSentences) {
            m_rows.clear();
            m_places.clear();
        }
    }
    if (m_haveHistory) {
        if (answcnOverflow) {
            m_haveHistory = false;
        } else {
            std::sort(answcn.begin(), answcn.end());
            answcn.erase(std::unique(answcn.begin(), answcn.end()), answcn.end());
            for (long long id : answcn)
                if (!rereadHistory(db, id)) {
                    m_haveHistory = false;
                    break;
                }
        }
        if (!m_haveHistory) {
            m_dates.clear();
            m_dateRows.clear();
        }
    }
    return true;
}

bool QueueCopy::sentences(DbDeals& db, bool load) {
    // A false from syncChanges (closed database) or a disabled copy sends the caller to SQL.
    if (!m_enabled || !syncChanges(db)) return false;
    if (m_haveSentences) return true;
    return load && loadSentences(db);
}

bool QueueCopy::history(DbDeals& db, const std::string& lowest, bool load) {
    if (!m_enabled || !syncChanges(db) || m_oddHistory) return false;
    // The held dates answer the question only if their bound is not above the one asked for; a
    // lower bound makes loadHistory read more.
    if (m_haveHistory && !(lowest < m_lowBound)) return true;
    return load && loadHistory(db, lowest);
}

}  // namespace schedule_detail
