#pragma once
#include "core/MessageSeam.h"

#include <memory>

class QMessageBox;
class QWidget;

namespace ly {

// Makes real message boxes and QDialog::exec the seam used while no other is
// installed. The program's application object does it on start.
void useMessageBoxes();

// The box the default seam shows for a request: plain text (never read as
// HTML), first button default; Esc and the close box answer Cancel on
// OK/Cancel and No on Yes/No. Exposed so that its make-up can be checked
// without running it.
std::unique_ptr<QMessageBox> makeMessageBox(const MessageRequest &request, QWidget *parent = nullptr);
// MsgResult of the button that closed such a box (ResultCancel when none did).
int messageBoxResult(const QMessageBox &box);

} // namespace ly
