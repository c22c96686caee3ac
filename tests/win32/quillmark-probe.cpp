// SPDX-License-Identifier: MIT
// A small Win32 console program that the window tests run beside quillmark.exe under Wine. It
// looks at the window from outside, as another program on the desktop would, and makes the one
// input that X cannot: a real WM_DROPFILES, built as the shell builds it (a DROPFILES block in the
// receiving process, posted to the window), so that the window's own DragQueryFileW and
// DragFinish read it.
//
//   quillmark-probe wait-window [SECONDS]     waits for the main window; prints "ok"
//   quillmark-probe window                    caption, client size, style flags, centring
//   quillmark-probe rect ID                   a control's rectangle in its parent's client area,
//                                             and whether it is visible and enabled
//   quillmark-probe screen-point ID           the screen point at the middle of a control
//   quillmark-probe screen-rect ID            a control's left, top, width and height on the screen
//   quillmark-probe tab-point INDEX           the screen point at the middle of a page's tab
//   quillmark-probe text ID                   a control's text
//   quillmark-probe status                    the status bar's text
//   quillmark-probe rows                      the file list's rows, "name<TAB>codec"
//   quillmark-probe items ID                  a drop-down list's count, selection and rows when open
//   quillmark-probe drop PATH...              drops the paths onto the window
//   quillmark-probe box CAPTION [SECONDS] [ok|yes|no]
//                                             waits for a message box with that caption, prints
//                                             its icon and text, and answers it
//   quillmark-probe focus-order               the controls that Tab visits, by name
//   quillmark-probe limit ID                  an edit's typing limit
//   quillmark-probe columns                   the file list's column widths
//   quillmark-probe page                      the selected tab, and which pages show (1 / 0)
//   quillmark-probe close                     closes the window as its close box does
//   quillmark-probe version EXE               the version information of a program
//   quillmark-probe dpi                       the system's DPI
// Texts are printed as UTF-8. Exit code 0 on success, 1 when what was asked for is not there.
#include "win32/ControlIds.h"
#include "window/Controls.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace quillmark::win32ui;

const wchar_t kMainClass[] = L"QuillmarkMain";

std::string Utf8(const std::wstring& wide)
{
    if (wide.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring Wide(const char* utf8)
{
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), size);
    out.resize(static_cast<std::size_t>(size > 0 ? size - 1 : 0));
    return out;
}

void Print(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int Fail(const std::string& why)
{
    std::fprintf(stderr, "quillmark-probe: %s\n", why.c_str());
    return 1;
}

HWND MainWindow()
{
    return FindWindowW(kMainClass, nullptr);
}

struct Search {
    int id;
    HWND found;
};

BOOL CALLBACK MatchId(HWND child, LPARAM param)
{
    auto* search = reinterpret_cast<Search*>(param);
    if (GetDlgCtrlID(child) != search->id)
        return TRUE;
    search->found = child;
    return FALSE;
}

HWND Control(HWND main, int id)
{
    Search search{id, nullptr};
    EnumChildWindows(main, MatchId, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring Text(HWND window)
{
    wchar_t buffer[4096] = {};
    SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000, nullptr);
    return buffer;
}

// Memory in the window's process, for the messages whose answer is written through a pointer.
class RemoteBlock {
public:
    RemoteBlock(HWND window, std::size_t size) : size_(size)
    {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_)
            address_ = VirtualAllocEx(process_, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    }
    ~RemoteBlock()
    {
        if (address_ && !keep_)
            VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
        if (process_)
            CloseHandle(process_);
    }
    RemoteBlock(const RemoteBlock&) = delete;
    RemoteBlock& operator=(const RemoteBlock&) = delete;

    bool ok() const { return address_ != nullptr; }
    void* address() const { return address_; }
    bool Write(const void* data, std::size_t size, std::size_t offset = 0)
    {
        SIZE_T written = 0;
        return WriteProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, &written) &&
               written == size;
    }
    bool Read(void* data, std::size_t size, std::size_t offset = 0) const
    {
        SIZE_T read = 0;
        return ReadProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, &read) && read == size;
    }
    // The receiver frees a drop's block itself (DragFinish).
    void Keep() { keep_ = true; }

private:
    std::size_t size_;
    HANDLE process_ = nullptr;
    void* address_ = nullptr;
    bool keep_ = false;
};

