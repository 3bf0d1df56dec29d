#pragma once
// The interface font is 宋体 9 pt; the Windows faces fall back to installed CJK fonts.
void InstallFontSubstitutions();
void ApplyInterfaceFont(); // needs a QApplication
