// The learner's voice: the recording buffer, its reset for each sentence and
// the start of a recording.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/RecordSoundW.h"
#include "sound/sound.h"

namespace {
constexpr int kMaxRecordSamples = (kSoundRSize - kWavHeaderSize) / 2;

int samplesFor(double n) {
    if (!(n > 0)) return 0;
    return n >= kMaxRecordSamples ? kMaxRecordSamples : static_cast<int>(n);
}
}  // namespace

void InitializeRecordMemory(unsigned char* SoundR, const SoundImage& current) {
    double seconds = 0.0;  // a sentence without a sound yet counts as none
    if (current && current->size() >= kWavHeaderSize) {
        const WavInfo h = ReadWavHeader(current->data());
        if (h.channels > 0 && h.sampleRate > 0) {
            const int frames = (h.dataLength / 2) / h.channels;
            seconds = static_cast<double>(frames) / h.sampleRate;
        }
    }
    const int n = samplesFor((seconds + 1.0) * 22050);
    // The announced silence must be silence, also past the first 2 MiB.
    std::memset(SoundR, 0, std::max(2097152, kWavHeaderSize + 2 * n));
    WriteWavHeader(SoundR, 1, 22050, 2 * n);
}

int WriteRecordHeader(unsigned char* SoundR, float x) {
    const double secs = std::isfinite(x) ? x : 0.0;
    const int m = samplesFor((secs * 1000 + 200) / 1000 * 11025);
    WriteWavHeader(SoundR, 1, 11025, 2 * m);
    return std::min(samplesFor(secs * 11025), m);
}

void SoundDesk::InitializeRecordMemory() {
    std::lock_guard<std::mutex> lock(m_recordMutex);
    // The learner may move on while a recording still runs: the device must
    // not go on writing into the buffer prepared for the next one.
    m_audio->stopCapture();
    ++m_recordGen;
    m_capture = Capture::None;
    m_recordTouched = false;
    ::InitializeRecordMemory(m_record.get(), m_top.image);
}

bool SoundDesk::StartRecord(float x) {
    std::lock_guard<std::mutex> lock(m_recordMutex);
    m_audio->stopCapture();
    ++m_recordGen;
    m_recordTouched = true;
    const int captured = WriteRecordHeader(m_record.get(), x);
    m_capture = Capture::None;
    if (captured <= 0) return false;
    const bool started = m_audio->startCapture(m_record.get() + kWavHeaderSize, static_cast<size_t>(captured));
    if (started) m_capture = Capture::Running;
    return started;
}

void SoundDesk::Record() {
    int captured = 0;
    unsigned long gen = 0;
    {
        std::lock_guard<std::mutex> lock(m_recordMutex);
        m_audio->stopCapture();
        gen = ++m_recordGen;
        m_recordTouched = true;
        // The provisional header makes this the sentence's length plus 1.5 s.
        captured = WriteRecordHeader(m_record.get(), SoundDuration(m_record.get()) + 0.5f);
        m_capture = captured > 0 ? Capture::Ordered : Capture::None;
    }
    if (captured <= 0 || !m_thRcrdSound) return;
    m_thRcrdSound->record([this, gen, captured] {
        std::lock_guard<std::mutex> lock(m_recordMutex);
        // Given up meanwhile (the learner moved on): the buffer is another's now.
        if (gen != m_recordGen) return;
        const bool started = m_audio->startCapture(m_record.get() + kWavHeaderSize, static_cast<size_t>(captured));
        m_capture = started ? Capture::Running : Capture::None;
    });
}

size_t SoundDesk::recordingReadable() {
    std::lock_guard<std::mutex> lock(m_recordMutex);
    switch (m_capture) {
        case Capture::None: return kSoundRSize;
        case Capture::Ordered: return kWavHeaderSize;
        case Capture::Running: break;
    }
    // The microphone has written this far; what lies beyond is still silence.
    return kWavHeaderSize + 2 * std::min(m_audio->capturedSamples(), static_cast<size_t>(kMaxRecordSamples));
}

size_t SoundDesk::recordedSamples() {
    std::lock_guard<std::mutex> lock(m_recordMutex);
    if (m_capture != Capture::Running) return 0;
    return std::min(m_audio->capturedSamples(), static_cast<size_t>(kMaxRecordSamples));
}

SoundImage SoundDesk::recordingImage() {
    const size_t readable = recordingReadable();
    const unsigned char* SoundR = m_record.get();
    const WavInfo h = ReadWavHeader(SoundR);
    const size_t size = kWavHeaderSize + std::min<size_t>(static_cast<size_t>(h.dataLength), kSoundRSize - kWavHeaderSize);
    auto image = std::make_shared<std::vector<unsigned char>>(size);
    std::memcpy(image->data(), SoundR, std::min(size, readable));
    return image;
}
