#pragma once

#include <QWidget>

#include <functional>

// Runs the action on the next modal window that is shown (from inside its exec()), then returns at once.
// A window that does not come within the timeout fails the test.
void onNextModal(std::function<void(QWidget *)> action, int timeoutMs = 5000);

// Closes the next modal window with reject() or close().
void rejectNextModal(int timeoutMs = 5000);
