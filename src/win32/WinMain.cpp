// SPDX-License-Identifier: MIT
// quillmark.exe: creates the main window, which loads the settings file beside the program, and
// runs its message loop until the window is closed.
#include "processing/SettingsLocation.h"
#include "win32/MainWindow.h"
#include "window/Controls.h"

#include <exception>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    using namespace quillmark;
    try {
        // The same rule as the Qt window; every copy on Windows is portable, so the file is beside the program.
        win32ui::MainWindow fmMain(instance, SettingsPathOfThisWindow());
        fmMain.Show();
        return fmMain.RunMessageLoop();
    } catch (const std::exception& error) {
        // Only a start that cannot find its own program file ends here; say why before ending.
        MessageBoxW(nullptr, win32ui::WideFromUtf8(error.what()).c_str(), win32ui::WideFromCp1251(kApplicationTitle).c_str(),
                    MB_ICONERROR | MB_OK);
        return 1;
    }
}
