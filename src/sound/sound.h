#pragma once
// The sound desk: the learning page's sounds and the three workers that make,
// play and record them. The main window owns one and uses it from the GUI
// thread only; the workers get commands carrying what to do and the sentence
// id, and the loader reports each sound it made through the function given to
// StartSoundWorkers (on the loader thread: the owner passes it to the GUI
// thread and hands it to accept()).
//
// The path of a sentence's sound: PrepareSentenceSounds/SwapSoundBuffersOnNext
// (GUI: the source of the sentence id is read from the database) ->
// LoadSoundThread::order -> MakeSound (loader) -> report -> accept (GUI) ->
// PlaySoundThread::setSentence -> AudioOut::play (player).
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "sound/AudioOut.h"
#include "sound/LoadSoundThread.h"
#include "sound/MyPlayer.h"
#include "sound/PlaySoundThread.h"
#include "sound/RcrdSoundThread.h"
#include "sound/RecordSoundW.h"
#include "sound/SoundGraph.h"
#include "sound/sentencesound.h"

class DbDeals;

// The source of sentence id (its items2 row and its module's sounds row);
// none when either row is missing or names no file.
std::optional<SoundSource> findSoundSource(DbDeals& db, int id);
// The sound of sentence id of db, made through player; id < 0 gives the test
// tone, a missing row or file gives null.
SoundImage MakeSound(DbDeals& db, TMyPlayer0802& player, int id, const SoundParams& params);

class SoundDesk {
public:
    // null: the SDL2 back end.
    explicit SoundDesk(std::unique_ptr<AudioOut> out = nullptr);
    ~SoundDesk();  // ends the workers
    SoundDesk(const SoundDesk&) = delete;
    SoundDesk& operator=(const SoundDesk&) = delete;

    AudioOut& audio() { return *m_audio; }
    AudioNotices& notices() { return m_notices; }

    // ---- the workers
    using Report = std::function<void(SoundReady)>;
    // Starts the loader, the player and the recorder, in this order.
    void StartSoundWorkers(Report report);
    // Ends the three workers (waiting for them) and closes the audio devices.
    void StopSoundWorkers();
    bool workersRunning() const { return m_thLoadSound != nullptr; }
    // Orders and commands the workers have not finished (tests wait for 0).
    size_t loaderBusy();
    size_t playerBusy();
    size_t recorderBusy();

    // ---- the sentences' sounds (GUI thread)
    // Both sounds anew (start, a mode switch, changed modules): orders still
    // waiting are dropped; the recording is reset.
    void PrepareSentenceSounds(DbDeals& db, const SoundParams& params, int topItem, int nextItem);
    // Moving on to the next sentence (topItem, the one prepared as next):
    // the sound stops, the prepared sound becomes the current one, the
    // loader is ordered the new next one, the loop plays the new sentence
    // when it is on, the recording is reset.
    void SwapSoundBuffersOnNext(DbDeals& db, const SoundParams& params, int topItem, int nextItem);
    // A sound the loader made: the slot it filled, or none when it was for a
    // sentence no longer wanted (dropped).
    std::optional<SoundSlot> accept(const SoundReady& ready);
    // The current sentence's sound (null until it is made, or when it cannot
    // be) and the prepared next one.
    const SoundImage& current() const { return m_top.image; }
    // The current sentence's sound at the recording's own pace, whatever the
    // speed it is played at (what a spoken attempt is compared with).
    const SoundImage& currentOriginal() const { return m_top.original; }
    int currentId() const { return m_top.id; }
    bool currentReady() const { return m_top.ready; }
    const SoundImage& prepared() const { return m_next.image; }

    // ---- playing (GUI thread)
    // Plays the current sentence once (when it is made, if it is not yet).
    void PlayCurrent();
    // Plays the recording as it is now.
    void PlayRecording();
    // The automatic repeat of the current sentence: on/off, and its interval
    // in s (0 or less: never).
    void setLoop(bool on);
    bool loopOn() const { return m_loop; }
    void setPlayDelay(int seconds);
    void StopSound();

    // ---- the learner's voice (GUI thread)
    // An empty recording as long as the current sentence plus one second,
    // announced at 22050 Hz; a capture still running is ended first.
    void InitializeRecordMemory();
    // Writes the final header (11025 Hz, x + 0.2 s) and captures x seconds,
    // here and now. False when there is no input device.
    bool StartRecord(float x);
    // The recording button: the final header for the current recording's
    // length plus half a second, now; the recorder opens the microphone.
    void Record();
    // The recording buffer, and how many of its bytes may be read now (the
    // rest is being written by the microphone, or silence).
    const unsigned char* recording() const { return m_record.get(); }
    size_t recordingReadable();
    // Samples the microphone has given to the current recording: 0 before
    // one is started, and when none could be (no input device).
    size_t recordedSamples();
    // A copy of the recording as it is now (what "play recording" plays).
    SoundImage recordingImage();

private:
    struct Slot {
        unsigned long ticket = 0;
        int id = -1;
        SoundImage image, original;
        bool ready = false;
    };
    Slot orderSound(DbDeals& db, const SoundParams& params, SoundSlot slot, int id);

    AudioNotices m_notices;
    std::unique_ptr<AudioOut> m_audio;
    std::unique_ptr<unsigned char[], void (*)(void*)> m_record;  // SoundR

    Slot m_top, m_next;
    unsigned long m_lastTicket = 0;
    bool m_loop = false;  // bDoPlayingLoop
    int m_playDelay = -1;
    bool m_recordTouched = false;  // a recording was started since the buffer was reset

    // The recording buffer's state between the GUI thread and the recorder.
    std::mutex m_recordMutex;
    unsigned long m_recordGen = 0;  // a new one for every reset and recording
    enum class Capture { None, Ordered, Running } m_capture = Capture::None;

    std::unique_ptr<LoadSoundThread> m_thLoadSound;
    std::unique_ptr<PlaySoundThread> m_thPlaySound;
    std::unique_ptr<RcrdSoundThread> m_thRcrdSound;
};
