// A drag source in a process of its own, as a file manager is: a small window
// titled "fuente-de-arrastre" from which the files named on the command line
// can be dragged.
#include <gtk/gtk.h>

int main(int argc, char** argv) {
  gtk_init();
  GSList* archivos = nullptr;
  for (int i = argc - 1; i >= 1; --i) archivos = g_slist_prepend(archivos, g_file_new_for_path(argv[i]));
  GdkFileList* lista = gdk_file_list_new_from_list(archivos);

  GtkWidget* ventana = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(ventana), "fuente-de-arrastre");
  gtk_window_set_default_size(GTK_WINDOW(ventana), 200, 200);
  GtkWidget* etiqueta = gtk_label_new("arrastrar");
  gtk_window_set_child(GTK_WINDOW(ventana), etiqueta);
  GtkDragSource* fuente = gtk_drag_source_new();
  gtk_drag_source_set_actions(fuente, GDK_ACTION_COPY);
  gtk_drag_source_set_content(fuente, gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, lista));
  gtk_widget_add_controller(etiqueta, GTK_EVENT_CONTROLLER(fuente));
  gtk_window_present(GTK_WINDOW(ventana));
  while (g_list_model_get_n_items(gtk_window_get_toplevels()) > 0) g_main_context_iteration(nullptr, TRUE);
  return 0;
}
