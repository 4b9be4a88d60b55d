#pragma once
// The player worker: plays the current sentence (once, or in a loop every few
// seconds) and recordings. It holds the images it plays: the GUI thread hands
// it each new sentence's image and never changes one afterwards.
#include <optional>

#include "sound/AudioOut.h"
#include "sound/wavimage.h"
#include "sound/worker.h"

class PlaySoundThread {
public:
    explicit PlaySoundThread(AudioOut& out);
    ~PlaySoundThread();  // ends the worker
    PlaySoundThread(const PlaySoundThread&) = delete;
    PlaySoundThread& operator=(const PlaySoundThread&) = delete;

    // The sentence now current, with its image (null while it is being made:
    // a play asked for meanwhile starts when the image comes).
    void setSentence(int id, SoundImage image);
    // Plays the current sentence once, now.
    void play();
    // Plays a recording once, now.
    void playRecording(SoundImage image);
    // The automatic repeat: on/off and the interval in s (0 or less: never).
    void setLoop(bool on, int delaySeconds);
    void end();
    // Commands not yet done (tests wait for 0).
    size_t pending();

private:
    struct Command {
        enum Kind { Sentence, Play, Recording, Loop } kind;
        int id = -1;
        SoundImage image;
        bool on = false;
        int delay = -1;
    };
    // One command (on the worker).
    void Entry(Command& c);
    // The repeat: starts the sentence when it is due; when the next start
    // will be due (none while the loop is off).
    std::optional<SoundWorker<Command>::Clock::time_point> repeat();
    void start(const SoundImage& image);

    AudioOut& m_out;
    // The worker's own state (touched by the worker thread only).
    int m_id = -1;
    SoundImage m_current;
    bool m_playWhenReady = false;
    bool m_loop = false;
    int m_delay = -1;
    long long m_started = 0;  // wall-clock second the sentence last started
    float m_len = 1.0f;
    SoundWorker<Command> m_thPlaySound;
};
