/*
 * Puts each setting into its range after it is read or edited; clampAddSoundTime also serves alone
 * for a raw number.
 */
#include "text/settings.h"

#include <algorithm>
#include <cmath>

void Settings::clamp() {
    using namespace setting_limits;
    // Zero and negative delays all mean "no repeat" and become -1; for example 0 gives -1, and
    // 5000 is cut to 3600.
    if (iPlayDelay <= 0) iPlayDelay = -1;
    iPlayDelay = std::min(iPlayDelay, kPlayDelayMax);
    fAddSoundTime = clampAddSoundTime(fAddSoundTime);
    iMaxTimesPzzl = std::clamp(iMaxTimesPzzl, kMaxTimesPzzlLow, kMaxTimesPzzlHigh);
    iMaxWordInput = std::clamp(iMaxWordInput, kMaxWordInputLow, kMaxWordInputHigh);
    iMaxVoiceRcrd = std::clamp(iMaxVoiceRcrd, kMaxVoiceRcrdLow, kMaxVoiceRcrdHigh);
    // Any nonzero switch becomes 1, so 7 is stored as 1.
    auto flag = [](int& v) { v = v != 0 ? 1 : 0; };
    flag(iDoInpWords);
    flag(iShowNextSntc);
    flag(iWorkWOldSntc);
    flag(iAdjustSLevel);
    iDictionary = std::clamp(iDictionary, 0, kDictionaryHigh);
    iRecordingMod = std::clamp(iRecordingMod, 0, kRecordingModHigh);
    // One of the speeds the learning page offers: the nearest, within them.
    iPlaySpeed = std::clamp(iPlaySpeed, kPlaySpeedLow, kPlaySpeedHigh);
    // Rounds to the nearest step, halves going up: 74 gives (74+5)/10*10 = 70 and 75 gives 80.
    // Both ends of the range are multiples of 10, so the result stays within 50..100.
    iPlaySpeed = (iPlaySpeed + kPlaySpeedStep / 2) / kPlaySpeedStep * kPlaySpeedStep;
}

float clampAddSoundTime(double seconds) {
    // "nan" would reach the settings file as an undefined integer.
    if (!std::isfinite(seconds)) return 0.0f;
    return static_cast<float>(std::clamp(seconds, 0.0, static_cast<double>(setting_limits::kAddSoundTimeMax)));
}