RECT RectInParent(HWND control)
{
    RECT rect{};
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// A control by its name in the window ("edTitle"), or by its number.
int IdByName(const std::string& name)
{
    for (const quillmark::ControlInfo& info : quillmark::ControlTable()) {
        if (name == info.name)
            return ControlIdOf(info.control);
    }
    return std::atoi(name.c_str());
}

int WaitWindow(int seconds)
{
    for (int i = 0; i < seconds * 10; ++i) {
        HWND main = MainWindow();
        if (main && IsWindowVisible(main)) {
            Print("ok");
            return 0;
        }
        Sleep(100);
    }
    return Fail("no main window");
}

int DescribeWindow(HWND main)
{
    RECT client{};
    GetClientRect(main, &client);
    RECT frame{};
    GetWindowRect(main, &frame);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const LONG style = GetWindowLongW(main, GWL_STYLE);
    const LONG exStyle = GetWindowLongW(main, GWL_EXSTYLE);
    Print("caption " + Utf8(Text(main)));
    Print("client " + std::to_string(client.right) + " " + std::to_string(client.bottom));
    Print("frame " + std::to_string(frame.left) + " " + std::to_string(frame.top) + " " +
          std::to_string(frame.right - frame.left) + " " + std::to_string(frame.bottom - frame.top));
    Print("work " + std::to_string(work.left) + " " + std::to_string(work.top) + " " +
          std::to_string(work.right - work.left) + " " + std::to_string(work.bottom - work.top));
    Print(std::string("sysmenu ") + ((style & WS_SYSMENU) ? "1" : "0"));
    Print(std::string("minimizebox ") + ((style & WS_MINIMIZEBOX) ? "1" : "0"));
    Print(std::string("maximizebox ") + ((style & WS_MAXIMIZEBOX) ? "1" : "0"));
    Print(std::string("sizing ") + ((style & WS_THICKFRAME) ? "1" : "0"));
    Print(std::string("acceptfiles ") + ((exStyle & WS_EX_ACCEPTFILES) ? "1" : "0"));
    Print(std::string("foreground ") + (GetForegroundWindow() == main ? "1" : "0"));
    return 0;
}

int DescribeRect(HWND main, int id)
{
    HWND control = Control(main, id);
    if (!control)
        return Fail("no control " + std::to_string(id));
    const RECT rect = RectInParent(control);
    Print(std::to_string(rect.left) + " " + std::to_string(rect.top) + " " + std::to_string(rect.right - rect.left) +
          " " + std::to_string(rect.bottom - rect.top) + " visible " + (IsWindowVisible(control) ? "1" : "0") +
          " enabled " + (IsWindowEnabled(control) ? "1" : "0"));
    return 0;
}

int ScreenPoint(HWND main, int id)
{
    HWND control = Control(main, id);
    if (!control)
        return Fail("no control " + std::to_string(id));
    RECT rect{};
    GetWindowRect(control, &rect);
    Print(std::to_string((rect.left + rect.right) / 2) + " " + std::to_string((rect.top + rect.bottom) / 2));
    return 0;
}

int ScreenRect(HWND main, int id)
{
    HWND control = Control(main, id);
    if (!control)
        return Fail("no control " + std::to_string(id));
    RECT rect{};
    GetWindowRect(control, &rect);
    Print(std::to_string(rect.left) + " " + std::to_string(rect.top) + " " + std::to_string(rect.right - rect.left) +
          " " + std::to_string(rect.bottom - rect.top));
    return 0;
}

int TabPoint(HWND main, int index)
{
    HWND tabs = Control(main, ControlIdOf(quillmark::Control::PageControl));
    RemoteBlock block(tabs, sizeof(RECT));
    if (!tabs || !block.ok())
        return Fail("no tab control");
    if (!SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(block.address())))
        return Fail("no tab " + std::to_string(index));
    RECT rect{};
    block.Read(&rect, sizeof rect);
    POINT middle{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(tabs, &middle);
    Print(std::to_string(middle.x) + " " + std::to_string(middle.y));
    return 0;
}

int StatusText(HWND main)
{
    HWND bar = Control(main, ControlIdOf(quillmark::Control::StatusBar));
    if (!bar)
        return Fail("no status bar");
    Print(Utf8(Text(bar)));  // its one panel's text
    return 0;
}

int Rows(HWND main)
{
    HWND list = Control(main, ControlIdOf(quillmark::Control::lwFileList));
    if (!list)
        return Fail("no file list");
    const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    constexpr std::size_t kChars = 1024;
    RemoteBlock block(list, sizeof(LVITEMW) + kChars * sizeof(wchar_t));
    if (!block.ok())
        return Fail("no memory in the window's process");
    auto* remoteText = static_cast<wchar_t*>(block.address()) + sizeof(LVITEMW) / sizeof(wchar_t) + 1;
    for (int row = 0; row < count; ++row) {
        std::string line;
        for (int column = 0; column < 2; ++column) {
            LVITEMW item{};
            item.iSubItem = column;
            item.pszText = remoteText;
            item.cchTextMax = static_cast<int>(kChars - 8);
            block.Write(&item, sizeof item);
            const wchar_t nothing = 0;
            block.Write(&nothing, sizeof nothing, reinterpret_cast<char*>(remoteText) - static_cast<char*>(block.address()));
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(block.address()));
            std::vector<wchar_t> text(kChars, 0);
            block.Read(text.data(), (kChars - 8) * sizeof(wchar_t),
                       reinterpret_cast<char*>(remoteText) - static_cast<char*>(block.address()));
            text.back() = 0;
            if (column > 0)
                line += '\t';
            line += Utf8(text.data());
        }
        Print(line);
    }
    return 0;
}

