#pragma once
// The help page shipped beside the program, shown in a window of its own
// when no web browser can be started.
class wxWindow;
class wxFrame;

// Shows the shipped help page in the interface's language (the About page
// when the help page is missing) in a window owned by parent, or brings the
// one already open to the front. Null when neither page is there.
wxFrame* showShippedHelp(wxWindow* parent);
