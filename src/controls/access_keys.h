#pragma once

class QWidget;

namespace hxt {

// Alt+letter keys for a dialog whose captions are fixed texts and so cannot carry a mnemonic.
// Each check box, radio button, push button and label with a buddy gets the first letter of
// its caption that no other control of the dialog has taken (a mnemonic a caption does carry
// keeps its letter). The key gives the control (a label's buddy) the focus and presses a check
// box or radio button, as a mnemonic would; the control's tooltip and accessible description
// name the key. Disabled or hidden controls ignore their key.
void assign_access_keys(QWidget* dialog);

}  // namespace hxt
