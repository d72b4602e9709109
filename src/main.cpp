// VELDORANTIKA PRINT: compares two fingerprint images by eye, offline.
#include "gtk/anfitrion.h"

int main() {
  veldorantika::gtk::Anfitrion anfitrion;
  return anfitrion.ejecutar();
}
