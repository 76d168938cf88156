#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <stdexcept>

#include "app/window/window.h"

namespace orindel {

namespace {

void quit_loop(GtkWidget*, gpointer) { gtk_main_quit(); }

// window.close() from the page closes the window like the user would.
void close_window(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

}  // namespace

void run_window(const WindowSpec& spec) {
    if (!gtk_init_check(nullptr, nullptr))
        throw std::runtime_error("cannot open a window: no display is available");

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), spec.width, spec.height);

    WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    if (!view) throw std::runtime_error("cannot create the web view");
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, spec.developer_tools);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

    g_signal_connect(window, "destroy", G_CALLBACK(quit_loop), nullptr);
    g_signal_connect(view, "close", G_CALLBACK(close_window), window);

    webkit_web_view_load_uri(view, spec.url.c_str());
    gtk_widget_show_all(window);
    gtk_main();
}

}  // namespace orindel
