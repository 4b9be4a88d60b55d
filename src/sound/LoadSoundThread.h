#pragma once
// The loader worker: makes sentence sounds in the background. The GUI thread
// orders a sound by sentence (what to make and where it lies in its module);
// the loader reports each sound it made, with the order's id, through the
// report function (on the loader thread: the owner passes it on to its own).
// The loader reads module files only, never the database.
#include <functional>
#include <optional>

#include "sound/MyPlayer.h"
#include "sound/sentencesound.h"
#include "sound/worker.h"

// Which of the two sentences of the learning page an order is for.
enum class SoundSlot { Top, Next };

struct LoadOrder {
    unsigned long ticket = 0;           // tells this order's result from any other
    SoundSlot slot = SoundSlot::Next;
    int id = -1;                        // the sentence; -1 = none (the test tone)
    std::optional<SoundSource> source;  // where it lies; none for the test tone
    bool missing = false;               // the sentence has no readable source: no sound
    SoundParams params;
};

struct SoundReady {
    unsigned long ticket = 0;
    SoundSlot slot = SoundSlot::Next;
    int id = -1;
    SoundImage image;  // null when the recording could not be read
    SoundImage original;  // the same at the recording's own pace (image itself at full speed)
};

class LoadSoundThread {
public:
    using Report = std::function<void(SoundReady)>;
    explicit LoadSoundThread(Report report);
    ~LoadSoundThread();  // ends the worker
    LoadSoundThread(const LoadSoundThread&) = delete;
    LoadSoundThread& operator=(const LoadSoundThread&) = delete;

    // Queues an order; orders are served one after another in their order.
    void order(LoadOrder order);
    // Drops the orders not yet started (a mode switch: both sounds are
    // ordered anew). A sound being made is still reported.
    void cancel();
    // Ends the worker once the sound being made (if any) is done.
    void end();
    // Orders waiting or being served.
    size_t busy();

private:
    // Makes one ordered sound and reports it (on the worker).
    void Entry(LoadOrder& order);

    Report m_report;
    TMyPlayer0802 m_reader;  // the loader thread's own: it keeps the frame index of the last file
    SoundWorker<LoadOrder> m_thLoadSound;
};
