#pragma once
// The desktop's side of the message boxes and the shell: Qt message boxes with
// Czech buttons, and addresses opened in the user's browser.

namespace dialogy {

// Makes the desktop's boxes and shell the ones every routine of Dialogy uses.
void installDesktopDialogs();

} // namespace dialogy