int Items(HWND main, int id)
{
    HWND list = Control(main, id);
    if (!list)
        return Fail("no control " + std::to_string(id));
    Print("count " + std::to_string(SendMessageW(list, CB_GETCOUNT, 0, 0)));
    Print("selected " + std::to_string(SendMessageW(list, CB_GETCURSEL, 0, 0)));
    Print("minvisible " + std::to_string(SendMessageW(list, CB_GETMINVISIBLE, 0, 0)));
    return 0;
}

int Drop(HWND main, const std::vector<std::string>& paths)
{
    const int count = static_cast<int>(paths.size());
    std::wstring files;
    for (const std::string& path : paths) {
        files += Wide(path.c_str());
        files += L'\0';
    }
    files += L'\0';
    const std::size_t size = sizeof(DROPFILES) + files.size() * sizeof(wchar_t);
    RemoteBlock block(main, size);
    if (!block.ok())
        return Fail("no memory in the window's process");
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    block.Write(&header, sizeof header);
    block.Write(files.data(), files.size() * sizeof(wchar_t), sizeof header);
    if (!PostMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(block.address()), 0))
        return Fail("the drop was not posted");
    block.Keep();
    Print("dropped " + std::to_string(count));
    return 0;
}

// The pixels of a rectangle of the screen, as 32-bit colours.
std::vector<COLORREF> Pixels(HDC source, int left, int top, int width, int height)
{
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, source, left, top, SRCCOPY);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(GetPixel(memory, x, y));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return pixels;
}

