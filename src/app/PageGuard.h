#pragma once

#include <functional>

class QTabWidget;

// A window's page control whose page changes the window may refuse (while
// its output runs, say): a refused change puts the page back before anything
// is shown; a change that goes through calls shown with the new page.
void guardPageChanges(QTabWidget* pages, std::function<bool()> mayChange, std::function<void(int)> shown);
