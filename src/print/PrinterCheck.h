#pragma once

namespace ly {

// False, with "本机未安装任何打印机!" shown, when the machine has no printer.
bool checkPrinterInstalled();

} // namespace ly
