#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "app/page_links.h"
#include "app/window/window.h"
#include "app/window_geometry.h"

namespace orindel {

namespace {

// What every web view of the program shares: the service's origin, and the
// main window, whose closing ends the event loop.
struct WindowContext {
    std::string service_origin;
    GtkWidget* main_window = nullptr;
    std::optional<WindowRect> main_rect;  // as the user last left it, not maximised
};

// The screen's work area: the primary monitor less its panels.
WindowRect work_area() {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return {0, 0, 1280, 800};
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    return {area.x, area.y, area.width, area.height};
}

// Keeps the main window's size and place as the user leaves them.
gboolean note_main_rect(GtkWidget* window, GdkEvent*, gpointer data) {
    auto* context = static_cast<WindowContext*>(data);
    if (gtk_window_is_maximized(GTK_WINDOW(window))) return FALSE;
    WindowRect rect;
    gtk_window_get_position(GTK_WINDOW(window), &rect.x, &rect.y);
    gtk_window_get_size(GTK_WINDOW(window), &rect.width, &rect.height);
    context->main_rect = rect;
    return FALSE;
}

void quit_loop(GtkWidget*, gpointer) { gtk_main_quit(); }

// window.close() from the page, or a close the page agreed to, closes the
// window like the user would.
void close_window(WebKitWebView* view, gpointer) {
    gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
}

// The window manager's close button asks the page first: a page with unsaved
// edits answers through its unload guard, and the window closes only once
// the page lets it ("close" then follows).
gboolean ask_page_to_close(GtkWidget*, GdkEvent*, gpointer view) {
    webkit_web_view_try_close(WEBKIT_WEB_VIEW(view));
    return TRUE;
}

void open_outside(WebKitWebView* view, const char* uri) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    gtk_show_uri_on_window(GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr, uri, GDK_CURRENT_TIME, nullptr);
}

// Links to other sites never take a window away from the service's pages.
gboolean decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* context = static_cast<WindowContext*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    switch (link_target(context->service_origin, uri ? uri : "")) {
        case LinkTarget::Window: return FALSE;  // WebKit's own handling: load, or ask for a new window
        case LinkTarget::SystemOpener: open_outside(view, uri); break;
        case LinkTarget::Nowhere: break;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

WebKitWebView* create_view(WindowContext* context, WebKitWebView* related);

GtkWidget* window_for(WebKitWebView* view, int width, int height) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "delete-event", G_CALLBACK(ask_page_to_close), view);
    return window;
}

void follow_title(WebKitWebView* view, GParamSpec*, gpointer data);

void show_new_window(WebKitWebView* view, gpointer data) {
    gtk_widget_show_all(window_for(view, 1000, 760));
    follow_title(view, nullptr, data);
}

// Pages the main page opens (the search page, the instructions) get a window
// of their own; its page keeps a handle to the main page for messages.
GtkWidget* open_related(WebKitWebView* related, WebKitNavigationAction*, gpointer data) {
    WebKitWebView* view = create_view(static_cast<WindowContext*>(data), related);
    g_signal_connect(view, "ready-to-show", G_CALLBACK(show_new_window), data);
    return GTK_WIDGET(view);
}

// A page's title becomes its window's title once the window exists.
void follow_title(WebKitWebView* view, GParamSpec*, gpointer data) {
    auto* context = static_cast<WindowContext*>(data);
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    const char* title = webkit_web_view_get_title(view);
    if (GTK_IS_WINDOW(top) && top != context->main_window && title && *title)
        gtk_window_set_title(GTK_WINDOW(top), title);
}

WebKitWebView* create_view(WindowContext* context, WebKitWebView* related) {
    WebKitWebView* view = related ? WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(related))
                                  : WEBKIT_WEB_VIEW(webkit_web_view_new());
    if (!view) throw std::runtime_error("cannot create the web view");
    g_signal_connect(view, "close", G_CALLBACK(close_window), nullptr);
    g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), context);
    g_signal_connect(view, "create", G_CALLBACK(open_related), context);
    g_signal_connect(view, "notify::title", G_CALLBACK(follow_title), context);
    return view;
}

}  // namespace

void run_window(const WindowSpec& spec) {
    if (!gtk_init_check(nullptr, nullptr))
        throw std::runtime_error("cannot open a window: no display is available");

    static WindowContext context;
    context.service_origin = origin_of(spec.url);

    WebKitWebView* view = create_view(&context, nullptr);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, spec.developer_tools);
    // The main page opens the search and instructions pages with window.open;
    // only the service's own pages ever run here (see decide_policy).
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    std::optional<WindowRect> remembered;
    if (!spec.geometry_file.empty()) remembered = read_window_rect(spec.geometry_file);
    const WindowRect rect = opening_window_rect(remembered, spec.width, spec.height, work_area());
    GtkWidget* window = window_for(view, rect.width, rect.height);
    gtk_window_move(GTK_WINDOW(window), rect.x, rect.y);
    // The main window keeps the program's title; closing it ends the program.
    gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
    context.main_window = window;
    g_signal_connect(window, "destroy", G_CALLBACK(quit_loop), nullptr);
    g_signal_connect(window, "configure-event", G_CALLBACK(note_main_rect), &context);

    webkit_web_view_load_uri(view, spec.url.c_str());
    gtk_widget_show_all(window);
    // Keys typed into the new window go to the page at once.
    gtk_widget_grab_focus(GTK_WIDGET(view));
    gtk_main();
    if (!spec.geometry_file.empty() && context.main_rect) write_window_rect(spec.geometry_file, *context.main_rect);
}

}  // namespace orindel