// Which of the system's icons the box shows: its icon control's pixels on the screen, compared
// with each system icon drawn on the same background (icon handles are not shared between
// programs, pixels are).
std::string IconOf(HWND box)
{
    // The box's icon is a static control: identifier 20 on Windows, 1088 in Wine.
    HWND icon = GetDlgItem(box, 20);
    if (!icon)
        icon = GetDlgItem(box, 1088);
    if (!icon || !IsWindowVisible(icon))
        return "none";
    RECT rect{};
    GetWindowRect(icon, &rect);
    const int width = std::min<int>(rect.right - rect.left, GetSystemMetrics(SM_CXICON));
    const int height = std::min<int>(rect.bottom - rect.top, GetSystemMetrics(SM_CYICON));
    HDC screen = GetDC(nullptr);
    const std::vector<COLORREF> shown = Pixels(screen, rect.left, rect.top, width, height);
    struct Known {
        const wchar_t* id;
        const char* name;
    } known[] = {{MAKEINTRESOURCEW(32513), "error"},
                 {MAKEINTRESOURCEW(32514), "question"},
                 {MAKEINTRESOURCEW(32515), "warning"},
                 {MAKEINTRESOURCEW(32516), "information"}};
    std::string best = "other";
    std::size_t fewest = shown.size() / 20 + 1;  // at most 5 % of the pixels may differ
    for (const Known& k : known) {
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ old = SelectObject(memory, bitmap);
        HBRUSH background = CreateSolidBrush(shown.front());
        RECT all{0, 0, width, height};
        FillRect(memory, &all, background);
        DeleteObject(background);
        DrawIconEx(memory, 0, 0, LoadIconW(nullptr, k.id), GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON),
                   0, nullptr, DI_NORMAL);
        const std::vector<COLORREF> drawn = Pixels(memory, 0, 0, width, height);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        std::size_t differing = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            differing += shown[i] != drawn[i];
        if (differing < fewest) {
            fewest = differing;
            best = k.name;
        }
    }
    ReleaseDC(nullptr, screen);
    return best;
}

int Box(const std::wstring& caption, int seconds, const std::string& answer)
{
    HWND box = nullptr;
    for (int i = 0; i < seconds * 10 && !box; ++i) {
        box = FindWindowW(L"#32770", caption.c_str());
        if (!box)
            Sleep(100);
    }
    if (!box)
        return Fail("no box with the caption " + Utf8(caption));
    Sleep(200);  // let it finish building its controls
    // The box's text is its static control with identifier 0xFFFF.
    std::wstring text;
    if (HWND message = GetDlgItem(box, 0xFFFF))
        text = Text(message);
    const bool hasYes = GetDlgItem(box, IDYES) != nullptr;
    const bool hasNo = GetDlgItem(box, IDNO) != nullptr;
    const bool hasOk = GetDlgItem(box, IDOK) != nullptr || GetDlgItem(box, IDCANCEL) != nullptr;
    HWND owner = GetWindow(box, GW_OWNER);
    Print("icon " + IconOf(box));
    Print(std::string("buttons ") + (hasYes && hasNo ? "yesno" : hasOk ? "ok" : "other"));
    Print(std::string("owned ") + (owner && owner == MainWindow() ? "1" : "0"));
    // "\r" and "\r\n" break lines in a box; print them as "\n" so that a test can compare lines.
    std::wstring shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r') {
            shown += L'\n';
            if (i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
        } else {
            shown += text[i];
        }
    }
    Print("text " + Utf8(shown));
    const WPARAM button = answer == "yes" ? IDYES : answer == "no" ? IDNO : (GetDlgItem(box, IDOK) ? IDOK : IDCANCEL);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, static_cast<int>(button))));
    for (int i = 0; i < 50 && IsWindow(box); ++i)
        Sleep(100);
    return IsWindow(box) ? Fail("the box stayed open") : 0;
}

int Version(const std::wstring& path)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return Fail("no version information");
    std::vector<char> data(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data()))
        return Fail("no version information");
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
        Print("fixed " + std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS)) +
              "." + std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionLS)));
    }
    for (const wchar_t* key : {L"ProductName", L"FileDescription", L"FileVersion", L"ProductVersion", L"CompanyName"}) {
        wchar_t* value = nullptr;
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
        if (VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) && value)
            Print(Utf8(key) + " " + Utf8(value));
    }
    return 0;
}

} // namespace

