#include "win32/MainWindow.h"

namespace {
class Nothing final : public quillmark::win32ui::WindowEvents {
public:
    void ControlChanged(int) override {}
    void ButtonPressed(int) override {}
    void ListKeyDown(int) override {}
    void FilesDropped(std::vector<std::string>) override {}
    void PointerOver(int) override {}
};
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    Nothing nothing;
    quillmark::win32ui::MainWindow window(instance);
    window.Create(nothing);
    window.Show();
    return window.RunMessageLoop();
}
