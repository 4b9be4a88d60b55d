#include "text/settings.h"

int iPlayDelay = 2;
float fAddSoundTime = 3.0f;
int iMaxTimesPzzl = 7;
int iMaxWordInput = 20;
int iMaxVoiceRcrd = 8;
int iDoInpWords = 1;
int iShowNextSntc = 1;
int iDictionary = 0;
int iWorkWOldSntc = 0;
int iRecordingMod = 0;
int iAdjustSLevel = 0;
std::wstring sLXClientID;

bool bByChr = false;
std::string sVersion = "10.0.8.7";
std::wstring sSiteVersion;
