/*
 * Links the sentence database to the sound workers. findSoundSource turns a sentence id into its
 * module recording and its span. SoundDesk owns the audio output, a zeroed recording buffer and
 * three workers: load, play and record. It keeps two slots: top, the sentence on the page, and
 * next, prepared ahead. Each load order carries a ticket from a rising counter, and accept matches
 * a finished sound to a slot by that ticket, so a sound whose slot has since been reordered is
 * dropped.
 */
#include "sound/sound.h"

#include <cstdlib>

#include "db/dbdeals.h"
#include "db/modules.h"
#include "db/sentencerow.h"

// Returns nullopt for a negative id, an unreadable row, a sentence naming no module, or a module
// that cannot be read or has no file name.
std::optional<SoundSource> findSoundSource(DbDeals& db, int id) {
    SentenceRow row;
    if (id < 0 || !db.readSentence(id, row)) return std::nullopt;
    if (!row.isound) return std::nullopt;  // names no module
    ModuleRow module;
    if (!readModule(db, *row.isound, module) || module.sfname.empty()) return std::nullopt;
    return SoundSource{"Data/" + module.sfname, row.isndbg, row.isndfn};
}

SoundImage MakeSound(DbDeals& db, TMyPlayer0802& player, int id, const SoundParams& params) {
    // A negative id gives the test tone. A sentence with no source gives null, not the tone.
    if (id < 0) return MakeSound(player, std::nullopt, params);
    const std::optional<SoundSource> source = findSoundSource(db, id);
    if (!source) return nullptr;
    return MakeSound(player, source, params);
}

// An injected output is used when given; otherwise the SDL one is used.
SoundDesk::SoundDesk(std::unique_ptr<AudioOut> out)
    : m_audio(out ? std::move(out) : makeSdlAudioOut()),
      // Zero pages cost nothing until a recording touches them.
      m_record(static_cast<unsigned char*>(std::calloc(kSoundRSize, 1)), &std::free) {
    m_audio->setNotices(&m_notices);
    InitializeRecordMemory();
}

SoundDesk::~SoundDesk() {
    // Workers are destroyed before the output is shut down and its notices pointer is cleared.
    StopSoundWorkers();
    m_audio->setNotices(nullptr);
}

// Each worker is made only when absent, so repeated calls keep the running ones. A new player
// takes the loop setting and the top sentence set while it did not exist.
void SoundDesk::StartSoundWorkers(Report report) {
    if (!m_thLoadSound) m_thLoadSound = std::make_unique<LoadSoundThread>(std::move(report));
    if (!m_thPlaySound) {
        m_thPlaySound = std::make_unique<PlaySoundThread>(*m_audio);
        m_thPlaySound->setLoop(m_loop, m_playDelay);
        m_thPlaySound->setSentence(m_top.id, m_top.image);
    }
    if (!m_thRcrdSound) m_thRcrdSound = std::make_unique<RcrdSoundThread>(*m_audio);
}

void SoundDesk::StopSoundWorkers() {
    m_thLoadSound.reset();
    m_thPlaySound.reset();
    m_thRcrdSound.reset();
    m_audio->shutdown();
}

// Zero when the worker does not exist.
size_t SoundDesk::loaderBusy() { return m_thLoadSound ? m_thLoadSound->busy() : 0; }
size_t SoundDesk::playerBusy() { return m_thPlaySound ? m_thPlaySound->pending() : 0; }
size_t SoundDesk::recorderBusy() { return m_thRcrdSound ? m_thRcrdSound->pending() : 0; }

SoundDesk::Slot SoundDesk::orderSound(DbDeals& db, const SoundParams& params, SoundSlot slot, int id) {
    Slot s;
    // The ticket is pre-incremented, so zero never names an order.
    s.ticket = ++m_lastTicket;
    s.id = id;
    LoadOrder order;
    order.ticket = s.ticket;
    order.slot = slot;
    order.id = id;
    order.params = params;
    if (id >= 0) {
        // Where the sentence lies is read here, on the GUI thread's connection:
        // the loader only reads the module's file.
        order.source = findSoundSource(db, id);
        // Marks an id that has no recording, as distinct from id < 0, which means the test tone.
        order.missing = !order.source;
    }
    // Without a loader the slot still gets its ticket, but no sound will arrive for it.
    if (m_thLoadSound) m_thLoadSound->order(std::move(order));
    return s;
}

void SoundDesk::PrepareSentenceSounds(DbDeals& db, const SoundParams& params, int topItem, int nextItem) {
    // Both sounds are ordered afresh: an order still waiting would be for a
    // sentence no longer on the page.
    if (m_thLoadSound) m_thLoadSound->cancel();
    m_top = orderSound(db, params, SoundSlot::Top, topItem);
    m_next = orderSound(db, params, SoundSlot::Next, nextItem);
    if (m_thPlaySound) m_thPlaySound->setSentence(m_top.id, m_top.image);
    InitializeRecordMemory();
}

void SoundDesk::SwapSoundBuffersOnNext(DbDeals& db, const SoundParams& params, int topItem, int nextItem) {
    StopSound();
    // The prepared sound becomes the current one; when it is still being made
    // it takes its place as soon as it comes.
    m_top = m_next.id == topItem && m_next.ticket ? m_next : orderSound(db, params, SoundSlot::Top, topItem);
    m_next = orderSound(db, params, SoundSlot::Next, nextItem);
    if (m_thPlaySound) {
        m_thPlaySound->setSentence(m_top.id, m_top.image);
        // Plays at once only when looping with a delay greater than zero.
        if (m_playDelay > 0 && m_loop) m_thPlaySound->play();
    }
    InitializeRecordMemory();
}

std::optional<SoundSlot> SoundDesk::accept(const SoundReady& ready) {
    Slot* slot = ready.ticket == m_top.ticket ? &m_top : ready.ticket == m_next.ticket ? &m_next : nullptr;
    // A ticket matching neither slot, or a slot already filled, is ignored.
    if (!slot || slot->ready) return std::nullopt;
    slot->image = ready.image;
    slot->original = ready.original;
    slot->ready = true;
    if (slot != &m_top) return SoundSlot::Next;
    if (m_thPlaySound) m_thPlaySound->setSentence(m_top.id, m_top.image);
    // The empty recording is as long as the sentence: now it is known.
    if (!m_recordTouched) InitializeRecordMemory();
    return SoundSlot::Top;
}

void SoundDesk::PlayCurrent() {
    if (m_thPlaySound) m_thPlaySound->play();
}

void SoundDesk::PlayRecording() {
    if (m_thPlaySound) m_thPlaySound->playRecording(recordingImage());
}

void SoundDesk::setLoop(bool on) {
    m_loop = on;
    if (m_thPlaySound) m_thPlaySound->setLoop(m_loop, m_playDelay);
}

void SoundDesk::setPlayDelay(int seconds) {
    m_playDelay = seconds;
    if (m_thPlaySound) m_thPlaySound->setLoop(m_loop, m_playDelay);
}

void SoundDesk::StopSound() { m_audio->stop(); }