int main()
{
    SetProcessDPIAware();  // see the window's pixels as they are, at any DPI
    // The arguments as the system has them (UTF-16): the narrow ones would lose Cyrillic paths.
    int argc = 0;
    wchar_t** wideArgs = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(Utf8(wideArgs[i]));
    std::vector<const char*> argvList;
    for (const std::string& argument : arguments)
        argvList.push_back(argument.c_str());
    const char* const* argv = argvList.data();
    if (argc < 2)
        return Fail("no command");
    const std::string command = argv[1];
    if (command == "wait-window")
        return WaitWindow(argc > 2 ? std::atoi(argv[2]) : 30);
    if (command == "version" && argc > 2)
        return Version(Wide(argv[2]));
    if (command == "dpi") {
        HDC screen = GetDC(nullptr);
        Print(std::to_string(GetDeviceCaps(screen, LOGPIXELSY)));
        ReleaseDC(nullptr, screen);
        return 0;
    }
    if (command == "box" && argc > 2)
        return Box(Wide(argv[2]), argc > 3 ? std::atoi(argv[3]) : 30, argc > 4 ? argv[4] : "ok");

    HWND main = MainWindow();
    if (!main)
        return Fail("no main window");
    if (command == "window")
        return DescribeWindow(main);
    if (command == "rect" && argc > 2)
        return DescribeRect(main, IdByName(argv[2]));
    if (command == "screen-point" && argc > 2)
        return ScreenPoint(main, IdByName(argv[2]));
    if (command == "screen-rect" && argc > 2)
        return ScreenRect(main, IdByName(argv[2]));
    if (command == "tab-point" && argc > 2)
        return TabPoint(main, std::atoi(argv[2]));
    if (command == "text" && argc > 2) {
        HWND control = Control(main, IdByName(argv[2]));
        if (!control)
            return Fail("no control");
        Print(Utf8(Text(control)));
        return 0;
    }
    if (command == "status")
        return StatusText(main);
    if (command == "close") {
        PostMessageW(main, WM_CLOSE, 0, 0);
        for (int i = 0; i < 100 && IsWindow(main); ++i)
            Sleep(100);
        return IsWindow(main) ? Fail("the window stayed open") : 0;
    }
    if (command == "focus-order") {
        // The controls that Tab visits from the start, by name, until it comes round again.
        std::string line;
        HWND first = GetNextDlgTabItem(main, nullptr, FALSE);
        HWND control = first;
        for (int i = 0; control != nullptr && i < 40; ++i) {
            const quillmark::Control named = ControlOfId(GetDlgCtrlID(control));
            line += (line.empty() ? "" : " ") + std::string(named != quillmark::Control::None ? quillmark::InfoOf(named).name : "?");
            control = GetNextDlgTabItem(main, control, FALSE);
            if (control == first)
                break;
        }
        Print(line);
        return 0;
    }
    if (command == "limit" && argc > 2) {
        Print(std::to_string(SendMessageW(Control(main, IdByName(argv[2])), EM_GETLIMITTEXT, 0, 0)));
        return 0;
    }
    if (command == "columns") {
        HWND list = Control(main, ControlIdOf(quillmark::Control::lwFileList));
        Print(std::to_string(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0)) + " " +
              std::to_string(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0)));
        return 0;
    }
    if (command == "page") {
        // The tab selected, and the page windows that show.
        std::string line = std::to_string(SendMessageW(Control(main, ControlIdOf(quillmark::Control::PageControl)), TCM_GETCURSEL, 0, 0));
        for (int id : {ControlIdOf(quillmark::Control::tsSetup), ControlIdOf(quillmark::Control::tsCoder), ControlIdOf(quillmark::Control::tsAbout)})
            line += IsWindowVisible(Control(main, id)) ? " 1" : " 0";
        Print(line);
        return 0;
    }
    if (command == "rows")
        return Rows(main);
    if (command == "items" && argc > 2)
        return Items(main, IdByName(argv[2]));
    if (command == "drop" && argc > 2)
        return Drop(main, std::vector<std::string>(arguments.begin() + 2, arguments.end()));
    return Fail("unknown command " + command);
}
