// The desktop window on Windows. The routes (window_route.h) are tried in
// order: the Edge web view through the webview library beside the program
// (libwebview.dll, loaded at run time, so the program starts without it),
// Microsoft Edge in app mode, and at last the default browser, with a message
// box that keeps the program (and its service) running until the user ends it.
#include <windows.h>
#include <commctrl.h>

#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/platform/environment.h"
#include "app/platform/error_log.h"
#include "app/platform/files.h"
#include "app/platform/path_text.h"
#include "app/platform/process.h"
#include "app/platform/utf16.h"
#include "app/window/window.h"
#include "app/window_geometry.h"
#include "app/window_route.h"

namespace orindel {

namespace {

// The plain C interface of the webview library (webview.h), as far as it is
// used; every call returns an error code or nothing, read as int.
struct WebViewLibrary {
    using Handle = void*;
    Handle (*create)(int debug, void* window) = nullptr;
    int (*destroy)(Handle) = nullptr;
    int (*run)(Handle) = nullptr;
    int (*set_title)(Handle, const char* title) = nullptr;
    int (*set_size)(Handle, int width, int height, int hints) = nullptr;
    int (*navigate)(Handle, const char* url) = nullptr;
    void* (*get_window)(Handle) = nullptr;

    template <typename Function>
    static bool take(HMODULE module, const char* name, Function& function) {
        function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
        return function != nullptr;
    }

    // The library beside the program; nothing when it, or the runtime it
    // needs, is missing. Its own dependencies are looked for beside it and
    // in the system folder only, never in the working folder.
    static std::optional<WebViewLibrary> load() {
        wchar_t own[MAX_PATH * 4];
        DWORD length = ::GetModuleFileNameW(nullptr, own, static_cast<DWORD>(std::size(own)));
        if (length == 0 || length >= std::size(own)) return std::nullopt;
        std::wstring path(own, length);
        path.erase(path.find_last_of(L'\\') + 1);
        path += L"libwebview.dll";
        HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr,
                                          LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (!module) return std::nullopt;
        WebViewLibrary library;
        if (take(module, "webview_create", library.create) && take(module, "webview_destroy", library.destroy) &&
            take(module, "webview_run", library.run) && take(module, "webview_set_title", library.set_title) &&
            take(module, "webview_set_size", library.set_size) && take(module, "webview_navigate", library.navigate) &&
            take(module, "webview_get_window", library.get_window))
            return library;
        ::FreeLibrary(module);
        return std::nullopt;
    }
};

WindowRect work_area() {
    RECT area{};
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return {0, 0, 1280, 800};
    return {area.left, area.top, area.right - area.left, area.bottom - area.top};
}

// Remembers the window's place when the user closes it.
LRESULT CALLBACK remember_place(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                DWORD_PTR geometry_file) {
    if (message == WM_CLOSE) {
        WINDOWPLACEMENT placement{sizeof placement};
        if (::GetWindowPlacement(window, &placement)) {
            const RECT& normal = placement.rcNormalPosition;
            try {
                write_window_rect(*reinterpret_cast<const std::string*>(geometry_file),
                                  {normal.left, normal.top, normal.right - normal.left, normal.bottom - normal.top});
            } catch (const std::exception& failure) {
                error_log().error(std::string("Window place not saved: ") + failure.what());
            }
        }
    }
    return ::DefSubclassProc(window, message, wparam, lparam);
}

bool run_web_view(const WebViewLibrary& library, const WindowSpec& spec) {
    WebViewLibrary::Handle view = library.create(spec.developer_tools ? 1 : 0, nullptr);
    if (!view) return false;  // no WebView2 runtime on this machine
    library.set_title(view, spec.title.c_str());
    library.set_size(view, spec.width, spec.height, 0);
    auto* window = static_cast<HWND>(library.get_window(view));
    if (window) {
        std::optional<WindowRect> remembered;
        if (!spec.geometry_file.empty()) remembered = read_window_rect(spec.geometry_file);
        WindowRect rect = opening_window_rect(remembered, spec.width, spec.height, work_area());
        ::SetWindowPos(window, nullptr, rect.x, rect.y, rect.width, rect.height, SWP_NOZORDER | SWP_NOACTIVATE);
        if (!spec.geometry_file.empty())
            ::SetWindowSubclass(window, &remember_place, 1, reinterpret_cast<DWORD_PTR>(&spec.geometry_file));
    }
    library.navigate(view, spec.url.c_str());
    library.run(view);
    library.destroy(view);
    return true;
}

std::string first_existing_edge() {
    std::map<std::string, std::string> environment;
    for (const char* name : {"ProgramFiles(x86)", "ProgramFiles", "LOCALAPPDATA"})
        if (std::optional<std::string> value = environment_variable(name)) environment[name] = *value;
    for (const std::string& candidate : edge_executable_candidates(environment))
        if (files::is_regular_file(candidate)) return candidate;
    return "";
}

// Edge in app mode, waited for: the program ends when its window does.
bool run_edge_app(const std::string& edge, const WindowSpec& spec) {
    std::string profile = spec.geometry_file.empty() ? std::string() : parent_folder_text(spec.geometry_file);
    if (profile.empty()) return false;
    ProcessSpec process;
    process.argv = edge_app_argv(edge, spec.url, join_path(profile, "edge-profile"), spec.width, spec.height);
    try {
        run_process(process);
        return true;
    } catch (const ProcessStartError& failure) {
        error_log().error(std::string("Edge did not start: ") + failure.what());
        return false;
    }
}

void run_in_default_browser(const WindowSpec& spec) {
    try {
        open_with_default_action(spec.url);
    } catch (const std::exception& failure) {
        error_log().error(std::string("The browser did not start: ") + failure.what());
    }
    const std::wstring text = text::wide_from_utf8(
        spec.title + " はブラウザで開いています。この画面を閉じると " + spec.title +
        " は終了します。\n" + spec.title + " is open in your browser. Closing this message ends " + spec.title + ".");
    int answer = ::MessageBoxW(nullptr, text.c_str(), text::wide_from_utf8(spec.title).c_str(),
                               MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
    // Where no message box can be shown (no desktop), the service serves on
    // until the process is ended.
    if (answer != IDOK && answer != IDCANCEL) ::Sleep(INFINITE);
}

}  // namespace

void run_window(const WindowSpec& spec) {
    std::optional<WebViewLibrary> library = WebViewLibrary::load();
    WindowRouteFacts facts{library.has_value(), first_existing_edge()};
    for (WindowRoute route : window_routes(facts)) {
        switch (route) {
            case WindowRoute::WebView:
                if (run_web_view(*library, spec)) return;
                break;
            case WindowRoute::EdgeApp:
                if (run_edge_app(facts.edge_executable, spec)) return;
                break;
            case WindowRoute::DefaultBrowser: run_in_default_browser(spec); return;
        }
    }
}

}  // namespace orindel
