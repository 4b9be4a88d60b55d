#pragma once
// The key filter the application installs, hooked into this test program's
// app for the window the test has open, with the dictionary it was given.
#include <memory>

#include "app/app.h"
#include "ui/learning_support.h"

struct AppKeyFilter : wxEventFilter {
    AppKeyFilter(TestWindow*& window, std::unique_ptr<Dictionary>& dictionary) : win(window), dictionary(dictionary) {
        wxEvtHandler::AddFilter(this);
    }
    ~AppKeyFilter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        // Keys, and the end of windows (the filter hands the keys back when
        // one of the window's own closes).
        const wxEventType type = event.GetEventType();
        if (!win || !dictionary || (type != wxEVT_KEY_DOWN && type != wxEVT_KEY_UP && type != wxEVT_DESTROY))
            return Event_Skip;
        return filterLearnPageKeys(*dictionary, keys, win, event);
    }
    TestWindow*& win;
    std::unique_ptr<Dictionary>& dictionary;
    LearnPageKeys keys;  // the filter's memory, as MainApp keeps it
};
